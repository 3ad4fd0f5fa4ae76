/*
 * Declares the hand tool size form; the model changes only on result 1.
 */
#pragma once

#include "app/dialogs/tool_parameter_model.h"
#include "platform/ui/window.h"

namespace korvel {

inline constexpr int kToolParameterTemplate = 137;

int ShowToolParameterDialog(WindowHandle owner, ToolParameterModel& model);

}  // namespace korvel
