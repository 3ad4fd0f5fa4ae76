// The status bar with parts by right edge and the progress bars that sit
// inside its parts.
#pragma once

#include <string>

#include "platform/ui/window.h"

namespace korvel {

// A part's text drawn without the sunken border.
inline constexpr unsigned kSbtNoBorders = 0x0100;

// A status bar along the bottom of the parent's client area, shown.  It
// follows the parent's size when the parent sends it WM_SIZE.
WindowHandle CreateStatusBar(WindowHandle parent);
// Parts by right edge in client pixels; -1 reaches the right end.
void StatusBarSetParts(WindowHandle bar, int count, const int* rightEdges);
int StatusBarPartCount(WindowHandle bar);
void StatusBarSetText(WindowHandle bar, int part, const char* text, unsigned flags);
std::string StatusBarText(WindowHandle bar, int part);
unsigned StatusBarTextFlags(WindowHandle bar, int part);
// The part's rectangle in the bar's own coordinates.
bool StatusBarPartRect(WindowHandle bar, int part, Rect* out);

// A smooth progress bar child of parent at rect (parent coordinates),
// hidden until shown.
WindowHandle CreateProgressBar(WindowHandle parent, const Rect& rect, const char* title);
void ProgressBarSetRange(WindowHandle bar, int low, int high);
void ProgressBarSetStep(WindowHandle bar, int step);
void ProgressBarSetPos(WindowHandle bar, int position);
int ProgressBarPos(WindowHandle bar);

}  // namespace korvel
