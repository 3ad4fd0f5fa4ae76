/*
 * Does vector arithmetic, finds the axis-aligned boxes of circular moves and solves polynomials up
 * to degree four, keeping no state between calls. Both box routines turn the arc into an interval
 * of angles and widen the box where that interval passes an axis direction; the tool band also
 * asks in which quadrant the arc ends. The solvers form a chain: the quartic solves a resolvent
 * cubic, and a zero leading coefficient passes the work down one degree. Results go into arrays
 * that the caller owns.
 */
#include "settings/geometry/geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "settings/files/line_scan.h"

namespace korvel {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kDegree = std::numbers::pi / 180.0;
constexpr double kFullCircleTolerance = 0.01;
constexpr double kDegenerateRadius = 0.001;
constexpr double kAngleTolerance = 1e-05;
// An absolute limit, not scaled to the coefficients. It bounds both the cubic's discriminant and
// the quartic's residual.
constexpr double kRootTolerance = 2.220446049250313e-16;

// The angle of d about the origin, 0 .. 2 pi, 0 along the first plane axis.
double StartAngle(double d1, double d2) {
  double len = std::sqrt(d1 * d1 + d2 * d2);
  // Rounding can push d1 / len just past 1, where acos gives NaN. Since acos covers only 0 to pi,
  // the sign of d2 picks the half: (0, -1) gives pi/2 and so 3 pi/2. Callers test
  // kDegenerateRadius first, which keeps len from being zero.
  double c = std::clamp(d1 / len, -1.0, 1.0);
  double a = std::acos(c);
  return d2 < 0 ? kTwoPi - a : a;
}

struct SweptInterval {
  double lo, hi;
  // The slack, in radians, lets an arc that starts or ends exactly on an axis count as touching it
  // despite rounding.
  bool Crosses(double t) const { return hi >= t - kAngleTolerance && lo <= t + kAngleTolerance; }
};

// Gives lo <= hi for either direction of travel when swept is not negative. The interval can reach
// below 0, so one axis may appear at its angle or at that angle less 2 pi, and callers test pi/2
// and -3 pi/2 alike. Counter-clockwise from 3 pi/2 through pi ends at 5 pi/2, so it is moved down
// to -pi/2 .. pi/2.
SweptInterval Sweep(double startAngle, double swept, int direction) {
  SweptInterval s;
  if (direction == 2) {
    s.lo = startAngle - swept;
    s.hi = startAngle;
  } else {
    s.lo = startAngle;
    s.hi = startAngle + swept;
    if (s.hi >= kTwoPi) {
      s.lo -= kTwoPi;
      s.hi -= kTwoPi;
    }
  }
  return s;
}

double RealCubeRoot(double x) {
  return x < 0 ? -std::cbrt(-x) : std::cbrt(x);
}

void SetRoot(double* roots, int i, double re, double im) {
  roots[2 * i] = re;
  roots[2 * i + 1] = im;
}

}  // namespace

double VecLength(const double a[3]) {
  return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
}

void VecAdd(const double a[3], const double b[3], double out[3]) {
  for (int i = 0; i < 3; ++i) out[i] = a[i] + b[i];
}

void VecSub(const double a[3], const double b[3], double out[3]) {
  for (int i = 0; i < 3; ++i) out[i] = a[i] - b[i];
}

double VecDistance(const double a[3], const double b[3]) {
  double d[3];
  VecSub(a, b, d);
  return VecLength(d);
}

// out[1] reads a[0] and b[0] after out[0] has been written, so sharing an array with an input
// would corrupt the later components.
void VecCross(const double a[3], const double b[3], double out[3]) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

double VecDot(const double a[3], const double b[3]) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

double TanDegrees(double degrees) {
  return degrees == 45 ? 1.0 : std::tan(degrees * kDegree);
}

// Adds half a unit away from zero and lets the truncation drop the rest: -2.4 becomes -2.9 and
// gives -2. NaN fails both comparisons and gives 0; huge values saturate in TruncateToInt.
std::int32_t RoundHalfAway(double x) {
  if (x > 0) return TruncateToInt(x + 0.5);
  if (x < 0) return TruncateToInt(x - 0.5);
  return 0;
}

