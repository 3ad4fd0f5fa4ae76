// The move dialog's model: by a shift, or to a new minimum position.
#pragma once

#include "app/dialogs/dialog_support.h"

namespace korvel {

struct MoveWorkModel {
  int mode = 1;  // 1 shift, 2 position
  double shift[3] = {0, 0, 0};
  double position[3] = {0, 0, 0};  // origin X, origin Y, lowest Z

  // The last shift, and the work's present origin and lowest Z.
  static MoveWorkModel FromSettings();
  // At once (a Cancel keeps it).
  void SetMode(int newMode);
  bool ShiftEnabled() const { return mode == 1; }
  bool PositionEnabled() const { return mode == 2; }
  // OK: the three values of the mode into the shift or the position.
  void Store() const;
};

}  // namespace korvel
