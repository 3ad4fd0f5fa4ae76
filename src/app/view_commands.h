// The commands of the display and option menus: what the view shows, the
// colour modes, mesh and thinning, the side windows, sound, the pitch, help
// and the web page.
#pragma once

#include <string>

#include "app/commands.h"

namespace korvel {

// The address the web-page command opens.
inline constexpr const char* kWebPageAddress = "https://korvel.example.org/";

// What the display commands open that lives elsewhere; an empty hook
// answers Cancel (the dialog is not there yet) and makes no window.
struct ViewCommandHooks {
  // The settings dialog of a command (the pitch dialog): 1 OK, 0 Cancel.
  int (*settingsDialog)(WindowHandle owner, int commandId) = nullptr;
};
extern ViewCommandHooks gViewCommandHooks;

LResult ViewDisplayCommand(WindowHandle window, int id, LParam lParam);

// True for an address the web-page command may hand to the desktop.
bool IsWebAddress(const std::string& address);

void ResetViewCommands();

}  // namespace korvel
