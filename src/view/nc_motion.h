// Line drawings over the view, on the window's drawing context, in model
// coordinates: the path of the current NC move, the machine and work axes
// with the tool-point cross, the fixed axis triad, the work's wire box and
// the light-direction line.
#pragma once

#include "platform/ui/canvas.h"

namespace korvel {

// View switches of the path drawing.
struct NcPathDisplay {
  int hideRapidPaths = 0;  // HideRapidPaths: rapid moves are not drawn
};
extern NcPathDisplay gNcPathDisplay;

// The NURBS curve of the current move as the interpreter holds it.  The
// evaluation lives with the interpreter; the shell wires these to it.  An
// empty hook draws no curve.
struct ViewNurbsHooks {
  // 1 with the curve's order, knot count and knots; 0 when none is held.
  int (*curve)(int* order, int* knotCount, const double** knots) = nullptr;
  // The point at parameter t on span j (knots[j] <= t < knots[j + 1]).
  void (*evaluatePoint)(int order, double t, const double* knots, int span,
                        double out[3]) = nullptr;
  // The length of span j.
  double (*spanLength)(int span) = nullptr;
};
extern ViewNurbsHooks gViewNurbsHooks;

// The pieces an arc of the current move is drawn in: one per move pitch of
// its developed length, at least 3.
int ArcSegmentCount();
// The current move in the three pens of one colour, on the window and into
// the back buffer, so that what restores the window from the back buffer
// keeps the path.
void DrawNcMotion(const Pen& solid, const Pen& dotted, const Pen& dashDot);
// out = centre + r (a u + b v) / |a u + b v| + d w; out unchanged when a u + b v
// has no length.
void HelixPoint(const double centre[3], const double u[3], const double v[3], const double w[3],
                double r, double a, double b, double d, double out[3]);
// The curve of the current NURBS move, one chord per move pitch of each span.
void DrawNurbsCurve(const Pen& pen);
// The triad in the lower-left corner, then the work axes.
void ViewDrawScreenAxisTriad(Canvas& context);
void DrawWorkAxes(Canvas& context);
void DrawWorkBox(Canvas& context);
void DrawLightVectorLine(Canvas& context, int wide);

// The path point mark: a 3 x 3 square with one diagonal.
void DrawPathPointMark(Canvas& context, int x, int y);

void ResetNcMotion();

}  // namespace korvel
