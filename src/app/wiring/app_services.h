#pragma once

namespace korvel {

// Fills every hook table the lower subsystems declare; the program start calls
// it once, after every subsystem's reset.
void InstallAllServices();

// Every group of the shell back to its start-up state, the rooms' own
// groups with it.
void ResetShellState();

}  // namespace korvel
