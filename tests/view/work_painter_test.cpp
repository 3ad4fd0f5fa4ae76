/*
 * Renders small works into canvases and judges the pictures by their colours: shades are predicted
 * from face normals with WorkShade, and pixel counts from projected corners. A test makes a work,
 * fits the view and then either renders directly or goes through PaintMainView, which also
 * involves the redraw request, the window, the triad and the sound. The last tests set a damage
 * rectangle and check the partial redraw. Everything passes through global view and work state, so
 * the set-up order matters.
 */
#include "view/work_painter.h"

#include <gtest/gtest.h>

#include <set>

#include "nc/interpreter_state.h"
#include "paint_fixture.h"
#include "settings/ini/define_settings.h"
#include "settings/services/shell_services.h"
#include "support/recorders.h"
#include "view/partial_redraw.h"
#include "view/projection.h"
#include "work/cut_fixture.h"

namespace korvel::test {
namespace {

class WorkPainterTest : public PaintTest {
 protected:
  // The side faces of stock seen from an azimuth: their normals, by octant.
  static std::vector<std::array<float, 2>> SideNormals(int octant) {
    std::vector<std::array<float, 2>> n;
    // Octants run from 0 to 11. In 3 and 9 only an x face shows, in 0 and 6 only a y face, and in
    // the others one of each: octant 1 gives (0, -1) and (-1, 0), octant 10 gives (0, -1) and (1,
    // 0).
    if (octant != 3 && octant != 9) {
      n.push_back(octant <= 2 || octant >= 10 ? std::array<float, 2>{0, -1}
                                              : std::array<float, 2>{0, 1});
    }
    if (octant != 0 && octant != 6) {
      n.push_back(octant <= 5 ? std::array<float, 2>{-1, 0} : std::array<float, 2>{1, 0});
    }
    return n;
  }
};

TEST_F(WorkPainterTest, DefaultStockAtTheDefaultViewShowsItsFacesAndBackgroundElsewhere) {
  MakeStock(301, 201, 1.0, 50, 0);
  Fit();
  ProjectWorkToScreen();
  gViewRedrawRequest = 1;
  PaintMainView(nullptr);

  const Canvas& back = gViewBackBuffer;
  const CanvasRect view = ViewRect();
  const std::uint32_t top = WorkShade(0, 0, 1);
  const std::uint32_t background = gBackgroundBrush.colour;
  auto counts = Colours(back, view);
  std::set<std::uint32_t> sides;
  for (auto n : SideNormals(gViewOctant)) sides.insert(WorkShade(n[0], n[1], 0));
  // If a side had the top's shade, the loop below would count its pixels as top and the areas
  // would mean nothing.
  ASSERT_FALSE(sides.count(top));
  long sidePixels = 0;
  for (auto [colour, n] : counts) {
    if (colour == top || colour == background) continue;
    ASSERT_TRUE(sides.count(colour)) << std::hex << colour;
    sidePixels += n;
  }
  // The top face covers its projected quadrilateral, up to its outline.
  const int lx = gWorkGrid.lastColumn, ly = gWorkGrid.lastRow;
  double area, perimeter;
  AreaAndPerimeter({Node(0, 0), Node(lx, 0), Node(lx, ly), Node(0, ly)}, &area, &perimeter);
  // Pixels along the outline may fall on either side of it, so the count may differ from the area
  // by as much as the perimeter.
  EXPECT_NEAR(counts[top], area, perimeter);
  // At azimuth 315 the faces at y = 0 and x = last show.
  auto b = [](int k) { return CanvasPoint{gBottomCorners[k].x, gBottomCorners[k].y}; };
  // Bottom corner 0 lies under node (0, 0), 2 under (lx, 0) and 3 under (lx, ly). Both faces are
  // summed, and so are their tolerances.
  double yFace, yEdge, xFace, xEdge;
  AreaAndPerimeter({Node(0, 0), b(0), b(2), Node(lx, 0)}, &yFace, &yEdge);
  AreaAndPerimeter({Node(lx, 0), b(2), b(3), Node(lx, ly)}, &xFace, &xEdge);
  EXPECT_NEAR(sidePixels, yFace + xFace, yEdge + xEdge);

  EXPECT_GT(counts[background], 0);
  // Outside the view the buffer holds the background.
  EXPECT_EQ(back.ColourAt(10, 300), background);
  EXPECT_EQ(back.ColourAt(500, 5), background);

  // The window shows the buffer's view, the triad over it, and the panel.
  const Canvas& window = gMainDc.window;
  // The triad is looked for 40 pixels in from the lower left corner of the view; the point (500,
  // 300) compared below is well clear of it.
  const int cx = gViewLayout.left + 40, cy = gViewLayout.bottom - 40;
  EXPECT_GT(Colours(window, {cx - 40, cy - 40, cx + 40, cy + 40})[0x0000FF], 60) << "the triad";
  EXPECT_EQ(window.ColourAt(500, 300), back.ColourAt(500, 300));
  EXPECT_NE(window.ColourAt(70, 200), 0u) << "the panel";
}

TEST_F(WorkPainterTest, EachOctantShowsTheFacesTowardTheViewer) {
  for (float azimuth :
       {0.0f, 30.0f, 60.0f, 90.0f, 120.0f, 180.0f, 200.0f, 250.0f, 270.0f, 300.0f, 330.0f}) {
    SCOPED_TRACE(azimuth);
    MakeStock(61, 41, 1.0, 20, 0);
    Fit(azimuth, 40);
    Render(gViewBackBuffer);
    auto counts = Colours(gViewBackBuffer, ViewRect());
    std::set<std::uint32_t> allowed = {WorkShade(0, 0, 1), gBackgroundBrush.colour};
    for (auto n : SideNormals(gViewOctant)) allowed.insert(WorkShade(n[0], n[1], 0));
    for (auto [colour, n] : counts) EXPECT_TRUE(allowed.count(colour)) << std::hex << colour;
    // The loop above rejects shades of faces turned away; this one demands the faces that should
    // show. A missing colour reads as 0 here and fails.
    for (auto n : SideNormals(gViewOctant)) EXPECT_GT(counts[WorkShade(n[0], n[1], 0)], 100);
  }
}

TEST_F(WorkPainterTest, AHorizontalViewDrawsNoFlatCells) {
  // A step from 10 down to 0 at column 20, so there is a wall inside the work besides its outer
  // sides.
  MakeWork(
      41, 41, 1.0, [](int ix, int) { return ix < 20 ? 10.0f : 0.0f; }, -10);
  Fit(315, 90);
  Render(gViewBackBuffer);
  const std::uint32_t flat = WorkShade(0, 0, 1);
  auto counts = Colours(gViewBackBuffer, ViewRect());
  // Uses count() because counts[flat] would insert an entry and raise the size tested next.
  EXPECT_EQ(counts.count(flat), 0u);
  EXPECT_GT(counts.size(), 2u) << "the walls and the step are drawn";
}

TEST_F(WorkPainterTest, MeshModeDrawsLinesInTheWorkColour) {
  gDefineSettings.meshMode = 1;
  MakeWork(
      31, 31, 1.0, [](int ix, int iy) { return static_cast<float>((ix + iy) % 3); }, -5);
  Fit();
  Render(gViewBackBuffer);
  auto counts = Colours(gViewBackBuffer, ViewRect());
  // Exactly two colours, background and pen: one shaded facet would add a third.
  ASSERT_EQ(counts.size(), 2u);
  EXPECT_GT(counts[gDisplayPens.workSolid.colour], 1000);
}

// The work spans 0 to 20 at pitch 0.5, so the plunge at (10, 10) hits node (20, 20). With its tip
// at -3 the ball of radius 5 has its centre at z 2 and cuts a crater of radius sqrt(25 - 4), about
// 4.58. Node (20, 30) is 5 away and keeps height 0.
TEST_F(WorkPainterTest, APlanViewOfABallPlungeIsSymmetricAboutItsCentre) {
  MakeWork(
      41, 41, 0.5, [](int, int) { return 0.0f; }, -10);
  gCurrentMove.motionMode = 1;
  SetBall(5);
  StepTo(10, 10, -3, 10, 10, 10);
  ASSERT_LT(Height(20, 20), -2.9f);
  ASSERT_EQ(Height(20, 20 + 10), 0.0f);
  Fit(0, 0);
  Render(gViewBackBuffer);
  const Canvas& c = gViewBackBuffer;
  // Projecting at z 0 is enough even inside the crater, because in plan view height does not move
  // a point on the screen.
  auto pixel = [&](double x, double y) {
    std::int16_t sx, sy;
    ViewProjectToScreen(x, y, 0, &sx, &sy);
    return c.ColourAt(sx, sy);
  };
  const double p = gWorkGrid.gridPitch;
  std::set<std::uint32_t> shades;
  for (int iy = 8; iy < 32; ++iy) {
    for (int ix = 8; ix < 32; ++ix) {
      // Triangle 1 of cell (ix, iy) and triangle 2 of the cell turned half
      // round the crater's centre: the same facet, turned.
      const double x = (3 * ix + 1) * p / 3, y = (3 * iy + 1) * p / 3;
      const std::uint32_t here = pixel(x, y), there = pixel(20 - x, 20 - y);
      EXPECT_EQ(here, there) << ix << ", " << iy;
      shades.insert(here);
    }
  }
  // A picture in one flat shade would be symmetric too; several shades show that the crater was
  // drawn.
  EXPECT_GT(shades.size(), 5u);
}

TEST_F(WorkPainterTest, WithoutAWorkTheViewShowsTheBackgroundAndTheTriad) {
  gWorkState = 0;
  // No work means no Fit, so the rotation has to be set up here.
  UpdateViewRotation();
  gViewRedrawRequest = 1;
  PaintMainView(nullptr);
  auto counts = Colours(gMainDc.window, ViewRect());
  ASSERT_EQ(counts.size(), 2u);
  EXPECT_GT(counts[0x0000FF], 30) << "the triad";
  EXPECT_EQ(gViewRedrawRequest, 0);
}

TEST_F(WorkPainterTest, WithoutARedrawRequestThePaintCopiesTheBuffer) {
  MakeStock(21, 21, 1.0, 5, 0);
  Fit();
  ProjectWorkToScreen();
  // The marker colour survives only if the paint does not render into the buffer, and no redraw
  // was requested.
  gViewBackBuffer.FillRect(gViewBackBuffer.bounds(), 0x123456);
  PaintMainView(nullptr);
  EXPECT_EQ(gMainDc.window.ColourAt(600, 100), 0x123456u);
}

// Three paints, the first with noDisplayMode set, must give one sound in total.
TEST_F(WorkPainterTest, TheFirstPaintPlaysTheToolChangeSoundOnceEvenWithoutDisplay) {
  ServiceRecorder recorder;
  InstallViewServices();
  gDefineSettings.soundEnabled = 1;
  gShellShared.noDisplayMode = 1;
  PaintMainView(nullptr);
  gShellShared.noDisplayMode = 0;
  PaintMainView(nullptr);
  PaintMainView(nullptr);
  ASSERT_EQ(recorder.sounds.size(), 1u);
  EXPECT_EQ(recorder.sounds[0].name, "toolchg");
}

TEST_F(WorkPainterTest, NoSoundWhenSoundIsOffAtTheFirstPaint) {
  ServiceRecorder recorder;
  InstallViewServices();
  PaintMainView(nullptr);
  // The first paint has already passed without a sound, so enabling it now must not bring the
  // sound back.
  gDefineSettings.soundEnabled = 1;
  PaintMainView(nullptr);
  EXPECT_TRUE(recorder.sounds.empty());
}

TEST_F(WorkPainterTest, ARunningCutRendersWithoutARequestAndPresentsTheWindow) {
  // Static, so that the lambda can reach it without a capture; cleared because it outlives a
  // single run of the test.
  static std::vector<CanvasRect> presented;
  presented.clear();
  gViewWindowHooks.presentWindow = [](const Canvas&, const CanvasRect& part) {
    presented.push_back(part);
  };
  MakeStock(21, 21, 1.0, 5, 0);
  Fit();
  ProjectWorkToScreen();
  gCuttingMode = 1;
  PaintMainView(nullptr);
  gCuttingMode = 0;
  ASSERT_EQ(presented.size(), 1u);
  EXPECT_EQ(presented[0], gMainDc.window.bounds());
  // No redraw was requested, so the top's shade at the centre shows that cutting mode alone caused
  // the render.
  EXPECT_EQ(gViewBackBuffer.ColourAt(gViewLayout.centreX, gViewLayout.centreY), WorkShade(0, 0, 1));
}

// Nodes far beyond the 16-bit range are held at its ends: the picture is
// cut at the view, and nothing is drawn outside it.
TEST_F(WorkPainterTest, AZoomFarBeyondTheSixteenBitRangeDrawsOnlyInTheView) {
  MakeWork(
      41, 41, 1.0, [](int ix, int iy) { return static_cast<float>((ix * iy) % 7); }, -10);
  Fit();
  gViewState.zoom *= 2000;
  // The display step depends on the zoom and must be brought up to date after the zoom is changed
  // by hand.
  ViewUpdateDisplayStep(1);
  // With this marker in place, the render must overwrite the whole buffer: background outside the
  // view, and no marker left inside.
  gViewBackBuffer.FillRect(gViewBackBuffer.bounds(), 0x123456);
  Render(gViewBackBuffer);
  const CanvasRect view = ViewRect();
  const Canvas& b = gViewBackBuffer;
  long outside = 0;
  for (int y = 0; y < b.height(); ++y) {
    for (int x = 0; x < b.width(); ++x) {
      const bool in = x >= view.left && x < view.right && y >= view.top && y < view.bottom;
      if (!in && b.ColourAt(x, y) != gBackgroundBrush.colour) ++outside;
    }
  }
  EXPECT_EQ(outside, 0);
  EXPECT_EQ(Colours(b, view).count(0x123456), 0u);
  // A cut at that zoom damages far beyond the view.
  gScreenDamageRect = {40000, 40000, -40000, -40000};
  ViewRedrawDamagedRegion(gViewBackBuffer, 0);
  EXPECT_EQ(gLastPartialRedraw.repainted, view);
}

TEST_F(WorkPainterTest, AWorkOfTwoByTwoNodesIsOneCell) {
  MakeWork(
      2, 2, 1.0, [](int ix, int) { return ix ? 1.0f : 0.0f; }, -1);
  Fit();
  Render(gViewBackBuffer);
  EXPECT_EQ(gPaintCounts.cellsWalked, 1);
  EXPECT_GT(Colours(gViewBackBuffer, ViewRect()).size(), 2u);
  // The damage is a single point at the centre of the view. After the partial redraw the buffer
  // must still match a full render on a fresh canvas, pixel for pixel.
  gScreenDamageRect = {gViewLayout.centreX, gViewLayout.centreY, gViewLayout.centreX,
                       gViewLayout.centreY};
  ViewRedrawDamagedRegion(gViewBackBuffer, 0);
  Canvas full(gViewBackBuffer.width(), gViewBackBuffer.height());
  Render(full);
  EXPECT_TRUE(FirstDifference(full, gViewBackBuffer, ViewRect()).empty());
}

}  // namespace
}  // namespace korvel::test
