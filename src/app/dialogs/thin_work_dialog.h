// The thinning dialog (template 279).
#pragma once

#include "app/dialogs/thin_work_model.h"

namespace korvel {

// 1 OK (count and end settings stored), 0 Cancel.
int ShowThinWorkDialog(WindowHandle owner, ThinWorkModel& model);

}  // namespace korvel
