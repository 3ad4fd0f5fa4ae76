/*
 * Turns cursor positions into picks, view changes and measurements, and checks the numbers that
 * come out. The picking tests set a view, run the projection pass and then ask for the node at a
 * node's own pixel. The drag tests write the old cursor pixel into gMouseNavigation, move the
 * cursor and call the handler once per step, so a step is measured from the pixel the step before
 * it stored. What a click or a view drag does is chosen by gMouseMode: 1 measures, 8 sets a watch,
 * 11 rotates, 12 zooms and 13 pans. All of this is global state, so the fixture prepares the
 * stroke log and the clock before a test and releases the cursor and the hand tools after it.
 */
#include "view/mouse_navigation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "nc/interpreter_state.h"
#include "platform/ui/window.h"
#include "settings/services/shell_services.h"
#include "view/info_panel.h"
#include "view/shading.h"
#include "view/work_painter.h"
#include "view_fixture.h"
#include "work/hand_tools.h"
#include "work/run_shared.h"

namespace korvel {
namespace {

class MouseNavigationTest : public test::ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    // Three floats belong to one flag, which gives the log room for 10000 points before a click
    // stores the first one.
    gStrokeLog.points.assign(3 * 10000, 0.0f);
    gStrokeLog.flags.assign(10000, 0);
    now_ = 1000;
    // The clock stands still at 1000, so a stored tick can be compared exactly. The lambda
    // captures nothing, which is why now_ has to be static.
    gMouseNavigationHooks.tickCount = [] { return now_; };
  }
  void TearDown() override {
    // A null rectangle frees the cursor from any confinement, which would otherwise outlive the
    // test and bend the next SetCursorPos.
    ClipCursor(nullptr);
    ResetHandTools();
    ViewTest::TearDown();
  }
  // Without a window the cursor's screen position is its client position.
  static void MoveTo(int x, int y) { SetCursorPos(x, y); }
  static inline std::int64_t now_ = 0;
};

TEST_F(MouseNavigationTest, TheNodeUnderItsOwnPixelIsFoundInPlanAndDefaultViews) {
  MakeWork(21, 16, 1.0, [](int, int) { return 0.0f; });
  for (float elevation : {0.0f, 45.0f}) {
    FitView(315, elevation);
    gViewState.perspective = 0;
    // The rotation is rebuilt after perspective is switched off and before the projection, so the
    // node pixels asked for below belong to the parallel view.
    UpdateViewRotation();
    ProjectWorkToScreen();
    struct Case {
      int ix, iy;
    };
    // Three corners and two inner nodes. On the 21 x 16 grid the last column is 20 and the last
    // row 15, so a pick that only works away from the border fails here.
    for (Case c : {Case{0, 0}, Case{20, 15}, Case{10, 7}, Case{3, 12}, Case{20, 0}}) {
      // No node has the index -9, so a pick that returns 1 without writing its outputs is noticed.
      int ix = -9, iy = -9;
      ASSERT_EQ(FindCellAtScreenPoint(NodeX(c.ix, c.iy), NodeY(c.ix, c.iy), &ix, &iy), 1)
          << elevation << " " << c.ix << "," << c.iy;
      EXPECT_EQ(ix, c.ix) << elevation;
      EXPECT_EQ(iy, c.iy) << elevation;
    }
  }
}

TEST_F(MouseNavigationTest, TheNearestCellUnderThePointWinsOverTheOnesBehindIt) {
  // Seen from the side (-y) every row of a flat work lies on one line: the
  // row nearest the viewer is the one picked.
  MakeWork(11, 11, 1.0, [](int, int) { return 0.0f; });
  FitView(0, 90);
  gViewState.perspective = 0;
  UpdateViewRotation();
  ProjectWorkToScreen();
  int ix = -9, iy = -9;
  // The pixel is taken from row 7, yet row 0 must come back: at elevation 90 the rows share that
  // pixel and the depth order decides. The column is unaffected and stays 5.
  ASSERT_EQ(FindCellAtScreenPoint(NodeX(5, 7), NodeY(5, 7), &ix, &iy), 1);
  EXPECT_EQ(ix, 5);
  EXPECT_EQ(iy, 0);
}

