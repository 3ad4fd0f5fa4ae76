#include "work/tool_profile_height.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "settings/services/settings_state.h"
#include "settings/tools/active_tool.h"
#include "support/program_start.h"
#include "work/work_state.h"

namespace korvel {
namespace {

constexpr double kZ0 = -3.25;  // an arbitrary tip height

class ToolProfileHeightTest : public test::ProgramStart {
 protected:
  void SetUp() override {
    ProgramStart::SetUp();
    ASSERT_EQ(AllocToolTable(10), 1);
  }

  ToolRecord& Define(int type, float D, float R, float h = 30) {
    ToolRecord& t = gToolTable.tools[1];
    t = ToolRecord{};
    t.defined = 1;
    t.type = type;
    t.D = D;
    t.R = R;
    t.h = h;
    return t;
  }
  void Select() { ASSERT_EQ(SelectCurrentTool(1, 0, 0), 1); }
  double Zc() const { return kZ0 + gActiveTool.geometry.cornerCentreHeight; }
  // Both entry points, checked to agree.
  float At(double r) const {
    float a = GetToolProfileHeight(kZ0, Zc(), r, r * r);
    float b = GetToolProfileHeightSq(kZ0, Zc(), r * r);
    EXPECT_EQ(a, b) << "r " << r;
    return a;
  }
  // Radii across [0, to], with the given joins among them.
  static std::vector<double> Radii(double to, std::initializer_list<double> joins) {
    std::vector<double> r;
    for (int i = 0; i <= 200; ++i) r.push_back(to * i / 200.0);
    for (double j : joins) {
      r.push_back(j);
      r.push_back(std::nextafter(j, 0.0));
      r.push_back(std::nextafter(j, 1e9));
    }
    return r;
  }
};

TEST_F(ToolProfileHeightTest, FlatIsTheTipEverywhereUnderIt) {
  Define(kToolFlat, 10, 0);
  Select();
  for (double r : Radii(5, {5})) {
    if (r > 5) continue;
    EXPECT_FLOAT_EQ(At(r), static_cast<float>(kZ0)) << r;
  }
}

TEST_F(ToolProfileHeightTest, BallIsASphere) {
  ToolRecord& t = Define(kToolBall, 10, 5);
  t.f = 5;
  Select();
  const double zc = kZ0 + 5;
  EXPECT_FLOAT_EQ(At(0), static_cast<float>(kZ0));
  EXPECT_FLOAT_EQ(At(5), static_cast<float>(zc));
  for (double r : Radii(5, {5})) {
    if (r > 5) continue;
    EXPECT_FLOAT_EQ(At(r), static_cast<float>(zc - std::sqrt(std::max(0.0, 25 - r * r)))) << r;
  }
}

TEST_F(ToolProfileHeightTest, BullIsFlatThenATorus) {
  ToolRecord& t = Define(kToolBull, 10, 2);
  t.e = 3;
  t.f = 2;
  Select();
  const double zc = kZ0 + 2;
  for (double r : Radii(5, {3, 5})) {
    if (r > 5) continue;
    double expected = r <= 3 ? kZ0 : zc - std::sqrt(std::max(0.0, 4 - (r - 3) * (r - 3)));
    EXPECT_FLOAT_EQ(At(r), static_cast<float>(expected)) << r;
  }
}

TEST_F(ToolProfileHeightTest, TaperBallIsASphereTangentToACone) {
  const double beta = 5 * std::numbers::pi / 180;
  const double R = 1;
  const float D = static_cast<float>(2 * R * (1 - std::sin(beta)) / std::cos(beta));
  ToolRecord& t = Define(kToolTaperBall, D, 1, 20);
  t.beta = 5;
  Select();
  const ActiveToolGeometry& g = gActiveTool.geometry;
  const double zc = kZ0 + R;
  // The cone touches the sphere at R cos beta from the axis.
  EXPECT_NEAR(g.sideTangentRadius, R * std::cos(beta), 1e-6);
  for (double r : Radii(g.upperRadius, {g.sideTangentRadius, g.upperRadius})) {
    if (r > g.upperRadius) continue;
    double sphere = zc - std::sqrt(std::max(0.0, R * R - r * r));
    // The cone's apex lies R / sin(beta) below the centre.
    double cone = zc - R / std::sin(beta) + r / std::tan(beta);
    double expected = r <= g.sideTangentRadius ? sphere : cone;
    EXPECT_NEAR(At(r), expected, 2e-5) << r;
  }
  // At the join both forms agree: no step.
  double rt = g.sideTangentRadius;
  EXPECT_NEAR(At(std::nextafter(rt, 0.0)), At(std::nextafter(rt, 1e9)), 1e-5);
}

TEST_F(ToolProfileHeightTest, OvalIsAnEllipseThenItsTop) {
  ToolRecord& t = Define(kToolOval, 10, 0);
  t.e = 5;
  t.f = 3;
  Select();
  for (double r : Radii(5, {5})) {
    if (r > 5) continue;
    double expected = kZ0 + 3 * (1 - std::sqrt(std::max(0.0, 1 - r * r / 25)));
    EXPECT_NEAR(At(r), expected, 1e-5) << r;
  }
  EXPECT_FLOAT_EQ(At(5), static_cast<float>(kZ0 + 3));
}

TEST_F(ToolProfileHeightTest, RadiusMillHasItsRecess) {
  ToolRecord& t = Define(kToolRadius, 20, 3, 3);
  t.f = 1;
  t.e = static_cast<float>(10 - 3 - std::sqrt(5.0));
  Select();
  const double zc = kZ0 + 3, c = 7;
  for (double r : Radii(10, {t.e, 7, 10})) {
    if (r > 10) continue;
    double expected = r * r <= gActiveTool.geometry.recessRadiusSq
                          ? kZ0 + 1
                          : zc - std::sqrt(std::max(0.0, 9 - (c - r) * (c - r)));
    EXPECT_NEAR(At(r), expected, 1e-5) << r;
  }
  EXPECT_FLOAT_EQ(At(7), static_cast<float>(kZ0));
  EXPECT_FLOAT_EQ(At(0), static_cast<float>(kZ0 + 1));
}

TEST_F(ToolProfileHeightTest, ShoulderNeckAndShank) {
  Define(kToolFlat, 10, 0);
  ToolLengthRecord& l = gToolTable.lengths[1];
  l.kind = kLength3;
  l.L[0] = 100;
  l.L[1] = 30;  // neck starts
  l.L[2] = 10;  // neck length
  l.L[3] = 2;   // neck angle
  l.L[4] = 45;  // shoulder
  l.L[5] = 20;
  Select();
  const ActiveToolGeometry& g = gActiveTool.geometry;
  const double rn = g.neckTopRadius;
  // Inside the neck top the neck line; beyond it the shoulder, which starts
  // L3 above the neck's start, where the neck line ends.
  double inside = rn - 0.01, beyond = rn + 0.01;
  EXPECT_NEAR(At(inside), kZ0 + 30 + (inside - 5) * g.neckSlope, 1e-4);
  EXPECT_NEAR(At(beyond), kZ0 + 30 + 10 + (beyond - rn) * g.shoulderSlope, 1e-4);
  EXPECT_NEAR(At(std::nextafter(rn, 0.0)), At(std::nextafter(rn, 1e9)), 1e-4);
  EXPECT_NEAR(At(10), kZ0 + 40 + (10 - rn), 1e-4);

  // A LENGTH2 shoulder rises straight from the cutter's top.
  l.kind = kLength2;
  l.L[2] = 6;
  Select();
  EXPECT_NEAR(At(7.5), kZ0 + 30 + 2.5 * 6 / 5.0, 1e-4);
}

// A LENGTH3 shoulder angle of 0 under a wider shank is a flat step at the top
// of the neck: finite heights, no wall standing up to infinity.
TEST_F(ToolProfileHeightTest, ShoulderAngleZeroIsAFlatStep) {
  Define(kToolFlat, 10, 0);
  ToolLengthRecord& l = gToolTable.lengths[1];
  l.kind = kLength3;
  l.L[0] = 100;
  l.L[1] = 30;
  l.L[2] = 10;
  l.L[3] = 0;  // a cylindrical neck
  l.L[4] = 0;
  l.L[5] = 20;
  Select();
  EXPECT_EQ(gActiveTool.geometry.shoulderSlope, 0);
  for (double r : {5.01, 6.0, 9.99, 10.0}) {
    EXPECT_FLOAT_EQ(At(r), static_cast<float>(kZ0 + 40)) << r;
  }
}

TEST_F(ToolProfileHeightTest, HolderForms) {
  Define(kToolFlat, 10, 0);
  gToolTable.lengths[1].kind = kLength1;
  gToolTable.lengths[1].L[0] = 50;
  ArborRecord& a = gToolTable.arbors[1];
  a.defined = 1;
  a.stepCount = 2;
  a.diameters[0] = 30;
  a.heights[0] = 10;
  a.diameters[1] = 40;
  a.heights[1] = 20;
  a.diameters[2] = 60;

  // ARBOR: a step function.
  a.form = 0;
  Select();
  EXPECT_FLOAT_EQ(At(10), static_cast<float>(kZ0 + 50));
  EXPECT_FLOAT_EQ(At(15), static_cast<float>(kZ0 + 50));
  EXPECT_FLOAT_EQ(At(18), static_cast<float>(kZ0 + 60));
  EXPECT_FLOAT_EQ(At(20), static_cast<float>(kZ0 + 60));

  // ARBOR2: a polyline through the outline points.
  a.form = 1;
  Select();
  const ActiveToolGeometry& g = gActiveTool.geometry;
  ASSERT_NEAR(g.arborStepRadius[0], 5, 0);  // pitch 0: the plain shank
  EXPECT_NEAR(At(10), kZ0 + 50 + 10 * (10 - 5) / 10.0, 1e-5);
  EXPECT_NEAR(At(17.5), kZ0 + 60 + 20 * 2.5 / 5, 1e-5);

  // ARBOR3: step 0 a cylinder, step 1 a cone to 60.
  a.form = 2;
  a.kinds[0] = 0;
  a.kinds[1] = 1;
  Select();
  EXPECT_FLOAT_EQ(At(6), static_cast<float>(kZ0 + 50));
  EXPECT_FLOAT_EQ(At(12), static_cast<float>(kZ0 + 50));
  EXPECT_FLOAT_EQ(At(17), static_cast<float>(kZ0 + 60));
  EXPECT_NEAR(At(25), kZ0 + 60 + 20 * 5 / 10.0, 1e-5);
  EXPECT_NEAR(At(30), kZ0 + 80, 1e-5);
}

}  // namespace
}  // namespace korvel
