// NURBS blocks (G06.2 with the knot letter K, G132 with Q): a rational
// B-spline tool path over many NC lines, read into gNurbsCurve, evaluated
// span by span and measured.  The move of such a block has motion mode 132.
#pragma once

#include <vector>

namespace korvel {

inline constexpr int kMaxNurbsPoints = 1000;
inline constexpr int kMaxNurbsKnots = 1010;
inline constexpr int kMaxNurbsOrder = 16;

struct NurbsCurve {
  int allocated = 0;
  int knotCount = 0;   // m = control points + order
  int order = 4;       // k
  int pointCount = 0;  // n
  // Control points in program coordinates (incremental mode, axis reversal
  // and scaling applied), their weights and the knot vector.
  std::vector<double> x, y, z, weights;
  std::vector<double> knots;
};
extern NurbsCurve gNurbsCurve;

// Reads the NURBS block whose first line is text, from position on (after
// its G word), and the lines after it.  A block that describes no curve (too
// many control points, too few knots, knots that fall, an order outside
// 2..16 or above the point count, a negative weight or a span without
// weight) raises the NURBS NC error.
void ReadNurbsPoints(const char* text, int position);

// 1 when the arrays exist (allocated on first use), 0 when memory is short.
int AllocNurbsBuffers();
void FreeNurbsBuffers();

// The order-many basis values of the span j (knots[j] <= t <= knots[j+1])
// at t into out; 1, or 0 (out all 0) for a span or order out of range.
int BSplineBasis(int order, int pointCount, const double* knots, int span, double t, double out[]);
// The curve point at t on span j of gNurbsCurve.
void EvaluateNurbsPoint(int order, double t, const double* knots, int span, double out[3]);
// Length between knots j and j + 1 (ten chords); 0 for an empty span.
double NurbsSpanLength(int span);
double NurbsTotalLength();

// The active rotations and mirror image applied to every control point.
void TransformPointList();

}  // namespace korvel
