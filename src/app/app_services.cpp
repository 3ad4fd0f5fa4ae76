#include "app/app_services.h"

#include "app/shell_hooks.h"
#include "nc/nc_state.h"

namespace korvel {

void InstallAllServices() {
  InstallNcServices();
  InstallAppServices();
}

}  // namespace korvel
