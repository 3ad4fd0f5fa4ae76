// The offset dialog (template 201).
#pragma once

#include "app/dialogs/offset_work_model.h"

namespace korvel {

// 1 GO (direction and value stored), 0 Cancel (the two switches, which act
// at once, are kept).
int ShowOffsetWorkDialog(WindowHandle owner, OffsetWorkModel& model);

}  // namespace korvel
