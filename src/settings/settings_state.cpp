#include "settings/settings_state.h"

#include "settings/active_tool.h"
#include "settings/definition_files.h"
#include "settings/nc_shared.h"
#include "settings/shell_services.h"
#include "settings/tool_selection_inputs.h"
#include "settings/tool_table.h"
#include "settings/tool_table_reader.h"
#include "settings/view_services.h"

namespace korvel {

void ResetSettingsState() {
  ResetShellServices();
  ResetViewServices();
  ResetNcSharedState();
  ResetDefinitionFileState();
  ResetToolTableState();
  ResetToolSelectionInputs();
  ResetActiveTool();
  ResetToolTableReader();
}

}  // namespace korvel
