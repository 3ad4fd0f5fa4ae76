/*
 * Defines the run modes and tool position, and resets both.
 */
#include "settings/services/run_state.h"

namespace korvel {

RunModes gRunModes;
ToolPosition gToolPosition;

void ResetSettingsRunState() {
  gRunModes = {};
  gToolPosition = {};
}

}  // namespace korvel
