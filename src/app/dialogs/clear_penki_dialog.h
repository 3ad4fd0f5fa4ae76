/*
 * Declares the pen-choice dialog, which clears the caller's model when it opens.
 */
#pragma once

#include "app/dialogs/clear_penki_model.h"
#include "platform/ui/window.h"

namespace korvel {

inline constexpr int kClearPenkiTemplate = 219;

int ShowClearPenkiDialog(WindowHandle owner, ClearPenkiModel& model);

}  // namespace korvel
