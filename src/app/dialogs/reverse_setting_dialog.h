// The turn-over dialog (template 159).
#pragma once

#include "app/dialogs/reverse_setting_model.h"

namespace korvel {

// 1 GO (stored in TurnOverSettings), 0 Cancel (the load is abandoned).
int ShowReverseSettingDialog(WindowHandle owner, ReverseSettingModel& model);

}  // namespace korvel
