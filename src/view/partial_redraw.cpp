/*
 * Repaints the part of the work's picture that gScreenDamageRect says has changed.
 * ViewRedrawDamagedRegion makes one walk over the display cells to widen the damage to whole
 * facets and a second to paint them in painter's order, then fills the near side walls and hands
 * the result on to the window. Both walks skip cells through gRedrawTiles, a coarse screen box for
 * each block of cells that is rebuilt when the projection or display grid has changed. The
 * projected nodes must already hold the new positions, while the damage must still cover the old
 * ones.
 */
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

RedrawTiles gRedrawTiles;

namespace {

inline CellBox BoxOf(const std::int16_t* px, const std::int16_t* py, std::size_t nx, int x0, int x1,
                     int y0, int y1) {
  // Nodes are stored row by row: with nx = 100, column 3 of row 2 is index 203. The four corners
  // bound the cell, since its facets lie between them.
  const std::size_t i00 = y0 * nx + x0, i10 = y0 * nx + x1, i01 = y1 * nx + x0, i11 = y1 * nx + x1;
  return {std::min({px[i00], px[i10], px[i01], px[i11]}),
          std::min({py[i00], py[i10], py[i01], py[i11]}),
          std::max({px[i00], px[i10], px[i01], px[i11]}),
          std::max({py[i00], py[i10], py[i01], py[i11]})};
}

// Both ends inside: a box reaching into [x0, x1] x [y0, y1].
inline bool Reaches(const CellBox& b, int x0, int y0, int x1, int y1) {
  return b.maxX >= x0 && b.minX <= x1 && b.maxY >= y0 && b.minY <= y1;
}

int TruncPad(double v) {
  // Zero, negative and NaN sizes give no pad. The limit keeps the conversion to int in range.
  if (!(v > 0)) return 0;
  return v < 1e6 ? static_cast<int>(v) : 1000000;
}

bool TilesCurrent() {
  const RedrawTiles& b = gRedrawTiles;
  const DisplayGrid& g = gDisplayGrid;
  // A new projection moves the extents and a new step or grid size changes which cells a tile
  // holds, so a difference in any of them makes the boxes useless.
  return b.epoch == gProjectionEpoch && b.step == g.step && b.columns == g.columns &&
         b.rows == g.rows;
}

// The visible cells in the painter's order, passing over every tile whose
// extent does not reach [x0, x1] x [y0, y1].
template <class F>
void WalkReachingTiles(int x0, int y0, int x1, int y1, F&& f) {
  const DisplayGrid& g = gDisplayGrid;
  const RedrawTiles& t = gRedrawTiles;
  if (g.columns < 2 || g.rows < 2) return;
  const int step = g.step;
  const int lastCx = g.columnsMinus2, lastCy = g.rowsMinus2;
  const int lastIx = gWorkGrid.lastColumn, lastIy = gWorkGrid.lastRow;
  const int o = gViewOctant;
  // In these octants depth runs mainly along the columns, so they become the outer loop; elsewhere
  // the rows are. The loop order matters because later cells cover earlier ones.
  const bool columnsOuter = (o >= 2 && o <= 4) || (o >= 8 && o <= 10);
  // Outer and inner axis: first cell, last cell, direction.
  int outer0 = g.visibleStartRow, outer1 = g.visibleEndRow,
      outerStep = g.orderY.cellStep > 0 ? 1 : -1;
  int inner0 = g.visibleStartColumn, inner1 = g.visibleEndColumn,
      innerStep = g.orderX.cellStep > 0 ? 1 : -1;
  if (columnsOuter) {
    std::swap(outer0, inner0);
    std::swap(outer1, inner1);
    std::swap(outerStep, innerStep);
  }
  auto reaches = [&](int cx, int cy) {
    const CellBox& b = t.box[static_cast<std::size_t>(cy >> kRedrawTileShift) * t.tilesX +
                             (cx >> kRedrawTileShift)];
    return b.maxX >= x0 && b.minX <= x1 && b.maxY >= y0 && b.minY <= y1;
  };
  constexpr int kTile = 1 << kRedrawTileShift;
  for (int u = outer0; outerStep > 0 ? u <= outer1 : u >= outer1; u += outerStep) {
    for (int w = inner0; innerStep > 0 ? w <= inner1 : w >= inner1;) {
      const int cx = columnsOuter ? u : w, cy = columnsOuter ? w : u;
      if (!reaches(cx, cy)) {
        // On to the first cell of the next tile along the inner axis.
        const int tile = w >> kRedrawTileShift;
        // From cell 19 in tile 2, a forward walk goes on at 24 and a backward one at 15, the
        // tile's nearest neighbour in that direction.
        w = innerStep > 0 ? (tile + 1) * kTile : tile * kTile - 1;
        continue;
      }
      // The last cell reaches to the edge of the work even when the step does not divide it
      // evenly: at step 4, a last cell starting at node 8 ends at node 10 if that is the last
      // column.
      const int ix0 = cx * step, ix1 = cx == lastCx ? lastIx : ix0 + step;
      const int iy0 = cy * step, iy1 = cy == lastCy ? lastIy : iy0 + step;
      // Passing the tile test does not mean that the cell itself reaches the rectangle, so the
      // callback has to test its own box.
      f(cx, cy, ix0, ix1, iy0, iy1);
      w += innerStep;
    }
  }
}

void FillWallClipped(Canvas& c, const GrowArray<ScreenPoint>& wall, int count, float nx, float ny) {
  if (!wall.data || count < 3 || wall.count < static_cast<std::uint64_t>(count)) return;
  // Kept between calls to reuse its memory; the contents are rewritten each time.
  static std::vector<CanvasPoint> points;
  points.resize(count);
  for (int i = 0; i < count; ++i) points[i] = {wall.data[i].x, wall.data[i].y};
  const float n[3] = {nx, ny, 0};
  c.FillPolygon(points.data(), count, BrushColour(FacetShadeLevel(n)));
}

// The top edges of the side walls from the nodes of the nearest column and
// row, as far as they are visible.
void RefreshWallTops(const std::int16_t* px, const std::int16_t* py, std::size_t nx) {
  const DisplayGrid& g = gDisplayGrid;
  const WorkViewArrays& a = gWorkViewArrays;
  const int o = gViewOctant;
  const int step = g.step;
  // The visible range may run downwards, depending on the painter's direction, so both ends are
  // ordered first.
  auto within = [](int c, int a0, int a1) {
    return c >= std::min(a0, a1) && c <= std::max(a0, a1);
  };
  const int nearCx = g.orderX.endCell, nearCy = g.orderY.endCell;
  const int nearIx = g.orderX.endNode, nearIy = g.orderY.endNode;
  ScreenPoint* columnWall = a.sideWallRows.data.get();
  // In octants 0 and 6 this wall is not painted, so its points need no update. The same test
  // guards the fill in ViewRedrawDamagedRegion, and the two must stay in step.
  if (o != 0 && o != 6 && columnWall &&
      a.sideWallRows.count >= static_cast<std::uint64_t>(g.rowsPlus2) &&
      within(nearCx, g.visibleStartColumn, g.visibleEndColumn)) {
    for (int cy = std::min(g.visibleStartRow, g.visibleEndRow);
         cy <= std::max(g.visibleStartRow, g.visibleEndRow); ++cy) {
      const std::size_t i0 = static_cast<std::size_t>(cy) * step * nx + nearIx;
      columnWall[cy] = {px[i0], py[i0]};
      // The last cell also supplies its far corner, taken from the last row because that may not
      // be a multiple of the step. Entries after it are not touched.
      if (cy == g.rowsMinus2) {
        const std::size_t i1 = static_cast<std::size_t>(gWorkGrid.lastRow) * nx + nearIx;
        columnWall[cy + 1] = {px[i1], py[i1]};
      }
    }
  }
  ScreenPoint* rowWall = a.sideWallColumns.data.get();
  if (o != 3 && o != 9 && rowWall &&
      a.sideWallColumns.count >= static_cast<std::uint64_t>(g.columnsPlus2) &&
      within(nearCy, g.visibleStartRow, g.visibleEndRow)) {
    for (int cx = std::min(g.visibleStartColumn, g.visibleEndColumn);
         cx <= std::max(g.visibleStartColumn, g.visibleEndColumn); ++cx) {
      const std::size_t i0 = static_cast<std::size_t>(nearIy) * nx + cx * step;
      rowWall[cx] = {px[i0], py[i0]};
      if (cx == g.columnsMinus2) {
        const std::size_t i1 = static_cast<std::size_t>(nearIy) * nx + gWorkGrid.lastColumn;
        rowWall[cx + 1] = {px[i1], py[i1]};
      }
    }
  }
}

}  // namespace

