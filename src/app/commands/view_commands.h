// The commands of the display and option menus: what the view shows, the
// colour modes, mesh and thinning, the side windows, sound, the pitch, help
// and the web page.
#pragma once

#include <string>

#include "app/commands/commands.h"

namespace korvel {

// The address the web-page command opens.
inline constexpr const char* kWebPageAddress = "https://korvel.example.org/";

LResult ViewDisplayCommand(WindowHandle window, int id, LParam lParam);

// True for an address the web-page command may hand to the desktop.
bool IsWebAddress(const std::string& address);

}  // namespace korvel
