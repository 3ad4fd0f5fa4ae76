/*
 * Draws single NC moves and the view's axis figures on the window surface and judges them by the
 * pixels they leave. The fixture projects a flat stock of 100 x 100 in plan view and floods the
 * window with one paper colour, so a pixel of another colour was drawn by the call under test. A
 * test fills gCurrentMove, calls DrawNcMotion with three pens of different colours and counts
 * colours or looks along the expected path. Between two drawings the window is flooded again,
 * since earlier pixels would otherwise be counted too.
 */
#include "view/nc_motion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "nc/interpreter_state.h"
#include "paint_fixture.h"
#include "settings/ini/define_settings.h"
#include "settings/services/nc_shared.h"
#include "settings/tools/active_tool.h"
#include "view/projection.h"
#include "view/screen_axis_triad.h"
#include "work/run_shared.h"

namespace korvel::test {
namespace {

constexpr std::uint32_t kPaper = 0x102030;
// One colour per pen, so the colour of a pixel is enough to tell which pen the move was given.
const Pen kSolid{PenStyle::kSolid, 1, 0x0000AA};
const Pen kDotted{PenStyle::kDot, 1, 0x00AA00};
const Pen kDashDot{PenStyle::kDashDot, 1, 0xAA0000};

class NcMotionTest : public PaintTest {
 protected:
  void SetUp() override {
    PaintTest::SetUp();
    MakeStock(101, 101, 1.0, 0, -10);
    Fit(0, 0);
    ProjectWorkToScreen();
    Canvas& w = gMainDc.window;
    w.FillRect(w.bounds(), kPaper);
    // Arcs are divided by this pitch, so with 1 the number of pieces is the arc's length rounded
    // up.
    gPitchSettings.movePitch = 1;
    gCurrentMove = CurrentMove{};
  }
  std::map<std::uint32_t, long> WindowColours() {
    return Colours(gMainDc.window, gMainDc.window.bounds());
  }
  // A quarter turn about (50, 50) from (50 + radius, 50) to (50, 50 + radius), counter-clockwise
  // about +z. Angle, length, radii and start direction are stored beside the end points and must
  // agree with them, so a test that changes one of them sets the others it needs.
  void QuarterArc(double radius) {
    CurrentMove& m = gCurrentMove;
    m.motionMode = 3;
    m.planeCode = 17;
    m.arcCentre[0] = m.arcCentre[1] = 50;
    m.moveStart[0] = 50 + radius;
    m.moveStart[1] = 50;
    m.moveEnd[0] = 50;
    m.moveEnd[1] = 50 + radius;
    m.centreToStart[0] = 1;
    m.arcNormal[2] = 1;
    m.startRadius = m.endRadius = radius;
    m.arcAngle = std::numbers::pi / 2;
    m.length = radius * std::numbers::pi / 2;
    m.feed = 100;
  }
};

TEST_F(NcMotionTest, AnArcIsDrawnOnItsCircleInOnePiecePerMovePitch) {
  QuarterArc(30);
  EXPECT_EQ(ArcSegmentCount(), 48);  // ceil(30 pi / 2)
  DrawNcMotion(kSolid, kDotted, kDashDot);
  std::int16_t cx, cy;
  ViewProjectToScreen(50, 50, 0, &cx, &cy);
  const double r = 30 * gViewState.zoom;
  const Canvas& w = gMainDc.window;
  long on = 0;
  for (int y = 0; y < w.height(); ++y) {
    for (int x = 0; x < w.width(); ++x) {
      const std::uint32_t c = w.ColourAt(x, y);
      if (c == kPaper) continue;
      ASSERT_EQ(c, kSolid.colour);
      // The tolerance absorbs the rounding of the centre and of the drawn pixels. The pieces add
      // almost nothing: a chord of length 1 on radius 30 leaves the circle by about 0.004.
      EXPECT_NEAR(std::hypot(x - cx, y - cy), r, 1.6) << x << ", " << y;
      ++on;
    }
  }
  EXPECT_GT(on, r);  // a quarter of 2 pi r, in pixels
}

TEST_F(NcMotionTest, ASmallFullCircleStillHasThreePieces) {
  QuarterArc(0.1);
  // The length 0.2 pi is about 0.63 and would round up to a single piece, a full circle that
  // starts and ends at one point. The lower limit of three keeps it a closed figure.
  gCurrentMove.arcAngle = 2 * std::numbers::pi;
  gCurrentMove.length = 0.2 * std::numbers::pi;
  EXPECT_EQ(ArcSegmentCount(), 3);
  // A helix counts its rise in the developed length.
  QuarterArc(30);
  // The developed length is hypot(40, 47.12), about 61.8, which makes 62 pieces instead of the 48
  // of the flat arc.
  gCurrentMove.moveEnd[2] = 40;
  EXPECT_EQ(ArcSegmentCount(), static_cast<int>(std::ceil(std::hypot(40, 15 * std::numbers::pi))));
}

TEST_F(NcMotionTest, LinesTakeThePenOfTheirKind) {
  CurrentMove& m = gCurrentMove;
  m.moveStart[0] = 10;
  m.moveEnd[0] = 90;
  m.moveStart[1] = m.moveEnd[1] = 40;
  m.motionMode = 1;
  m.feed = 500;
  DrawNcMotion(kSolid, kDotted, kDashDot);
  EXPECT_GT(WindowColours()[kSolid.colour], 300);
  gMainDc.window.FillRect(gMainDc.window.bounds(), kPaper);
  // The comparison with the rapid feedrate includes equality: a cutting move at exactly that feed
  // loses the solid pen and takes the dash-dotted one.
  m.feed = gDefineSettings.rapidFeedrate;  // a feed counted as rapid
  DrawNcMotion(kSolid, kDotted, kDashDot);
  auto counts = WindowColours();
  EXPECT_EQ(counts.count(kSolid.colour), 0u);
  EXPECT_GT(counts[kDashDot.colour], 100);
  gMainDc.window.FillRect(gMainDc.window.bounds(), kPaper);
  m.motionMode = 0;
  DrawNcMotion(kSolid, kDotted, kDashDot);
  EXPECT_GT(WindowColours()[kDotted.colour], 100);
  gMainDc.window.FillRect(gMainDc.window.bounds(), kPaper);
  gNcPathDisplay.hideRapidPaths = 1;
  DrawNcMotion(kSolid, kDotted, kDashDot);
  // One colour left means that only paper is there.
  EXPECT_EQ(WindowColours().size(), 1u);
  // The construction point marks the end unless the rapid path is hidden.
  gDefineSettings.constructionPoint = 1;
  DrawNcMotion(kSolid, kDotted, kDashDot);
  EXPECT_EQ(WindowColours().size(), 1u);
  // Rapid paths are still hidden at this point. A cutting move is drawn all the same, and its end
  // receives the construction mark.
  m.motionMode = 1;
  m.feed = 100;
  DrawNcMotion(kSolid, kDotted, kDashDot);
  std::int16_t ex, ey;
  ViewProjectToScreen(90, 40, 0, &ex, &ey);
  EXPECT_EQ(gMainDc.window.ColourAt(ex - 1, ey - 1), gDisplayPens.construction.colour);
}

TEST_F(NcMotionTest, ThePathIsDrawnAtTheMachinePositionLessTheToolShift) {
  CurrentMove& m = gCurrentMove;
  m.motionMode = 1;
  m.feed = 100;
  m.moveStart[0] = 10;
  m.moveEnd[0] = 20;
  m.moveStart[2] = m.moveEnd[2] = 25;
  // The three shifts are chosen to cancel in z: 25 - 5 - 20 = 0, while y becomes 0 + 30. The
  // middle of the line is therefore expected at (15, 30, 0).
  gCurrentWorkOffset[1] = 30;
  gCurrentWorkOffset[2] = -5;
  gActiveTool.activeShift = 20;
  // In a tilted view a wrong height moves the line on the screen; in plan view it would go
  // unnoticed.
  Fit(315, 45);
  DrawNcMotion(kSolid, kDotted, kDashDot);
  std::int16_t x, y;
  ViewProjectToScreen(15, 30, 0, &x, &y);
  long near = 0;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      near += gMainDc.window.ColourAt(x + dx, y + dy) == kSolid.colour;
  EXPECT_GT(near, 0);
}

TEST_F(NcMotionTest, ANurbsMoveIsDrawnThroughTheInterpretersCurve) {
  // A straight "curve" over one span from (20, 20) to (80, 20).
  gViewNurbsHooks.curve = [](int* order, int* count, const double** knots) {
    // Static, because the caller keeps reading the knots through the pointer after this function
    // has returned.
    static const double k[8] = {0, 0, 0, 0, 1, 1, 1, 1};
    *order = 4;
    *count = 8;
    *knots = k;
    return 1;
  };
  gViewNurbsHooks.evaluatePoint = [](int, double t, const double*, int, double out[3]) {
    out[0] = 20 + 60 * t;
    out[1] = 20;
    out[2] = 0;
  };
  gViewNurbsHooks.spanLength = [](int) { return 60.0; };
  gCurrentMove.motionMode = 132;
  DrawNcMotion(kSolid, kDotted, kDashDot);
  std::int16_t x0, y0, x1, y1;
  ViewProjectToScreen(20, 20, 0, &x0, &y0);
  ViewProjectToScreen(80, 20, 0, &x1, &y1);
  long on = 0;
  // The count must equal the full width, so a gap between two neighbouring pieces of the curve
  // fails the test.
  for (int x = x0; x < x1; ++x) on += gMainDc.window.ColourAt(x, y0) == kSolid.colour;
  EXPECT_EQ(on, x1 - x0);
  // Without the interpreter's curve nothing is drawn.
  gMainDc.window.FillRect(gMainDc.window.bounds(), kPaper);
  gViewNurbsHooks = ViewNurbsHooks{};
  DrawNcMotion(kSolid, kDotted, kDashDot);
  EXPECT_EQ(WindowColours().size(), 1u);
}

TEST_F(NcMotionTest, HelixPointsAndADegenerateDirection) {
  const double c[3] = {1, 2, 3}, u[3] = {1, 0, 0}, v[3] = {0, 1, 0}, w[3] = {0, 0, 1};
  double out[3] = {9, 9, 9};
  // The direction (0, 1) selects v, so the point is c + 2 v + 3 w = (1, 2 + 2, 3 + 3).
  HelixPoint(c, u, v, w, 2, 0, 1, 3, out);
  EXPECT_DOUBLE_EQ(out[0], 1);
  EXPECT_DOUBLE_EQ(out[1], 4);
  EXPECT_DOUBLE_EQ(out[2], 6);
  double kept[3] = {9, 9, 9};
  // The direction (0, 0) can't be brought to unit length; the output is left as it was and no
  // division by zero reaches it.
  HelixPoint(c, u, v, w, 2, 0, 0, 3, kept);
  EXPECT_EQ(kept[0], 9);
}

TEST_F(NcMotionTest, ThePlanViewTriadHasAZAxisOfNoLength) {
  DrawScreenAxisTriad();
  const ScreenAxisTriad& t = gScreenAxisTriad;
  // In plan view z points straight at the viewer, so both its ends fall on one pixel.
  EXPECT_EQ(t.end[2], t.origin[2]);
  EXPECT_EQ(t.origin[0], (TriadPoint{gViewLayout.left + 40, gViewLayout.bottom - 40}));
  EXPECT_EQ(t.end[0], (TriadPoint{t.origin[0].x + 30, t.origin[0].y}));
  EXPECT_EQ(gMainDc.window.ColourAt(t.origin[0].x + 10, t.origin[0].y), 0x0000FFu);
}

TEST_F(NcMotionTest, AZeroWorkOffsetDrawsTheWorkAxesDottedOverTheMachineAxes) {
  Canvas& w = gMainDc.window;
  gWorkBox.originX = gWorkBox.originY = -20;  // the machine origin at (20, 20) of the work
  DrawWorkAxes(w);
  std::int16_t x, y;
  ViewProjectToScreen(20, 20, 0, &x, &y);
  const int length = static_cast<int>(30 / gViewState.zoom * gViewState.zoom);
  long red = 0, green = 0;
  // The first pixels are skipped because the axes meet there, and the last one because the end may
  // be rounded. Finding both colours along the same row shows the gaps of the upper line letting
  // the lower one through.
  for (int i = 3; i < length - 1; ++i) {
    const std::uint32_t c = w.ColourAt(x + i, y);
    red += c == 0x0000FF;
    green += c == 0x00FF00;
  }
  EXPECT_GT(red, 5);
  EXPECT_GT(green, 5);
  // With an offset the work axes are solid and elsewhere.
  w.FillRect(w.bounds(), kPaper);
  gCurrentWorkOffset[0] = 10;
  DrawWorkAxes(w);
  // The offset of 10 moves the work axes from (20, 20) to (30, 20). The loop visits 3 to length -
  // 2, which is length - 4 pixels, and a solid line has to fill every one of them.
  ViewProjectToScreen(30, 20, 0, &x, &y);
  long solid = 0;
  for (int i = 3; i < length - 1; ++i) solid += w.ColourAt(x + i, y) == 0x0000FF;
  EXPECT_EQ(solid, length - 4);
}

TEST_F(NcMotionTest, TheWorkBoxAndTheLightLineAreDrawnInTheView) {
  Canvas& w = gMainDc.window;
  Fit(315, 45);
  DrawWorkBox(w);
  EXPECT_GT(WindowColours()[0x0000FF], 500);
  w.FillRect(w.bounds(), kPaper);
  gLightDirection = LightDirection{};
  // 0.6 and 0.8 make a vector of length 1 that leans along x, so it doesn't shrink to a point on
  // the screen.
  gLightDirection.x = 0.6;
  gLightDirection.z = 0.8;
  DrawLightVectorLine(w, 1);
  EXPECT_GT(WindowColours()[0x0000FF], 50);
  for (auto [colour, n] : WindowColours()) {
    EXPECT_TRUE(colour == kPaper || colour == 0x0000FF);
  }
}

}  // namespace
}  // namespace korvel::test
