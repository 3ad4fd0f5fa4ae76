// The view's pictures in the main window: its surfaces sized with the
// window, painted at WM_PAINT and presented through the window layer.
#pragma once

#include "platform/ui/window.h"

namespace korvel {

// Fills the view's presentation hook with the window layer's.
void InstallViewPresentation();

// At window creation: the drawing resources, the back buffer of the
// desktop's size and the window surface of the client's.
void CreateViewSurfaces(WindowHandle window, int desktopWidth, int desktopHeight);
// At every resize: the window surface follows the client area, the back
// buffer grows when the view outgrows it, the view rectangle follows the
// layout.
void ResizeViewSurfaces(WindowHandle window, const Rect& viewRect);
void DeleteViewSurfaces();

}  // namespace korvel
