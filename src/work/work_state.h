#pragma once

namespace korvel {

// Puts every group of the work subsystem back to its start-up state (tests
// start clean).
void ResetWorkState();

}  // namespace korvel
