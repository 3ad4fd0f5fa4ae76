// The NC subsystem's start-up state and the services it gives the settings
// readers.
#pragma once

namespace korvel {

// Every NC group back to its start-up state (tests start clean); the hook
// tables stay as they are wired.
void ResetNcState();

// Fills the hooks the settings readers call for interpreter state (the
// initial plane, the work coordinate index, the sub-program nesting).
void InstallNcServices();

// The controller definition's run options as the run starts from them: the
// stop mode from STOP OPTION and the optional-skip switches from OPTIONAL
// BLOCK SKIP.  Called after the controller definition was read; the stop-mode
// commands and the skip dialog change them later.
void TakeControllerRunOptions();

}  // namespace korvel
