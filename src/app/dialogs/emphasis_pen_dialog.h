#pragma once

#include "app/dialogs/emphasis_pen_model.h"
#include "platform/ui/window.h"

namespace korvel {

inline constexpr int kEmphasisPenTemplate = 277;

int ShowEmphasisPenDialog(WindowHandle owner, EmphasisPenModel& model);

}  // namespace korvel
