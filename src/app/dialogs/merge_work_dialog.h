// The merge dialog (template 278).
#pragma once

#include "app/dialogs/merge_work_model.h"

namespace korvel {

// 1 OK (MergePreference stored), 0 Cancel.
int ShowMergeWorkDialog(WindowHandle owner, MergeWorkModel& model);

}  // namespace korvel
