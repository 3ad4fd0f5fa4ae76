// The XYZ-cut dialog (template 216).
#pragma once

#include "app/dialogs/xyz_cut_model.h"

namespace korvel {

// 1 OK (levels and box stored in XyzCutSettings), 0 Cancel (the two
// check boxes, which act at once, are kept).
int ShowXyzCutDialog(WindowHandle owner, XyzCutModel& model);

}  // namespace korvel
