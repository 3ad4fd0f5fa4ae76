/*
 * Defines the settings dialogs' shared state and can return it to the struct defaults.
 */
#include "app/settings_dialog_state.h"

namespace korvel {

ClearPenSelection gClearPenSelection;
EmphasisSettings gEmphasisSettings;
SettingsDialogState gSettingsDialogState;

void ResetSettingsDialogState() {
  gClearPenSelection = {};
  gEmphasisSettings = {};
  gSettingsDialogState = {};
}

}  // namespace korvel