TEST_F(MouseNavigationTest, APickOutsideTheWorkOrTheViewFindsNoNode) {
  MakeWork(11, 11, 1.0, [](int, int) { return 0.0f; });
  FitView(0, 0);
  ProjectWorkToScreen();
  // Both start at 5, a valid node, to show that a miss overwrites them: the column becomes -1 and
  // the row 0. A caller can't count on its old values after a return of 0.
  int ix = 5, iy = 5;
  EXPECT_EQ(FindCellAtScreenPoint(145, 20, &ix, &iy), 0) << "in the view, off the work";
  EXPECT_EQ(ix, -1);
  EXPECT_EQ(iy, 0);
  EXPECT_EQ(FindCellAtScreenPoint(140, 300, &ix, &iy), 0) << "on the view's edge";
  EXPECT_EQ(FindCellAtScreenPoint(20, 300, &ix, &iy), 0) << "on the panel";

  // The measuring click there changes nothing it had.
  gMouseMode = 1;
  MoveTo(145, 20);
  PickPointOnWork(nullptr);
  EXPECT_EQ(gStrokeLog.count, 0);
  EXPECT_EQ(gNcReadState.LocatedLine, kNoLocatedLine);
}

TEST_F(MouseNavigationTest, TheScreenPointGoesBackToTheModelPointOnTheCentrePlane) {
  MakeWork(11, 11, 2.0, [](int, int) { return 5.0f; });
  for (float elevation : {0.0f, 30.0f, 90.0f}) {
    FitView(70, elevation);
    gViewState.perspective = 0;
    UpdateViewRotation();
    const double* c = gViewState.centre;
    double out[3];
    // The view offset is the pixel on which the centre is drawn. Cutting it to whole pixels loses
    // less than one pixel, which is 1 / zoom in model units and therefore the tolerance below.
    ScreenToModelPoint(static_cast<int>(gViewState.offsetX), static_cast<int>(gViewState.offsetY),
                       out);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(out[i], c[i], 1.0 / gViewState.zoom) << elevation;
    // A point 40 pixels right lies 40 / zoom along the screen's x.
    ScreenToModelPoint(static_cast<int>(gViewState.offsetX) + 40,
                       static_cast<int>(gViewState.offsetY), out);
    std::int16_t sx, sy;
    // Projecting the point again closes the circle without assuming which model direction the
    // screen's x has at this azimuth. The 1.5 pixels cover the cut offset going in and the
    // whole-number pixels coming out.
    ViewProjectToScreen(out[0], out[1], out[2], &sx, &sy);
    EXPECT_NEAR(sx, gViewState.offsetX + 40, 1.5) << elevation;
    EXPECT_NEAR(sy, gViewState.offsetY, 1.5) << elevation;
  }
}

TEST_F(MouseNavigationTest, ARotationDragStepsByTheDistanceAndIgnoresTwoPixels) {
  MakeWork(11, 11, 1.0, [](int, int) { return 0.0f; });
  FitView(100, 45);
  gMouseMode = 11;
  MouseNavigation& n = gMouseNavigation;
  // The stored pixel is set by hand in place of a button press; the drag distance is the cursor
  // position less this pixel.
  n.cursorX = 500;
  n.cursorY = 300;
  MoveTo(502, 300);
  DragViewRotateZoomPan(nullptr);
  EXPECT_EQ(gViewState.azimuth, 100.0f) << "2 pixels are the dead zone";
  EXPECT_EQ(n.cursorX, 500) << "the next step is measured from the old point";

  // k = trunc(|dx| 72 / cx + 0.5), cx the view's centre pixel (540).
  MoveTo(530, 300);
  DragViewRotateZoomPan(nullptr);
  // With 30 pixels this is trunc(4 + 0.5) = 4 steps, and at 2.5 degrees a step the azimuth goes
  // from 100 to 110.
  const int k = static_cast<int>(std::trunc(30 * 72.0 / 540 + 0.5));
  EXPECT_FLOAT_EQ(gViewState.azimuth, 100.0f + 2.5f * k);
  EXPECT_EQ(n.spinKind, 1);
  EXPECT_EQ(n.spinStep, k);
  EXPECT_EQ(n.viewDragTick, 1000);
  EXPECT_EQ(n.cursorX, 530);

  // Down lowers toward the plan view; at 90 an upward drag changes nothing.
  gViewState.elevation = 90;
  UpdateViewRotation();
  // Cleared first, so that a value still 0 afterwards proves that the drag at the limit announced
  // no change.
  gViewJustChanged = 0;
  MoveTo(530, 200);
  DragViewRotateZoomPan(nullptr);
  EXPECT_EQ(gViewState.elevation, 90.0f);
  EXPECT_EQ(gViewJustChanged, 0);
  EXPECT_EQ(n.cursorY, 200) << "only the cursor pixel moves";
  // From 200 to 260 is 60 pixels down, measured from the pixel that the ineffective drag still
  // stored. Had it kept 300, this move would count as 40 pixels up and the elevation would stay at
  // 90.
  MoveTo(530, 260);
  DragViewRotateZoomPan(nullptr);
  EXPECT_LT(gViewState.elevation, 90.0f);
  EXPECT_EQ(n.spinKind, 2);
  EXPECT_LT(n.spinStep, 0);
}

