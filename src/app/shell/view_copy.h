// The view copied out (clipboard, snapshot, image file, print): the copy and
// print commands and the copy key share it.
#pragma once

#include "platform/ui/window.h"

namespace korvel {

// A view thinned out for speed asks whether to paint it once with every
// node.  True when the user agreed.
bool WantsViewWithEveryNode(WindowHandle window);
// Paints the view once with every node, so that the back buffer holds the
// whole work; the screen keeps its faster step afterwards.
void PaintViewWithEveryNode(WindowHandle window);
// The tool (when it is shown) and the axis triad, drawn into the back buffer
// for a copied view.
void DrawToolAndTriadIntoBackBuffer();

}  // namespace korvel
