// Settings of the work edit dialogs that live for the run and that no
// other group holds.
#pragma once

namespace korvel {

// MergePreference: 1 the higher surface wins, -1 the lower [1].
extern int gMergePreference;
// RotaryAngle: the angle a work is turned by as it loads, degrees [90.0].
extern double gRotaryAngle;

void ResetWorkDialogSettings();

}  // namespace korvel
