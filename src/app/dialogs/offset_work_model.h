// The offset dialog's model: the direction, the value, and the two
// switches for painted parts, which act at once.
#pragma once

#include "app/dialogs/dialog_support.h"

namespace korvel {

struct OffsetWorkModel {
  int direction = 1;  // 1 normal, 2 Z axis, 3 horizontal
  float value = 5.0f;
  int paintedOnly = 0;
  int obscureBoundary = 0;

  static OffsetWorkModel FromSettings();
  // "Obscure on Boundary" applies to painted parts off the Z axis only.
  bool ObscureEnabled() const { return paintedOnly && direction != 2; }
  // At once; switching painted-only off also clears the boundary switch.
  void SetPaintedOnly(bool on);
  void SetObscureBoundary(bool on);
  // A value no float holds.
  DialogProblem ValidateValue(double typed) const;
  // OK: the direction and the value.
  void Store() const;
};

}  // namespace korvel
