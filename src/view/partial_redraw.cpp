#include "view/partial_redraw.h"

#include <algorithm>
#include <cmath>

#include "view/display_grid.h"
#include "view/main_dc.h"
#include "view/shading.h"
#include "view/tool_mesh.h"
#include "view/work_painter.h"
#include "work/cut_step.h"

namespace korvel {

PartialRedrawResult gLastPartialRedraw;

namespace {

struct Box {
  int minX, minY, maxX, maxY;
};

inline Box CellBox(const std::int16_t* px, const std::int16_t* py, std::size_t nx, int x0, int x1,
                   int y0, int y1) {
  const std::size_t i00 = y0 * nx + x0, i10 = y0 * nx + x1, i01 = y1 * nx + x0, i11 = y1 * nx + x1;
  return {std::min({px[i00], px[i10], px[i01], px[i11]}),
          std::min({py[i00], py[i10], py[i01], py[i11]}),
          std::max({px[i00], px[i10], px[i01], px[i11]}),
          std::max({py[i00], py[i10], py[i01], py[i11]})};
}

// Both ends inside: a box reaching into [x0, x1] x [y0, y1].
inline bool Reaches(const Box& b, int x0, int y0, int x1, int y1) {
  return b.maxX >= x0 && b.minX <= x1 && b.maxY >= y0 && b.minY <= y1;
}

int TruncPad(double v) {
  if (!(v > 0)) return 0;
  return v < 1e6 ? static_cast<int>(v) : 1000000;
}

void FillWallClipped(Canvas& c, const GrowArray<ScreenPoint>& wall, int count, float nx, float ny) {
  if (!wall.data || count < 3 || wall.count < static_cast<std::uint64_t>(count)) return;
  static std::vector<CanvasPoint> points;
  points.resize(count);
  for (int i = 0; i < count; ++i) points[i] = {wall.data[i].x, wall.data[i].y};
  const float n[3] = {nx, ny, 0};
  c.FillPolygon(points.data(), count, BrushColour(FacetShadeLevel(n)));
}

}  // namespace

void ViewRedrawDamagedRegion(Canvas& c, int defer) {
  gLastPartialRedraw = {};
  if (ViewNoDisplay()) return;
  const ScreenDamageRect d = gScreenDamageRect;
  if (d.maxX < d.minX || d.maxY < d.minY) return;
  const WorkGrid& w = gWorkGrid;
  const WorkViewArrays& a = gWorkViewArrays;
  if (!gWorkHeights.current || !a.projectedNodes.data || a.projectedNodes.count < 2 * w.nodeCount ||
      w.nodeCount == 0) {
    return;
  }
  const ViewLayout& v = gViewLayout;
  const DisplayGrid& g = gDisplayGrid;
  const std::int16_t* px = a.projectedNodes.data.get();
  const std::int16_t* py = px + w.nodeCount;
  const std::size_t nx = static_cast<std::size_t>(w.nx);

  const double cell = gViewState.zoom * w.gridPitch;
  const int pad = std::max(1, TruncPad(cell));
  const int blitPad = TruncPad(cell + 0.5);

  // A cell with a changed corner changes its shade as a whole, and at a
  // display step above 1 it reaches further than the pad: the rectangle
  // takes in every cell that touches the damage, so that no part of a
  // changed facet is left on screen as it was.
  int gx0 = d.minX, gy0 = d.minY, gx1 = d.maxX, gy1 = d.maxY;
  WalkVisibleCells([&](int, int, int x0, int x1, int y0, int y1) {
    const Box b = CellBox(px, py, nx, x0, x1, y0, y1);
    if (!Reaches(b, d.minX, d.minY, d.maxX, d.maxY)) return;
    gx0 = std::min(gx0, b.minX);
    gy0 = std::min(gy0, b.minY);
    gx1 = std::max(gx1, b.maxX);
    gy1 = std::max(gy1, b.maxY);
  });

  const int rx0 = std::max(v.left, std::min(d.minX - pad, gx0 - 1));
  const int ry0 = std::max(v.top, std::min(d.minY - pad, gy0 - 1));
  const int rx1 = std::min(v.right, std::max(d.maxX + pad, gx1 + 1));
  const int ry1 = std::min(v.bottom, std::max(d.maxY + pad, gy1 + 1));
  const CanvasRect r{rx0, ry0, rx1, ry1};

  c.SetClip(r);
  if (!r.empty()) {
    c.FillRect(r, gBackgroundBrush.colour);
  }
  c.SetPen(gDisplayPens.nullPen);

  ScreenPoint* columnWall = a.sideWallRows.data.get();
  ScreenPoint* rowWall = a.sideWallColumns.data.get();
  const bool columnWallOk =
      columnWall && a.sideWallRows.count >= static_cast<std::uint64_t>(g.rowsPlus2);
  const bool rowWallOk =
      rowWall && a.sideWallColumns.count >= static_cast<std::uint64_t>(g.columnsPlus2);
  const int o = gViewOctant;
  const bool refreshColumn = o != 0 && o != 6 && columnWallOk;
  const bool refreshRow = o != 3 && o != 9 && rowWallOk;
  const int nearCx = g.orderX.endCell, nearCy = g.orderY.endCell;
  const int nearIx = g.orderX.endNode, nearIy = g.orderY.endNode;
  int cells = 0;
  WalkVisibleCells([&](int cx, int cy, int x0, int x1, int y0, int y1) {
    if (!r.empty()) {
      const Box b = CellBox(px, py, nx, x0, x1, y0, y1);
      if (Reaches(b, rx0, ry0, rx1, ry1)) {
        PaintWorkCell(c, x0, x1, x1 - x0, y0, y1, y1 - y0);
        ++cells;
      }
    }
    if (refreshColumn && cx == nearCx) {
      const std::size_t i0 = y0 * nx + nearIx;
      columnWall[cy] = {px[i0], py[i0]};
      if (cy == g.rowsMinus2) {
        const std::size_t i1 = y1 * nx + nearIx;
        columnWall[cy + 1] = {px[i1], py[i1]};
      }
    }
    if (refreshRow && cy == nearCy) {
      const std::size_t i0 = nearIy * nx + x0;
      rowWall[cx] = {px[i0], py[i0]};
      if (cx == g.columnsMinus2) {
        const std::size_t i1 = nearIy * nx + x1;
        rowWall[cx + 1] = {px[i1], py[i1]};
      }
    }
  });
  if (!r.empty()) {
    if (o != 0 && o != 6) {
      FillWallClipped(c, a.sideWallRows, g.rowsPlus2, nearIx == 0 ? -1.0f : 1.0f, 0);
    }
    if (o != 3 && o != 9) {
      FillWallClipped(c, a.sideWallColumns, g.columnsPlus2, 0, nearIy == 0 ? -1.0f : 1.0f);
    }
  }
  c.ClearClip();
  gLastPartialRedraw.repainted = r.empty() ? CanvasRect{} : r;
  gLastPartialRedraw.cellsRepainted = cells;

  if (&c == &gMainDc.window) return;
  if (!(v.left < d.maxX && d.minX < v.right && d.maxY > 0 && d.minY < v.bottom)) return;
  const CanvasRect r2{std::max(v.left, std::min(d.minX - blitPad, rx0)),
                      std::max(v.top, std::min(d.minY - blitPad, ry0)),
                      std::min(v.right, std::max(d.maxX + blitPad, rx1)),
                      std::min(v.bottom, std::max(d.maxY + blitPad, ry1))};
  if (defer == 1) {
    GrowToolScreenBox(r2);
    gLastPartialRedraw.copied = r2.empty() ? CanvasRect{} : r2;
    return;
  }
  if (r2.empty()) return;
  CopyBackBufferToWindow(r2);
  gLastPartialRedraw.copied = r2;
}

}  // namespace korvel
