/*
 * Holds the machine, attachment and tool selection globals with their reset, and solves
 * polynomials up to degree four. Roots are stored as pairs, real part then imaginary part. A
 * solver whose leading coefficient is exactly 0 hands over to the next lower degree and fills only
 * that degree's pairs, so the caller must preset the rest if it reads them. SolveQuartic builds on
 * SolveCubic and ComplexSqrt.
 */
#include "settings/tool_selection_inputs.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace korvel {

MachineSettings gMachineSettings;
AttachmentTable gAttachmentTable;
AttachmentRecord gActiveAttachment;
ToolSelectionSettings gToolSelectionSettings;

// Returns the table's own record, not a copy, or null when the index lies outside 0 to
// kAttachmentRecordCount - 1; callers must test for null.
const AttachmentRecord* SelectedAttachment() {
  int n = gMachineSettings.initialAttachment;
  if (n < 0 || n >= kAttachmentRecordCount) return nullptr;
  return &gAttachmentTable.records[n];
}

void ResetToolSelectionInputs() {
  gMachineSettings = MachineSettings{};
  gAttachmentTable = AttachmentTable{};
  gActiveAttachment = AttachmentRecord{};
  gToolSelectionSettings = ToolSelectionSettings{};
}

}  // namespace korvel

// ---- polynomial solvers ----

namespace korvel {

namespace {

// An absolute bound, not scaled to the coefficients; it serves both the cubic's discriminant and
// the quartic's residual.
constexpr double kRootTolerance = 2.220446049250313e-16;

double RealCubeRoot(double x) {
  return x < 0 ? -std::cbrt(-x) : std::cbrt(x);
}

// The imaginary part must be exactly 0; a root with a tiny rounding remainder does not count as
// real.
bool HasRealRoot(const double roots[8]) {
  for (int i = 0; i < 4; ++i) {
    if (roots[2 * i + 1] == 0) return true;
  }
  return false;
}

// Evaluates the monic quartic by Horner's scheme at the first real root only. With no real root
// the result is B / 4, which is not a residual, so check HasRealRoot before holding it against the
// tolerance.
double QuarticScore(const double roots[8], double B, double C, double D, double E) {
  for (int i = 0; i < 4; ++i) {
    if (roots[2 * i + 1] == 0) {
      double x = roots[2 * i];
      return std::fabs((((x + B) * x + C) * x + D) * x + E);
    }
  }
  return B / 4;
}

}  // namespace

// Gives the root whose real part is not negative: (3, 4) has m = 5 and yields (2, 1). A negative
// real input takes the negative imaginary root, so (-4, 0) yields (0, -2).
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
    roots[0] = b == 0 ? 0 : -c / b;
    roots[1] = 0;
    return;
  }
  double p = b / a, q = c / a;
  double disc = p * p - 4 * q;
  // Real roots come larger first: 1, -3, 2 gives disc = 1 and the roots 2 and 1. A double root is
  // stored twice.
  if (disc >= 0) {
    double s = std::sqrt(disc);
    roots[0] = (-p + s) / 2;
    roots[1] = 0;
    roots[2] = (-p - s) / 2;
    roots[3] = 0;
  } else {
    double s = std::sqrt(-disc) / 2;
    roots[0] = -p / 2;
    roots[1] = s;
    roots[2] = -p / 2;
    roots[3] = -s;
  }
}

