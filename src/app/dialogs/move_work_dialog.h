// The move dialog (template 224).
#pragma once

#include "app/dialogs/move_work_model.h"

namespace korvel {

// 1 OK (the mode's three values stored in WorkMoveSettings), 0 Cancel (the
// mode, which acts at once, is kept).
int ShowMoveWorkDialog(WindowHandle owner, MoveWorkModel& model);

}  // namespace korvel