void ArcPathBounds(int firstAxis, int secondAxis, int thirdAxis, int direction,
                   const double start[3], const double end[3], const double centre[3],
                   double radius, double sweptAngle, double minimum[3], double maximum[3]) {
  const int a1 = firstAxis, a2 = secondAxis, a3 = thirdAxis;
  minimum[a3] = std::min(start[a3], end[a3]);
  maximum[a3] = std::max(start[a3], end[a3]);
  // The ends of a full circle coincide and say nothing about its extent. Only the swept angle
  // decides this, so equal ends with a sweep of 0 are not taken for a circle.
  if (std::fabs(kTwoPi - sweptAngle) < kFullCircleTolerance) {
    for (int a : {a1, a2}) {
      minimum[a] = centre[a] - radius;
      maximum[a] = centre[a] + radius;
    }
    return;
  }
  // Between its ends an arc reaches further only where it passes an axis direction. About (0, 0)
  // with radius 10 from 45 to 135 degrees, the ends give Y 7.07 for both limits, and crossing pi/2
  // raises the maximum to 10.
  for (int a : {a1, a2}) {
    minimum[a] = std::min(start[a], end[a]);
    maximum[a] = std::max(start[a], end[a]);
  }
  double d1 = start[a1] - centre[a1];
  double d2 = start[a2] - centre[a2];
  if (std::sqrt(d1 * d1 + d2 * d2) < kDegenerateRadius) return;
  SweptInterval s = Sweep(StartAngle(d1, d2), sweptAngle, direction);
  if (s.Crosses(0)) maximum[a1] = std::max(maximum[a1], centre[a1] + radius);
  if (s.Crosses(kPi / 2) || s.Crosses(-3 * kPi / 2))
    maximum[a2] = std::max(maximum[a2], centre[a2] + radius);
  if (s.Crosses(kPi) || s.Crosses(-kPi)) minimum[a1] = std::min(minimum[a1], centre[a1] - radius);
  if (s.Crosses(3 * kPi / 2) || s.Crosses(-kPi / 2))
    minimum[a2] = std::min(minimum[a2], centre[a2] - radius);
}

void ArcToolEnvelopeBounds(int direction, const double start[2], const double end[2],
                           const double centre[2], double radius, double sweptAngle,
                           double toolRadius, double minimum[2], double maximum[2]) {
  const double r = toolRadius;
  const double outer = radius + r;
  if (std::fabs(kTwoPi - sweptAngle) < kFullCircleTolerance) {
    for (int a = 0; a < 2; ++a) {
      minimum[a] = centre[a] - outer;
      maximum[a] = centre[a] + outer;
    }
    return;
  }
  double d1 = start[0] - centre[0];
  double d2 = start[1] - centre[1];
  double len = std::sqrt(d1 * d1 + d2 * d2);
  if (len < kDegenerateRadius) return;
  double u[2] = {d1 / len, d2 / len};
  for (int a = 0; a < 2; ++a) {
    // The box opens with the two points where the line from the centre through the start cuts the
    // tool's circle. Start (10, 0) about (0, 0) with r 2 gives X 8 to 12 and Y 0 to 0.
    double p = start[a] - r * u[a];
    double q = start[a] + r * u[a];
    minimum[a] = std::min(p, q);
    maximum[a] = std::max(p, q);
  }
  auto raiseMax = [&](int a, double v) { maximum[a] = std::max(maximum[a], v); };
  auto lowerMin = [&](int a, double v) { minimum[a] = std::min(minimum[a], v); };
  // In quadrant 1 counter-clockwise travel heads towards -X and +Y, clockwise travel towards +X
  // and -Y; the other quadrants follow by rotation. Each case widens the box by r on those two
  // sides of the end point. Quadrant 0, an end almost on the centre, widens nothing.
  int quadrant = PointQuadrant(direction, end, centre);
  bool cw = direction == 2;
  // The side the tool faces while it travels through the end point.
  switch (quadrant) {
    case 1:
      if (cw) {
        raiseMax(0, end[0] + r);
        lowerMin(1, end[1] - r);
      } else {
        lowerMin(0, end[0] - r);
        raiseMax(1, end[1] + r);
      }
      break;
    case 2:
      if (cw) {
        raiseMax(0, end[0] + r);
        raiseMax(1, end[1] + r);
      } else {
        lowerMin(0, end[0] - r);
        lowerMin(1, end[1] - r);
      }
      break;
    case 3:
      if (cw) {
        lowerMin(0, end[0] - r);
        raiseMax(1, end[1] + r);
      } else {
        raiseMax(0, end[0] + r);
        lowerMin(1, end[1] - r);
      }
      break;
    case 4:
      if (cw) {
        lowerMin(0, end[0] - r);
        lowerMin(1, end[1] - r);
      } else {
        raiseMax(0, end[0] + r);
        raiseMax(1, end[1] + r);
      }
      break;
    default:
      break;
  }
  SweptInterval s = Sweep(StartAngle(d1, d2), sweptAngle, direction);
  // On an axis direction the band's outer edge is as far from the centre as it can get, so the
  // limit is assigned without comparing.
  if (s.Crosses(0) || s.Crosses(kTwoPi)) maximum[0] = centre[0] + outer;
  if (s.Crosses(kPi / 2) || s.Crosses(-3 * kPi / 2)) maximum[1] = centre[1] + outer;
  if (s.Crosses(kPi) || s.Crosses(-kPi)) minimum[0] = centre[0] - outer;
  if (s.Crosses(3 * kPi / 2) || s.Crosses(-kPi / 2)) minimum[1] = centre[1] - outer;
}

