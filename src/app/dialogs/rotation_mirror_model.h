// The rotation and mirror dialog's model: one of five turns or mirrors.
#pragma once

#include "platform/ui/window.h"

namespace korvel {

struct RotationMirrorModel {
  int code = 1;  // RotateMirrorCode: 1 90, 2 180, 3 -90 degrees, 4 X mirror, 5 Y mirror
  static RotationMirrorModel FromSettings();
  // At once (the command applies it only after OK).
  void SetCode(int newCode);
};

}  // namespace korvel
