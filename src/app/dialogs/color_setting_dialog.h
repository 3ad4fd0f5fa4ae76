#pragma once

#include "app/dialogs/color_setting_model.h"
#include "platform/ui/window.h"

namespace korvel {

inline constexpr int kColorSettingTemplate = 218;

// 1 OK, 0 Cancel; the model holds what the user chose.
int ShowColorSettingDialog(WindowHandle owner, ColorSettingModel& model);

}  // namespace korvel
