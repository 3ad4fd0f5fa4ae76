#pragma once

#include "app/dialogs/expand_rate_model.h"
#include "platform/ui/window.h"

namespace korvel {

inline constexpr int kExpandRateTemplate = 162;

int ShowExpandRateDialog(WindowHandle owner, ExpandRateModel& model);

}  // namespace korvel