void SolveCubic(double a, double b, double c, double d, double roots[6]) {
  if (a == 0) {
    SolveQuadratic(b, c, d, roots);
    return;
  }
  double b1 = b / a, c1 = c / a, d1 = d / a;
  roots[1] = roots[3] = roots[5] = 0;
  if (d1 == 0) {
    roots[0] = 0;
    double disc = b1 * b1 - 4 * c1;
    if (disc >= 0) {
      double s = std::sqrt(disc);
      roots[2] = (s - b1) / 2;
      roots[4] = (-b1 - s) / 2;
    } else {
      double s = std::sqrt(-disc) / 2;
      roots[2] = roots[4] = -b1 / 2;
      roots[3] = s;
      roots[5] = -s;
    }
    return;
  }
  // Substituting x = t - b1 / 3 leaves t^3 + 3Qt + 2R = 0, and the sign of G tells the cases
  // apart.
  double R = (2 * b1 * b1 * b1 - 9 * b1 * c1 + 27 * d1) / 54;
  double Q = (3 * c1 - b1 * b1) / 9;
  double G = R * R + Q * Q * Q;
  double shift = b1 / 3;
  // Tested before the sign, so a G that rounding moved slightly off 0 still counts as a repeated
  // root. For x^3 - 3x - 2, R = Q = -1 and k = 1 give 2, -1, -1.
  if (std::fabs(G) <= kRootTolerance) {
    double k = RealCubeRoot(-R);
    roots[0] = 2 * k - shift;
    roots[2] = -k - shift;
    roots[4] = -k - shift;
  } else if (G < 0) {
    // Three real roots, largest first. For x^3 - 6x^2 + 11x - 6, R = 0 and Q = -1/3 give t = pi /
    // 6 and the roots 3, 2, 1.
    double t = std::acos(-R / std::sqrt(-Q * Q * Q)) / 3;
    double w = std::sqrt(-Q);
    roots[0] = 2 * w * std::cos(t) - shift;
    roots[2] = -2 * w * std::cos(t + std::numbers::pi / 3) - shift;
    roots[4] = -2 * w * std::cos(t - std::numbers::pi / 3) - shift;
  } else {
    double g = std::sqrt(G);
    double A = RealCubeRoot(g - R), B = RealCubeRoot(-R - g);
    roots[0] = A + B - shift;
    roots[2] = roots[4] = -(A + B) / 2 - shift;
    roots[3] = std::sqrt(3.0) / 2 * (A - B);
    roots[5] = -roots[3];
  }
}

void SolveQuartic(double a, double b, double c, double d, double e, double roots[8]) {
  if (a == 0) {
    SolveCubic(b, c, d, e, roots);
    return;
  }
  double B = b / a, C = c / a, D = d / a, E = e / a;
  // p, q and r belong to u^4 + pu^2 + qu + r, reached with x = u - B / 4; write subtracts B / 4
  // again.
  double p = C - 3 * B * B / 8;
  double q = (B * B / 8 - C / 2) * B + D;
  double r = ((C / 16 - 3 * B * B / 256) * B - D / 4) * B + E;
  double cubic[6] = {0, 0, 0, 0, 0, 0};
  // The leading 1 keeps SolveCubic off its lower-degree path, so cubic[0] is a real root and yi is
  // 0. For x^4 - 5x^2 + 4 the root y = 2 gives m = 9, S = 3, W = 0 and the roots 2, 1, -1, -2,
  // apart from rounding.
  SolveCubic(1, -p / 2, -r, (4 * p * r - q * q) / 8, cubic);
  double y = cubic[0], yi = cubic[1];
  double m = 2 * y - p;
  double mz[2] = {m, 0};
  double S[2];
  ComplexSqrt(mz, S);
  double wz[2] = {y * y - r, 0};
  double W[2];
  ComplexSqrt(wz, W);
  double wr = W[0], wi = W[1];
  double t1z[2] = {m - 4 * (y + wr), -4 * (yi + wi)};
  double t2z[2] = {m - 4 * (y - wr), -4 * (yi - wi)};
  double T1[2], T2[2];
  ComplexSqrt(t1z, T1);
  ComplexSqrt(t2z, T2);
  // The method needs 2 * S * W = q, but each square root fixes its own sign, so the product may
  // come out as -q. Set 2 flips S to cover that case.
  auto write = [&](int set, double out[8]) {
    double s = set == 1 ? 1 : -1;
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
  write(1, set1);
  write(2, set2);
  double score1 = QuarticScore(set1, B, C, D, E);
  double score2 = QuarticScore(set2, B, C, D, E);
  const double* chosen = set1;
  // A set with a real root and a residual within the tolerance wins, set 1 first; otherwise the
  // lower score does. When neither set has a real root both score B / 4, and the tie keeps set 1.
  if (!(HasRealRoot(set1) && score1 <= kRootTolerance)) {
    if (HasRealRoot(set2) && score2 <= kRootTolerance) {
      chosen = set2;
    } else if (score1 > score2) {
      chosen = set2;
    }
  }
  std::copy(chosen, chosen + 8, roots);
}

}  // namespace korvel
