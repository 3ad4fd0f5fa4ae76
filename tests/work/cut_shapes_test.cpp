// The step cuts the shape of the tool: a ball leaves a sphere, a flat end
// mill a cylinder, a bull nose a torus, at every node, and a straight move
// leaves the swept shape.
#include <cmath>
#include <functional>

#include "cut_fixture.h"

namespace korvel::test {
namespace {

// Float rounding of heights around 10.
constexpr double kTol = 4e-6;

using Profile = std::function<double(double r)>;  // rise over the tip at radius r, NaN outside

double Ball(double R, double r) {
  return r < R ? R - std::sqrt(R * R - r * r) : NAN;
}
double Flat(double r0, double r) {
  return r * r <= r0 * r0 ? 0.0 : NAN;
}
double Bull(double D, double R, double r) {
  const double xc = D / 2 - R;
  if (r <= xc) return 0.0;
  if (r * r > D * D / 4) return NAN;
  const double u = r - xc;
  return R - std::sqrt(R * R - u * u);
}

// Every node: the stock top or the tool surface above (x, y, z0), whichever
// is lower.
void ExpectPlunge(double x, double y, double z0, double top, const Profile& rise) {
  int cut = 0;
  for (int iy = 0; iy < gWorkGrid.ny; ++iy) {
    for (int ix = 0; ix < gWorkGrid.nx; ++ix) {
      const double dx = x - ix * gWorkGrid.gridPitch, dy = y - iy * gWorkGrid.gridPitch;
      const double h = rise(std::sqrt(dx * dx + dy * dy));
      double expected = top;
      if (!std::isnan(h) && z0 + h < top) {
        expected = z0 + h;
        ++cut;
      }
      ASSERT_NEAR(HeightAt(ix, iy), expected, kTol) << "node " << ix << "," << iy;
    }
  }
  EXPECT_GT(cut, 100);
}

class ShapeTest : public CutTest {
 protected:
  void SetUp() override {
    CutTest::SetUp();
    DefineWork(201, 201, 0.1, 10);
  }
};

TEST_F(ShapeTest, BallPlungeLeavesASphere) {
  SetBall(5);
  StepTo(10.03, 9.97, 6, 10.03, 9.97, 20);
  ExpectPlunge(10.03, 9.97, 6, 10, [](double r) { return Ball(5, r); });
  EXPECT_EQ(gCutStepResults.somethingCut, 1);
  EXPECT_EQ(gWorkState, 2);
}

TEST_F(ShapeTest, FlatPlungeLeavesACylinder) {
  SetFlat(5);
  StepTo(10.03, 9.97, 7, 10.03, 9.97, 20);
  ExpectPlunge(10.03, 9.97, 7, 10, [](double r) { return Flat(5, r); });
}

TEST_F(ShapeTest, BullPlungeLeavesATorus) {
  SetBull(10, 2);
  StepTo(10.03, 9.97, 8.5, 10.03, 9.97, 20);
  ExpectPlunge(10.03, 9.97, 8.5, 10, [](double r) { return Bull(10, 2, r); });
}

// A straight move at constant height along an axis sweeps the tool exactly:
// the surface at a node is the tool's at its distance from the path.
struct AxisMove {
  const char* name;
  double from[2], to[2];
};

class AxisMoveTest : public ShapeTest, public ::testing::WithParamInterface<AxisMove> {};

TEST_P(AxisMoveTest, BallSweepsACapsule) {
  const AxisMove& m = GetParam();
  SetBall(4);
  const double z0 = 7.5;
  const double a[3] = {m.from[0], m.from[1], z0}, b[3] = {m.to[0], m.to[1], z0};
  StepTo(a[0], a[1], z0, a[0], a[1], 20);  // the plunge that brings the tool to the start
  const double length = std::hypot(b[0] - a[0], b[1] - a[1]);
  MoveTo(a, b, static_cast<int>(std::ceil(length / 0.1)));
  for (int iy = 0; iy < gWorkGrid.ny; ++iy) {
    for (int ix = 0; ix < gWorkGrid.nx; ++ix) {
      const double x = ix * 0.1, y = iy * 0.1;
      const double tx = std::clamp(x, std::min(a[0], b[0]), std::max(a[0], b[0]));
      const double ty = std::clamp(y, std::min(a[1], b[1]), std::max(a[1], b[1]));
      const double h = Ball(4, std::hypot(x - tx, y - ty));
      const double expected = std::isnan(h) ? 10 : std::min(10.0, z0 + h);
      ASSERT_NEAR(HeightAt(ix, iy), expected, kTol) << m.name << " node " << ix << "," << iy;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Directions, AxisMoveTest,
                         ::testing::Values(AxisMove{"+X", {4.02, 10.03}, {16.02, 10.03}},
                                           AxisMove{"-X", {16.02, 10.03}, {4.02, 10.03}},
                                           AxisMove{"+Y", {9.96, 4.05}, {9.96, 15.05}},
                                           AxisMove{"-Y", {9.96, 15.05}, {9.96, 4.05}}),
                         [](const auto& info) {
                           std::string n = info.param.name;
                           return std::string(n[0] == '+' ? "Plus" : "Minus") + n.substr(1);
                         });

TEST_F(ShapeTest, DiagonalMoveLeavesTheToolAtEveryStepPosition) {
  SetFlat(3);
  const double a[3] = {4, 5, 8}, b[3] = {15, 13, 8};
  StepTo(a[0], a[1], a[2], a[0], a[1], 20);
  const int n = 40;
  MoveTo(a, b, n);
  for (int iy = 0; iy < gWorkGrid.ny; ++iy) {
    for (int ix = 0; ix < gWorkGrid.nx; ++ix) {
      const double x = ix * 0.1, y = iy * 0.1;
      bool under = false;
      for (int i = 0; i <= n && !under; ++i) {
        const double px = a[0] + (b[0] - a[0]) * i / n, py = a[1] + (b[1] - a[1]) * i / n;
        under = (x - px) * (x - px) + (y - py) * (y - py) <= 9;
      }
      ASSERT_EQ(HeightAt(ix, iy), under ? 8.0f : 10.0f) << ix << "," << iy;
    }
  }
}

// Removed volume within the discretisation of the grid.
class VolumeTest : public CutTest {
 protected:
  void SetUp() override {
    CutTest::SetUp();
    ASSERT_EQ(AllocToolTable(10), 1);
    gCurrentToolNumber = 1;
    gToolTable.limits[1].kind = kLimit;
    DefineWork(401, 401, 0.05, 10);
  }
};

TEST_F(VolumeTest, FlatPlungeRemovesACylinder) {
  SetFlat(5);
  StepTo(10.01, 9.98, 9, 10.01, 9.98, 20);
  const double expected = M_PI * 25 * 1;
  EXPECT_NEAR(gCutStepResults.removedVolume, expected, expected * 0.005);
}

TEST_F(VolumeTest, BallPlungeRemovesASphericalCap) {
  SetBall(5);
  StepTo(10.01, 9.98, 8, 10.01, 9.98, 20);
  const double h = 2, expected = M_PI * h * h * (3 * 5 - h) / 3;
  EXPECT_NEAR(gCutStepResults.removedVolume, expected, expected * 0.005);
}

TEST_F(VolumeTest, NotCountedWithoutLimitOrOptimisingRun) {
  gToolTable.limits[1].kind = kLimitNone;
  SetFlat(5);
  StepTo(10, 10, 9, 10, 10, 20);
  EXPECT_EQ(gCutStepResults.somethingCut, 1);
  EXPECT_EQ(gCutStepResults.removedVolume, 0);
}

TEST_F(VolumeTest, TorqueSumsVolumeTimesRadius) {
  gOptimizeSettings.valueKind = 1;
  SetFlat(5);
  StepTo(10.01, 9.98, 9, 10.01, 9.98, 20);
  // The mean radius of a disc is two thirds of its radius.
  EXPECT_NEAR(gCutStepResults.volumeTimesRadius / gCutStepResults.removedVolume, 10.0 / 3, 0.02);
}

TEST_F(CutTest, EdgeNodesCountHalfAndCornersAQuarter) {
  ASSERT_EQ(AllocToolTable(10), 1);
  gCurrentToolNumber = 1;
  gToolTable.limits[1].kind = kLimit;
  DefineWork(11, 11, 1, 10);
  SetFlat(0.4);
  struct Case {
    double x, y, volume;
  } cases[] = {{0, 0, 0.25}, {5, 0, 0.5}, {0, 5, 0.5}, {10, 10, 0.25}, {5, 5, 1}};
  for (const Case& c : cases) {
    StepTo(c.x, c.y, 9, c.x, c.y, 20);
    EXPECT_DOUBLE_EQ(gCutStepResults.removedVolume, c.volume) << c.x << "," << c.y;
  }
}

}  // namespace
}  // namespace korvel::test
