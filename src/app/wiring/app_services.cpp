#include "app/wiring/app_services.h"

#include "app/wiring/shell_hooks.h"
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
