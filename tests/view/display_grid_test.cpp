#include "view/display_grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "view_fixture.h"

namespace korvel::test {
namespace {

using DisplayGridTest = ViewTest;

TEST_F(DisplayGridTest, StepCountsAndRemainders) {
  struct Case {
    int nx, ny;
    double zoomTimesPitch;
    int mode;
    float dots;
    int flag;
    int step, columns, rows, remainderX, remainderY;
  };
  const Case cases[] = {
      // 3 dots at 0.54 px per node: n = 3 / 0.6 + 0.5 -> 5.
      {13, 21, 0.54, 2, 3, 1, 5, 4, 5, 2, 5},     // last ix 12: nodes 0 5 10 12
      {11, 21, 0.54, 2, 3, 1, 5, 3, 5, 5, 5},     // last ix 10: nodes 0 5 10
      {13, 21, 0.18, 2, 1, 1, 5, 4, 5, 2, 5},     // P: one dot at 0.2 px per node
      {13, 21, 0.18, 1, 3, 1, 5, 4, 5, 2, 5},     // mode 1 aims at one pixel
      {13, 21, 0.18, 0, 3, 1, 1, 13, 21, 1, 1},   // mode 0: every node
      {13, 21, 50, 2, 3, 1, 1, 13, 21, 1, 1},     // n below 1 is raised to 1
      {13, 21, 0.001, 2, 3, 1, 12, 2, 3, 12, 8},  // cut to the last index
      {13, 21, 0, 2, 3, 1, 12, 2, 3, 12, 8},      // no zoom: no division by zero
      {13, 21, 0.54, 2, 3, 0, 1, 13, 21, 1, 1},   // flag 0: full detail
      {2, 21, 0.001, 2, 3, 1, 1, 2, 21, 1, 1},    // two nodes across
      {1, 5, 0.001, 2, 3, 1, 1, 1, 5, 1, 1},      // one node across
  };
  for (const Case& c : cases) {
    SetWorkGrid(c.nx, c.ny, 1.0);
    gViewState.zoom = c.zoomTimesPitch;
    gDisplayGrid.optimizeDrawing = c.mode;
    gDisplayGrid.optimizeDots = c.dots;
    ViewUpdateDisplayStep(c.flag);
    const DisplayGrid& g = gDisplayGrid;
    const std::string what = std::to_string(c.nx) + "x" + std::to_string(c.ny) + " at " +
                             std::to_string(c.zoomTimesPitch) + " mode " + std::to_string(c.mode);
    EXPECT_EQ(g.step, c.step) << what;
    EXPECT_EQ(g.columns, c.columns) << what;
    EXPECT_EQ(g.rows, c.rows) << what;
    EXPECT_EQ(g.remainderX, c.remainderX) << what;
    EXPECT_EQ(g.remainderY, c.remainderY) << what;
    EXPECT_EQ(g.columnsMinus2, c.columns - 2);
    EXPECT_EQ(g.rowsPlus2, c.rows + 2);
  }
}

TEST_F(DisplayGridTest, WalkOrderRunsFarToNear) {
  SetWorkGrid(13, 21, 1.0);
  gViewState.zoom = 0.54;
  ViewUpdateDisplayStep(1);  // step 5: 4 columns, 5 rows
  struct Case {
    double azimuth;
    bool columnsDown, rowsDown;
  };
  const Case cases[] = {{0, true, true},    {45, true, true},    {90, true, false},
                        {180, true, false}, {200, false, false}, {270, false, false},
                        {300, false, true}, {315, false, true}};
  for (const Case& c : cases) {
    gViewState.azimuthCopy = c.azimuth;
    SetDrawTraversalOrder();
    const DisplayGrid& g = gDisplayGrid;
    if (c.columnsDown) {
      EXPECT_EQ(g.orderX.startNode, 12) << c.azimuth;
      EXPECT_EQ(g.orderX.endNode, 0);
      EXPECT_EQ(g.orderX.startCell, 2);
      EXPECT_EQ(g.orderX.endCell, 0);
      EXPECT_EQ(g.orderX.cellStep, -1);
      EXPECT_EQ(g.orderX.nodeStep, -5);
    } else {
      EXPECT_EQ(g.orderX.startNode, 0) << c.azimuth;
      EXPECT_EQ(g.orderX.endNode, 12);
      EXPECT_EQ(g.orderX.endCell, 2);
      EXPECT_EQ(g.orderX.nodeStep, 5);
    }
    EXPECT_EQ(g.orderY.cellStep, c.rowsDown ? -1 : 1) << c.azimuth;
    EXPECT_EQ(g.orderY.endNode, c.rowsDown ? 0 : 20) << c.azimuth;
  }
}

TEST_F(DisplayGridTest, VisibleCellsReachOneCellLowerAndFollowTheWalk) {
  SetWorkGrid(13, 13, 1.0);
  gViewState.zoom = 0.54;
  gViewState.azimuthCopy = 315;  // columns upward, rows downward
  ViewUpdateDisplayStep(1);
  struct Case {
    int min, max;
    int first, last;
  };
  const Case cases[] = {{5, 10, 0, 2}, {10, 10, 1, 2}, {0, 5, 0, 1}, {10, 12, 1, 2}, {0, 12, 0, 2}};
  DisplayGrid& g = gDisplayGrid;
  for (const Case& c : cases) {
    g.minColumn = g.minRow = c.min;
    g.maxColumn = g.maxRow = c.max;
    UpdateVisibleCellRange();
    EXPECT_EQ(g.visibleStartColumn, c.first) << c.min << ".." << c.max;
    EXPECT_EQ(g.visibleEndColumn, c.last);
    EXPECT_EQ(g.visibleStartRow, c.last) << "rows walk down: from the last cell";
    EXPECT_EQ(g.visibleEndRow, c.first);
  }
}

class ProjectionPassTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    MakeWork(41, 31, 0.5, [](int ix, int iy) {
      return static_cast<float>(3 * std::sin(ix * 0.3) * std::cos(iy * 0.2));
    });
    FitView();
  }
};