TEST_F(MouseNavigationTest, ZoomAndPanStepsClearTheRotationTick) {
  MakeWork(11, 11, 1.0, [](int, int) { return 0.0f; });
  FitView(0, 0);
  MouseNavigation& n = gMouseNavigation;
  gMouseMode = 12;
  n.cursorX = 500;
  n.cursorY = 300;
  const double zoom = gViewState.zoom;
  MoveTo(554, 300);
  DragViewRotateZoomPan(nullptr);
  // 54 pixels give the exponent 20 * 54 / 540 = 2, so the zoom grows by 1.1 * 1.1 = 1.21.
  EXPECT_NEAR(gViewState.zoom, zoom * std::pow(1.1, 20.0 * 54 / 540), 1e-9);
  EXPECT_EQ(gPartialReprojection, 1);
  EXPECT_EQ(n.viewDragTick, 0);
  gMouseMode = 13;
  const double cx = gViewState.centre[0];
  MoveTo(574, 300);
  DragViewRotateZoomPan(nullptr);
  // The pan starts from x = 554, where the zoom step left the cursor, so the distance is 20
  // pixels. The centre moves against the drag, which makes the picture move with it.
  EXPECT_NEAR(gViewState.centre[0], cx - 20 / gViewState.zoom, 1e-5) << "the work follows";
  EXPECT_EQ(n.viewDragTick, 0);
}

TEST_F(MouseNavigationTest, ALightDragTurnsTheLightAroundAndTiltsIt) {
  MakeWork(11, 11, 1.0, [](int, int) { return 0.0f; });
  FitView(0, 45);
  LightDirection& l = gLightDirection;
  l.azimuth = 30;
  l.elevation = 40;
  UpdateLightVector(1);
  MouseNavigation& n = gMouseNavigation;
  n.cursorX = 500;
  n.cursorY = 300;
  // 60 pixels across and 1 down: the larger distance chooses the axis, so this is a turn and not a
  // tilt. The step is trunc(8 + 0.5) = 8, which takes the azimuth from 30 to 50.
  MoveTo(560, 301);
  DragLightDirection(nullptr);
  const int k = static_cast<int>(std::trunc(60 * 72.0 / 540 + 0.5));
  EXPECT_DOUBLE_EQ(l.azimuth, 30 + 2.5 * k);
  EXPECT_EQ(n.spinKind, 1);
  const double length = std::sqrt(l.x * l.x + l.y * l.y + l.z * l.z);
  EXPECT_NEAR(length, 1.0, 1e-9);

  // Up tilts the light; the vector stays a unit vector.
  const double before[3] = {l.x, l.y, l.z};
  // The stored pixel is now (560, 301), so this is a purely vertical move of 61 pixels up and the
  // sign of the step is positive.
  MoveTo(560, 240);
  DragLightDirection(nullptr);
  EXPECT_EQ(n.spinKind, 2);
  EXPECT_GT(n.spinStep, 0);
  EXPECT_NEAR(std::sqrt(l.x * l.x + l.y * l.y + l.z * l.z), 1.0, 1e-9);
  EXPECT_TRUE(l.x != before[0] || l.y != before[1] || l.z != before[2]);
  EXPECT_LE(std::fabs(l.tilt), 90.0);
}

TEST_F(MouseNavigationTest, TheWheelZoomsByStepsAndABurstKeepsAUsableZoom) {
  MakeWork(11, 11, 1.0, [](int, int) { return 0.0f; });
  FitView();
  const double zoom = gViewState.zoom;
  WheelZoomView(2);
  EXPECT_NEAR(gViewState.zoom, zoom * 1.21, 1e-9);
  WheelZoomView(-2);
  EXPECT_NEAR(gViewState.zoom, zoom, 1e-9);
  EXPECT_EQ(gViewRenderFlags.zoomedOutFlag, 1);
  // Unlimited, 1.1 to the power of -100000 would underflow a double to 0 and the opposite burst
  // would overflow to infinity. A zoom of 0 is fatal to the conversion from pixels to model units,
  // so the burst must end at a positive, finite value.
  WheelZoomView(-100000);
  EXPECT_GT(gViewState.zoom, 0.0);
  WheelZoomView(200000);
  EXPECT_TRUE(std::isfinite(gViewState.zoom));
  double out[3];
  ScreenToModelPoint(300, 300, out);
  EXPECT_TRUE(std::isfinite(out[0]) && std::isfinite(out[1]) && std::isfinite(out[2]));
}

