/*
 * Runs the service installers one after another in a fixed order: settings, work, NC, view and the
 * application's own.
 */
#include "app/app_services.h"

#include "app/shell_hooks.h"
#include "nc/nc_state.h"
#include "settings/services/settings_state.h"
#include "view/view_state.h"
#include "work/work_state.h"

namespace korvel {

void InstallAllServices() {
  InstallSettingsServices();
  InstallWorkServices();
  InstallNcServices();
  InstallViewServices();
  InstallAppServices();
}

}  // namespace korvel