TEST_F(ProjectionPassTest, CachesEveryDisplayedNodeAndFindsWhatCanBeSeen) {
  ViewUpdateDisplayStep(0);
  ProjectWorkToScreen();
  const DisplayGrid& g = gDisplayGrid;
  EXPECT_EQ(g.minColumn, 0);
  EXPECT_EQ(g.maxColumn, 40);
  EXPECT_EQ(g.minRow, 0);
  EXPECT_EQ(g.maxRow, 30);
  for (int iy : {0, 7, 30}) {
    for (int ix : {0, 13, 40}) {
      std::int16_t sx, sy;
      ViewProjectToScreen(ix * 0.5, iy * 0.5, Height(ix, iy), &sx, &sy);
      EXPECT_EQ(NodeX(ix, iy), sx);
      EXPECT_EQ(NodeY(ix, iy), sy);
    }
  }
  // Side walls: the nearest row's nodes, then its ends at the lowest Z.
  const ScreenPoint* wall = gWorkViewArrays.sideWallColumns.data.get();
  const int r = g.orderY.endNode;
  std::int32_t x, y;
  ProjectToScreenInt(13 * 0.5, r * 0.5, Height(13, r), &x, &y);
  EXPECT_EQ(wall[13].x, x);
  EXPECT_EQ(wall[13].y, y);
  ProjectToScreenInt(40 * 0.5, r * 0.5, gWorkBox.lowestZ, &x, &y);
  EXPECT_EQ(wall[41].x, x);
  ProjectToScreenInt(0, r * 0.5, gWorkBox.lowestZ, &x, &y);
  EXPECT_EQ(wall[42].y, y);
  std::int16_t bx, by;
  ViewProjectToScreen(0, 30 * 0.5, gWorkBox.lowestZ, &bx, &by);
  EXPECT_EQ(gBottomCorners[1].x, bx);
  EXPECT_EQ(gBottomCorners[1].y, by);
}

TEST_F(ProjectionPassTest, NothingInViewLeavesTheEmptyRange) {
  gViewState.centre[0] = 5000;  // the work lies far to one side
  ViewUpdateDisplayStep(1);
  ProjectWorkToScreen();
  const DisplayGrid& g = gDisplayGrid;
  EXPECT_EQ(g.minColumn, 0);
  EXPECT_EQ(g.maxColumn, 0);
  EXPECT_EQ(g.minRow, 0);
  EXPECT_EQ(g.maxRow, 0);
}

TEST_F(ProjectionPassTest, ZoomFarBeyondSixteenBitsJudgesNodesByTheirTruePlace) {
  CenterViewOnCell(20, 15);
  gViewState.zoom *= 5000;  // the work spans millions of pixels
  ViewUpdateDisplayStep(0);
  ProjectWorkToScreen();
  const DisplayGrid& g = gDisplayGrid;
  const ViewLayout& v = gViewLayout;
  // A node can be seen when it lies inside the view's sides, above its
  // bottom, and its column down to the lowest Z reaches below the top.
  int want[4] = {3000000, 0, 3000000, 0};
  for (int iy = 0; iy < 31; ++iy) {
    bool rowSeen = false;
    for (int ix = 0; ix < 41; ++ix) {
      std::int32_t x, y, fx, fy;
      ProjectNodeInt(ix, iy, &x, &y);
      ProjectToScreenInt(ix * 0.5, iy * 0.5, gWorkBox.lowestZ, &fx, &fy);
      if (x > v.left && x < v.right && y < v.bottom && fy > v.top) {
        want[0] = std::min(want[0], ix);
        want[1] = std::max(want[1], ix);
        rowSeen = true;
      }
      // A held node stays on its own side of the view.
      EXPECT_EQ(NodeX(ix, iy) <= v.left, x <= v.left);
      EXPECT_EQ(NodeX(ix, iy) >= v.right, x >= v.right);
      EXPECT_EQ(NodeY(ix, iy) >= v.bottom, y >= v.bottom);
    }
    if (rowSeen) {
      want[2] = std::min(want[2], iy);
      want[3] = std::max(want[3], iy);
    }
  }
  ASSERT_LT(want[0], 3000000) << "some node is in view";
  EXPECT_GT(want[0], 0);
  EXPECT_EQ(g.minColumn, want[0]);
  EXPECT_EQ(g.maxColumn, want[1]);
  EXPECT_EQ(g.minRow, want[2]);
  EXPECT_EQ(g.maxRow, want[3]);
}

