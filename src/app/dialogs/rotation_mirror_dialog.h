// The rotation and mirror dialog (template 223).
#pragma once

#include "app/dialogs/rotation_mirror_model.h"

namespace korvel {

// 1 OK, 0 Cancel; the code chosen is in RotateMirrorCode either way.
int ShowRotationMirrorDialog(WindowHandle owner, RotationMirrorModel& model);

}  // namespace korvel
