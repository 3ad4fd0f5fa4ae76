// The services the lower subsystems ask of the shell (gShellHooks), filled
// by the shell once at start-up.
#pragma once

namespace korvel {

void InstallAppServices();

}  // namespace korvel
