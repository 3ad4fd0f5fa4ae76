#pragma once

namespace korvel {

// Puts every settings group back to its start-up state (tests start clean).
void ResetSettingsState();

}  // namespace korvel
