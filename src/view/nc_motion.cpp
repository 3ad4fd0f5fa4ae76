/*
 * Strokes NC paths, axes, the wire box and the light line over the view as projected straight
 * segments. Points of a move go through DrawnPoint, which shifts them into the work box's
 * coordinates, then through Project to pixels, and arcs and NURBS curves are broken into chords by
 * the move pitch. DrawNcMotion and DrawNurbsCurve draw twice, first into the back buffer with its
 * state restored, then on the window between acquiring and releasing its context. The axis, box
 * and light drawings use the canvas they are given and mark the view dirty only when that is the
 * main window. The move, view, offsets and pens are read from shared globals, so these must be up
 * to date before a call.
 */
#include "view/nc_motion.h"

#include <algorithm>
#include <cmath>

#include "nc/interpreter_state.h"
#include "nc/motion_producer.h"
#include "settings/ini/define_settings.h"
#include "settings/services/nc_shared.h"
#include "settings/services/run_state.h"
#include "settings/services/view_services.h"
#include "settings/tools/active_tool.h"
#include "view/gdi_resources.h"
#include "view/main_dc.h"
#include "view/projection.h"
#include "view/screen_axis_triad.h"
#include "view/view_state.h"
#include "work/run_shared.h"
#include "work/work_model.h"