TEST_F(ProjectionPassTest, NanHeightsAndTinyGridsDoNotBreakThePass) {
  gWorkHeights.current[5] = std::nanf("");
  ViewUpdateDisplayStep(0);
  ProjectWorkToScreen();
  EXPECT_LE(gDisplayGrid.maxColumn, 40);
  MakeWork(2, 1, 1, [](int ix, int) { return static_cast<float>(ix); });
  FitView();
  ViewUpdateDisplayStep(1);
  ProjectWorkToScreen();
  EXPECT_EQ(gDisplayGrid.columns, 2);
  EXPECT_EQ(gDisplayGrid.rows, 1);
  const DisplayGrid& g = gDisplayGrid;
  const int cellsWalked = (g.visibleEndRow - g.visibleStartRow) * g.orderY.cellStep + 1;
  EXPECT_LE(cellsWalked, 0) << "an axis of one node has no cells";
}

// What the painters read after a pass: the visible ranges and every corner
// of every visible display cell.
struct PassResult {
  int range[4];
  int cells[4];
  std::vector<std::int16_t> corners;
  bool operator==(const PassResult&) const = default;
};

PassResult Capture() {
  const DisplayGrid& g = gDisplayGrid;
  PassResult r{{g.minColumn, g.maxColumn, g.minRow, g.maxRow},
               {g.visibleStartColumn, g.visibleEndColumn, g.visibleStartRow, g.visibleEndRow},
               {}};
  const int c0 = std::min(g.visibleStartColumn, g.visibleEndColumn);
  const int c1 = std::max(g.visibleStartColumn, g.visibleEndColumn);
  const int r0 = std::min(g.visibleStartRow, g.visibleEndRow);
  const int r1 = std::max(g.visibleStartRow, g.visibleEndRow);
  const std::uint64_t n = gWorkGrid.nodeCount;
  const std::int16_t* p = gWorkViewArrays.projectedNodes.data.get();
  for (int cy = r0; cy <= r1 + 1 && cy < g.rows; ++cy) {
    const int iy = DisplayedNode(cy, g.rows, g.step, gWorkGrid.lastRow);
    for (int cx = c0; cx <= c1 + 1 && cx < g.columns; ++cx) {
      const int ix = DisplayedNode(cx, g.columns, g.step, gWorkGrid.lastColumn);
      const std::size_t at = static_cast<std::size_t>(iy) * gWorkGrid.nx + ix;
      r.corners.push_back(p[at]);
      r.corners.push_back(p[n + at]);
    }
  }
  return r;
}

TEST_F(DisplayGridTest, ZoomStepsReprojectingOnlyTheSeenPartMatchAFullPass) {
  // Small zoom steps (a slow zoom drag) into the work, so that the visible
  // range often stays put across a step, and the step itself shrinks now and
  // then.
  MakeWork(401, 301, 0.25, [](int ix, int iy) {
    return static_cast<float>(2 * std::sin(ix * 0.05) + std::cos(iy * 0.07));
  });
  gDisplayGrid.optimizeDots = 12;  // coarse steps: the visible minimum often stays put
  FitView(330, 40);
  CenterViewOnCell(120, 90);
  ViewUpdateDisplayStep(1);
  ProjectWorkToScreen();
  const int stepAtStart = gDisplayGrid.step;
  for (int wheel = 0; wheel < 200; ++wheel) {
    gViewState.zoom *= 1.01;
    ViewUpdateDisplayStep(1);
    gPartialReprojection = 1;
    ProjectWorkToScreen();
    const PassResult partial = Capture();
    const std::vector<std::int16_t> kept(
        gWorkViewArrays.projectedNodes.data.get(),
        gWorkViewArrays.projectedNodes.data.get() + 2 * gWorkGrid.nodeCount);
    const DisplayGrid keptGrid = gDisplayGrid;
    ProjectWorkToScreen();  // full
    ASSERT_EQ(partial, Capture()) << "after zoom step " << wheel + 1;
    // Go on from the partial pass's state.
    std::copy(kept.begin(), kept.end(), gWorkViewArrays.projectedNodes.data.get());
    gDisplayGrid = keptGrid;
  }
  EXPECT_LT(gDisplayGrid.step, stepAtStart) << "the walk went through finer steps";
}

}  // namespace
}  // namespace korvel::test
