// NURBS curves: read from G06.2 and G132 blocks, evaluated and measured.  A
// rational cubic quarter circle is the known curve: every point of it lies
// on the circle, and its length is that of the arc.
#include "nc/nurbs.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "nc/motion_fixture.h"
#include "nc/nc_services.h"

namespace korvel::test {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRadius = 10;

// The quarter circle of radius 10 from (10, 0) to (0, 10) about the origin:
// the rational quadratic (weights 1, sqrt(2)/2, 1) raised to order 4.
struct Quarter {
  double x[4], y[4], w[4];
};
Quarter QuarterCircle() {
  const double c = std::sqrt(2.0) / 2;
  const double inner = kRadius * 2 * c / (1 + 2 * c);
  const double w = (1 + 2 * c) / 3;
  return {{kRadius, kRadius, inner, 0}, {0, inner, kRadius, kRadius}, {1, w, w, 1}};
}

std::string Number(double v) {
  char buf[40];
  std::snprintf(buf, sizeof(buf), "%.17g", v);
  return buf;
}

std::string QuarterProgram(const char* g, char knot) {
  const Quarter q = QuarterCircle();
  std::string s;
  for (int i = 0; i < 4; ++i) {
    s += i == 0 ? std::string(g) + " P4 " : std::string();
    s += std::string(1, knot) + "0 X" + Number(q.x[i]) + " Y" + Number(q.y[i]);
    if (q.w[i] != 1) s += " R" + Number(q.w[i]);
    if (i == 0) s += " F100";
    s += "\n";
  }
  for (int i = 0; i < 4; ++i) s += std::string(1, knot) + "1\n";
  return s;
}

void ExpectOnTheCircle() {
  const NurbsCurve& c = gNurbsCurve;
  ASSERT_EQ(c.order, 4);
  ASSERT_EQ(c.pointCount, 4);
  ASSERT_EQ(c.knotCount, 8);
  for (int i = 0; i <= 100; ++i) {
    const double t = i / 100.0;
    double p[3];
    EvaluateNurbsPoint(4, t, c.knots.data(), 3, p);
    EXPECT_NEAR(std::hypot(p[0], p[1]), kRadius, 1e-9) << t;
    EXPECT_EQ(p[2], 0);
  }
  double end[3];
  EvaluateNurbsPoint(4, 1.0, c.knots.data(), 3, end);
  EXPECT_NEAR(end[0], 0, 1e-12);
  EXPECT_NEAR(end[1], kRadius, 1e-12);
  // The length is that of ten chords of the arc between the curve points at
  // tenths of the span: a little short of the arc, never longer.
  double chords = 0, last = 0;
  for (int i = 1; i <= 10; ++i) {
    double p[3];
    EvaluateNurbsPoint(4, i / 10.0, c.knots.data(), 3, p);
    const double angle = std::atan2(p[1], p[0]);
    chords += 2 * kRadius * std::sin((angle - last) / 2);
    last = angle;
  }
  EXPECT_NEAR(NurbsTotalLength(), chords, 1e-9);
  const double arc = kPi / 2 * kRadius;
  EXPECT_LT(NurbsTotalLength(), arc);
  EXPECT_GT(NurbsTotalLength(), arc * (1 - 2e-3));
  EXPECT_DOUBLE_EQ(NurbsTotalLength(), NurbsSpanLength(3));
}

TEST_F(MotionTest, G062ReadsTheQuarterCircle) {
  const double start[3] = {kRadius, 0, 0};
  const std::vector<Move> moves = Run(QuarterProgram("G06.2", 'K') + "G01 X20\n", start);
  ExpectMoves(moves, {{132, {kRadius, 0, 0}, {0, kRadius, 0}, {}, 100},
                      {1, {0, kRadius, 0}, {20, kRadius, 0}, {}, 100}});
  EXPECT_EQ(gNcErrorCode, 0);
  ExpectOnTheCircle();
}

TEST_F(MotionTest, G132ReadsTheQuarterCircle) {
  const double start[3] = {kRadius, 0, 0};
  const std::vector<Move> moves = Run(QuarterProgram("G132", 'Q'), start);
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0].mode, 132);
  EXPECT_EQ(gNcErrorCode, 0);
  ExpectOnTheCircle();
}

// Weights all 1 on knots 0 0 0 0 1 1 1 1: the cubic Bezier curve.
TEST_F(MotionTest, UnitWeightsGiveThePlainSpline) {
  Run("G06.2 K0 X0 Y0\nK0 X1 Y3\nK0 X4 Y3 Z1\nK0 X5\nK1\nK1\nK1\nK1\n");
  ASSERT_EQ(gNcErrorCode, 0);
  const NurbsCurve& c = gNurbsCurve;
  EXPECT_EQ(c.y[3], 3);  // a line without Y keeps the last Y
  EXPECT_EQ(c.z[3], 1);
  const double px[4] = {0, 1, 4, 5}, py[4] = {0, 3, 3, 3}, pz[4] = {0, 0, 1, 1};
  for (double t : {0.0, 0.25, 0.5, 0.8, 1.0}) {
    const double b[4] = {(1 - t) * (1 - t) * (1 - t), 3 * t * (1 - t) * (1 - t),
                         3 * t * t * (1 - t), t * t * t};
    double want[3] = {0, 0, 0};
    for (int i = 0; i < 4; ++i) {
      want[0] += b[i] * px[i];
      want[1] += b[i] * py[i];
      want[2] += b[i] * pz[i];
    }
    double p[3];
    EvaluateNurbsPoint(4, t, c.knots.data(), 3, p);
    EXPECT_NEAR(p[0], want[0], 1e-12);
    EXPECT_NEAR(p[1], want[1], 1e-12);
    EXPECT_NEAR(p[2], want[2], 1e-12);
  }
}

