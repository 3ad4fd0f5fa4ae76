// The XYZ-cut dialog's model: the Z levels, and four limits in X and Y
// that stay on the work's grid and inside the work.
#pragma once

#include "app/dialogs/dialog_support.h"

namespace korvel {

enum XyzLimit : int { kLimitXMax = 0, kLimitYMax = 1, kLimitXMin = 2, kLimitYMin = 3 };

struct XyzCutModel {
  float zCut = 0;      // cut level
  float zMinimum = 0;  // lowest level
  int cutToBottom = 0;
  int bottomToMinimum = 0;
  int limitOn[4] = {0, 0, 0, 0};
  double limit[4] = {0, 0, 0, 0};
  // The work it is made for.
  double originX = 0, originY = 0, maxX = 100, maxY = 100, pitch = 1;

  // From the work each time: levels at its top and bottom, limits off at
  // its extent.
  static XyzCutModel FromWork();

  // At once (a Cancel keeps them).
  void SetCutToBottom(bool on);
  void SetBottomToMinimum(bool on);
  // Off puts the limit back at the work's extent.
  void SetLimitOn(int which, bool on);
  double Extent(int which) const;

  enum SpinResult : int { kSpinMoved = 1, kSpinStopped = 0, kSpinCannotEnlarge = -1 };
  // One grid pitch up or down, within the work and the other limit.
  int Spin(int which, bool up);
  // Puts a typed limit inside the work, a pitch clear of its partner, on
  // the nearest grid line.  True when the value changed.
  bool Snap(int which);

  // OK: the levels, and the box the work is cut to (minimum X, minimum Y,
  // maximum X, maximum Y).
  void Store() const;
};

// "It cannot enlarge." over the owner, topmost.
void ShowCannotEnlarge(WindowHandle owner);

}  // namespace korvel
