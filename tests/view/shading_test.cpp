/*
 * Checks how a surface cell gets its two brushes and its two facing values. A brush number is a
 * ramp start, a multiple of 50, plus a shade level from the light model, and the ramp is picked
 * from alarm state, paint, pen codes, height bands or plain work. The inputs are globals: the view
 * vector, the light direction, the work heights and one attribute byte per node. The view must
 * therefore be set before the flat shade is updated, and both before a cell is shaded.
 */
#include "view/shading.h"

#include <gtest/gtest.h>

#include <cmath>

#include "settings/ini/color_settings.h"
#include "settings/tools/active_tool.h"
#include "view_fixture.h"

namespace korvel::test {
namespace {

class ShadingTest : public ViewTest {
 protected:
  void SetLight(double x, double y, double z) {
    gLightDirection.x = x;
    gLightDirection.y = y;
    gLightDirection.z = z;
  }
  // Nodes are stored row by row, so the index uses the width of the grid from the latest MakeWork;
  // call this after it.
  void SetAttribute(int ix, int iy, std::uint8_t b) {
    gWorkAttributes.current[static_cast<std::size_t>(iy) * gWorkGrid.nx + ix] = b;
  }
};

TEST_F(ShadingTest, ShadeLevelsOfTheLightModel) {
  gViewState.azimuth = 0;
  gViewState.elevation = 0;  // plan view: looking straight down
  UpdateViewRotation();
  struct Case {
    float n[3];
    double light[3];
    int shade;
  };
  const Case cases[] = {
      {{0, 0, 1}, {0, 0, 1}, 49},  // mirrors the light to the eye
      {{0, 0, 1}, {1, 0, 0}, 34},        {{0, 0, 1}, {0.7071, 0, 0.7071}, 32},
      {{1, 0, 0}, {0, 0, 1}, 0},          // vertical: its base alone
      {{0.6f, 0, 0.8f}, {-1, 0, 0}, 19},  // tilted away from the light: base 19
  };
  for (const Case& c : cases) {
    SetLight(c.light[0], c.light[1], c.light[2]);
    EXPECT_EQ(FacetShadeLevel(c.n), c.shade) << c.n[0] << "," << c.n[2] << " / " << c.light[0];
  }
  // A normal that is not a number must still give a usable level, since the level becomes part of
  // a brush index.
  const float none[3] = {std::nanf(""), 0, std::nanf("")};
  EXPECT_EQ(FacetShadeLevel(none), 0);
}

TEST_F(ShadingTest, ColourCodesOfCornersAndAttributeBytes) {
  const struct {
    int a, b, c, code;
  } corners[] = {{3, 3, 5, 3}, {3, 0, 0, 3}, {0, 0, 5, 5}, {0, 5, 5, 5},
                 {5, 3, 5, 5}, {3, 5, 0, 0}, {3, 5, 7, 0}, {0, 0, 0, 0}};
  // A code held by two corners wins, and a lone code wins over corners with 0. Two different codes
  // without a majority cancel to 0, so 3, 5, 0 has no colour.
  for (const auto& k : corners) {
    EXPECT_EQ(TriangleColourCode(k.a, k.b, k.c), k.code) << k.a << k.b << k.c;
  }
  gColorModes.colorMode = 0;
  EXPECT_EQ(AttributeColourCode(kPenCodeTable[3]), 3);
  EXPECT_EQ(AttributeColourCode(kPenCodeTable[8]), 32);
  EXPECT_EQ(AttributeColourCode(kPenCodeTable[15] | kAttrPaint | kAttrLeftOfTravel), 39);
  // Ramps are 50 brushes wide. Code 3 starts at 3 * 50, while code 32 stands for pen 8 and starts
  // at 8 * 50, not 32 * 50.
  EXPECT_EQ(ColourCodeRamp(3), 150);
  EXPECT_EQ(ColourCodeRamp(32), 400) << "pen 8";
  EXPECT_EQ(ColourCodeRamp(39), 750) << "pen 15";
  gColorModes.colorMode = 1;
  EXPECT_EQ(AttributeColourCode(kAttrLeftOfTravel | kPenCodeTable[3]), 1);
  EXPECT_EQ(AttributeColourCode(kAttrRightOfTravel), 2);
  EXPECT_EQ(AttributeColourCode(kAttrNoXyMotion), 3);
}

TEST_F(ShadingTest, FlatCellTakesTheFlatShadeAndFacesByTheElevation) {
  MakeWork(3, 3, 1, [](int, int) { return 5.0f; });
  FitView(315, 45);
  UpdateFlatFacetShade();
  QuadShade q = QuadColourAndShade(0, 1, 1, 0, 1, 1);
  EXPECT_EQ(q.brush1, gFlatFacetShade);
  EXPECT_EQ(q.brush2, gFlatFacetShade);
  EXPECT_FLOAT_EQ(q.facing1, static_cast<float>(std::sqrt(0.5)));
  FitView(315, 90);
  q = QuadColourAndShade(0, 1, 1, 0, 1, 1);
  EXPECT_EQ(q.facing1, 0.0f) << "a horizontal view sees flat cells edge-on";
  EXPECT_EQ(q.facing2, 0.0f);
}

// Each step leaves the earlier settings in place and adds one of higher priority, so the order of
// the steps is itself the check.
TEST_F(ShadingTest, RampPriorityAlarmPaintCodeBandWork) {
  MakeWork(3, 3, 1, [](int ix, int iy) { return 0.3f * ix + 0.1f * iy * iy; });
  FitView(315, 45);
  UpdateFlatFacetShade();
  // Drops the shade and keeps the start of the ramp: brush 163 gives 150.
  auto ramp = [](int brush) { return brush / 50 * 50; };
  // Plain work.
  QuadShade q = QuadColourAndShade(0, 1, 1, 0, 1, 1);
  ASSERT_GT(q.facing1, 0);
  ASSERT_GT(q.facing2, 0);
  EXPECT_EQ(ramp(q.brush1), 0);
  // A band holding the cell's heights.
  gHeightColourBands.bandCount = 2;
  gHeightColourBands.bands[0] = {1, 0.1f, 0.0f};  // holds only part of the cell
  gHeightColourBands.bands[1] = {1, 5.0f, -1.0f};
  q = QuadColourAndShade(0, 1, 1, 0, 1, 1);
  EXPECT_EQ(ramp(q.brush1), 850);
  // Corner pens 3, 3 and 5 on triangle 1; triangle 2 (u, f, t) = (3, 5, 0).
  SetAttribute(0, 0, kPenCodeTable[3]);
  SetAttribute(1, 0, kPenCodeTable[3]);
  SetAttribute(0, 1, kPenCodeTable[5]);
  q = QuadColourAndShade(0, 1, 1, 0, 1, 1);
  EXPECT_EQ(ramp(q.brush1), 150);
  EXPECT_EQ(ramp(q.brush2), 850) << "two different codes: no code, the band";
  // Paint on triangle 1's three corners only.
  SetAttribute(0, 0, kPenCodeTable[3] | kAttrPaint);
  SetAttribute(1, 0, kPenCodeTable[3] | kAttrPaint);
  SetAttribute(0, 1, kPenCodeTable[5] | kAttrPaint);
  // Paint needs all three corners. Triangle 2 shares two painted nodes, but its corner (1, 1) is
  // bare, so it stays on the band.
  q = QuadColourAndShade(0, 1, 1, 0, 1, 1);
  EXPECT_EQ(ramp(q.brush1), 950);
  EXPECT_EQ(ramp(q.brush2), 850);
  gAlarmDisplayState = 4;
  q = QuadColourAndShade(0, 1, 1, 0, 1, 1);
  EXPECT_EQ(ramp(q.brush1), 1000);
  EXPECT_EQ(ramp(q.brush2), 1000);
}

// Height depends on x alone, so both triangles lie in one plane. The exact comparisons require the
// same normal for both, without a rounding difference between them.
TEST_F(ShadingTest, CellBentAboutOneAxisSharesOneNormal) {
  MakeWork(3, 3, 1, [](int ix, int) { return 0.5f * ix * ix; });
  FitView(315, 45);
  const QuadShade q = QuadColourAndShade(0, 1, 1, 0, 1, 1);
  EXPECT_EQ(q.brush1, q.brush2);
  EXPECT_EQ(q.facing1, q.facing2);
}

TEST_F(ShadingTest, NarrowLastCellsShadeAsTheirSlope) {
  // On a plane every cell has the same normal, square or not: the last cell
  // of an axis is two nodes wide and one deep here.
  for (int axis = 0; axis < 2; ++axis) {
    MakeWork(5, 5, 1, [axis](int ix, int iy) { return 0.4f * (axis == 0 ? ix : iy); });
    FitView(300, 50);
    const QuadShade square = QuadColourAndShade(0, 1, 1, 0, 1, 1);
    ASSERT_GT(square.facing1, 0);
    // The span has to enter the slope: over two nodes the plane rises 0.8, which is still 0.4 per
    // unit. Taken as one unit wide, the cell would look twice as steep.
    for (const QuadShade& q : {QuadColourAndShade(0, 2, 2, 0, 1, 1),     // wide
                               QuadColourAndShade(0, 1, 1, 0, 2, 2)}) {  // deep
      EXPECT_EQ(q.brush1, square.brush1) << "axis " << axis;
      EXPECT_EQ(q.brush2, square.brush2) << "axis " << axis;
      EXPECT_NEAR(q.facing1, square.facing1, 1e-6) << "axis " << axis;
      EXPECT_NEAR(q.facing2, square.facing2, 1e-6) << "axis " << axis;
    }
  }
}

TEST_F(ShadingTest, LightFromItsAnglesAndFromATilt) {
  gLightDirection.azimuth = 90;
  gLightDirection.elevation = 30;  // from +Z
  UpdateLightVector(1);
  EXPECT_NEAR(gLightDirection.x, 0, 1e-12);
  EXPECT_NEAR(gLightDirection.y, 0.5, 1e-12);
  EXPECT_NEAR(gLightDirection.z, std::sqrt(0.75), 1e-12);
  // A tilt of the vertical plane of the view by 90 degrees lays the light
  // across the view, horizontal.
  LightDirection& l = gLightDirection;
  l.viewFrameAngle = 0;
  l.alongPart = 0;
  l.tiltLength = 1;
  l.tilt = 90;
  // Mode 1 goes from angles to vector; mode 2 builds the vector from the tilt and writes the
  // angles back. A tilt of 90 gives (0, 1, 0), so azimuth and elevation both read 90.
  UpdateLightVector(2);
  EXPECT_NEAR(l.x, 0, 1e-12);
  EXPECT_NEAR(l.y, 1, 1e-12);
  EXPECT_NEAR(l.z, 0, 1e-12);
  EXPECT_NEAR(l.azimuth, 90, 1e-9);
  EXPECT_NEAR(l.elevation, 90, 1e-6);
  l.tilt = -90;
  UpdateLightVector(2);
  EXPECT_NEAR(l.azimuth, 270, 1e-9) << "below the x axis: the other half turn";
  l.tilt = 0;
  UpdateLightVector(2);
  // A vertical light has no direction in the plane, so its azimuth is fixed at exactly 0.
  EXPECT_EQ(l.azimuth, 0);
  EXPECT_EQ(l.elevation, 0) << "straight up";
}

}  // namespace
}  // namespace korvel::test
