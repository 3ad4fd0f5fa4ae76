#include "settings/geometry/geometry.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <complex>
#include <numbers>

namespace korvel {
namespace {

constexpr double kPi = std::numbers::pi;

TEST(Geometry, Vectors) {
  const double a[3] = {3, 4, 12};
  const double b[3] = {1, 2, 3};
  EXPECT_EQ(VecLength(a), 13.0);
  EXPECT_EQ(VecDot(a, b), 3 + 8 + 36);
  EXPECT_EQ(VecDistance(a, b), std::sqrt(4.0 + 4.0 + 81.0));
  double out[3];
  const double d[3] = {4, 5, 6};
  VecCross(b, d, out);
  EXPECT_EQ(out[0], -3.0);
  EXPECT_EQ(out[1], 6.0);
  EXPECT_EQ(out[2], -3.0);
  // Add and subtract may write into an input.
  double c[3] = {1, 1, 1};
  VecAdd(c, a, c);
  EXPECT_EQ(c[2], 13.0);
  VecSub(c, a, c);
  EXPECT_EQ(c[0], 1.0);
  EXPECT_EQ(c[2], 1.0);
}

TEST(Geometry, RoundHalfAway) {
  const std::pair<double, int> cases[] = {
      {2.5, 3}, {-2.5, -3}, {-0.4, 0},   {-0.5, -1},       {0.49999, 0},
      {0.0, 0}, {1.5, 2},   {-1.49, -1}, {1e300, INT_MAX}, {-1e300, INT_MIN}};
  for (const auto& [x, expected] : cases) EXPECT_EQ(RoundHalfAway(x), expected) << x;
}

struct Box3 {
  double mn[3], mx[3];
};

Box3 PathBox(int a1, int a2, int a3, int dir, const double s[3], const double e[3],
             const double c[3], double r, double sweep) {
  Box3 b{{-999, -999, -999}, {999, 999, 999}};
  ArcPathBounds(a1, a2, a3, dir, s, e, c, r, sweep, b.mn, b.mx);
  return b;
}

TEST(Geometry, ArcPathBoundsQuarterArcBothWays) {
  const double o[3] = {0, 0, 0};
  const double p0[3] = {10, 0, 0};
  const double p90[3] = {0, 10, 0};
  Box3 ccw = PathBox(0, 1, 2, 3, p0, p90, o, 10, kPi / 2);
  Box3 cw = PathBox(0, 1, 2, 2, p90, p0, o, 10, kPi / 2);
  for (const Box3& b : {ccw, cw}) {
    EXPECT_EQ(b.mn[0], 0.0);
    EXPECT_EQ(b.mx[0], 10.0);
    EXPECT_EQ(b.mn[1], 0.0);
    EXPECT_EQ(b.mx[1], 10.0);
    EXPECT_EQ(b.mn[2], 0.0);
    EXPECT_EQ(b.mx[2], 0.0);
  }
}

TEST(Geometry, ArcPathBoundsHalfCircleAndPlanes) {
  // Counter-clockwise from angle 90 to 270 degrees crosses 180 only.
  const double o[3] = {1, 1, 0};
  const double s[3] = {1, 6, 2};
  const double e[3] = {1, -4, 5};
  Box3 b = PathBox(0, 1, 2, 3, s, e, o, 5, kPi);
  EXPECT_EQ(b.mn[0], -4.0);
  EXPECT_EQ(b.mx[0], 1.0);
  EXPECT_EQ(b.mn[1], -4.0);
  EXPECT_EQ(b.mx[1], 6.0);
  // The third axis spans its ends only, as for a helix.
  EXPECT_EQ(b.mn[2], 2.0);
  EXPECT_EQ(b.mx[2], 5.0);
  // The same arc in the ZX plane: first axis Z, second X, third Y.
  const double sz[3] = {6, 2, 1};
  const double ez[3] = {-4, 5, 1};
  const double oz[3] = {1, 0, 1};
  Box3 z = PathBox(2, 0, 1, 3, sz, ez, oz, 5, kPi);
  EXPECT_EQ(z.mn[2], -4.0);
  EXPECT_EQ(z.mx[2], 1.0);
  EXPECT_EQ(z.mn[0], -4.0);
  EXPECT_EQ(z.mx[0], 6.0);
  EXPECT_EQ(z.mn[1], 2.0);
  EXPECT_EQ(z.mx[1], 5.0);
}

TEST(Geometry, ArcPathBoundsToleranceAndDegenerateStart) {
  const double o[3] = {0, 0, 0};
  // An extreme reached within 1e-05 short of the end still counts.
  const double s[3] = {10, 0, 0};
  double a = kPi / 2 - 5e-6;
  const double e[3] = {10 * std::cos(a), 10 * std::sin(a), 0};
  EXPECT_EQ(PathBox(0, 1, 2, 3, s, e, o, 10, a).mx[1], 10.0);
  double a2 = kPi / 2 - 1e-3;
  const double e2[3] = {10 * std::cos(a2), 10 * std::sin(a2), 0};
  EXPECT_EQ(PathBox(0, 1, 2, 3, s, e2, o, 10, a2).mx[1], e2[1]);
  // A start on the centre: the sweep decides between full circle and the
  // box of the two ends.
  const double at[3] = {0.0005, 0, 0};
  const double end[3] = {3, 4, 0};
  Box3 full = PathBox(0, 1, 2, 3, at, end, o, 5, 2 * kPi - 0.005);
  EXPECT_EQ(full.mn[0], -5.0);
  EXPECT_EQ(full.mx[1], 5.0);
  Box3 open = PathBox(0, 1, 2, 3, at, end, o, 5, 2 * kPi - 0.02);
  EXPECT_EQ(open.mn[0], 0.0005);
  EXPECT_EQ(open.mx[0], 3.0);
  EXPECT_EQ(open.mn[1], 0.0);
  EXPECT_EQ(open.mx[1], 4.0);
}

TEST(Geometry, ArcToolEnvelopeBounds) {
  const double o[2] = {0, 0};
  const double s[2] = {10, 0};
  const double e[2] = {0, 10};
  double mn[2], mx[2];
  ArcToolEnvelopeBounds(3, s, e, o, 10, kPi / 2, 1, mn, mx);
  EXPECT_EQ(mn[0], -1.0);
  EXPECT_EQ(mx[0], 11.0);
  EXPECT_EQ(mn[1], 0.0);
  EXPECT_EQ(mx[1], 11.0);
  // Clockwise back from (0,10) to (10,0): the end lies in quadrant 1.
  ArcToolEnvelopeBounds(2, e, s, o, 10, kPi / 2, 1, mn, mx);
  EXPECT_EQ(mn[0], 0.0);
  EXPECT_EQ(mx[0], 11.0);
  EXPECT_EQ(mn[1], -1.0);
  EXPECT_EQ(mx[1], 11.0);
  // Full circle.
  ArcToolEnvelopeBounds(3, s, s, o, 10, 2 * kPi, 2, mn, mx);
  EXPECT_EQ(mn[0], -12.0);
  EXPECT_EQ(mx[1], 12.0);
  // A start on the centre leaves the caller's box untouched.
  double keepMin[2] = {7, 7}, keepMax[2] = {8, 8};
  const double near[2] = {0.0005, 0};
  ArcToolEnvelopeBounds(3, near, e, o, 10, kPi / 2, 1, keepMin, keepMax);
  EXPECT_EQ(keepMin[0], 7.0);
  EXPECT_EQ(keepMax[1], 8.0);
}

TEST(Geometry, PointQuadrant) {
  const double o[2] = {0, 0};
  const std::pair<std::array<double, 2>, int> cases[] = {
      {{0.0005, 0}, 0}, {{5, 0}, 1},  {{-5, 0}, 3},  {{0, 5}, 2}, {{0, -5}, 4},
      {{1, 1}, 1},      {{-1, 1}, 2}, {{-1, -1}, 3}, {{1, -1}, 4}};
  for (const auto& [p, q] : cases)
    EXPECT_EQ(PointQuadrant(2, p.data(), o), q) << p[0] << "," << p[1];
}

TEST(Geometry, ComplexSqrt) {
  struct Case {
    double z[2];
    double re, im;
  };
  const Case cases[] = {{{-4, 0}, 0, -2}, {{4, 0}, 2, -0.0}, {{3, 4}, 2, 1}, {{3, -4}, 2, -1}};
  for (const Case& c : cases) {
    double out[2];
    ComplexSqrt(c.z, out);
    EXPECT_EQ(out[0], c.re) << c.z[0] << "," << c.z[1];
    EXPECT_EQ(out[1], c.im) << c.z[0] << "," << c.z[1];
    EXPECT_EQ(std::signbit(out[1]), std::signbit(c.im)) << c.z[0] << "," << c.z[1];
  }
}

TEST(Geometry, SolveQuadratic) {
  double r[4] = {9, 9, 9, 9};
  SolveQuadratic(0, 0, 5, r);
  EXPECT_EQ(r[0], 0.0);
  EXPECT_EQ(r[1], 0.0);
  EXPECT_EQ(r[2], 9.0);  // the second root is not written
  SolveQuadratic(0, 2, -4, r);
  EXPECT_EQ(r[0], 2.0);
  SolveQuadratic(1, -3, 2, r);
  EXPECT_EQ(r[0], 2.0);
  EXPECT_EQ(r[2], 1.0);
  EXPECT_EQ(r[1], 0.0);
  EXPECT_EQ(r[3], 0.0);
  SolveQuadratic(2, 4, 10, r);  // x^2 + 2x + 5: -1 + 2i first
  EXPECT_EQ(r[0], -1.0);
  EXPECT_EQ(r[1], 2.0);
  EXPECT_EQ(r[2], -1.0);
  EXPECT_EQ(r[3], -2.0);
  SolveQuadratic(1, -4, 4, r);  // double root
  EXPECT_EQ(r[0], 2.0);
  EXPECT_EQ(r[2], 2.0);
}

TEST(Geometry, SolveCubic) {
  double r[6];
  // A repeated root: -2, 1, 1, all real and defined.
  SolveCubic(1, 0, -3, 2, r);
  EXPECT_EQ(r[0], -2.0);
  EXPECT_EQ(r[2], 1.0);
  EXPECT_EQ(r[4], 1.0);
  EXPECT_EQ(r[1], 0.0);
  EXPECT_EQ(r[3], 0.0);
  EXPECT_EQ(r[5], 0.0);
  // Three real roots in the order 3, 2, 1.
  SolveCubic(1, -6, 11, -6, r);
  EXPECT_NEAR(r[0], 3.0, 1e-12);
  EXPECT_NEAR(r[2], 2.0, 1e-12);
  EXPECT_NEAR(r[4], 1.0, 1e-12);
  // d = 0: the first root is 0, then the quadratic's.
  SolveCubic(2, -6, 4, 0, r);
  EXPECT_EQ(r[0], 0.0);
  EXPECT_EQ(r[2], 2.0);
  EXPECT_EQ(r[4], 1.0);
  SolveCubic(1, 0, 1, 0, r);  // x (x^2 + 1)
  EXPECT_EQ(r[0], 0.0);
  EXPECT_EQ(r[3], 1.0);
  EXPECT_EQ(r[5], -1.0);
  // One real root: (x + 2)(x^2 + 1).
  SolveCubic(1, 2, 1, 2, r);
  EXPECT_NEAR(r[0], -2.0, 1e-12);
  EXPECT_EQ(r[1], 0.0);
  EXPECT_NEAR(r[2], 0.0, 1e-12);
  EXPECT_NEAR(r[3], 1.0, 1e-12);
  EXPECT_NEAR(r[5], -1.0, 1e-12);
  // A zero leading coefficient hands over to the quadratic.
  double q[6] = {9, 9, 9, 9, 9, 9};
  SolveCubic(0, 1, -3, 2, q);
  EXPECT_EQ(q[0], 2.0);
  EXPECT_EQ(q[2], 1.0);
  EXPECT_EQ(q[4], 9.0);
  EXPECT_EQ(q[5], 9.0);
}

std::complex<double> Quartic(const double k[5], std::complex<double> x) {
  return (((k[0] * x + k[1]) * x + k[2]) * x + k[3]) * x + k[4];
}

TEST(Geometry, SolveQuartic) {
  double r[8];
  // (x^2 - 1)(x^2 - 4) keeps the first pairing: 2, 1, -1, -2.
  // The resolvent's root carries rounding, whose square root leaves traces
  // of about 1e-8 in the imaginary parts.
  SolveQuartic(1, 0, -5, 0, 4, r);
  EXPECT_NEAR(r[0], 2.0, 1e-7);
  EXPECT_NEAR(r[2], 1.0, 1e-7);
  EXPECT_NEAR(r[4], -1.0, 1e-7);
  EXPECT_NEAR(r[6], -2.0, 1e-7);
  for (int i = 1; i < 8; i += 2) EXPECT_NEAR(r[i], 0.0, 1e-7);
  // Every root of a quartic with four real roots and of one without any.
  const double four[5] = {1, -10, 35, -50, 24};
  const double none[5] = {2, 0, 0, 0, 2};
  for (const double* k : {four, none}) {
    SolveQuartic(k[0], k[1], k[2], k[3], k[4], r);
    for (int i = 0; i < 4; ++i) {
      std::complex<double> z(r[2 * i], r[2 * i + 1]);
      EXPECT_LT(std::abs(Quartic(k, z)), 1e-9) << i;
    }
  }
  // A zero leading coefficient hands over to the cubic.
  double c[8] = {9, 9, 9, 9, 9, 9, 9, 9};
  SolveQuartic(0, 1, 0, -3, 2, c);
  EXPECT_EQ(c[0], -2.0);
  EXPECT_EQ(c[4], 1.0);
  EXPECT_EQ(c[6], 9.0);
  EXPECT_EQ(c[7], 9.0);
}

}  // namespace
}  // namespace korvel
