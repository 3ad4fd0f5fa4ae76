/*
 * Brings hook tables and subsystem state that outlive a single test back to a known start.
 */
#include "support/program_start.h"

#include "nc/nc_services.h"
#include "nc/nc_state.h"
#include "settings/files/definition_reload.h"
#include "settings/ini/startup_settings.h"
#include "settings/machine/machine_reader.h"
#include "settings/services/nc_shared.h"
#include "settings/services/settings_state.h"
#include "settings/services/shell_services.h"
#include "settings/services/view_services.h"
#include "settings/tools/tool_table_reader.h"
#include "work/work_state.h"

namespace korvel::test {

void ClearHookTables() {
  gShellHooks = {};
  gViewHooks = {};
  gNcHooks = {};
  gToolTableReadHooks = {};
  gMachineSyncHooks = {};
  gEditorPluginEntries = {};
  gDefinitionReaders = {};
  gNcServiceHooks = {};
}

void ResetAllState() {
  ResetSettingsState();
  ResetWorkState();
  ResetNcState();
}

void StartAsProgram() {
  // Emptied first, so that the resets do not run with hooks left by an earlier test. Installing
  // comes last: clearing afterwards would empty again any of these tables that the installers
  // fill.
  ClearHookTables();
  ResetAllState();
  InstallSettingsServices();
  InstallWorkServices();
  InstallNcServices();
}

}  // namespace korvel::test
