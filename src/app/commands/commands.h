// The command table of the main window: every command id of the menus, the
// view popup, the accelerators and the plug-in items routed to its handler.
#pragma once

#include "platform/ui/window.h"

namespace korvel {

using CommandHandler = LResult (*)(WindowHandle window, int id, LParam lParam);

// WM_COMMAND: the handler of the low word of wParam, or DefWindowProc for an
// id without one.
LResult OnCommand(WindowHandle window, WParam wParam, LParam lParam);

// The handler of an id; none for an id the table does not know.
CommandHandler FindCommandHandler(int id);

// The main window closes: a suspended run is ended first, and a close that
// reaches a handler still at work waits until it has returned.
LResult CloseMainWindow(WindowHandle window);

}  // namespace korvel