// Radii are cut to one decimal, carry their sign by the direction of the bend, and use
// kPlaneRadius where no bend can be found.
TEST_F(MouseNavigationTest, RadiiAlongTheAxesFollowTheSurfaceAndItsEdges) {
  // A cylinder of radius 50 along y: R(X) 50 (negative on a crest), R(Y) flat.
  MakeWork(21, 5, 1.0, [](int ix, int) {
    const double x = ix - 10;
    return static_cast<float>(std::sqrt(2500 - x * x));
  });
  // The neighbours lie at sqrt(2499), about 0.01 below the crest. The tolerance is slightly over
  // 0.1 because cutting to one decimal can turn 49.99 into 49.9.
  EXPECT_NEAR(NodeRadiusAlongAxis(10, 2, 0), -50.0, 0.11);
  EXPECT_EQ(NodeRadiusAlongAxis(10, 2, 1), kPlaneRadius);
  // A border column lacks a neighbour on one side and reports the radius of the next column
  // inward.
  EXPECT_EQ(NodeRadiusAlongAxis(0, 2, 0), NodeRadiusAlongAxis(1, 2, 0)) << "first column";
  EXPECT_EQ(NodeRadiusAlongAxis(20, 2, 0), NodeRadiusAlongAxis(19, 2, 0)) << "last column";
  const double r = NodeRadiusAlongAxis(10, 2, 0);
  EXPECT_EQ(r, std::trunc(r * 10) / 10) << "one decimal";

  // A groove bends the other way.
  MakeWork(21, 5, 1.0, [](int ix, int) {
    const double x = ix - 10;
    return static_cast<float>(-std::sqrt(2500 - x * x));
  });
  EXPECT_NEAR(NodeRadiusAlongAxis(10, 2, 0), 50.0, 0.11);

  // Two nodes along an axis have no neighbour on both sides.
  MakeWork(2, 9, 1.0, [](int ix, int iy) { return static_cast<float>(ix * 3 + iy * iy); });
  EXPECT_EQ(NodeRadiusAlongAxis(0, 4, 0), kPlaneRadius);
  EXPECT_EQ(NodeRadiusAlongAxis(1, 4, 0), kPlaneRadius);
  EXPECT_NE(NodeRadiusAlongAxis(1, 4, 1), kPlaneRadius);
}

TEST_F(MouseNavigationTest, ThreePointsOnACircleGiveItsRadiusAndALineGivesTheLineValue) {
  // A circle of radius 7 in a tilted plane.
  const double c[3] = {3, -2, 11};
  // u and v are perpendicular unit vectors, so the points built from them lie at distance 7 from c
  // at any angle.
  const double u[3] = {1 / std::sqrt(2.0), 0, 1 / std::sqrt(2.0)};
  const double v[3] = {0, 1, 0};
  auto on = [&](double t, double p[3]) {
    for (int i = 0; i < 3; ++i) p[i] = c[i] + 7 * (std::cos(t) * u[i] + std::sin(t) * v[i]);
  };
  double a[3], b[3], d[3];
  on(0.2, a);
  on(1.9, b);
  on(4.0, d);
  EXPECT_NEAR(CircleRadiusThrough3Points(a, b, d), 7.0, 1e-9);
  // Points on one line have no circle through them; a distinct constant is returned instead of a
  // division by a zero area.
  const double l1[3] = {0, 0, 0}, l2[3] = {1, 1, 1}, l3[3] = {5, 5, 5};
  EXPECT_EQ(CircleRadiusThrough3Points(l1, l2, l3), kLineRadius);
}

