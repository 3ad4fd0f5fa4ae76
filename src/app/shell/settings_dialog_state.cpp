/*
 * Holds the settings dialogs' shared state; a reset restores the member defaults, so modifyCtlFile
 * returns to 1, not 0.
 */
#include "app/shell/settings_dialog_state.h"

namespace korvel {

SettingsDialogState gSettingsDialogState;

void ResetSettingsDialogState() {
  gSettingsDialogState = {};
}

}  // namespace korvel
