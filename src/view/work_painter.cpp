/*
 * Renders the work into the back buffer and answers the window's paint request. PaintMainView
 * decides whether the buffer must be rendered again or just copied, then draws the tool and the
 * axis triad on the window over the copy, which keeps them out of the buffer. The painters read
 * node positions projected beforehand and pick their visible walls by gViewOctant.
 * PaintWorkSurface paints far to near, so later fills cover earlier ones, and gathers polygons of
 * one brush in a shared batch. That batch and the shared point buffer mean two paints must not run
 * at the same time.
 */
#include "view/work_painter.h"

#include <algorithm>
#include <vector>

#include "nc/interpreter_state.h"
#include "settings/ini/define_settings.h"
#include "settings/services/run_state.h"
#include "settings/services/shell_services.h"
#include "view/display_grid.h"
#include "view/info_panel.h"
#include "view/main_dc.h"
#include "view/nc_motion.h"
#include "view/partial_redraw.h"
#include "view/shading.h"
#include "view/tool_mesh.h"

namespace korvel {

ViewRenderFlags gViewRenderFlags;
ViewPaintHooks gViewPaintHooks;
PaintCounts gPaintCounts;

namespace {

// A batch: polygons of one brush drawn with one fill.  It is drawn once it
// holds 300 points, so it never holds more than 303.
constexpr int kBatchFlushPoints = 300;
// A polygon has at least 3 points, so 303 points are at most 101 polygons and counts cannot run
// out before points does.
struct PolygonBatch {
  CanvasPoint points[kBatchFlushPoints + 4];
  int counts[kBatchFlushPoints];
  int pointCount = 0;
  int polygonCount = 0;
  // Means something only while polygonCount is above 0; Flush leaves the old value standing.
  int brush = -1;
};
PolygonBatch gBatch;

// Scratch storage shared by FillWall and PaintWorkMesh, kept between paints to save allocations.
std::vector<CanvasPoint> gWallPoints;

struct CellCorners {
  CanvasPoint p00, p10, p01, p11;
};

// The first digit of a corner's name selects x0 or x1, the second y0 or y1. Nodes lie row by row,
// with all x values before all y values: with nx = 100, node (5, 2) has its x at 205 and its y at
// nodeCount + 205.
inline CellCorners Corners(int x0, int x1, int y0, int y1) {
  const std::int16_t* px = gWorkViewArrays.projectedNodes.data.get();
  const std::int16_t* py = px + gWorkGrid.nodeCount;
  const std::size_t nx = static_cast<std::size_t>(gWorkGrid.nx);
  const std::size_t i00 = y0 * nx + x0, i10 = y0 * nx + x1, i01 = y1 * nx + x0, i11 = y1 * nx + x1;
  return {{px[i00], py[i00]}, {px[i10], py[i10]}, {px[i01], py[i01]}, {px[i11], py[i11]}};
}

// Draws the batch in one call and empties it. An empty batch costs no fill and leaves the counts
// alone.
void Flush(Canvas& c) {
  PolygonBatch& b = gBatch;
  if (b.polygonCount > 0) {
    c.FillPolyPolygon(b.points, b.counts, b.polygonCount, BrushColour(b.brush));
    ++gPaintCounts.fillCalls;
    gPaintCounts.polygons += b.polygonCount;
  }
  b.pointCount = b.polygonCount = 0;
}

// Does not flush by itself. The brush applies to the whole batch, so the caller must flush first
// if polygons of another brush are waiting, or they would take the new colour.
void Append(int brush, std::initializer_list<CanvasPoint> points) {
  PolygonBatch& b = gBatch;
  b.brush = brush;
  for (const CanvasPoint& p : points) b.points[b.pointCount++] = p;
  b.counts[b.polygonCount++] = static_cast<int>(points.size());
}

// Checks that heights exist and that both the x and the y plane are allocated, hence twice the
// node count. It cannot tell whether the projection matches the current view.
bool ProjectionReady() {
  const WorkViewArrays& a = gWorkViewArrays;
  return gWorkHeights.current && gWorkGrid.nodeCount > 0 && a.projectedNodes.data &&
         a.projectedNodes.count >= 2 * gWorkGrid.nodeCount;
}

// The old clip goes first so that the background covers the whole surface; only then is drawing
// limited to the view. The null pen keeps outlines off the facets.
void FillAndClip(Canvas& c) {
  c.ClearClip();
  c.FillRect(c.bounds(), gBackgroundBrush.colour);
  c.SetClip(ViewRect());
  c.SetPen(gDisplayPens.nullPen);
}

// A wall's normal is horizontal, so z is 0. The shade level is used as the brush index directly,
// without the ramp offset that the top face of PaintWorkBlock adds.
int WallBrush(float nx, float ny) {
  const float n[3] = {nx, ny, 0};
  return FacetShadeLevel(n);
}

void FillWall(Canvas& c, const GrowArray<ScreenPoint>& wall, int count, int brush) {
  // Fewer than 3 points enclose no area, and an array shorter than the count would be read past
  // its end; either way the wall is left out.
  if (!wall.data || count < 3 || wall.count < static_cast<std::uint64_t>(count)) return;
  gWallPoints.resize(count);
  for (int i = 0; i < count; ++i) gWallPoints[i] = {wall.data[i].x, wall.data[i].y};
  c.FillPolygon(gWallPoints.data(), count, BrushColour(brush));
}

bool OctantIn(int o, std::initializer_list<int> set) {
  return std::find(set.begin(), set.end(), o) != set.end();
}

}  // namespace

void PaintWorkSurface(Canvas& c) {
  if (ViewNoDisplay()) return;
  // Comes before the readiness test, so a surface without a projection shows plain background
  // rather than an old picture.
  FillAndClip(c);
  if (gDefineSettings.meshMode) {
    PaintWorkMesh(c);
    return;
  }
  // Mesh mode has already returned, so the counts stay those of the last facet render.
  gPaintCounts = {};
  if (!ProjectionReady()) {
    c.ClearClip();
    return;
  }
  const ViewLayout& v = gViewLayout;
  const WorkGrid& w = gWorkGrid;
  const std::int16_t* px = gWorkViewArrays.projectedNodes.data.get();
  const std::int16_t* py = px + w.nodeCount;
  auto inside = [&](int ix, int iy) {
    const std::size_t i = static_cast<std::size_t>(iy) * w.nx + ix;
    return px[i] > v.left && px[i] < v.right && py[i] > v.top && py[i] < v.bottom;
  };
  // With all four corner nodes of the work in view, the outside test for each cell is skipped.
  // This only saves time: the clip still cuts whatever reaches beyond the view.
  const bool whole = inside(0, 0) && inside(w.lastColumn, 0) && inside(0, w.lastRow) &&
                     inside(w.lastColumn, w.lastRow);
  // Triangle 1 is p00, p10, p01 and triangle 2 is p11, p01, p10. PaintWorkCell must use the same
  // order, or a partial redraw would differ from the full render.
  const bool triangle2First = gViewOctant <= 4;
  PolygonBatch& b = gBatch;
  b.pointCount = b.polygonCount = 0;

  BeginRedrawTiles();
  WalkVisibleCells([&](int cx, int cy, int x0, int x1, int y0, int y1) {
    ++gPaintCounts.cellsWalked;
    const CellCorners k = Corners(x0, x1, y0, y1);
    // Done before the tests below, so cells that end up unpainted are recorded as well.
    GrowRedrawTiles(cx, cy,
                    {std::min({k.p00.x, k.p10.x, k.p01.x, k.p11.x}),
                     std::min({k.p00.y, k.p10.y, k.p01.y, k.p11.y}),
                     std::max({k.p00.x, k.p10.x, k.p01.x, k.p11.x}),
                     std::max({k.p00.y, k.p10.y, k.p01.y, k.p11.y})});
    // Corners that share one x, or one y on the next line, enclose no area and would paint nothing
    // without a pen.
    if (k.p00.x == k.p10.x && k.p00.x == k.p01.x && k.p00.x == k.p11.x) return;
    if (k.p00.y == k.p10.y && k.p00.y == k.p01.y && k.p00.y == k.p11.y) return;
    if (!whole) {
      // All four corners must lie beyond the same side. A cell with corners beyond different sides
      // may still cross the view, so it is painted.
      auto all = [&](auto test) {
        return test(k.p00) && test(k.p10) && test(k.p01) && test(k.p11);
      };
      if (all([&](CanvasPoint p) { return p.x < v.left; }) ||
          all([&](CanvasPoint p) { return p.x > v.right; }) ||
          all([&](CanvasPoint p) { return p.y < v.top; }) ||
          all([&](CanvasPoint p) { return p.y > v.bottom; })) {
        return;
      }
    }
    // The real extent is passed, not the step, because the last cell can differ: with step 4 and
    // last node 98, the cell from 96 is 2 wide.
    const QuadShade q = QuadColourAndShade(x0, x1, x1 - x0, y0, y1, y1 - y0);
    // Two visible triangles of one brush become a single quad, which joins the running batch. The
    // corners go around the cell, as a crosswise order would fold the quad.
    if (q.brush1 == q.brush2 && q.facing1 > 0 && q.facing2 > 0) {
      if (b.polygonCount > 0 && (b.brush != q.brush1 || b.pointCount >= kBatchFlushPoints)) {
        Flush(c);
      }
      Append(q.brush1, {k.p00, k.p10, k.p11, k.p01});
      return;
    }
    // The triangle away from the viewer's side goes out at once, the other
    // starts the next batch.
    const int nowBrush = triangle2First ? q.brush2 : q.brush1;
    const float nowFacing = triangle2First ? q.facing2 : q.facing1;
    const int laterBrush = triangle2First ? q.brush1 : q.brush2;
    const float laterFacing = triangle2First ? q.facing1 : q.facing2;
    // A hidden first triangle forces a flush too: the second one is appended without a check of
    // its own and needs an empty batch.
    if (b.polygonCount > 0 &&
        (b.brush != nowBrush || !(nowFacing > 0) || b.pointCount >= kBatchFlushPoints)) {
      Flush(c);
    }
    if (nowFacing > 0) {
      if (triangle2First) {
        Append(nowBrush, {k.p11, k.p01, k.p10});
      } else {
        Append(nowBrush, {k.p00, k.p10, k.p01});
      }
      // Sent out now so that the second triangle lands on top. With 40 quads of brush 12 waiting
      // and a first triangle of brush 12, 41 polygons go in one fill, and the second triangle then
      // starts a new batch.
      Flush(c);
    }
    if (laterFacing > 0) {
      if (triangle2First) {
        Append(laterBrush, {k.p00, k.p10, k.p01});
      } else {
        Append(laterBrush, {k.p11, k.p01, k.p10});
      }
    }
  });
  // Draws what is still waiting; it has to happen before the walls, which are painted over the
  // facets.
  Flush(c);

  const DisplayGrid& g = gDisplayGrid;
  const int o = gViewOctant;
  // Skipped at exactly 90 and 270, where these walls are seen edge-on. An azimuth of 30 is octant
  // 1 and shows the low y and low x walls; 200 is octant 7 and shows the high y and high x walls.
  // A wall is painted only if the displayed range reaches that edge of the work.
  if (o != 3 && o != 9) {
    if (OctantIn(o, {0, 1, 2, 10, 11})) {
      if (g.minRow == 0)
        FillWall(c, gWorkViewArrays.sideWallColumns, g.columnsPlus2, WallBrush(0, -1));
    } else if (g.maxRow == w.lastRow) {
      FillWall(c, gWorkViewArrays.sideWallColumns, g.columnsPlus2, WallBrush(0, 1));
    }
  }
  if (o != 0 && o != 6) {
    if (o >= 1 && o <= 5) {
      if (g.minColumn == 0)
        FillWall(c, gWorkViewArrays.sideWallRows, g.rowsPlus2, WallBrush(-1, 0));
    } else if (g.maxColumn == w.lastColumn) {
      FillWall(c, gWorkViewArrays.sideWallRows, g.rowsPlus2, WallBrush(1, 0));
    }
  }
  c.ClearClip();
}

// Sets neither pen nor clip, so the caller must have both in place. dx and dy go to the shading
// only; the corners come from the node indices.
void PaintWorkCell(Canvas& c, int ix0, int ix1, int dx, int iy0, int iy1, int dy) {
  if (ViewNoDisplay() || !ProjectionReady()) return;
  const CellCorners k = Corners(ix0, ix1, iy0, iy1);
  const QuadShade q = QuadColourAndShade(ix0, ix1, dx, iy0, iy1, dy);
  if (q.brush1 == q.brush2 && q.facing1 > 0 && q.facing2 > 0) {
    const CanvasPoint quad[4] = {k.p00, k.p10, k.p11, k.p01};
    c.FillPolygon(quad, 4, BrushColour(q.brush1));
    return;
  }
  const CanvasPoint t1[3] = {k.p00, k.p10, k.p01};
  const CanvasPoint t2[3] = {k.p11, k.p01, k.p10};
  // The order of the full render: the two triangles of a cell overlap where
  // whole pixels fold a steep cell, and the one drawn last must stay on top.
  const bool first1 = gViewOctant > 4;
  for (int pass = 0; pass < 2; ++pass) {
    // Octant 7 makes first1 true, so triangle 1 is drawn in pass 0; octant 2 makes it false, so
    // triangle 2 goes first.
    const bool one = (pass == 0) == first1;
    if (one && q.facing1 > 0) c.FillPolygon(t1, 3, BrushColour(q.brush1));
    if (!one && q.facing2 > 0) c.FillPolygon(t2, 3, BrushColour(q.brush2));
  }
}

// Relies on the top being flat and of one colour: only its four corner nodes are drawn, and node 0
// alone decides the colour.
void PaintWorkBlock(Canvas& c) {
  if (ViewNoDisplay()) return;
  FillAndClip(c);
  if (gDefineSettings.meshMode) {
    PaintWorkMesh(c);
    return;
  }
  if (!ProjectionReady()) {
    c.ClearClip();
    return;
  }
  const WorkGrid& w = gWorkGrid;
  const std::int16_t* px = gWorkViewArrays.projectedNodes.data.get();
  const std::int16_t* py = px + w.nodeCount;
  auto top = [&](int ix, int iy) {
    const std::size_t i = static_cast<std::size_t>(iy) * w.nx + ix;
    return CanvasPoint{px[i], py[i]};
  };
  auto bottom = [](int k) { return CanvasPoint{gBottomCorners[k].x, gBottomCorners[k].y}; };
  const int lx = w.lastColumn, ly = w.lastRow;
  // Bottom corners: (0,0), (0,last iy), (last ix,0), (last ix,last iy).
  const CanvasPoint b00 = bottom(0), b0L = bottom(1), bL0 = bottom(2), bLL = bottom(3);

  const float up[3] = {0, 0, 1};
  int ramp = kRampWork;
  // Without an attribute array the stock counts as attribute 0 and is coloured by height.
  const std::uint8_t a = gWorkAttributes.current ? gWorkAttributes.current[0] : 0;
  if (a == 1) {
    ramp = kRampPaint;
  } else {
    const float z = gWorkHeights.current[0];
    const HeightColourBands& bands = gHeightColourBands;
    for (int i = 0; i < std::clamp(bands.bandCount, 0, 3); ++i) {
      // Both limits belong to the band and the first match wins: with bands 0 to 5 and 5 to 10, a
      // height of 5 takes band 0. Band 1 starts 50 brushes after band 0. A height in no band keeps
      // kRampWork.
      if (bands.bands[i].lower <= z && z <= bands.bands[i].upper) {
        ramp = kRampBands + 50 * i;
        break;
      }
    }
  }
  const CanvasPoint face[4] = {top(0, 0), top(lx, 0), top(lx, ly), top(0, ly)};
  c.FillPolygon(face, 4, BrushColour(FacetShadeLevel(up) + ramp));

  const int o = gViewOctant;
  // The same choice of walls as in PaintWorkSurface, but without the range test, since the block
  // is drawn whole.
  if (o != 3 && o != 9) {
    if (OctantIn(o, {0, 1, 2, 10, 11})) {
      const CanvasPoint f[4] = {top(0, 0), b00, bL0, top(lx, 0)};
      c.FillPolygon(f, 4, BrushColour(WallBrush(0, -1)));
    } else {
      const CanvasPoint f[4] = {top(0, ly), top(lx, ly), bLL, b0L};
      c.FillPolygon(f, 4, BrushColour(WallBrush(0, 1)));
    }
  }
  if (o != 0 && o != 6) {
    if (o >= 1 && o <= 5) {
      const CanvasPoint f[4] = {top(0, 0), top(0, ly), b0L, b00};
      c.FillPolygon(f, 4, BrushColour(WallBrush(-1, 0)));
    } else {
      const CanvasPoint f[4] = {top(lx, 0), bL0, bLL, top(lx, ly)};
      c.FillPolygon(f, 4, BrushColour(WallBrush(1, 0)));
    }
  }
  c.ClearClip();
}

// Fills no background and sets no clip: PaintWorkSurface and PaintWorkBlock do both before calling
// it. Its pen replaces their null pen, and the clip is gone on return.
void PaintWorkMesh(Canvas& c) {
  if (ViewNoDisplay()) return;
  if (!ProjectionReady()) {
    c.ClearClip();
    return;
  }
  const WorkGrid& w = gWorkGrid;
  const DisplayGrid& g = gDisplayGrid;
  const std::int16_t* px = gWorkViewArrays.projectedNodes.data.get();
  const std::int16_t* py = px + w.nodeCount;
  auto node = [&](int ix, int iy) {
    const std::size_t i = static_cast<std::size_t>(iy) * w.nx + ix;
    return CanvasPoint{px[i], py[i]};
  };
  c.SetPen(gDisplayPens.workSolid);
  std::vector<CanvasPoint>& line = gWallPoints;
  for (int i = 0; i < g.rows; ++i) {
    const int iy = DisplayedNode(i, g.rows, g.step, w.lastRow);
    // Rows outside the displayed range are passed over, and the inner loop drops columns outside
    // it in the same way.
    if (iy < g.minRow || iy > g.maxRow) continue;
    line.clear();
    for (int j = 0; j < g.columns; ++j) {
      const int ix = DisplayedNode(j, g.columns, g.step, w.lastColumn);
      if (ix >= g.minColumn && ix <= g.maxColumn) line.push_back(node(ix, iy));
    }
    // A single remaining point makes no line.
    if (line.size() >= 2) c.Polyline(line.data(), static_cast<int>(line.size()));
  }
  for (int j = 0; j < g.columns; ++j) {
    const int ix = DisplayedNode(j, g.columns, g.step, w.lastColumn);
    if (ix < g.minColumn || ix > g.maxColumn) continue;
    line.clear();
    for (int i = 0; i < g.rows; ++i) {
      const int iy = DisplayedNode(i, g.rows, g.step, w.lastRow);
      if (iy >= g.minRow && iy <= g.maxRow) line.push_back(node(ix, iy));
    }
    if (line.size() >= 2) c.Polyline(line.data(), static_cast<int>(line.size()));
  }
  auto bottom = [](int k) { return CanvasPoint{gBottomCorners[k].x, gBottomCorners[k].y}; };
  // Corners are stored as (0,0), (0,last), (last,0), (last,last), so 0, 2, 3, 1, 0 runs around the
  // base; counting straight up would draw diagonals.
  const CanvasPoint outline[5] = {bottom(0), bottom(2), bottom(3), bottom(1), bottom(0)};
  c.Polyline(outline, 5);
  const int lx = w.lastColumn, ly = w.lastRow;
  const bool lowX = g.minColumn == 0, highX = g.maxColumn == lx;
  const bool lowY = g.minRow == 0, highY = g.maxRow == ly;
  auto edge = [&](bool shown, int ix, int iy, int k) {
    if (!shown) return;
    const CanvasPoint e[2] = {node(ix, iy), bottom(k)};
    c.Polyline(e, 2);
  };
  // A vertical edge is drawn only where the displayed range reaches both sides that meet at its
  // corner; otherwise the mesh stops short of it.
  edge(lowX && lowY, 0, 0, 0);
  edge(lowX && highY, 0, ly, 1);
  edge(highX && lowY, lx, 0, 2);
  edge(highX && highY, lx, ly, 3);
  c.ClearClip();
}

void PaintMainView(WindowHandle window) {
  (void)window;
  Canvas& dc = BeginMainPaint();
  ViewRenderFlags& f = gViewRenderFlags;
  if (!ViewNoDisplay()) {
    // The panel is left out only when a view change is pending and nobody asked for the panel.
    // Both flags are then cleared, so they count for one paint.
    if (!(gViewJustChanged && !f.infoPanelRedrawRequest)) ViewDrawInfoPanel();
    gViewJustChanged = 0;
    f.infoPanelRedrawRequest = 0;
    const CanvasRect view = ViewRect();
    // An unpaused run renders on every paint; otherwise only a request of exactly 1 does, and
    // other paints reuse the back buffer.
    if ((gCuttingMode.load() != kNoRun && gRunPaused == 0) || gViewRedrawRequest == 1) {
      Canvas& back = gViewBackBuffer;
      back.SetPen(gDisplayPens.nullPen);
      UpdateFlatFacetShade();
      gDisplayGrid.stepOfLastRender = gDisplayGrid.step;
      f.meshModeOfLastRender = gDefineSettings.meshMode;
      bool copy = true;
      // A marks state of 2 takes the facet painter even for untouched stock, as PaintWorkBlock
      // would give the whole top one colour.
      if (gWorkState == kChangedWork || gWorkMarksState == 2) {
        PaintWorkSurface(back);
      } else if (gWorkState == kUntouchedWork) {
        PaintWorkBlock(back);
      } else {
        // With no work the window is filled directly. The back buffer keeps its old content, so it
        // must not be copied.
        dc.FillRect(view, gBackgroundBrush.colour);
        copy = false;
      }
      if (copy) {
        const int marks = f.differenceMarksPresent;
        if (f.differenceDisplayAlways == 1 && marks >= 1 && marks <= 3 &&
            gViewPaintHooks.drawDifferenceLines) {
          // Turns the kind of marks into the hook's mode: 1 (both) gives 0, 2 (above) gives 1, 3
          // (below) gives -1. Entry 0 is never read, since marks is at least 1 here.
          static constexpr int kMode[4] = {0, 0, 1, -1};
          f.lastDifferenceResult = gViewPaintHooks.drawDifferenceLines(back, kMode[marks]);
        }
        // Follows the difference lines, so they are part of the buffer and later plain copies show
        // them too.
        CopyBackBufferToWindow(view);
      }
      gViewRedrawRequest = 0;
      f.viewMovedFlag = 0;
      f.zoomedOutFlag = 0;
    } else if (gWorkState != kNoWork) {
      CopyBackBufferToWindow(view);
    } else {
      dc.FillRect(view, gBackgroundBrush.colour);
    }
    if (gDefineSettings.toolDisplay && gWorkState > kNoWork) {
      const double* p = gToolPosition.controlPoint;
      // Has to precede DrawToolOutline, which draws the projected points. Both follow the copy,
      // which would otherwise wipe the tool out.
      ProjectToolMesh(p[0], p[1], p[2]);
      DrawToolOutline(dc);
    }
    ViewDrawScreenAxisTriad(dc);
  }
  EndMainPaint();
  if (!f.firstPaintDone) {
    // Set even with sound off, so switching sound on later does not play it; ResetWorkPainter
    // clears the flag, and the next paint counts as the first again.
    f.firstPaintDone = 1;
    // Through the shell's sound service, which never waits for the sound.
    if (gDefineSettings.soundEnabled) PlayNamedSound("toolchg", 0);
  }
}

// Leaves gViewPaintHooks filled, so the difference lines need no new registration after a reset.
void ResetWorkPainter() {
  gViewRenderFlags = ViewRenderFlags{};
  gPaintCounts = {};
  gBatch = PolygonBatch{};
}

}  // namespace korvel
