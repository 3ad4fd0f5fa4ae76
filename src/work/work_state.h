#pragma once

namespace korvel {

// Puts every work-model group back to its start-up state (tests start clean).
void ResetWorkState();

}  // namespace korvel
