#include "app/app_services.h"

#include "nc/nc_state.h"

namespace korvel {

void InstallAllServices() { InstallNcServices(); }

}  // namespace korvel
