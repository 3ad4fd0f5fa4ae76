// The pitch dialog's model: the work pitch asked for, its automatic choice
// (node budget and minimum), the moving pitch and its automatic rate.
#pragma once

#include "app/dialogs/dialog_support.h"

namespace korvel {

struct PitchSettingModel {
  double workPitch = 0;  // WorkPitchSetting
  int autoPitch = 0;
  int maxNodes = 20000;
  double minimumPitch = 0.001;
  double movePitch = 0;
  int autoMovePitch = 0;
  double moveRate = 1.0;

  static PitchSettingModel FromSettings();

  // Which fields take input.
  bool WorkPitchEnabled() const { return !autoPitch; }
  bool AutoPitchFieldsEnabled() const { return autoPitch != 0; }
  bool MovePitchEnabled() const { return !autoMovePitch; }
  bool MoveRateEnabled() const { return autoMovePitch != 0; }

  // The two switches take effect at once (a Cancel keeps them).
  void SetAutoPitch(bool on);
  void SetAutoMovePitch(bool on);
  // With the automatic moving pitch: work pitch x rate, after every change
  // of either.
  void FollowMovePitch();

  // The reason OK is refused: a work pitch of 0 or less, a moving pitch or
  // rate that would give no step.
  DialogProblem Validate() const;
  // OK: the node budget, the pitches and the rate become the settings.
  void Store() const;
};

// After the pitch dialog's OK: without a work the grid takes the new pitch
// and the current tool follows it; the panel's pitch is shown again.
void ApplyPitchWithoutWork();

// After the pitch dialog's OK from the Options menu: a work whose grid
// differs from the new pitch is told it applies at the next definition;
// without a work the grid takes it at once (ApplyPitchWithoutWork).
void AfterPitchSettingFromMenu(WindowHandle owner);

// "The pitch is 0.0 or less." in the interface language.
DialogProblem PitchNotPositiveProblem();

}  // namespace korvel
