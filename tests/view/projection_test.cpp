/*
 * Pins the mapping from work coordinates to screen pixels and the view state behind it. Tests
 * write angles, centre, zoom and eye distance straight into the global gViewState, and
 * UpdateViewRotation turns the angles into the rotation, view vector, octant and axis triad. A new
 * angle therefore reaches the projection after that call, while zoom and centre are read directly.
 * Later tests drive the functions that choose centre and zoom from the work, the target area, a
 * node or a click.
 */
#include "view/projection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "settings/ini/define_settings.h"
#include "settings/services/shell_services.h"
#include "view/screen_axis_triad.h"
#include "view_fixture.h"

namespace korvel::test {
namespace {

class ProjectionTest : public ViewTest {
 protected:
  // Zoom 2 about (10, 20, 5), the view centre pixel (540, 315).
  void SetView(float azimuth, float elevation, int perspective) {
    gViewState.azimuth = azimuth;
    gViewState.elevation = elevation;
    gViewState.perspective = perspective;
    gViewState.zoom = 2;
    gViewState.centre[0] = 10;
    gViewState.centre[1] = 20;
    gViewState.centre[2] = 5;
    gViewState.eyeDistance = 300;
    // Has to come last: it brings the angles just stored into range and derives from them the
    // rotation that the projection uses.
    UpdateViewRotation();
  }
};

TEST_F(ProjectionTest, FormulasByViewDirection) {
  struct Case {
    float azimuth, elevation;
    int perspective;
    double x, y, z;
    int sx, sy;
  };
  // Expected pixels are 540.5 plus the rightward offset and 315.5 minus the upward one, cut toward
  // zero. In the first row the offsets are 3 * 2 and 4 * 2, giving 546 and 307. In the 30/45
  // perspective row with z = 60 the point lies about 35.4 toward the eye, so offsets grow by 300 /
  // (300 - 35.4), about 1.134: a rise of 84.8 pixels becomes 96.1 and sy goes from 230 to 219.
  const Case cases[] = {
      {0, 0, 1, 13, 24, 99, 546, 307},    // plan view: height plays no part
      {0, 90, 1, 13, 24, 8, 546, 309},    // horizontal view: only the height rises
      {90, 90, 1, 13, 24, 8, 532, 309},   // turned a quarter
      {0, 45, 0, 13, 24, 8, 546, 305},    // parallel
      {0, 45, 1, 13, 24, 8, 546, 305},    // azimuth 0: perspective off
      {90, 45, 1, 13, 24, 8, 532, 307},   // azimuth 90: perspective off
      {30, 45, 0, 13, 24, 60, 541, 230},  // parallel
      {30, 45, 1, 13, 24, 60, 541, 219},  // nearer the eye: larger
      {30, 60, 0, 40, -30, 200, 642, 6},  // parallel
      {30, 60, 1, 40, -30, 200, 712, -206}, {200, 30, 1, 13, 24, 8, 537, 320},
  };
  for (const Case& c : cases) {
    SetView(c.azimuth, c.elevation, c.perspective);
    std::int16_t sx, sy;
    std::int32_t ix, iy;
    ViewProjectToScreen(c.x, c.y, c.z, &sx, &sy);
    ProjectToScreenInt(c.x, c.y, c.z, &ix, &iy);
    EXPECT_EQ(sx, c.sx) << c.azimuth << "/" << c.elevation << "/" << c.perspective;
    EXPECT_EQ(sy, c.sy) << c.azimuth << "/" << c.elevation << "/" << c.perspective;
    EXPECT_EQ(ix, c.sx);
    EXPECT_EQ(iy, c.sy);
  }
}

TEST_F(ProjectionTest, FarPointsAreHeldNotWrapped) {
  SetView(0, 0, 0);
  gViewState.zoom = 1000;
  std::int16_t sx, sy;
  std::int32_t ix, iy;
  ViewProjectToScreen(110, 20, 0, &sx, &sy);  // 100,000 pixels right of the centre
  ProjectToScreenInt(110, 20, 0, &ix, &iy);
  EXPECT_EQ(sx, 32767);
  EXPECT_EQ(ix, 100540);
  ViewProjectToScreen(10, 120, 0, &sx, &sy);  // far up
  ProjectToScreenInt(10, 120, 0, &ix, &iy);
  // Held at the 16-bit limit; plain narrowing of -99684 would wrap to 31388 and put the point on
  // the opposite side of the screen.
  EXPECT_EQ(sy, -32768);
  EXPECT_EQ(iy, -99684) << "315.5 - 100000, toward zero";
  gViewState.zoom = 1e300;  // beyond 32 bits too
  ProjectToScreenInt(-90, 20, 0, &ix, &iy);
  EXPECT_EQ(ix, std::numeric_limits<std::int32_t>::min());
  ProjectToScreenInt(std::nan(""), 20, 0, &ix, &iy);
  EXPECT_EQ(ix, std::numeric_limits<std::int32_t>::min());
}

TEST_F(ProjectionTest, PointAtOrBehindTheEyeKeepsItsSide) {
  SetView(30, 45, 1);
  gViewState.eyeDistance = 50;
  std::int32_t x1, y1, x2, y2, x3, y3;
  ProjectToScreenInt(15, 20, 5 + 70, &x1, &y1);   // just beyond the eye
  // Measured toward the eye this point is about 493 from the centre, with the eye at 50. A plain
  // 50 / (50 - 493) is negative and would mirror it to the left and below.
  ProjectToScreenInt(15, 20, 5 + 700, &x2, &y2);  // far behind it
  ProjectToScreenInt(15, 20, 5 + 10, &x3, &y3);   // before it
  EXPECT_GT(x1, 540);
  EXPECT_GT(x2, 540);
  EXPECT_GT(x3, 540);
  EXPECT_LT(y1, 315);
  EXPECT_LT(y2, 315);
}

// The codes run from 0 to 11: exact quarter turns have their own (0, 3, 6, 9), and the quarter
// between two of them is split at its diagonal, which counts to the upper half. So 30 gives 1, 45
// gives 2 and 90 gives 3. Angles outside one turn wrap first: -45 reads as 315.
TEST_F(ProjectionTest, OctantsByAzimuth) {
  MakeWork(3, 3, 1, [](int, int) { return 0.0f; });
  const struct {
    float azimuth;
    int octant;
  } cases[] = {{0, 0},   {30, 1},   {45, 2},   {60, 2},   {90, 3},   {100, 4},
               {135, 5}, {170, 5},  {180, 6},  {200, 7},  {225, 8},  {250, 8},
               {270, 9}, {300, 10}, {315, 11}, {359, 11}, {-45, 11}, {405, 2}};
  for (const auto& c : cases) {
    gViewState.azimuth = c.azimuth;
    UpdateViewRotation();
    EXPECT_EQ(gViewOctant, c.octant) << c.azimuth;
  }
  gWorkState = 0;
  gViewOctant = 7;
  gViewState.azimuth = 10;
  UpdateViewRotation();
  EXPECT_EQ(gViewOctant, 7) << "no work: the octant is left as it was";
}

TEST_F(ProjectionTest, RotationDerivesTheViewVectorAndKeepsAnglesInRange) {
  SetView(315, 45, 1);
  const double* v = gViewState.viewVector;
  EXPECT_NEAR(v[0], 0.5, 1e-12);
  EXPECT_NEAR(v[1], -0.5, 1e-12);
  EXPECT_NEAR(v[2], std::sqrt(0.5), 1e-12);
  EXPECT_DOUBLE_EQ(gViewState.azimuthCopy, 315);
  SetView(0, 90, 1);
  // Compared without a tolerance: the cosine of a rounded pi/2 is about 6e-17, which would leave
  // flat cells not quite edge-on.
  EXPECT_EQ(gViewState.cosElevation, 0.0) << "a horizontal view is exactly horizontal";
  EXPECT_EQ(gViewState.negSinElevation, -1.0);
  const struct {
    float azimuth, elevation, wantAzimuth, wantElevation;
  } cases[] = {
      {-30, 45, 330, 45}, {725, 45, 5, 45}, {360, 45, 0, 45}, {10, 120, 10, 90}, {10, -5, 10, 0}};
  for (const auto& c : cases) {
    SetView(c.azimuth, c.elevation, 1);
    EXPECT_FLOAT_EQ(gViewState.azimuth, c.wantAzimuth);
    EXPECT_FLOAT_EQ(gViewState.elevation, c.wantElevation);
    EXPECT_DOUBLE_EQ(gViewState.azimuthCopy, c.wantAzimuth);
  }
}

TEST_F(ProjectionTest, TriadFollowsTheRotation) {
  // Set before SetView, because the rotation update places the 30-pixel arms and their letters
  // from these origins.
  for (TriadPoint& o : gScreenAxisTriad.origin) o = {180, 575};
  SetView(0, 0, 1);  // plan view: X right, Y up, Z end-on
  const ScreenAxisTriad& t = gScreenAxisTriad;
  EXPECT_EQ(t.end[0], (TriadPoint{210, 575}));
  EXPECT_EQ(t.end[1], (TriadPoint{180, 545}));
  EXPECT_EQ(t.end[2], (TriadPoint{180, 575}));
  EXPECT_EQ(t.letterX[0][0], (TriadPoint{213, 572}));
  EXPECT_EQ(t.letterX[0][1], (TriadPoint{220, 579}));
  EXPECT_EQ(t.letterY3[1], (TriadPoint{180, 539}));
  EXPECT_EQ(t.letterZ[0], (TriadPoint{177, 566})) << "an end-on axis puts its letter above";
  SetView(90, 90, 1);  // horizontal from +X's side: Z straight up
  EXPECT_EQ(t.end[2], (TriadPoint{180, 545}));
}

TEST_F(ProjectionTest, CentresOnTheWorkTheTargetAreaOrANode) {
  MakeWork(11, 6, 0.5, [](int ix, int iy) { return static_cast<float>(ix + 10 * iy); });
  ViewCenterOnWork();
  EXPECT_DOUBLE_EQ(gViewState.centre[0], 2.75) << "the node count times the pitch, halved";
  EXPECT_DOUBLE_EQ(gViewState.centre[1], 1.5);
  EXPECT_DOUBLE_EQ(gViewState.centre[2], (gWorkBox.topZ + gWorkBox.lowestZ) / 2);
  CenterViewOnCell(20, -3);
  EXPECT_DOUBLE_EQ(gViewState.centre[0], 10);
  EXPECT_DOUBLE_EQ(gViewState.centre[1], -1.5);
  EXPECT_DOUBLE_EQ(gViewState.centre[2], Height(10, 0)) << "the clamped node's height";
  gWorkBox.originX = 5;
  gWorkBox.originY = 5;
  gDefineSettings.targetAreaOn = 1;
  // Low corner, then high corner, in coordinates that include the work origin. The view centre is
  // relative to that origin in x and y, so x becomes (10 + 30) / 2 - 5 = 15.
  const double area[6] = {10, 20, 0, 30, 40, 10};
  std::copy(area, area + 6, gDefineSettings.targetArea);
  ViewCenterOnWork();
  EXPECT_DOUBLE_EQ(gViewState.centre[0], 15);
  EXPECT_DOUBLE_EQ(gViewState.centre[1], 25);
  EXPECT_DOUBLE_EQ(gViewState.centre[2], 5);
  gCursorModelPoint[0] = 1;
  gCursorModelPoint[1] = 2;
  gCursorModelPoint[2] = 3;
  CenterViewOnSavedPoint();
  EXPECT_DOUBLE_EQ(gViewState.centre[2], 3);
}

TEST_F(ProjectionTest, ZoomToFitFillsNinetyPercent) {
  MakeWork(
      11, 6, 1, [](int, int) { return 0.0f; }, 0);
  gWorkBox.topZ = 0;
  gViewState.perspective = 0;
  FitView(0, 0);
  // At zoom 1 the work spans 10 x 5 pixels; 0.9 x 800 / 10 beats 0.9 x 600 / 5.
  EXPECT_DOUBLE_EQ(gViewState.zoom, 72);
  MakeWork(
      1, 1, 1, [](int, int) { return 0.0f; }, 0);
  FitView(0, 0);
  EXPECT_DOUBLE_EQ(gViewState.zoom, 540) << "a one-pixel extent in both axes";
  SetViewRectangle(140, 15, 140, 15);  // minimised: no area
  ZoomToFit();
  EXPECT_DOUBLE_EQ(gViewState.zoom, 1);
}

TEST_F(ProjectionTest, ClickRecentresOnTheNodeOrWithControlOnTheWork) {
  MakeWork(11, 11, 1, [](int ix, int) { return static_cast<float>(ix); });
  FitView();
  gViewCursorHooks.getCellUnderCursor = [](WindowHandle, int* ix, int* iy) {
    *ix = 3;
    *iy = 4;
    return 1;
  };
  ViewClickRecenter(nullptr);
  EXPECT_DOUBLE_EQ(gViewState.centre[0], 3);
  EXPECT_DOUBLE_EQ(gViewState.centre[1], 4);
  EXPECT_DOUBLE_EQ(gViewState.centre[2], 3);
  EXPECT_EQ(gViewJustChanged, 1);
  // Read after the plain click, so the last check shows both that this click kept the fitted zoom
  // and that the control click fits again.
  const double zoom = gViewState.zoom;
  gViewState.zoom = 1;
  gControlKeyHeld = 1;
  ViewClickRecenter(nullptr);
  EXPECT_DOUBLE_EQ(gViewState.centre[0], 5.5);
  EXPECT_DOUBLE_EQ(gViewState.zoom, zoom);
}

}  // namespace
}  // namespace korvel::test

namespace korvel::test {
namespace {

// Rotation update, centring and fitting leave the view as it was in this mode, so azimuthCopy
// stays 0 although azimuth is now 90. Projection still works with the rotation derived earlier; x
// = 99 equals the centre, hence pixel 540.
TEST_F(ViewTest, WithoutDisplayOnlyTheProjectionWorks) {
  MakeWork(11, 11, 1, [](int, int) { return 0.0f; });
  FitView(0, 0);
  const double zoom = gViewState.zoom;
  gShellShared.noDisplayMode = 1;
  gViewState.azimuth = 90;
  UpdateViewRotation();
  EXPECT_DOUBLE_EQ(gViewState.azimuthCopy, 0);
  gViewState.centre[0] = 99;
  ViewCenterOnWork();
  ZoomToFit();
  EXPECT_DOUBLE_EQ(gViewState.centre[0], 99);
  EXPECT_DOUBLE_EQ(gViewState.zoom, zoom);
  std::int16_t sx, sy;
  ProjectToScreen(99, 0, 0, &sx, &sy);  // through the hook the cut kernels use
  EXPECT_EQ(sx, 540);
  gShellShared.noDisplayMode = 0;
}

}  // namespace
}  // namespace korvel::test
