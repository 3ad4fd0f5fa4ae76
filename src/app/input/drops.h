// Files dropped on the main window: sorted by kind and handed to the
// commands that load them, definitions first, then colours, the work (or
// the basic model with Control held), the NC program and last a macro file,
// which runs on a thread of its own.
#pragma once

#include "platform/ui/window.h"

namespace korvel {

// WM_DROPFILES; returns 0.
LResult OnDropFiles(WindowHandle window, WParam drop);

// For tests: called with each command id a drop sends, before it is sent.
void SetDropCommandObserver(void (*observer)(int id));

}  // namespace korvel
