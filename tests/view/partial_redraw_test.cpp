/*
 * Cuts a flat work step by step, repaints just the damaged region after each step and holds the
 * back buffer against a full render of the same cut work. The cut steps leave their damage in
 * gScreenDamageRect, ViewRedrawDamagedRegion turns it into a repaint and a copy to the window, and
 * gLastPartialRedraw tells which rectangles were used. The back buffer needs a full render first,
 * because a partial redraw leaves the pixels outside its region as they are. The remaining tests
 * write the damage rectangle by hand or defer the copy.
 */
#include "view/partial_redraw.h"

#include <gtest/gtest.h>

#include <tuple>

#include "paint_fixture.h"
#include "view/tool_mesh.h"
#include "work/cut_fixture.h"
#include "work/cut_step.h"

namespace korvel::test {
namespace {

struct Viewpoint {
  float azimuth, elevation;
  double pitch;
};

class PartialRedrawTest : public PaintTest {
 protected:
  // A flat work of 50 x 50 mm and a ball of radius 3.
  void MakeFlatWorkAndBall(double pitch) {
    // The extra node closes the far edge: a pitch of 0.5 gives 100 intervals and 101 nodes a side.
    const int n = static_cast<int>(50 / pitch) + 1;
    MakeWork(
        n, n, pitch, [](int, int) { return 0.0f; }, -10);
    gCurrentMove.motionMode = 1;
    SetBall(3);
  }
  // A plunge and a sloped line, each step followed by the partial redraw.
  void Steps(int defer) {
    double from[3] = {25, 25, 10};
    const double plunge[3] = {25, 25, -1.5};
    const double line[3] = {33, 29, -2.5};
    auto step = [&](const double to[3], int count) {
      double prev[3] = {from[0], from[1], from[2]};
      for (int i = 1; i <= count; ++i) {
        double p[3];
        // The product is formed before the division and is already a double, so i / count is never
        // cut to a whole number. Step 6 of 12 on the line ends at (29, 27, -2).
        for (int a = 0; a < 3; ++a) p[a] = from[a] + (to[a] - from[a]) * i / count;
        StepTo(p[0], p[1], p[2], prev[0], prev[1], prev[2], 1, i);
        ViewRedrawDamagedRegion(gViewBackBuffer, defer);
        // The end of this step is the start of the next, so the swept cuts join without a gap.
        for (int a = 0; a < 3; ++a) prev[a] = p[a];
      }
      for (int a = 0; a < 3; ++a) from[a] = to[a];
    };
    step(plunge, 1);
    step(line, 12);
  }
};

class PartialRedrawViews : public PartialRedrawTest,
                           public ::testing::WithParamInterface<Viewpoint> {};

// Whatever the view and the display step, the back buffer after a cut and
// its partial redraws is the full render of the cut work.
TEST_P(PartialRedrawViews, GivesTheFullRenderOfTheCutWork) {
  const Viewpoint v = GetParam();
  MakeFlatWorkAndBall(v.pitch);
  Fit(v.azimuth, v.elevation);
  Render(gViewBackBuffer);
  Steps(0);
  // Without this check a redraw that reports no region at all could hide behind the comparison
  // below.
  ASSERT_FALSE(gLastPartialRedraw.repainted.empty());
  // The reference is painted on a surface of its own, with no pixel left from before the cut.
  Canvas full(gViewBackBuffer.width(), gViewBackBuffer.height());
  Render(full);
  long differing = 0;
  const std::string first = FirstDifference(gViewBackBuffer, full, ViewRect(), &differing);
  EXPECT_TRUE(first.empty()) << differing << " pixels differ, the first at " << first
                             << "; display step " << gDisplayGrid.step;
  // The window received every repainted rectangle.
  const CanvasRect copied = gLastPartialRedraw.copied;
  ASSERT_FALSE(copied.empty());
  EXPECT_TRUE(FirstDifference(gMainDc.window, gViewBackBuffer, copied).empty());
}

// The pitches run from 0.05 to 0.5 and the views from plan to steeply tilted, with azimuths on
// different sides, since both the display step and the order in which facets cover each other
// depend on them.
INSTANTIATE_TEST_SUITE_P(Views, PartialRedrawViews,
                         ::testing::Values(Viewpoint{315, 45, 0.05}, Viewpoint{315, 45, 0.1},
                                           Viewpoint{315, 45, 0.5}, Viewpoint{30, 60, 0.1},
                                           Viewpoint{0, 0, 0.1}, Viewpoint{200, 30, 0.25},
                                           Viewpoint{200, 30, 0.05}, Viewpoint{100, 20, 0.1},
                                           Viewpoint{270, 50, 0.1}, Viewpoint{180, 70, 0.1}));

TEST_F(PartialRedrawTest, TheDefaultViewOfAFinePitchUsesADisplayStepAboveOne) {
  MakeFlatWorkAndBall(0.1);
  Fit();
  // Confirms that the views above really include a display step over 1; if the fit or the step
  // rule changes, this fails before the coverage is lost unnoticed.
  EXPECT_GT(gDisplayGrid.step, 1) << "the case in which the pad of one pitch leaves slivers";
}

TEST_F(PartialRedrawTest, AnEmptyDamageRectangleRepaintsAndCopiesNothing) {
  MakeFlatWorkAndBall(0.5);
  Fit();
  Render(gViewBackBuffer);
  gScreenDamageRect = ScreenDamageRect{};
  // A colour that marks the window as untouched: if it is still the only one afterwards, nothing
  // was copied.
  gMainDc.window.FillRect(gMainDc.window.bounds(), 0x010203);
  ViewRedrawDamagedRegion(gViewBackBuffer, 0);
  EXPECT_TRUE(gLastPartialRedraw.repainted.empty());
  EXPECT_TRUE(gLastPartialRedraw.copied.empty());
  EXPECT_EQ(Colours(gMainDc.window, gMainDc.window.bounds()).size(), 1u);
}

TEST_F(PartialRedrawTest, ADamageRectangleOutsideTheViewRepaintsAnEmptyRegion) {
  MakeFlatWorkAndBall(0.5);
  Fit();
  Render(gViewBackBuffer);
  // Taken from the whole surface and not just the view, so the comparison also catches painting
  // outside it.
  Canvas before(gViewBackBuffer.width(), gViewBackBuffer.height());
  before.CopyFrom(gViewBackBuffer, gViewBackBuffer.bounds(), 0, 0);
  gScreenDamageRect = {-200, -300, -100, -250};  // max x, max y, min x, min y
  ViewRedrawDamagedRegion(gViewBackBuffer, 0);
  EXPECT_TRUE(gLastPartialRedraw.repainted.empty());
  EXPECT_TRUE(gLastPartialRedraw.copied.empty());
  EXPECT_TRUE(FirstDifference(before, gViewBackBuffer, gViewBackBuffer.bounds()).empty());
}

TEST_F(PartialRedrawTest, ARectanglePartlyOutsideTheViewIsClippedToIt) {
  MakeFlatWorkAndBall(0.5);
  Fit();
  Render(gViewBackBuffer);
  const ViewLayout& v = gViewLayout;
  gScreenDamageRect = {v.left + 20, v.top + 30, v.left - 50, v.top - 40};
  ViewRedrawDamagedRegion(gViewBackBuffer, 0);
  const CanvasRect r = gLastPartialRedraw.repainted;
  EXPECT_EQ(r.left, v.left);
  EXPECT_EQ(r.top, v.top);
  // The right side may exceed the damage because the region can be padded; only the sides beyond
  // the view are fixed exactly.
  EXPECT_GE(r.right, v.left + 20);
  EXPECT_EQ(gLastPartialRedraw.copied, IntersectRect(gLastPartialRedraw.copied, ViewRect()));
}

TEST_F(PartialRedrawTest, ADeferredCopyGrowsTheToolBoxAndLeavesTheWindow) {
  MakeFlatWorkAndBall(0.5);
  Fit();
  Render(gViewBackBuffer);
  // The box holds min x, min y, max x, max y. Starting it inside out lets the first rectangle
  // merged into it replace all four values.
  gToolMesh.screenBox[0] = gToolMesh.screenBox[1] = 9999;
  gToolMesh.screenBox[2] = gToolMesh.screenBox[3] = -9999;
  gMainDc.window.FillRect(gMainDc.window.bounds(), 0x010203);
  // With the copy deferred, 13 steps paint the back buffer only. The box has to keep the area
  // still owed to the window, so it must enclose at least the last rectangle.
  Steps(1);
  EXPECT_EQ(Colours(gMainDc.window, gMainDc.window.bounds()).size(), 1u);
  const CanvasRect copied = gLastPartialRedraw.copied;
  ASSERT_FALSE(copied.empty());
  const int* b = gToolMesh.screenBox;
  EXPECT_LE(b[0], copied.left);
  EXPECT_LE(b[1], copied.top);
  EXPECT_GE(b[2], copied.right);
  EXPECT_GE(b[3], copied.bottom);
}

}  // namespace
}  // namespace korvel::test
