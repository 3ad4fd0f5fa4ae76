/*
 * Holds two run-long work edit settings and restores their defaults.
 */
#include "app/dialogs/work_dialog_settings.h"

namespace korvel {

int gMergePreference = 1;
double gRotaryAngle = 90.0;

// Repeats the initial values above; change both together.
void ResetWorkDialogSettings() {
  gMergePreference = 1;
  gRotaryAngle = 90.0;
}

}  // namespace korvel
