#include "app/app_services.h"

#include "nc/nc_state.h"
#include "view/view_state.h"

namespace korvel {

void InstallAllServices() {
  InstallNcServices();
  InstallViewServices();
}

}  // namespace korvel
