/*
 * Declares the dialog call; the modes reach the settings through CommitInterferenceChecks, not
 * here.
 */
#pragma once

#include "app/dialogs/interference_check_model.h"
#include "platform/ui/window.h"

namespace korvel {

inline constexpr int kInterferenceCheckTemplate = 272;

int ShowInterferenceCheckDialog(WindowHandle owner, InterferenceCheckModel& model);

}  // namespace korvel
