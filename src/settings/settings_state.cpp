/*
 * Resets the settings groups by calling the reset function of each in turn, and holds no state of
 * its own. A new group with global state needs its reset added to this list, or its values carry
 * over from one test to the next.
 */
#include "settings/settings_state.h"

#include "settings/active_tool.h"
#include "settings/color_settings.h"
#include "settings/controller_reader.h"
#include "settings/define_settings.h"
#include "settings/definition_files.h"
#include "settings/definition_reload.h"
#include "settings/geometry.h"
#include "settings/machine_reader.h"
#include "settings/nc_shared.h"
#include "settings/plugin_host.h"
#include "settings/shell_services.h"
#include "settings/startup_settings.h"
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
  ResetPluginHostState();
  ResetDefinitionReloadState();
  ResetControllerState();
  ResetMachineState();
  ResetStartupSettings();
  ResetDefineSettings();
  ResetColorSettings();
  ResetActiveTool();
  ResetToolTableReader();
}

}  // namespace korvel
