// The work as the user sees it: the paint handler of the main window and the
// painters that render the work into the back buffer.  A cut work is a
// far-to-near walk over the display cells with one batched fill per run of
// same-brush facets and shaded side walls; untouched stock is three faces;
// the mesh mode draws the displayed rows and columns as lines.
#pragma once

#include <cstdint>

#include "platform/handles.h"
#include "platform/ui/canvas.h"
#include "settings/services/view_services.h"
#include "view/gdi_resources.h"
#include "view/view_state.h"
#include "work/work_model.h"

namespace korvel {

// What steers the next paint, besides ViewRedrawRequest and ViewJustChanged.
struct ViewRenderFlags {
  int infoPanelRedrawRequest = 0;
  int viewMovedFlag = 0;  // set by rotating and panning drags
  int zoomedOutFlag = 0;  // set by zooming out
  // The difference display of the shell: 1 always, and the kind of marks
  // present (1 both, 2 above, 3 below).
  int differenceDisplayAlways = 0;
  int differenceMarksPresent = 0;
  int lastDifferenceResult = 0;
  // The mesh switch of the last render (the step is DisplayGrid's).
  int meshModeOfLastRender = 0;
  int firstPaintDone = 0;
};
extern ViewRenderFlags gViewRenderFlags;

// The difference lines of the reference model, drawn by the work side into
// the back buffer; empty: none are drawn.
struct ViewPaintHooks {
  int (*drawDifferenceLines)(Canvas& context, int mode) = nullptr;
};
extern ViewPaintHooks gViewPaintHooks;

// Counts of the last full render, for the benchmarks.
struct PaintCounts {
  std::int64_t cellsWalked = 0;
  std::int64_t polygons = 0;
  std::int64_t fillCalls = 0;
};
extern PaintCounts gPaintCounts;

// The WM_PAINT handler of the main window.
void PaintMainView(WindowHandle window);
// A changed work into the back buffer (or any surface of its size).
void PaintWorkSurface(Canvas& context);
// Untouched stock: its flat top and the two faces toward the viewer.
void PaintWorkBlock(Canvas& context);
// The wire mesh instead of facets.
void PaintWorkMesh(Canvas& context);
// One display cell, unbatched: the partial redraw's painter.
void PaintWorkCell(Canvas& context, int ix0, int ix1, int dx, int iy0, int iy1, int dy);

// The colour of a shade brush.
inline std::uint32_t BrushColour(int index) {
  if (index < 0 || index >= kShadeBrushCount) return 0;
  return gShadeBrushes.colour[index];
}

// The walk over the visible display cells, far to near: columns outer for
// octants 2-4 and 8-10, rows outer otherwise.  f(cx, cy, x0, x1, y0, y1)
// gets the cell indices and its corner nodes.  Columns and rows for which
// columnOk(cx) or rowOk(cy) is false are passed over.
template <class F, class C, class R>
void WalkVisibleCells(F&& f, C&& columnOk, R&& rowOk) {
  const DisplayGrid& g = gDisplayGrid;
  if (g.columns < 2 || g.rows < 2) return;
  const int step = g.step;
  const int lastCx = g.columnsMinus2, lastCy = g.rowsMinus2;
  const int sx = g.orderX.cellStep > 0 ? 1 : -1, sy = g.orderY.cellStep > 0 ? 1 : -1;
  const int cx0 = g.visibleStartColumn, cx1 = g.visibleEndColumn;
  const int cy0 = g.visibleStartRow, cy1 = g.visibleEndRow;
  auto inRange = [](int c, int end, int s) { return s > 0 ? c <= end : c >= end; };
  auto nodes = [step](int c, int last, int lastNode, int* n0, int* n1) {
    *n0 = c * step;
    *n1 = c == last ? lastNode : *n0 + step;
  };
  const int lastIx = gWorkGrid.lastColumn, lastIy = gWorkGrid.lastRow;
  const int o = gViewOctant;
  const bool columnsOuter = (o >= 2 && o <= 4) || (o >= 8 && o <= 10);
  if (columnsOuter) {
    for (int cx = cx0; inRange(cx, cx1, sx); cx += sx) {
      if (!columnOk(cx)) continue;
      int x0, x1;
      nodes(cx, lastCx, lastIx, &x0, &x1);
      for (int cy = cy0; inRange(cy, cy1, sy); cy += sy) {
        if (!rowOk(cy)) continue;
        int y0, y1;
        nodes(cy, lastCy, lastIy, &y0, &y1);
        f(cx, cy, x0, x1, y0, y1);
      }
    }
  } else {
    for (int cy = cy0; inRange(cy, cy1, sy); cy += sy) {
      if (!rowOk(cy)) continue;
      int y0, y1;
      nodes(cy, lastCy, lastIy, &y0, &y1);
      for (int cx = cx0; inRange(cx, cx1, sx); cx += sx) {
        if (!columnOk(cx)) continue;
        int x0, x1;
        nodes(cx, lastCx, lastIx, &x0, &x1);
        f(cx, cy, x0, x1, y0, y1);
      }
    }
  }
}

template <class F>
void WalkVisibleCells(F&& f) {
  auto all = [](int) { return true; };
  WalkVisibleCells(f, all, all);
}

void ResetWorkPainter();

}  // namespace korvel