namespace korvel {

NcPathDisplay gNcPathDisplay;
ViewNurbsHooks gViewNurbsHooks;

namespace {

// Pixels pass through 16-bit integers on their way into the canvas point, so the projection's
// result has to fit that range.
CanvasPoint Project(const double p[3]) {
  std::int16_t x, y;
  ViewProjectToScreen(p[0], p[1], p[2], &x, &y);
  return {x, y};
}

// A point of the current move (work coordinates) as drawn: machine
// position less the work origin, and less the tool's shift except while the
// path alone is drawn.
void DrawnPoint(const double in[3], double out[3]) {
  out[0] = in[0] + gCurrentWorkOffset[0] - gWorkBox.originX;
  out[1] = in[1] + gCurrentWorkOffset[1] - gWorkBox.originY;
  // Unlike x and y, z has no box origin taken off. An input z of 5 with a work offset of -20 and a
  // tool shift of 10 is drawn at 5 - 20 - 10 = -25.
  out[2] = in[2] + gCurrentWorkOffset[2];
  if (gCuttingMode.load() != kControlPointPathDrawing) out[2] -= gActiveTool.activeShift;
}

void Segment(Canvas& c, CanvasPoint a, CanvasPoint b) {
  c.MoveTo(a.x, a.y);
  c.LineTo(b.x, b.y);
}

// The axis indices of the arc's plane by its signed plane code.
void PlaneAxes(int planeCode, int* a1, int* a2, int* normal) {
  // The sign of the code is ignored, and codes other than 18 and 19 mean the XY plane. The axes
  // are in cyclic order, ZX for 18 and YZ for 19, so that a positive angle turns a1 towards a2;
  // swapping a pair would mirror the arc.
  switch (std::abs(planeCode)) {
    case 18:
      *a1 = 2, *a2 = 0, *normal = 1;
      break;
    case 19:
      *a1 = 1, *a2 = 2, *normal = 0;
      break;
    default:
      *a1 = 0, *a2 = 1, *normal = 2;
      break;
  }
}

// True when the arc's normal lies along one axis (or is not set): the arc is
// drawn in its plane; otherwise on the circle of its radial vectors.
bool PlaneArc(const CurrentMove& m) {
  const double* n = m.arcNormal;
  // Counts the components that differ from zero: (0, 0, 1) gives 1 and an unset normal 0, both
  // plane arcs, while (0, 0.7, 0.7) gives 2 and is drawn as a tilted arc.
  const int axes = (std::fabs(n[0]) > 1e-9) + (std::fabs(n[1]) > 1e-9) + (std::fabs(n[2]) > 1e-9);
  return axes <= 1;
}

int ArcSegmentsOf(const CurrentMove& m, double travel) {
  // Length and travel are the two legs of the unrolled helix: length 30 with travel 40 develops to
  // 50, which at a pitch of 5 gives 10 pieces.
  const double developed = std::sqrt(travel * travel + m.length * m.length);
  const double pitch = gPitchSettings.movePitch;
  double n = pitch > 0 ? std::ceil(developed / pitch) : 3;
  // Written as a negated comparison so that a NaN also ends up as 3. The upper limit is applied
  // before the conversion, because a double too large for int must not be cast.
  if (!(n >= 3)) n = 3;
  return n > 100000 ? 100000 : static_cast<int>(n);
}

}  // namespace

// A plane arc takes its travel from the end points along the normal axis, a tilted one from
// helixRise. DrawMotionOn divides angle, radius and travel by this same count.
int ArcSegmentCount() {
  const CurrentMove& m = gCurrentMove;
  if (!PlaneArc(m)) return ArcSegmentsOf(m, m.helixRise);
  int a1, a2, normal;
  PlaneAxes(m.planeCode, &a1, &a2, &normal);
  return ArcSegmentsOf(m, m.moveEnd[normal] - m.moveStart[normal]);
}

void HelixPoint(const double centre[3], const double u[3], const double v[3], const double w[3],
                double r, double a, double b, double d, double out[3]) {
  // The sum is scaled to length r, so the sizes of a and b matter only by their ratio: with
  // perpendicular unit u and v, a = 3, b = 4 and r = 10 give 6 along u and 8 along v. w is not
  // scaled, so d is a distance only if w has unit length.
  const double s[3] = {a * u[0] + b * v[0], a * u[1] + b * v[1], a * u[2] + b * v[2]};
  const double length = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
  if (!(length > 0)) return;
  for (int i = 0; i < 3; ++i) out[i] = centre[i] + r * s[i] / length + d * w[i];
}

void DrawPathPointMark(Canvas& c, int x, int y) {
  // The first five points close the square and the sixth adds the diagonal, so one polyline draws
  // the whole mark.
  const CanvasPoint mark[6] = {{x - 1, y - 1}, {x - 1, y + 1}, {x + 1, y + 1},
                               {x + 1, y - 1}, {x - 1, y - 1}, {x + 1, y + 1}};
  c.Polyline(mark, 6);
}

namespace {

void DrawNurbsCurveOn(Canvas& c, const Pen& pen);

// The current move on one surface; the rectangle it touched.
CanvasRect DrawMotionOn(Canvas& c, const Pen& solid, const Pen& dotted, const Pen& dashDot) {
  c.SetClip(ViewRect());
  c.SetBackgroundMode(BackgroundMode::kTransparent);
  const CurrentMove& m = gCurrentMove;
  const double threshold = gDefineSettings.rapidFeedrate;
  const bool hideRapid = gNcPathDisplay.hideRapidPaths != 0;
  double start[3], end[3];
  DrawnPoint(m.moveStart, start);
  DrawnPoint(m.moveEnd, end);
  const CanvasPoint pe = Project(end);
  // The margin takes in the point mark: an end at x = 100 gives 98 to 103, while the mark spans 99
  // to 101.
  CanvasRect touched{pe.x - 2, pe.y - 2, pe.x + 3, pe.y + 3};
  auto touch = [&](CanvasPoint p) {
    touched = UnionRect(touched, CanvasRect{p.x - 2, p.y - 2, p.x + 3, p.y + 3});
  };
  switch (m.motionMode) {
    case kRapidMotion:
    case kLinearMotion: {
      const CanvasPoint ps = Project(start);
      touch(ps);
      if (m.motionMode == kLinearMotion) {
        // A linear move at or above the rapid feedrate is told apart by the dash-dot pen; unlike a
        // true rapid, its line is drawn even when rapids are hidden.
        c.SetPen(m.feed < threshold ? solid : dashDot);
        Segment(c, ps, pe);
      } else if (!hideRapid) {
        c.SetPen(dotted);
        Segment(c, ps, pe);
      }
      break;
    }
    case kClockwiseArc:
    case kCounterClockwiseArc: {
      c.SetPen(solid);
      int a1, a2, normal;
      PlaneAxes(m.planeCode, &a1, &a2, &normal);
      const double travel = m.moveEnd[normal] - m.moveStart[normal];
      const int n = ArcSegmentCount();
      // The motion mode sets the turning direction. An arcAngle of 90 degrees in 9 pieces gives
      // steps of 10 degrees, negative when clockwise.
      const double stepAngle = (m.motionMode == kClockwiseArc ? -m.arcAngle : m.arcAngle) / n;
      CanvasPoint previous = Project(start);
      touch(previous);
      for (int i = 1; i <= n; ++i) {
        const double f = static_cast<double>(i) / n;
        // The radius runs linearly from start to end, so unequal radii give a spiral instead of a
        // jump: from 10 to 12 it is 11 halfway.
        const double radius = (1 - f) * m.startRadius + f * m.endRadius;
        const double angle = i * stepAngle;
        double p[3];
        if (PlaneArc(m)) {
          // Rotates centreToStart within the plane and scales it by the radius, which needs a unit
          // vector: (1, 0) turned by 90 degrees at radius 10 lands at centre + (0, 10).
          const double u = m.centreToStart[a1], v = m.centreToStart[a2];
          const double cs = std::cos(angle), sn = std::sin(angle);
          p[a1] = (cs * u - sn * v) * radius + m.arcCentre[a1];
          p[a2] = (sn * u + cs * v) * radius + m.arcCentre[a2];
          p[normal] = m.moveStart[normal] + i * travel / n;
        } else {
          // HelixPoint leaves p untouched when its direction has no length, so p must hold a
          // usable point beforehand.
          std::copy(m.moveEnd, m.moveEnd + 3, p);
          HelixPoint(m.arcCentre, m.centreToStart, m.arcInPlane, m.arcNormal, radius,
                     std::cos(angle), std::sin(angle), f * m.helixRise, p);
        }
        // The last chord ends exactly on the programmed end, so rounding or a slightly wrong
        // centre leaves no gap before the next move.
        if (i == n) std::copy(m.moveEnd, m.moveEnd + 3, p);
        double drawn[3];
        DrawnPoint(p, drawn);
        const CanvasPoint q = Project(drawn);
        Segment(c, previous, q);
        touch(q);
        previous = q;
      }
      break;
    }
    case kNurbsMotion:
      DrawNurbsCurveOn(c, solid);
      // The curve drawing clears the clip when it gets as far as drawing, so the clip is set again
      // for the end mark below.
      c.SetClip(ViewRect());
      break;
    default:
      break;
  }
  // With rapids hidden, the end mark goes to modes numbered above kLinearMotion and to linear
  // moves below the rapid feedrate. The comparison depends on the order of the mode constants.
  const bool feedBelow = m.motionMode == kLinearMotion && m.feed < threshold;
  if (gDefineSettings.constructionPoint &&
      (m.motionMode > kLinearMotion || feedBelow || !hideRapid)) {
    c.SetPen(gDisplayPens.construction);
    DrawPathPointMark(c, pe.x, pe.y);
  }
  c.SetBackgroundMode(BackgroundMode::kOpaque);
  c.ClearClip();
  // A path may run anywhere over the view.
  return m.motionMode == kRapidMotion || m.motionMode == kLinearMotion ? touched : ViewRect();
}

// Runs draw over the back buffer as well, with its state left as found.
template <class Draw>
void OnBackBuffer(Draw&& draw) {
  Canvas& b = gViewBackBuffer;
  if (b.width() == 0) return;
  // The drawing routines select their own pens and clear the clip, and DrawMotionOn leaves the
  // background opaque, so all three are saved for later users of the buffer.
  const CanvasRect clip = b.clip();
  const Pen pen = b.pen();
  const BackgroundMode mode = b.backgroundMode();
  draw(b);
  b.SetClip(clip);
  b.SetPen(pen);
  b.SetBackgroundMode(mode);
}

void DrawNurbsCurveOn(Canvas& c, const Pen& pen) {
  const ViewNurbsHooks& h = gViewNurbsHooks;
  int order = 0, knotCount = 0;
  const double* knots = nullptr;
  if (!h.curve || !h.evaluatePoint || !h.spanLength || !h.curve(&order, &knotCount, &knots) ||
      !knots || order < 1) {
    return;
  }
  c.SetClip(ViewRect());
  c.SetPen(pen);
  const InterpreterModalState& modal = gInterpreterModalState;
  auto drawn = [&](const double in[3]) {
    // Works on a copy because TransformPoint changes its argument. The length offset is taken off
    // after the transform, before the shift that other moves get too.
    double p[3] = {in[0], in[1], in[2]};
    TransformPoint(p);
    if (modal.LengthCompDirection != 0) p[2] -= modal.LengthOffset;
    double out[3];
    DrawnPoint(p, out);
    return Project(out);
  };
  const double pitch = gPitchSettings.movePitch;
  bool first = true;
  CanvasPoint previous{0, 0}, firstPoint{0, 0};
  // These are the spans on which the curve is defined: order 4 with 10 knots gives j = 3 to 5. A
  // smaller or larger j would lack the knots its basis functions need.
  for (int j = order - 1; j <= knotCount - order - 1; ++j) {
    const double t0 = knots[j], t1 = knots[j + 1];
    // Repeated knots make spans of no width, which add nothing to the curve.
    if (!(t1 > t0)) continue;
    const double length = h.spanLength(j);
    // A span of length 10 at pitch 4 gives 3.5, cut to 3 chords. A NaN or a value below 1 becomes
    // one chord.
    double chords = pitch > 0 ? length / pitch + 1 : 1;
    if (!(chords >= 1)) chords = 1;
    const int n = chords > 100000 ? 100000 : static_cast<int>(chords);
    // Only the first drawn span evaluates its start; later ones begin where the previous chord
    // ended. The final parameter is set to t1 itself so that rounding cannot carry it past the
    // span.
    for (int i = first ? 0 : 1; i <= n; ++i) {
      const double t = i == n ? t1 : t0 + i * (t1 - t0) / n;
      double p[3] = {0, 0, 0};
      h.evaluatePoint(order, t, knots, j, p);
      const CanvasPoint q = drawn(p);
      if (first) {
        firstPoint = q;
        first = false;
      } else {
        Segment(c, previous, q);
      }
      previous = q;
    }
  }
  // The curve's start is marked here; its end mark comes from DrawMotionOn, so DrawNurbsCurve
  // alone draws none.
  if (!first && gDefineSettings.constructionPoint) {
    c.SetPen(gDisplayPens.construction);
    DrawPathPointMark(c, firstPoint.x, firstPoint.y);
    c.SetPen(pen);
  }
  c.ClearClip();
}

}  // namespace

// The path goes into the back buffer as well as onto the window: the tool
// image, moved by restoring its old place from the back buffer, would
// otherwise wipe out every part of the path it passed over.
void DrawNcMotion(const Pen& solid, const Pen& dotted, const Pen& dashDot) {
  if (ViewNoDisplay()) return;
  OnBackBuffer([&](Canvas& b) { DrawMotionOn(b, solid, dotted, dashDot); });
  Canvas& c = ViewAcquireMainDc();
  MarkWindowDirty(DrawMotionOn(c, solid, dotted, dashDot));
  ViewReleaseMainDc();
}

void DrawNurbsCurve(const Pen& pen) {
  if (ViewNoDisplay()) return;
  OnBackBuffer([&](Canvas& b) { DrawNurbsCurveOn(b, pen); });
  Canvas& c = ViewAcquireMainDc();
  DrawNurbsCurveOn(c, pen);
  // No extent is collected along the curve, so the whole view is marked dirty.
  MarkWindowDirty(ViewRect());
  ViewReleaseMainDc();
}

void ViewDrawScreenAxisTriad(Canvas& c) {
  if (ViewNoDisplay()) return;
  ScreenAxisTriad& t = gScreenAxisTriad;
  const ViewLayout& v = gViewLayout;
  const TriadPoint o{v.left + 40, v.bottom - 40};
  // The origins must be stored before UpdateScreenAxisTriad, and the ends and letters are read
  // only after it.
  for (TriadPoint& p : t.origin) p = o;
  UpdateScreenAxisTriad();
  c.SetClip(ViewRect());
  c.SetPen(gDisplayPens.redSolid);
  for (int i = 0; i < 3; ++i) Segment(c, {o.x, o.y}, {t.end[i].x, t.end[i].y});
  for (const auto& s : t.letterX) Segment(c, {s[0].x, s[0].y}, {s[1].x, s[1].y});
  const CanvasPoint y3[3] = {{t.letterY3[0].x, t.letterY3[0].y},
                             {t.letterY3[1].x, t.letterY3[1].y},
                             {t.letterY3[2].x, t.letterY3[2].y}};
  c.Polyline(y3, 3);
  Segment(c, {t.letterY2[0].x, t.letterY2[0].y}, {t.letterY2[1].x, t.letterY2[1].y});
  CanvasPoint z[4];
  for (int i = 0; i < 4; ++i) z[i] = {t.letterZ[i].x, t.letterZ[i].y};
  c.Polyline(z, 4);
  c.ClearClip();
  if (&c == &gMainDc.window) MarkWindowDirty({o.x - 50, o.y - 50, o.x + 51, o.y + 51});
  DrawWorkAxes(c);
}

void DrawWorkAxes(Canvas& c) {
  if (ViewNoDisplay()) return;
  if (gWorkState == kNoWork || !gDefineSettings.basicAxis) return;
  const double zoom = gViewState.zoom;
  if (!(zoom > 0)) return;
  // Dividing by the zoom keeps an axis at 30 pixels when it lies parallel to the screen: at zoom 2
  // it is 15 model units long.
  const double l = 30 / zoom;
  const double machine[3] = {-gWorkBox.originX, -gWorkBox.originY, 0};
  const double* off = gCurrentWorkOffset;
  const bool offset = off[0] != 0 || off[1] != 0 || off[2] != 0;
  const double work[3] = {off[0] - gWorkBox.originX, off[1] - gWorkBox.originY, off[2]};
  const double* tp = gToolPosition.controlPoint;
  const double tool[3] = {tp[0] + off[0] - gWorkBox.originX, tp[1] + off[1] - gWorkBox.originY,
                          tp[2] + off[2]};
  c.SetClip(ViewRect());
  auto axes = [&](const double at[3]) {
    const CanvasPoint o = Project(at);
    for (int a = 0; a < 3; ++a) {
      double p[3] = {at[0], at[1], at[2]};
      p[a] += l;
      Segment(c, o, Project(p));
    }
  };
  c.SetPen(gDisplayPens.greenSolid);
  axes(machine);
  const BackgroundMode mode = c.backgroundMode();
  if (offset) {
    c.SetPen(gDisplayPens.redSolid);
  } else {
    // Without an offset both origins coincide, so the red dotted axes are laid transparently over
    // the green ones and the green shows in the gaps.
    c.SetPen(gDisplayPens.redDot);
    c.SetBackgroundMode(BackgroundMode::kTransparent);
  }
  axes(work);
  c.SetBackgroundMode(mode);
  c.SetPen(gDisplayPens.redSolid);
  const CanvasPoint t = Project(tool);
  Segment(c, {t.x - 2, t.y}, {t.x + 3, t.y});
  Segment(c, {t.x, t.y - 2}, {t.x, t.y + 3});
  // The array holds the x of every node, then the y of every node: with 1000 nodes, node 5 has x
  // at 5 and y at 1005. Hence the check for twice the node count.
  const std::uint64_t watch = gCutWatchPoint.nodeIndex;
  const WorkViewArrays& arrays = gWorkViewArrays;
  if (watch < gWorkGrid.nodeCount && arrays.projectedNodes.data &&
      arrays.projectedNodes.count >= 2 * gWorkGrid.nodeCount) {
    const int x = arrays.projectedNodes.data[watch];
    const int y = arrays.projectedNodes.data[gWorkGrid.nodeCount + watch];
    Segment(c, {x - 2, y}, {x + 2, y});
    Segment(c, {x, y - 2}, {x, y + 2});
  }
  c.ClearClip();
  if (&c == &gMainDc.window) MarkWindowDirty(ViewRect());
}

void DrawWorkBox(Canvas& c) {
  if (ViewNoDisplay()) return;
  // The extent counts the gaps between nodes: 101 nodes at pitch 0.5 span 50.
  const double x = (gWorkGrid.nx - 1) * gWorkGrid.gridPitch;
  const double y = (gWorkGrid.ny - 1) * gWorkGrid.gridPitch;
  const double zs[2] = {gWorkBox.lowestZ, gWorkBox.topZ};
  CanvasPoint ring[2][5];
  for (int k = 0; k < 2; ++k) {
    const double corners[5][2] = {{0, 0}, {x, 0}, {x, y}, {0, y}, {0, 0}};
    for (int i = 0; i < 5; ++i) {
      const double p[3] = {corners[i][0], corners[i][1], zs[k]};
      ring[k][i] = Project(p);
    }
  }
  c.SetClip(ViewRect());
  c.SetPen(gDisplayPens.redDotWide);
  c.Polyline(ring[0], 5);
  c.Polyline(ring[1], 5);
  for (int i = 0; i < 4; ++i) Segment(c, ring[0][i], ring[1][i]);
  c.ClearClip();
  if (&c == &gMainDc.window) MarkWindowDirty(ViewRect());
}

void DrawLightVectorLine(Canvas& c, int wide) {
  if (ViewNoDisplay()) return;
  const double zoom = gViewState.zoom;
  if (!(zoom > 0)) return;
  // Half the view height in model units: 600 pixels at zoom 2 give 150, so for a unit light vector
  // the line runs from 50 to 150 off the rotation centre.
  const double s = gViewLayout.height / zoom * 0.5;
  const LightDirection& l = gLightDirection;
  const double* ctr = gViewState.centre;
  const double from[3] = {ctr[0] + l.x * s / 3, ctr[1] + l.y * s / 3, ctr[2] + l.z * s / 3};
  const double to[3] = {ctr[0] + l.x * s, ctr[1] + l.y * s, ctr[2] + l.z * s};
  c.SetClip(ViewRect());
  c.SetPen(wide ? gDisplayPens.redDotWide : gDisplayPens.redDot);
  const BackgroundMode mode = c.backgroundMode();
  c.SetBackgroundMode(BackgroundMode::kTransparent);
  Segment(c, Project(from), Project(to));
  c.SetBackgroundMode(mode);
  c.ClearClip();
  if (&c == &gMainDc.window) MarkWindowDirty(ViewRect());
}

void ResetNcMotion() {
  // The NURBS hooks are left alone, so their wiring survives a reset.
  gNcPathDisplay = NcPathDisplay{};
}

}  // namespace korvel
