// The pitch dialog (template 139).
#pragma once

#include "app/dialogs/pitch_setting_model.h"

namespace korvel {

// 1 OK (the values stored in PitchSettings and left in the model), 0
// Cancel (only the two automatic switches, which act at once, are kept).
int ShowPitchSettingDialog(WindowHandle owner, PitchSettingModel& model);

}  // namespace korvel
