#pragma once

#include "app/dialogs/tool_offset_model.h"
#include "platform/ui/window.h"

namespace korvel {

inline constexpr int kToolOffsetTemplate = 234;

// The "Modify CTL-File" box changes the run's setting at once, also when
// the dialog is cancelled.
int ShowToolOffsetDialog(WindowHandle owner, ToolOffsetModel& model);

}  // namespace korvel
