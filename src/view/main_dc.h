// The two pixel surfaces of the view and the main window's drawing context.
// The back buffer holds the rendered work; the window surface stands for the
// window's client area and takes the copies of the back buffer and the
// overlays (tool image, axes, panel).  Both use client coordinates.  What
// changed on the window surface is presented to the real window when the
// last holder of the context gives it back, through a hook the shell fills.
#pragma once

#include <vector>

#include "platform/handles.h"
#include "platform/ui/canvas.h"

namespace korvel {

// The work as rendered, the size of the desktop less the status bar.
extern Canvas gViewBackBuffer;

struct MainDc {
  Canvas window;  // the client area
  int depth = 0;  // open acquisitions and paints
  // What changed on the window surface since it was last presented.
  CanvasRect dirty;
  int fontPixelHeight = 13;  // the view font
  // What each open acquisition found, given back at its release: every
  // acquisition starts from the prepared state, as a context of its own.
  struct Saved {
    CanvasRect clip;
    Pen pen;
    BackgroundMode backgroundMode;
    std::uint32_t backgroundColour;
  };
  std::vector<Saved> saved;
};
extern MainDc gMainDc;

// What the view asks of the shell: show part of the window surface in the
// real window.  Empty: nothing is shown (tests read the surface).
struct ViewWindowHooks {
  void (*presentWindow)(const Canvas& window, const CanvasRect& part) = nullptr;
};
extern ViewWindowHooks gViewWindowHooks;

// Sizes the back buffer (window creation) and the window surface (every
// resize).  1, or 0 when the memory is not there (the surface is empty then
// and nothing is drawn on it).
int CreateViewBackBuffer(int width, int height);
int ResizeMainDcWindow(int width, int height);

// Takes the window's drawing context: background colour BACKGROUND, opaque
// background, the view font, the null pen, no clip.  Calls nest; the last
// release presents what changed.
Canvas& ViewAcquireMainDc();
void ViewReleaseMainDc();
// Shows what changed now, though a holder still has the context: a handler
// that waits long with the context taken keeps the window painted.
void PresentMainDcChanges();
// The paint handler's pair: the whole client area is presented at its end.
Canvas& BeginMainPaint();
void EndMainPaint();

// Records a changed part of the window surface.  Outside an acquisition it
// is presented at once.
void MarkWindowDirty(const CanvasRect& rect);
// Copies a rectangle of the back buffer to the same place on the window
// (SRCCOPY).
void CopyBackBufferToWindow(const CanvasRect& rect);

// The view rectangle of the main window as a canvas rectangle.
CanvasRect ViewRect();
// True while drawing is off (batch runs without display).
bool ViewNoDisplay();

// The smallest rectangle holding both; an empty one adds nothing.
CanvasRect UnionRect(const CanvasRect& a, const CanvasRect& b);
CanvasRect IntersectRect(const CanvasRect& a, const CanvasRect& b);

void ResetMainDc();

}  // namespace korvel
