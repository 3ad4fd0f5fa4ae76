// The control-point dialog's model: one point, shown with the controller's
// axis letters.  Callers fill it from the tool point or the specified
// control point and take it back after OK.
#pragma once

#include <string>

#include "app/dialogs/dialog_support.h"

namespace korvel {

struct ControlPointModel {
  double point[3] = {0, 0, 0};  // ControlPointEditBuffer
  char axisLetters[3] = {'X', 'Y', 'Z'};

  // The point given, with the letters of the controller definition.
  static ControlPointModel ForPoint(const double p[3]);
  std::string AxisLabel(int axis) const { return std::string(1, axisLetters[axis]); }
};

}  // namespace korvel
