// The small window that tells where the control coordinate origin lies in
// machine coordinates while the right button is held near the work axes.
#pragma once

#include <string>

#include "platform/ui/window.h"

namespace korvel {

struct ControlBasisPointModel {
  double offset[3] = {0, 0, 0};  // CurrentWorkOffset

  static ControlBasisPointModel FromCurrentWorkOffset();
  // Only exactly zero is the machine origin itself.
  bool SameAsMachine() const { return offset[0] == 0 && offset[1] == 0 && offset[2] == 0; }
  std::string StatusText() const;
  std::string ValueText(int axis) const;
};

}  // namespace korvel