void BeginRedrawTiles() {
  RedrawTiles& t = gRedrawTiles;
  const DisplayGrid& g = gDisplayGrid;
  // From here on the tiles count as current although they are empty, so the caller must grow them
  // with every visible cell before a walk relies on them.
  t.epoch = gProjectionEpoch;
  t.step = g.step;
  t.columns = g.columns;
  t.rows = g.rows;
  constexpr int kTile = 1 << kRedrawTileShift;
  // Rounds up to whole tiles: 20 columns make 19 cells and so 3 tiles. Each box starts inverted,
  // which reaches nothing and takes the extent of the first cell added.
  t.tilesX = (std::max(g.columns - 1, 0) + kTile - 1) / kTile;
  t.tilesY = (std::max(g.rows - 1, 0) + kTile - 1) / kTile;
  t.box.assign(static_cast<std::size_t>(t.tilesX) * t.tilesY, CellBox{});
}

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
  // One pitch in pixels, at least 1. At zoom 4 and pitch 0.7 it is 2.8, so pad is 2, while the
  // rounded blitPad is 3.
  const int pad = std::max(1, TruncPad(cell));
  const int blitPad = TruncPad(cell + 0.5);

  if (!TilesCurrent()) {
    BeginRedrawTiles();
    WalkVisibleCells([&](int cx, int cy, int x0, int x1, int y0, int y1) {
      GrowRedrawTiles(cx, cy, BoxOf(px, py, nx, x0, x1, y0, y1));
    });
  }

  // A cell with a changed corner changes its shade as a whole and reaches
  // beyond the pad of one pitch (at a display step above 1, or turned on
  // the screen): the rectangle takes in every cell that touches the damage,
  // so that no part of a changed facet is left on screen as it was.  A
  // changed corner's old position lies in the damage, and so in the band of
  // its tile as it was.
  int gx0 = d.minX, gy0 = d.minY, gx1 = d.maxX, gy1 = d.maxY;
  WalkReachingTiles(d.minX, d.minY, d.maxX, d.maxY,
                    [&](int cx, int cy, int x0, int x1, int y0, int y1) {
                      const CellBox b = BoxOf(px, py, nx, x0, x1, y0, y1);
                      // Grown before the test, so the tile also knows cells that moved out of the
                      // damage; the painting walk below finds its cells by these boxes. They never
                      // shrink here, which costs at most some extra visits.
                      GrowRedrawTiles(cx, cy, b);
                      if (!Reaches(b, d.minX, d.minY, d.maxX, d.maxY)) return;
                      gx0 = std::min(gx0, b.minX);
                      gy0 = std::min(gy0, b.minY);
                      gx1 = std::max(gx1, b.maxX);
                      gy1 = std::max(gy1, b.maxY);
                    });

  // Takes the wider of the padded damage and the touched cells plus one pixel, then cuts it to the
  // view: damage from 100 with pad 2 and a cell from 95 starts at 94.
  const int rx0 = std::max(v.left, std::min(d.minX - pad, gx0 - 1));
  const int ry0 = std::max(v.top, std::min(d.minY - pad, gy0 - 1));
  const int rx1 = std::min(v.right, std::max(d.maxX + pad, gx1 + 1));
  const int ry1 = std::min(v.bottom, std::max(d.maxY + pad, gy1 + 1));
  const CanvasRect r{rx0, ry0, rx1, ry1};

  // Done even when nothing is left to paint, so that the wall points follow the heights. It must
  // come before the wall fills.
  RefreshWallTops(px, py, nx);
  int cells = 0;
  if (!r.empty()) {
    c.SetClip(r);
    // The fill wipes unchanged cells in the rectangle too, which is why the next walk uses the
    // widened bounds and not the damage.
    c.FillRect(r, gBackgroundBrush.colour);
    c.SetPen(gDisplayPens.nullPen);
    WalkReachingTiles(rx0, ry0, rx1, ry1, [&](int, int, int x0, int x1, int y0, int y1) {
      if (!Reaches(BoxOf(px, py, nx, x0, x1, y0, y1), rx0, ry0, rx1, ry1)) return;
      PaintWorkCell(c, x0, x1, x1 - x0, y0, y1, y1 - y0);
      ++cells;
    });
    const int o = gViewOctant;
    // The walls come after the cells because they face the viewer. A near column at node 0 has its
    // outward normal along -x, otherwise along +x.
    if (o != 0 && o != 6) {
      FillWallClipped(c, a.sideWallRows, g.rowsPlus2, g.orderX.endNode == 0 ? -1.0f : 1.0f, 0);
    }
    if (o != 3 && o != 9) {
      FillWallClipped(c, a.sideWallColumns, g.columnsPlus2, 0,
                      g.orderY.endNode == 0 ? -1.0f : 1.0f);
    }
    c.ClearClip();
  }
  gLastPartialRedraw.repainted = r.empty() ? CanvasRect{} : r;
  gLastPartialRedraw.cellsRepainted = cells;

  // Painting straight onto the window leaves nothing to copy.
  if (&c == &gMainDc.window) return;
  if (!(v.left < d.maxX && d.minX < v.right && d.maxY > 0 && d.minY < v.bottom)) return;
  // Never smaller than the repainted rectangle within the view, so no repainted pixel is left
  // behind in the back buffer.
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
