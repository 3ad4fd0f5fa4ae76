// The control-point dialog (template 155).
#pragma once

#include "app/dialogs/control_point_model.h"

namespace korvel {

// 1 OK with the three values read into the model, 0 Cancel (the model as
// it was).
int ShowControlPointDialog(WindowHandle owner, ControlPointModel& model);

}  // namespace korvel
