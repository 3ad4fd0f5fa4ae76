#pragma once

namespace korvel {

// Puts every settings group back to its start-up state (tests start clean).
// The hook tables are wiring, not state: a reset leaves them as they are.
void ResetSettingsState();

// Fills the tables settings itself wires at start-up: the readers the
// definition-file reload calls.
void InstallSettingsServices();

}  // namespace korvel