int PointQuadrant(int /*direction*/, const double point[2], const double centre[2]) {
  double d1 = point[0] - centre[0];
  double d2 = point[1] - centre[1];
  if (std::sqrt(d1 * d1 + d2 * d2) < kDegenerateRadius) return 0;
  double a = StartAngle(d1, d2);
  // The upper limits are exclusive: a point straight along the positive second axis has angle pi/2
  // and belongs to quadrant 2.
  if (a < kPi / 2) return 1;
  if (a < kPi) return 2;
  if (a < 3 * kPi / 2) return 3;
  return 4;
}

// Takes the root with a real part of at least 0: (3, 4) has m 5 and gives (2, 1). With y 0 the
// negative branch is used, so (-4, 0) gives (0, -2), and a positive real gives an imaginary part
// of -0.0, which still compares equal to 0.
void ComplexSqrt(const double z[2], double out[2]) {
  double x = z[0], y = z[1];
  double m = std::sqrt(x * x + y * y);
  double re = std::sqrt((m + x) / 2);
  double im = std::sqrt((m - x) / 2);
  out[0] = re;
  out[1] = y > 0 ? im : -im;
}

void SolveQuadratic(double a, double b, double c, double roots[4]) {
  if (a == 0) {
    SetRoot(roots, 0, b == 0 ? 0.0 : -c / b, 0);
    return;
  }
  double p = b / a, q = c / a;
  // For real roots the larger comes first: x^2 - 3x + 2 has disc 1 and gives 2, then 1. A negative
  // disc gives a conjugate pair.
  double disc = p * p - 4 * q;
  if (disc >= 0) {
    double s = std::sqrt(disc);
    SetRoot(roots, 0, (-p + s) / 2, 0);
    SetRoot(roots, 1, (-p - s) / 2, 0);
  } else {
    double s = std::sqrt(-disc);
    SetRoot(roots, 0, -p / 2, s / 2);
    SetRoot(roots, 1, -p / 2, -s / 2);
  }
}

void SolveCubic(double a, double b, double c, double d, double roots[6]) {
  if (a == 0) {
    SolveQuadratic(b, c, d, roots);
    return;
  }
  double b1 = b / a, c1 = c / a, d1 = d / a;
  // The real cases below write only the real parts. Slot 0 holds a real root in each case from
  // here on, which SolveQuartic relies on.
  roots[1] = roots[3] = roots[5] = 0;
  if (d1 == 0) {
    roots[0] = 0;
    double disc = b1 * b1 - 4 * c1;
    if (disc >= 0) {
      double s = std::sqrt(disc);
      SetRoot(roots, 1, (s - b1) / 2, 0);
      SetRoot(roots, 2, (-b1 - s) / 2, 0);
    } else {
      double s = std::sqrt(-disc);
      SetRoot(roots, 1, -b1 / 2, s / 2);
      SetRoot(roots, 2, -b1 / 2, -s / 2);
    }
    return;
  }
  // Substituting x = t - b1/3 leaves t^3 + 3qt + 2r = 0, and the sign of g = r^2 + q^3 tells the
  // kind of roots; shift undoes the substitution at the end.
  double r = (2 * b1 * b1 * b1 - 9 * b1 * c1 + 27 * d1) / 54;
  double q = (3 * c1 - b1 * b1) / 9;
  double g = r * r + q * q * q;
  double shift = b1 / 3;
  // g near 0 means a repeated root: x^3 - 3x + 2 has r 1 and q -1, so k is -1 and the roots are
  // -2, 1, 1.
  if (std::fabs(g) <= kRootTolerance) {
    double k = RealCubeRoot(-r);
    roots[0] = 2 * k - shift;
    roots[2] = -k - shift;
    roots[4] = -k - shift;
  } else if (g < 0) {
    // g < 0 implies q < 0 and r^2 < -q^3, so the square roots are real and the acos argument stays
    // within -1 .. 1. For x^3 - 6x^2 + 11x - 6, t is pi/6 and the roots come out as 3, 2, 1.
    double t = std::acos(-r / std::sqrt(-q * q * q)) / 3;
    double w = std::sqrt(-q);
    roots[0] = 2 * w * std::cos(t) - shift;
    roots[2] = -2 * w * std::cos(t + kPi / 3) - shift;
    roots[4] = -2 * w * std::cos(t - kPi / 3) - shift;
  } else {
    double sg = std::sqrt(g);
    double A = RealCubeRoot(sg - r);
    double B = RealCubeRoot(-r - sg);
    roots[0] = A + B - shift;
    roots[2] = -(A + B) / 2 - shift;
    roots[4] = -(A + B) / 2 - shift;
    roots[3] = std::sqrt(3.0) / 2 * (A - B);
    roots[5] = -std::sqrt(3.0) / 2 * (A - B);
  }
}

