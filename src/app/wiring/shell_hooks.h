// The services the lower subsystems ask of the shell (gShellHooks), filled
// by the shell once at start-up.
#pragma once

namespace korvel {

void InstallAppServices();

}  // namespace korvel

namespace korvel::shell {

// Long operations call it between two units of work: at most one waiting
// message every 3000 ms is taken out and handled.
void PumpMessagesDuringWork();

}  // namespace korvel::shell
