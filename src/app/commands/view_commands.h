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

// Before the view is copied out (clipboard, snapshot, image file, print): a
// view thinned out for speed asks whether to paint it once with every node.
// True when the user agreed.
bool WantsViewWithEveryNode(WindowHandle window);
// Paints the view once with every node, so that the back buffer holds the
// whole work; the screen keeps its faster step afterwards.
void PaintViewWithEveryNode(WindowHandle window);
// The tool (when it is shown) and the axis triad, drawn into the back buffer
// for a copied view.
void DrawToolAndTriadIntoBackBuffer();

}  // namespace korvel
