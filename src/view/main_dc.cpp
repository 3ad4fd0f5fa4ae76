/*
 * Changes to the window surface gather in one dirty rectangle, and Present hands the part of it
 * that lies inside the surface to the shell's hook. MarkWindowDirty grows that rectangle; it waits
 * while an acquisition is open and is presented at once otherwise. Acquire and release must pair,
 * since each acquire pushes the drawing state that its release pops.
 */
#include "view/main_dc.h"

#include <algorithm>

#include "settings/services/shell_services.h"
#include "view/gdi_resources.h"
#include "view/view_state.h"

namespace korvel {

Canvas gViewBackBuffer;
MainDc gMainDc;
ViewWindowHooks gViewWindowHooks;

namespace {

void Present() {
  MainDc& dc = gMainDc;
  const CanvasRect part = IntersectRect(dc.dirty, dc.window.bounds());
  // Emptied before the hook runs, so a change marked from inside the hook is not wiped afterwards.
  // It is emptied even when no part is visible or no hook is set.
  dc.dirty = {};
  if (part.empty()) return;
  if (gViewWindowHooks.presentWindow) gViewWindowHooks.presentWindow(dc.window, part);
}

void PrepareContext(Canvas& c) {
  c.ClearClip();
  c.SetBackgroundColour(gBackgroundBrush.colour);
  c.SetBackgroundMode(BackgroundMode::kOpaque);
  c.SetFont(gMainDc.fontPixelHeight);
  c.SetPen(gDisplayPens.nullPen);
}

}  // namespace

int CreateViewBackBuffer(int width, int height) {
  return gViewBackBuffer.Resize(width, height) ? 1 : 0;
}

int ResizeMainDcWindow(int width, int height) {
  // Changes recorded so far refer to the surface before the resize, so they are dropped.
  gMainDc.dirty = {};
  return gMainDc.window.Resize(width, height) ? 1 : 0;
}

Canvas& ViewAcquireMainDc() {
  MainDc& dc = gMainDc;
  Canvas& c = dc.window;
  ++dc.depth;
  dc.saved.push_back({c.clip(), c.pen(), c.backgroundMode(), c.backgroundColour()});
  PrepareContext(c);
  return c;
}

void ViewReleaseMainDc() {
  MainDc& dc = gMainDc;
  if (dc.depth > 0) --dc.depth;
  // A release without an acquire finds depth 0 and an empty stack: it restores nothing and still
  // presents.
  if (!dc.saved.empty()) {
    const MainDc::Saved& s = dc.saved.back();
    Canvas& c = dc.window;
    c.SetClip(s.clip);
    c.SetPen(s.pen);
    c.SetBackgroundMode(s.backgroundMode);
    c.SetBackgroundColour(s.backgroundColour);
    dc.saved.pop_back();
  }
  if (dc.depth == 0) Present();
}

void PresentMainDcChanges() {
  Present();
}

Canvas& BeginMainPaint() {
  Canvas& c = ViewAcquireMainDc();
  MarkWindowDirty(c.bounds());
  return c;
}

void EndMainPaint() {
  ViewReleaseMainDc();
}

void MarkWindowDirty(const CanvasRect& rect) {
  MainDc& dc = gMainDc;
  dc.dirty = UnionRect(dc.dirty, rect);
  if (dc.depth == 0) Present();
}

void CopyBackBufferToWindow(const CanvasRect& rect) {
  Canvas& w = gMainDc.window;
  const CanvasRect saved = w.clip();
  w.ClearClip();
  w.CopyFrom(gViewBackBuffer, rect, rect.left, rect.top);
  w.SetClip(saved);
  MarkWindowDirty(rect);
}

CanvasRect ViewRect() {
  const ViewLayout& v = gViewLayout;
  return {v.left, v.top, v.right, v.bottom};
}

bool ViewNoDisplay() {
  return gShellShared.noDisplayMode != 0;
}

CanvasRect UnionRect(const CanvasRect& a, const CanvasRect& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

CanvasRect IntersectRect(const CanvasRect& a, const CanvasRect& b) {
  CanvasRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom)};
  // Disjoint input gives crossed edges: 0 to 10 against 20 to 30 yields left 20 and right 10,
  // which is returned as the default empty rectangle.
  if (r.empty()) return {};
  return r;
}

void ResetMainDc() {
  gViewBackBuffer.Resize(0, 0);
  gMainDc.window.Resize(0, 0);
  gMainDc.depth = 0;
  gMainDc.saved.clear();
  gMainDc.dirty = {};
  gMainDc.fontPixelHeight = 13;
}

}  // namespace korvel
