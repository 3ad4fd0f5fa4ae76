// The rotary-axis dialog (template 235).
#pragma once

#include "app/dialogs/rotary_method_model.h"

namespace korvel {

// 1 GO (axis, centre and angle stored in ModelRotation and RotaryAngle), 0
// Cancel (the load is abandoned).
int ShowRotaryMethodDialog(WindowHandle owner, RotaryMethodModel& model);

}  // namespace korvel