// A weight of 0 takes a point's pull away; repeated interior knots give an
// empty span that adds nothing; the basis sums to 1.
TEST_F(MotionTest, ZeroWeightAndRepeatedKnots) {
  Run("G06.2 P2 K0 X0 Y0\nK0 X10 Y0\nK1 X10 Y10 R0\nK1 X20 Y10\nK2\nK2\n");
  ASSERT_EQ(gNcErrorCode, 0);
  const NurbsCurve& c = gNurbsCurve;
  ASSERT_EQ(c.order, 2);
  ASSERT_EQ(c.knotCount, 6);
  EXPECT_DOUBLE_EQ(NurbsSpanLength(1), 10);  // (0,0) to (10,0)
  EXPECT_DOUBLE_EQ(NurbsSpanLength(2), 0);   // knots 1 and 1: empty
  EXPECT_DOUBLE_EQ(NurbsTotalLength(), 10);
  // The weightless (10,10) pulls nothing: the last span stays at (20,10),
  // also where (20,10)'s own basis vanishes.
  for (const double t : {1.0, 1.5, 2.0}) {
    double p[3];
    EvaluateNurbsPoint(2, t, c.knots.data(), 3, p);
    EXPECT_DOUBLE_EQ(p[0], 20) << t;
    EXPECT_DOUBLE_EQ(p[1], 10) << t;
  }
  double basis[kMaxNurbsOrder];
  ASSERT_EQ(BSplineBasis(2, 4, c.knots.data(), 1, 0.3, basis), 1);
  EXPECT_DOUBLE_EQ(basis[0] + basis[1], 1);
  EXPECT_EQ(BSplineBasis(2, 4, c.knots.data(), 7, 0.3, basis), 0);
}

TEST_F(MotionTest, IncrementalControlPoints) {
  const double start[3] = {5, 0, 0};
  const std::vector<Move> moves = Run("G91 G06.2 P2 K0 X0 Y0\nK0 X10 Y5\nK1\nK1\nX1\n", start);
  ASSERT_EQ(gNcErrorCode, 0);
  const NurbsCurve& c = gNurbsCurve;
  EXPECT_EQ(c.pointCount, 2);
  EXPECT_EQ(c.x[0], 5);
  EXPECT_EQ(c.x[1], 15);
  EXPECT_EQ(c.y[1], 5);
  // Later incremental words count from the curve's end.
  ASSERT_EQ(moves.size(), 2u);
  EXPECT_EQ(moves[1].end[0], 16);
}

struct BadNurbs {
  const char* name;
  std::string program;
};

std::string ManyPoints(int n) {
  std::string s = "G06.2 K0 X0 Y0\n";
  for (int i = 1; i < n; ++i) s += "K0 X" + std::to_string(i) + " Y1\n";
  for (int i = 0; i < 4; ++i) s += "K1\n";
  return s;
}

TEST_F(MotionTest, BlocksThatDescribeNoCurveAreRefused) {
  const BadNurbs cases[] = {
      {"TooManyPoints", ManyPoints(1001)},
      {"TooFewKnots", "G06.2 K0 X0 Y0\nK0 X1\nK0 X2\nK0 X3\nK1\nK1\n"},
      {"NoKnotLines", "G06.2 K0 X0 Y0\nK0 X1\n"},
      {"AllWeightsZero", "G06.2 K0 X0 Y0 R0\nK0 X1 R0\nK0 X2 R0\nK0 X3 R0\nK1\nK1\nK1\nK1\n"},
      {"NegativeWeight", "G06.2 K0 X0 Y0\nK0 X1 R-1\nK0 X2\nK0 X3\nK1\nK1\nK1\nK1\n"},
      {"FallingKnots", "G06.2 K0 X0 Y0\nK0 X1\nK2 X2\nK1 X3\nK3\nK3\nK3\nK3\n"},
      {"OrderOne", "G06.2 P1 K0 X0 Y0\nK1 X1\nK2\n"},
      {"OrderAboveThePoints", "G06.2 P5 K0 X0 Y0\nK0 X1\nK0 X2\nK0 X3\nK1\nK1\nK1\nK1\nK1\n"},
      {"OrderTooHigh", "G06.2 P17 K0 X0 Y0\nK1\n"},
  };
  for (const BadNurbs& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Move> moves = Run(c.program);
    EXPECT_EQ(gNcErrorCode, kNcErrorNurbs);
    EXPECT_TRUE(moves.empty());
    EXPECT_EQ(NurbsTotalLength(), NurbsTotalLength());  // never NaN
  }
  // The longest curve that fits is read.
  Run(ManyPoints(1000));
  EXPECT_EQ(gNcErrorCode, 0);
  EXPECT_EQ(gNurbsCurve.pointCount, 1000);
  EXPECT_TRUE(std::isfinite(NurbsTotalLength()));
}

TEST_F(MotionTest, FreeingTheCurveForgetsIt) {
  Run(QuarterProgram("G06.2", 'K'));
  EXPECT_EQ(gNurbsCurve.allocated, 1);
  FreeNurbsBuffers();
  EXPECT_EQ(gNurbsCurve.allocated, 0);
  EXPECT_EQ(NurbsTotalLength(), 0);
}

}  // namespace
}  // namespace korvel::test