TEST_F(MouseNavigationTest, MeasuringClicksCollectPointsDistancesAndTheThreePointRadius) {
  MakeWork(41, 41, 1.0, [](int, int) { return 2.0f; });
  FitView(0, 0);
  gViewState.perspective = 0;
  UpdateViewRotation();
  ProjectWorkToScreen();
  gMouseMode = 1;
  auto click = [&](int ix, int iy) {
    MoveTo(NodeX(ix, iy), NodeY(ix, iy));
    PickPointOnWork(nullptr);
  };
  click(20, 10);
  EXPECT_EQ(gStrokeLog.count, 1);
  EXPECT_DOUBLE_EQ(gPickedPoint[0], 20);
  EXPECT_DOUBLE_EQ(gPickedPoint[1], 10);
  EXPECT_DOUBLE_EQ(gPickedPoint[2], 2);
  click(20, 10);
  EXPECT_EQ(gStrokeLog.count, 1) << "the same node twice is one point";
  click(30, 20);
  EXPECT_EQ(gStrokeLog.count, 2);
  // From (20, 10) to (30, 20) on a flat work: 10 in x, 10 in y, nothing in z, hence the distance
  // sqrt(200), about 14.14.
  EXPECT_DOUBLE_EQ(gMeasureResults.deltaX, 10);
  EXPECT_DOUBLE_EQ(gMeasureResults.deltaY, 10);
  EXPECT_NEAR(gMeasureResults.distance, std::sqrt(200.0), 1e-9);
  EXPECT_EQ(gMeasureResults.radiusX, kPlaneRadius);
  // (20,10), (30,20), (40,10): the circle about (30,10) of radius 10.
  click(40, 10);
  EXPECT_NEAR(gMeasureResults.radius3pt, 10.0, 1e-9);
  EXPECT_EQ(gStrokePointCount, 3);
}

TEST_F(MouseNavigationTest, AWatchClickMarksTheNodeAndAMissClearsIt) {
  MakeWork(11, 11, 1.0, [](int ix, int) { return static_cast<float>(ix); });
  FitView(0, 0);
  gViewState.perspective = 0;
  UpdateViewRotation();
  ProjectWorkToScreen();
  gMouseMode = 8;
  MoveTo(NodeX(4, 6), NodeY(4, 6));
  PickPointOnWork(nullptr);
  // Nodes are numbered row by row: 6 rows of 11 and 4 more give 70. The height equals the column,
  // 4, so swapped indices would show up as 6.
  EXPECT_EQ(gCutWatchPoint.nodeIndex, 6u * 11 + 4);
  EXPECT_EQ(gCutWatchPoint.pickedHeight, 4.0f);
  EXPECT_EQ(gStrokeLog.count, 0) << "a watch is no measured point";
  MoveTo(145, 20);
  PickPointOnWork(nullptr);
  // A miss stores an index beyond the node count, which matches no node, so the earlier watch
  // doesn't survive.
  EXPECT_EQ(gCutWatchPoint.nodeIndex, gWorkGrid.nodeCount + 1);
}

TEST_F(MouseNavigationTest, PaintInformationNamesPenDirectionMarkAndPaint) {
  struct Case {
    std::uint8_t b;
    const char *pen, *direction, *mark, *paint;
  };
  // The cases separate the bit fields of the byte. Bits 1 to 3 hold the low part of the pen number
  // and 0x40 adds 8, so 0x4E is 7 + 8 = 15 and 0x40 alone is 8. The direction sits in 0x30, where
  // both bits together mean vertical and not up plus down.
  const Case cases[] = {
      {0x00, "", "", "", ""},
      {0x02, "Pen No.:1", "", "", ""},
      {0x4E, "Pen No.:15", "", "", ""},
      {0x40, "Pen No.:8", "", "", ""},
      {0x10, "", "Up-cut part", "", ""},
      {0x20, "", "Down-cut part", "", ""},
      {0x30, "", "Vertical-cut part", "", ""},
      {0x81, "", "", "User-marked part", "Paint"},
  };
  gShellShared.englishUi = 1;
  for (const Case& c : cases) {
    char pen[32];
    const char *direction, *mark, *paint;
    PaintInfoTexts(c.b, pen, &direction, &mark, &paint);
    EXPECT_STREQ(pen, c.pen) << int(c.b);
    EXPECT_STREQ(direction, c.direction) << int(c.b);
    EXPECT_STREQ(mark, c.mark) << int(c.b);
    EXPECT_STREQ(paint, c.paint) << int(c.b);
  }
  // The same byte gives its texts in the other language: 0x32 is 0x30 for vertical plus 0x02 for
  // pen 1.
  gShellShared.englishUi = 0;
  char pen[32];
  const char *direction, *mark, *paint;
  PaintInfoTexts(0x32, pen, &direction, &mark, &paint);
  EXPECT_STREQ(pen, "ペン番号:1");
  EXPECT_STREQ(direction, "垂直加工部");
}

}  // namespace
}  // namespace korvel
