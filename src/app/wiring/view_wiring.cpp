/*
 * Shows the view's pictures in the main window and keeps the surfaces behind them in step with its
 * size. The installer stores the hooks for presenting and for difference lines; surfaces are
 * created with the window and adjusted at each resize. The difference hooks pass their context as
 * an untyped pointer that is cast back to a Canvas, so nothing else may be handed through them.
 */
#include "app/wiring/view_wiring.h"

#include <algorithm>

#include "settings/services/shell_services.h"
#include "settings/services/view_services.h"
#include "view/gdi_resources.h"
#include "view/main_dc.h"
#include "view/view_state.h"
#include "view/work_painter.h"
#include "work/difference_marking.h"

namespace korvel {

namespace {

void PresentWindowSurface(const Canvas& surface, const CanvasRect& part) {
  WindowHandle window = gShellShared.mainWindow;
  // Without a window or with an empty part there is nothing to present.
  if (!window || part.empty()) return;
  PixelView view{surface.pixels(), surface.width(), surface.height(), surface.stride()};
  Rect r{part.left, part.top, part.right, part.bottom};
  PresentPixels(window, view, 0, 0, &r);
}

// The difference lines are drawn by the work on whatever context the view
// hands it: the window for a key, the back buffer for a repaint.
void SelectDifferenceClip(void* dc) {
  static_cast<Canvas*>(dc)->SetClip(ViewRect());
}

void SetDifferencePen(void* dc, int plus) {
  static_cast<Canvas*>(dc)->SetPen(plus ? gDisplayPens.plus : gDisplayPens.minus);
}

void DrawDifferenceStroke(void* dc, const std::int16_t* xs, const std::int16_t* ys) {
  auto* c = static_cast<Canvas*>(dc);
  c->MoveTo(xs[0], ys[0]);
  c->LineTo(xs[1], ys[1]);
}

}  // namespace

void InstallViewPresentation() {
  gViewWindowHooks.presentWindow = &PresentWindowSurface;
  gViewHooks.selectViewClipRegion = &SelectDifferenceClip;
  gViewHooks.selectDifferencePen = &SetDifferencePen;
  gViewHooks.drawDifferenceLine = &DrawDifferenceStroke;
  gViewPaintHooks.drawDifferenceLines = [](Canvas& context, int side) {
    const int result = DrawDifferenceLines(&context, side);
    // The clip set through SelectDifferenceClip would otherwise stay on the context and cut off
    // later drawing, so it is cleared before the held result is returned.
    context.ClearClip();
    return result;
  };
}

void CreateViewSurfaces(WindowHandle window, int desktopWidth, int desktopHeight) {
  CreateGdiResources();
  // A desktop size of 0 or less still gives a buffer of at least 1 by 1.
  CreateViewBackBuffer(std::max(desktopWidth, 1), std::max(desktopHeight, 1));
  Rect client;
  if (GetClientRect(window, &client)) ResizeMainDcWindow(client.Width(), client.Height());
}

void ResizeViewSurfaces(WindowHandle window, const Rect& viewRect) {
  Rect client;
  if (!GetClientRect(window, &client)) return;
  // A client area without width or height leaves the surfaces and the view rectangle as they were.
  if (client.Width() <= 0 || client.Height() <= 0) return;
  if (gMainDc.window.width() != client.Width() || gMainDc.window.height() != client.Height())
    ResizeMainDcWindow(client.Width(), client.Height());
  // Each side grows on its own and never shrinks here: a 1000 by 800 buffer with a view reaching
  // 1200 and 600 becomes 1200 by 800.
  if (gViewBackBuffer.width() < viewRect.right || gViewBackBuffer.height() < viewRect.bottom)
    CreateViewBackBuffer(std::max(gViewBackBuffer.width(), viewRect.right),
                         std::max(gViewBackBuffer.height(), viewRect.bottom));
  SetViewRectangle(viewRect.left, viewRect.top, viewRect.right, viewRect.bottom);
}

void DeleteViewSurfaces() {
  DeleteGdiResources();
}

}  // namespace korvel
