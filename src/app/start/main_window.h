// The main window's procedure: creation and teardown, size, move,
// activation, focus and painting.  Commands, mouse tools, timers of the run
// and dropped files join it in their own files.
#pragma once

#include "platform/ui/window.h"

namespace korvel {

inline constexpr unsigned kResizeSettleTimer = 6;
inline constexpr int kResizeSettleMs = 351;

LResult MainWndProc(WindowHandle window, unsigned message, WParam wParam, LParam lParam);

// The panel font height for a given height (0: computed from the font's
// internal leading as 13 + leading / 2).
int PanelFontHeightFor(int given, int internalLeading);

// The status-bar part edges for a client width: 140, 190, then seven equal
// steps to the width, the last part to the right end.
void StatusBarEdgesForWidth(int clientWidth, int edges[10]);

// Makes the back buffer at least w x h pixels (it never shrinks), filled
// with the background where it grew.
void EnsureBackBuffer(int width, int height);

}  // namespace korvel
