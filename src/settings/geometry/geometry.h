// Stateless helpers shared across the system: 3-vectors, rounding, the box of
// an arc and of the band a tool sweeps along one, the quadrant of a point,
// a complex square root and closed-form polynomial solvers.
#pragma once

#include <cstdint>

namespace korvel {

// ---- 3-vectors of doubles (X, Y, Z) ----
double VecLength(const double a[3]);
// out may be a or b.
void VecAdd(const double a[3], const double b[3], double out[3]);
void VecSub(const double a[3], const double b[3], double out[3]);
double VecDistance(const double a[3], const double b[3]);
// out must be distinct from a and b.
void VecCross(const double a[3], const double b[3], double out[3]);
double VecDot(const double a[3], const double b[3]);

// ---- rounding ----
// Nearest integer, halves away from zero (2.5 gives 3, -2.5 gives -3).
std::int32_t RoundHalfAway(double x);

// ---- angles ----
// Tangent of an angle in degrees; 45 degrees gives exactly 1 so that the
// 45-degree bottoms and sides of tools keep their exact heights.
double TanDegrees(double degrees);

// ---- arc boxes ----
// Direction code 2 is clockwise (G02); anything else counter-clockwise.
// Angles in radians.  The axis indices name the arc plane's first and second
// axis and the third axis (XY 0,1,2; ZX 2,0,1; YZ 1,2,0).
void ArcPathBounds(int firstAxis, int secondAxis, int thirdAxis, int direction,
                   const double start[3], const double end[3], const double centre[3],
                   double radius, double sweptAngle, double minimum[3], double maximum[3]);

// Box of the band swept in the XY plane by a disc of radius toolRadius whose
// centre follows the arc.  Plane points are two doubles.
void ArcToolEnvelopeBounds(int direction, const double start[2], const double end[2],
                           const double centre[2], double radius, double sweptAngle,
                           double toolRadius, double minimum[2], double maximum[2]);

// Quadrant 1..4 of point about centre, 0 when closer than 0.001.  The
// direction code is not used.
int PointQuadrant(int direction, const double point[2], const double centre[2]);

// ---- complex roots ----
// Complex numbers are (real, imaginary) pairs.
void ComplexSqrt(const double z[2], double out[2]);
// Roots are written as consecutive (real, imaginary) pairs: 2, 3 or 4 roots.
// A zero leading coefficient hands the work to the next lower degree, which
// writes only its own leading entries; the rest keep what they held.
void SolveQuadratic(double a, double b, double c, double roots[4]);
void SolveCubic(double a, double b, double c, double d, double roots[6]);
void SolveQuartic(double a, double b, double c, double d, double e, double roots[8]);

}  // namespace korvel
