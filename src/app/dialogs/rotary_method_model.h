// The rotary-axis dialog's model: the axis a work is turned about while it
// loads, the centre and the angle.
#pragma once

#include "app/dialogs/dialog_support.h"
#include "app/dialogs/work_dialog_settings.h"

namespace korvel {

struct RotaryMethodModel {
  int axis = 0;  // 0 X, 1 Y, 2 Z
  double pivot[3] = {0, 0, 0};
  double angle = 90.0;
  int fileKind = kWorkFileDmf;  // of the file about to be loaded

  static RotaryMethodModel FromSettings(int fileKind);
  // Only a model of facets turns about Z: the other kinds are read back
  // through the grid reader, which turns about X or Y.
  bool ZAxisOffered() const;
  // The axis as offered: Z falls back to X where it is not.
  int EffectiveAxis() const;
  void SetAxis(int newAxis) { axis = newAxis; }
  // The centre of the chosen axis itself is not asked.
  bool PivotEnabled(int coordinate) const { return coordinate != EffectiveAxis(); }
  // OK: axis, centre and angle, with the sine and cosine of the angle.
  void Store() const;
};

}  // namespace korvel