namespace {

// |p(x)| at the first root of the set whose imaginary part is exactly 0; a
// set without one scores B/4 (signed, as the comparison has always taken it).
double QuarticScore(const double set[8], double B, double C, double D, double E, bool* hasReal) {
  for (int i = 0; i < 4; ++i) {
    if (set[2 * i + 1] == 0) {
      double x = set[2 * i];
      *hasReal = true;
      // Evaluates the monic quartic by Horner's scheme; a true root leaves only rounding error.
      return std::fabs((((x + B) * x + C) * x + D) * x + E);
    }
  }
  *hasReal = false;
  return B / 4;
}

}  // namespace

void SolveQuartic(double a, double b, double c, double d, double e, double roots[8]) {
  if (a == 0) {
    SolveCubic(b, c, d, e, roots);
    return;
  }
  double B = b / a, C = c / a, D = d / a, E = e / a;
  double B2 = B * B;
  // Substituting x = t - B/4 removes the cubic term and leaves t^4 + p t^2 + q t + r; fill takes
  // B/4 off again.
  double p = C - 3 * B2 / 8;
  double q = (B2 / 8 - C / 2) * B + D;
  double r = ((C / 16 - 3 * B2 / 256) * B - D / 4) * B + E;

  double cubic[6] = {0, 0, 0, 0, 0, 0};
  // A root y of this cubic makes (2y - p)t^2 - qt + y^2 - r a perfect square equal to (t^2 + y)^2,
  // so the quartic splits into two quadratics. In exact arithmetic x^4 - 5x^2 + 4 gives y 2, S 3,
  // W 0 and T1 = T2 = 1, hence the roots 2, 1, -1, -2.
  SolveCubic(1, -p / 2, -r, (4 * p * r - q * q) / 8, cubic);
  double y = cubic[0], yi = cubic[1];

  // m and y^2 - r are formed from the real part alone; the imaginary part of
  // the resolvent root enters only the two inner square roots.
  double m[2] = {2 * y - p, 0};
  double S[2];
  ComplexSqrt(m, S);
  double ySqMinusR[2] = {y * y - r, 0};
  double W[2];
  ComplexSqrt(ySqMinusR, W);
  double wr = W[0], wi = W[1];
  double t1In[2] = {m[0] - 4 * (y + wr), -4 * (yi + wi)};
  double t2In[2] = {m[0] - 4 * (y - wr), -4 * (yi - wi)};
  double T1[2], T2[2];
  ComplexSqrt(t1In, T1);
  ComplexSqrt(t2In, T2);

  // S and W are rooted separately, which loses their relative sign: the split needs 2SW = q for
  // the first pairing and -q for the second. Both sets are built and then scored against the
  // polynomial.
  auto fill = [&](double out[8], double s) {
    // s = +1: S + T1, S - T1, -S + T2, -S - T2; s = -1 the other pairing.
    double z[4][2] = {{s * S[0] + T1[0], s * S[1] + T1[1]},
                      {s * S[0] - T1[0], s * S[1] - T1[1]},
                      {-s * S[0] + T2[0], -s * S[1] + T2[1]},
                      {-s * S[0] - T2[0], -s * S[1] - T2[1]}};
    for (int i = 0; i < 4; ++i) {
      out[2 * i] = z[i][0] / 2 - B / 4;
      out[2 * i + 1] = z[i][1] / 2;
    }
  };
  double set1[8], set2[8];
  fill(set1, 1);
  fill(set2, -1);
  bool real1 = false, real2 = false;
  double score1 = QuarticScore(set1, B, C, D, E, &real1);
  double score2 = QuarticScore(set2, B, C, D, E, &real2);
  const double* chosen = set1;
  // The first set wins when it has a real root within tolerance, then the second on the same
  // terms, then the lower score, with ties staying on the first. The real flags matter because B/4
  // is no residual and could pass the limit by chance.
  if (!(real1 && score1 <= kRootTolerance)) {
    if (real2 && score2 <= kRootTolerance) {
      chosen = set2;
    } else if (score1 > score2) {
      chosen = set2;
    }
  }
  std::copy(chosen, chosen + 8, roots);
}

}  // namespace korvel
