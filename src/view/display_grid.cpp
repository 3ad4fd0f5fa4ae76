/*
 * Decides which nodes of the work grid are displayed, in what order they are walked and where they
 * fall on the screen. ViewUpdateDisplayStep picks the node step and the counts that follow from
 * it, then has SetDrawTraversalOrder set the direction of each axis from the azimuth.
 * ProjectWorkToScreen builds on both: it projects the displayed nodes, notes the range seen, has
 * it turned into cell ranges and lays out two side walls and the bottom corners. All of this lives
 * in shared globals, so step and order must be current before a projection.
 */
#include "view/display_grid.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "settings/services/view_services.h"
#include "view/projection.h"
#include "view/view_state.h"
#include "work/work_model.h"

namespace korvel {

BottomCornerPoint gBottomCorners[4];
// Raised by every ProjectWorkToScreen, even one that had nothing to project; ResetDisplayGridState
// leaves it running.
std::uint64_t gProjectionEpoch = 1;

namespace {

// Start value of the running minima; finding it after the pass means that no node was seen.
constexpr int kNoMinimum = 3000000;

// The step the last projection pass used: a partial pass after a zoom widens
// the part it re-projects by it.
int gLastProjectionStep = 1;

// Rounds to the nearest whole step: wanted 1 at spacing 0.3 gives 3.83, so 3. A spacing of 0 gives
// infinity, which must be caught before the cast because converting an out-of-range double to int
// is undefined.
int StepFromSpacing(double wanted, double spacing) {
  const double n = wanted / spacing + 0.5;
  if (!(n >= 1)) return 1;  // also NaN: no spacing to speak of
  if (n >= static_cast<double>(std::numeric_limits<int>::max())) {
    return std::numeric_limits<int>::max();
  }
  return static_cast<int>(n);
}

// Count of displayed nodes and width of the last cell of an axis.
void AxisCounts(int last, int step, int* count, int* remainder) {
  if (last <= 0) {
    *count = last == 0 ? 1 : 0;
    *remainder = step;
    return;
  }
  // The last node is displayed even when the step misses it. With last 10 and step 4 the nodes are
  // 0, 4, 8 and 10: count 4, remainder 2. With last 8 they are 0, 4 and 8: count 3, remainder 4.
  const int q = last / step;
  const int r = last - q * step;
  if (r == 0) {
    *remainder = step;
    *count = q + 1;
  } else {
    *remainder = r;
    *count = q + 2;
  }
}

float HeightAt(const float* heights, int ix, int iy) {
  return heights[static_cast<std::size_t>(iy) * gWorkGrid.nx + ix];
}

}  // namespace

void ViewUpdateDisplayStep(int flag) {
  DisplayGrid& g = gDisplayGrid;
  const int lastX = gWorkGrid.lastColumn, lastY = gWorkGrid.lastRow;
  if (flag != 0) {
    const double spacing = gViewState.zoom * gWorkGrid.gridPitch / 0.9;
    int n = 1;
    if (g.optimizeDrawing == 2) {
      n = StepFromSpacing(g.optimizeDots, spacing);
    } else if (g.optimizeDrawing == 1) {
      n = StepFromSpacing(1.0, spacing);
    }
    // A grid of a single node along an axis would make the step 0.
    g.step = std::max(1, std::min({n, lastX, lastY}));
    AxisCounts(lastX, g.step, &g.columns, &g.remainderX);
    AxisCounts(lastY, g.step, &g.rows, &g.remainderY);
  } else {
    g.step = 1;
    g.columns = std::max(gWorkGrid.nx, 0);
    g.rows = std::max(gWorkGrid.ny, 0);
    g.remainderX = g.remainderY = 1;
  }
  g.columnsMinus1 = g.columns - 1;
  g.columnsMinus2 = g.columns - 2;
  g.columnsPlus2 = g.columns + 2;
  g.rowsMinus1 = g.rows - 1;
  g.rowsMinus2 = g.rows - 2;
  g.rowsPlus2 = g.rows + 2;
  // Must come last, since the order is built from the step and counts set above.
  SetDrawTraversalOrder();
}

void SetDrawTraversalOrder() {
  DisplayGrid& g = gDisplayGrid;
  const double a = gViewState.azimuthCopy;
  const int lastX = gWorkGrid.lastColumn, lastY = gWorkGrid.lastRow;
  // Cells start at count - 2 because count nodes enclose count - 1 cells, numbered from 0.
  auto downward = [&](DisplayGridAxisOrder& o, int last, int count) {
    o = {last, 0, count - 2, 0, -1, -g.step};
  };
  auto upward = [&](DisplayGridAxisOrder& o, int last, int count) {
    o = {0, last, 0, count - 2, 1, g.step};
  };
  if (a <= 180) {
    downward(g.orderX, lastX, g.columns);
  } else {
    upward(g.orderX, lastX, g.columns);
  }
  if (a < 90 || a > 270) {
    downward(g.orderY, lastY, g.rows);
  } else {
    upward(g.orderY, lastY, g.rows);
  }
}

void ProjectNodeInt(int ix, int iy, std::int32_t* sx, std::int32_t* sy) {
  const double pitch = gWorkGrid.gridPitch;
  const float* heights = gWorkHeights.current;
  const double z = heights ? HeightAt(heights, ix, iy) : gWorkBox.topZ;
  ProjectToScreenInt(ix * pitch, iy * pitch, z, sx, sy);
}

void ProjectWorkToScreen() {
  DisplayGrid& g = gDisplayGrid;
  if (gWorkState < kChangedWork) gPartialReprojection = 0;
  const WorkGrid& w = gWorkGrid;
  const float* heights = gWorkHeights.current;
  WorkViewArrays& arrays = gWorkViewArrays;
  const std::uint64_t n = w.nodeCount;
  const bool ready = heights && n > 0 && arrays.projectedNodes.data &&
                     arrays.projectedNodes.count >= 2 * n && g.columns > 0 && g.rows > 0;

  // After a zoom-in only what could be seen before can be seen now.  The
  // visible cells reach one cell below the visible nodes and the nodes of a
  // finer step lie between the old ones, so the old range is widened by two
  // of the larger step on each side: every corner the painters read and
  // every node that may now be seen is projected afresh.
  bool partial = gWorkState >= kChangedWork && gPartialReprojection != 0 && ready;
  // These limits cover the whole grid, so a full pass skips no node.
  int keepMinX = 0, keepMaxX = w.lastColumn, keepMinY = 0, keepMaxY = w.lastRow;
  if (partial) {
    const int widen = 2 * std::max(gLastProjectionStep, g.step);
    keepMinX = std::max(0, g.minColumn - widen);
    keepMaxX = std::min(w.lastColumn, g.maxColumn + widen);
    keepMinY = std::max(0, g.minRow - widen);
    keepMaxY = std::min(w.lastRow, g.maxRow + widen);
  }

  // Reset only now, because the partial limits above are taken from the range of the previous
  // pass.
  g.minColumn = g.minRow = kNoMinimum;
  g.maxColumn = g.maxRow = 0;
  if (ready) {
    // One buffer holds all x values first and all y values from n on, hence the demand for 2 * n
    // entries.
    std::int16_t* px = arrays.projectedNodes.data.get();
    std::int16_t* py = px + n;
    const double pitch = w.gridPitch;
    const double lowest = gWorkBox.lowestZ;
    const bool plan = gViewState.elevationCopy == 0;
    const ViewLayout& view = gViewLayout;
    for (int i = 0; i < g.rows; ++i) {
      const int iy = DisplayedNode(i, g.rows, g.step, w.lastRow);
      if (iy < keepMinY || iy > keepMaxY) continue;
      bool seen = false;
      for (int j = 0; j < g.columns; ++j) {
        const int ix = DisplayedNode(j, g.columns, g.step, w.lastColumn);
        if (ix < keepMinX || ix > keepMaxX) continue;
        const std::size_t at = static_cast<std::size_t>(iy) * w.nx + ix;
        std::int32_t sx, sy;
        ProjectToScreenInt(ix * pitch, iy * pitch, heights[at], &sx, &sy);
        // Only the stored pixel is held to 16 bits; the visibility tests below use the full
        // values.
        px[at] = HoldToInt16(sx);
        py[at] = HoldToInt16(sy);
        // Screen y grows downwards. A node above the top edge is not rejected yet, because the
        // material below it may still reach into the view; its foot at the lowest height decides
        // that.
        if (sx <= view.left || sx >= view.right || sy >= view.bottom) continue;
        std::int32_t foot = sy;
        if (!plan) {
          std::int32_t fx;
          ProjectToScreenInt(ix * pitch, iy * pitch, lowest, &fx, &foot);
        }
        if (foot <= view.top) continue;
        g.maxColumn = std::max(g.maxColumn, ix);
        g.minColumn = std::min(g.minColumn, ix);
        seen = true;
      }
      if (seen) {
        g.maxRow = std::max(g.maxRow, iy);
        g.minRow = std::min(g.minRow, iy);
      }
    }
  }
  if (g.minColumn == kNoMinimum) g.minColumn = 0;
  if (g.minRow == kNoMinimum) g.minRow = 0;
  UpdateVisibleCellRange();

  if (ready) {
    const double pitch = w.gridPitch;
    const double lowest = gWorkBox.lowestZ;
    // The wall along the nearest row, then the one along the nearest column.
    if (arrays.sideWallColumns.data &&
        arrays.sideWallColumns.count >= static_cast<std::uint64_t>(g.columns) + 2) {
      ScreenPoint* wall = arrays.sideWallColumns.data.get();
      const int r = g.orderY.endNode;
      for (int i = 0; i < g.columns; ++i) {
        const int ix = DisplayedNode(i, g.columns, g.step, w.lastColumn);
        ProjectToScreenInt(ix * pitch, r * pitch, HeightAt(heights, ix, r), &wall[i].x, &wall[i].y);
      }
      // The two extra points run back along the bottom, from the last column to the first, and
      // complete the wall's outline.
      ProjectToScreenInt(w.lastColumn * pitch, r * pitch, lowest, &wall[g.columns].x,
                         &wall[g.columns].y);
      ProjectToScreenInt(0, r * pitch, lowest, &wall[g.columns + 1].x, &wall[g.columns + 1].y);
    }
    if (arrays.sideWallRows.data &&
        arrays.sideWallRows.count >= static_cast<std::uint64_t>(g.rows) + 2) {
      ScreenPoint* wall = arrays.sideWallRows.data.get();
      const int c = g.orderX.endNode;
      for (int i = 0; i < g.rows; ++i) {
        const int iy = DisplayedNode(i, g.rows, g.step, w.lastRow);
        ProjectToScreenInt(c * pitch, iy * pitch, HeightAt(heights, c, iy), &wall[i].x, &wall[i].y);
      }
      ProjectToScreenInt(c * pitch, w.lastRow * pitch, lowest, &wall[g.rows].x, &wall[g.rows].y);
      ProjectToScreenInt(c * pitch, 0, lowest, &wall[g.rows + 1].x, &wall[g.rows + 1].y);
    }
    const int corners[4][2] = {
        {0, 0}, {0, w.lastRow}, {w.lastColumn, 0}, {w.lastColumn, w.lastRow}};
    for (int k = 0; k < 4; ++k) {
      ViewProjectToScreen(corners[k][0] * pitch, corners[k][1] * pitch, lowest,
                          &gBottomCorners[k].x, &gBottomCorners[k].y);
    }
    // Kept unchanged when nothing was projected, so it still matches the stored pixels.
    gLastProjectionStep = g.step;
  }
  gPartialReprojection = 0;
  ++gProjectionEpoch;
}

void UpdateVisibleCellRange() {
  DisplayGrid& g = gDisplayGrid;
  const int step = std::max(g.step, 1);
  auto axis = [step](int min, int max, int last, int count, const DisplayGridAxisOrder& order,
                     int* start, int* end) {
    // Steps back one cell, as the cell before the first seen node also touches it: step 4 and min
    // 8 give cell 1, spanning 4 to 8.
    const int first = min > 0 ? (min - step) / step : 0;
    // The last node starts no cell: with last 8, step 4 and count 3, dividing would give 2, but
    // the final cell is 1.
    const int lastCell = max == last ? count - 2 : max / step;
    if (order.cellStep > 0) {
      *start = first;
      *end = lastCell;
    } else {
      *start = lastCell;
      *end = first;
    }
  };
  axis(g.minColumn, g.maxColumn, gWorkGrid.lastColumn, g.columns, g.orderX, &g.visibleStartColumn,
       &g.visibleEndColumn);
  axis(g.minRow, g.maxRow, gWorkGrid.lastRow, g.rows, g.orderY, &g.visibleStartRow,
       &g.visibleEndRow);
}

void ResetDisplayGridState() {
  for (BottomCornerPoint& p : gBottomCorners) p = {};
  gLastProjectionStep = 1;
}

}  // namespace korvel
