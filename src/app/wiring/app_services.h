#pragma once

namespace korvel {

// Fills every hook table the lower subsystems declare; the program start calls
// it once, after every subsystem's reset.
void InstallAllServices();

}  // namespace korvel
