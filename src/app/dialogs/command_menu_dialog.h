#pragma once

#include "app/dialogs/command_menu_model.h"
#include "platform/ui/window.h"

namespace korvel {

inline constexpr int kCommandMenuTemplate = 226;

// The modeless command menu, owned by the main window and hidden until it
// is shown; none when the layer cannot make it.
WindowHandle CreateCommandMenuWindow(WindowHandle mainWindow);

}  // namespace korvel
