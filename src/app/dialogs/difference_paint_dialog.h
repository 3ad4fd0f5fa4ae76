#pragma once

#include "app/dialogs/difference_paint_model.h"
#include "platform/ui/window.h"

namespace korvel {

inline constexpr int kDifferencePaintTemplate = 271;

// OK with a pen outside 1-15 in pen mode warns and keeps the dialog open.
int ShowDifferencePaintDialog(WindowHandle owner, DifferencePaintModel& model);

}  // namespace korvel
