/*
 * Returns the settings subsystem to its start state by calling the reset of each part in turn, and
 * separately connects parts that reach one another through function pointers. Installation must
 * follow a reset, not precede it, because ResetMachineState clears gMachineSyncHooks.
 */
#include "settings/services/settings_state.h"

#include "settings/controller/controller_reader.h"
#include "settings/files/definition_files.h"
#include "settings/files/definition_reload.h"
#include "settings/geometry/geometry.h"
#include "settings/ini/color_settings.h"
#include "settings/ini/define_settings.h"
#include "settings/ini/startup_settings.h"
#include "settings/machine/machine_reader.h"
#include "settings/plugins/plugin_host.h"
#include "settings/services/nc_shared.h"
#include "settings/services/run_state.h"
#include "settings/services/shell_services.h"
#include "settings/services/view_services.h"
#include "settings/tools/active_tool.h"
#include "settings/tools/tool_table.h"
#include "settings/tools/tool_table_reader.h"

namespace korvel {

void ResetSettingsState() {
  ResetShellServices();
  ResetViewServices();
  ResetNcSharedState();
  ResetSettingsRunState();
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

void InstallSettingsServices() {
  gDefinitionReaders = DefinitionFileReaders();
  // SyncPluginGetName looks up the plug-in at each call, so this can be set before plug-ins are
  // loaded and stays valid after they are unloaded.
  gMachineSyncHooks.syncGetName = &SyncPluginGetName;
}

}  // namespace korvel
