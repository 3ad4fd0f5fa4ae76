/*
 * Declares the function that shows the resize settings, with its template number.
 */
#pragma once

#include "app/dialogs/resize_work_model.h"
#include "platform/ui/window.h"

namespace korvel {

inline constexpr int kResizeWorkTemplate = 127;

int ShowResizeWorkDialog(WindowHandle owner, ResizeWorkModel& model);

}  // namespace korvel
