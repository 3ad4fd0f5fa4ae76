// The dialog that defines the stock by two corner points (template 148).
#pragma once

#include "app/dialogs/define_work_by_2points_model.h"

namespace korvel {

// 1 OK (box and pitch stored), 0 Cancel.  Either way the control-point
// mode and a confirmed specified point stay as set.
int ShowDefineWorkBy2PointsDialog(WindowHandle owner, DefineWorkBy2PointsModel& model);

}  // namespace korvel
