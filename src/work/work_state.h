#pragma once

namespace korvel {

// Puts every group of the work subsystem back to its start-up state (tests
// start clean).
void ResetWorkState();

// Fills the hooks through which settings reaches the work: a tool table
// read makes the interference extent forget its tool, and the reload asks
// the work model's WorkState.
void InstallWorkServices();

}  // namespace korvel
