// The dialog that defines the stock about the work coordinate origin
// (template 280).
#pragma once

#include "app/dialogs/define_work_by_origin_model.h"

namespace korvel {

// 1 OK (anchors, sizes, margins and pitch stored), 0 Cancel.  Either way
// the control-point mode and a confirmed specified point stay as set.
int ShowDefineWorkByOriginDialog(WindowHandle owner, DefineWorkByOriginModel& model);

}  // namespace korvel
