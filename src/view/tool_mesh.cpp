/*
 * Builds a wireframe of the active tool as a body of revolution and draws it over the view. A
 * profile of radius and height pairs, from the tip upward, is swept into rings of points, the
 * rings are projected to screen pixels, and the pixels are joined by lines and circles. All stages
 * share gToolMesh, so the order counts: ViewBuildToolDisplayProfile first, then ProjectToolMesh
 * for a position, then DrawToolOutline, which draws from the stored pixels. ViewRedrawToolOverlay
 * runs the last two and first wipes the previous drawing, using the screen box that drawing left
 * behind.
 */
#include "view/tool_mesh.h"

#include <algorithm>
#include <cmath>

#include "settings/machine/machine_reader.h"
#include "settings/services/nc_shared.h"
#include "settings/services/view_services.h"
#include "settings/tools/active_tool.h"
#include "view/gdi_resources.h"
#include "view/main_dc.h"
#include "view/projection.h"
#include "view/view_state.h"
#include "work/work_model.h"

namespace korvel {

ToolMesh gToolMesh;

namespace {

constexpr double kRingAngle = 0.17453292519943295;  // 10 degrees

// Appends to two vectors owned by the caller. Points go in through Add alone, which keeps both the
// same length; a NaN or infinite value becomes 0 so that it cannot spread into the rings and the
// projection.
struct ProfileBuilder {
  std::vector<double>& r;
  std::vector<double>& h;
  void Add(double radius, double height) {
    r.push_back(std::isfinite(radius) ? radius : 0.0);
    h.push_back(std::isfinite(height) ? height : 0.0);
  }
  int Count() const { return static_cast<int>(r.size()); }
  double LastRadius() const { return r.empty() ? 0 : r.back(); }
  double LastHeight() const { return h.empty() ? 0 : h.back(); }
};

// The test is also false for NaN, so a rounding error just below zero or a bad input gives 0
// instead of NaN.
double Sqrt0(double v) {
  return v > 0 ? std::sqrt(v) : 0.0;
}

// A count of pieces from a length per grid pitch, held to [lo, hi]; without
// a pitch the finest.
int Pieces(double length, double pitch, int lo, int hi) {
  // The negated tests here and for lo also catch NaN. The limits are checked before the cast, so a
  // huge quotient never reaches int. Length 10 at pitch 3 within [2, 4] gives 3.
  if (!(pitch > 0)) return hi;
  const double n = length / pitch;
  if (!(n >= lo)) return lo;
  if (n >= hi) return hi;
  return static_cast<int>(n);
}

bool AttachmentMounted() {
  return gAttachmentTable.attachmentCount > 0 && gActiveAttachment.defined &&
         gActiveAttachment.squareCount > 0;
}

// Sweeps the finished profile round the axis. The buffers only grow, so pointCount and not their
// size tells how much is valid. The pixel buffer holds all x values and then all y values, split
// at the current point count; after a rebuild the old pixels are therefore meaningless until
// ProjectToolMesh has run.
void MakeRings() {
  ToolMesh& m = gToolMesh;
  m.pointCount = static_cast<int>(m.profileRadius.size());
  m.pointsPerRing = kToolRingPoints;
  const std::size_t n = static_cast<std::size_t>(m.pointCount) * kToolRingPoints;
  m.ringX.resize(std::max(n, m.ringX.size()));
  m.ringY.resize(std::max(n, m.ringY.size()));
  m.screenPoints.resize(std::max(2 * n, m.screenPoints.size()));
  for (int i = 0; i < m.pointCount; ++i) {
    for (int k = 0; k < kToolRingPoints; ++k) {
      m.ringX[i * kToolRingPoints + k] = std::cos(k * kRingAngle) * m.profileRadius[i];
      m.ringY[i * kToolRingPoints + k] = std::sin(k * kRingAngle) * m.profileRadius[i];
    }
  }
}

// Appends the cutting part from the centre outward; the caller has already added the point (0, 0),
// so the curves leave out their own start on the axis.
void BuildCuttingPart(ProfileBuilder& p) {
  const ActiveTool& a = gActiveTool;
  const ToolRecord& t = a.tool;
  const ActiveToolGeometry& g = a.geometry;
  const double pitch = gWorkGrid.gridPitch;
  const double flat = g.bottomTangentRadius, tipFlat = g.flatCentreRadius;
  const double slope = g.bottomSlope, r = g.cornerRadius;
  const double cc = g.cornerCentreRadius, ch = g.cornerCentreHeight;
  const double outer = g.sideTangentRadius;
  if (t.type == kToolRadius) {
    // Eleven samples span the arc's full width of 2r, ending at D / 2. With D = 20 and r = 4 they
    // run from radius 2 to 10; the sixth, at radius 6, has u = 0 and so height 0, while both ends
    // stand at ch.
    const double d2 = t.D / 2.0, step = r / 5;
    for (int k = 0; k <= 10; ++k) {
      const double radius = d2 - 2 * r + k * step;
      // Samples at or inside radius e are left out, so the profile may begin partway along the
      // arc.
      if (!(radius > t.e)) continue;
      const double u = r > 0 ? (r - k * step) / r : 0;
      p.Add(radius, k == 0 || k == 10 ? ch : ch * (1 - Sqrt0(1 - u * u)));
    }
    return;
  }
  if (t.type == kToolOval) {
    const double a2 = g.ovalSemiAxisE, b = g.ovalSemiAxisF;
    const int n = Pieces(flat, pitch, 4, 6);
    // A quarter ellipse with half axes a2 outward and b upward. For a2 = 10 and b = 5, radius 6
    // gives 5 * (1 - 0.8) = 1. The last sample is set to flat itself, free of rounding, and from
    // a2 outward the height stays b.
    for (int i = 1; i <= n; ++i) {
      const double radius = i == n ? flat : i * flat / n;
      p.Add(radius, radius < a2 && a2 > 0 ? b * (1 - Sqrt0(1 - radius * radius / (a2 * a2))) : b);
    }
    const double d2 = t.D / 2.0;
    // Here the ellipse is followed by an arc of radius r about (cc, ch), whose last point is put
    // exactly on the side tangent.
    if (t.e > d2) {
      const int m = Pieces(d2 - flat, pitch, 2, 4);
      for (int i = 1; i <= m; ++i) {
        if (i == m) {
          p.Add(outer, ch);
        } else {
          const double radius = flat + i * (d2 - flat) / m;
          p.Add(radius, ch - Sqrt0(r * r - (radius - cc) * (radius - cc)));
        }
      }
    }
    return;
  }
  // Adds the inner edge of the bottom at height 0. The caller starts the outline at ring 1 for
  // this type, so no lines run from the centre to this edge.
  if (t.type == kToolVertical) p.Add(std::max(0.0, flat - t.v), 0);
  if (flat > 0) {
    // With a flat tip the slope starts at its rim, otherwise at the axis. For flat = 6 and slope
    // 0.5, a tipFlat of 2 ends at height 2 and a tipFlat of 0 at height 3.
    if (tipFlat > 0) {
      p.Add(tipFlat, 0);
      p.Add(flat, (flat - tipFlat) * slope);
    } else {
      p.Add(flat, flat * slope);
    }
  }
  if (flat < outer) {
    const int e = std::clamp(static_cast<int>(Pieces(outer - flat, pitch, 5, 10)), 5, 10);
    const bool concave = t.R < 0;
    // A concave corner also gets a point at flat itself, at the arc's own height; for a convex one
    // that point would repeat the end of the bottom.
    for (int i = concave ? 0 : 1; i <= e; ++i) {
      const double v = i == e ? outer : flat + i * (outer - flat) / e;
      double height;
      if (!concave) {
        // Lower quarter of a circle about (cc, ch). With cc = 6, r = 4, ch = 4, radius 8.4 gives 4
        // - 3.2 = 0.8; from cc + r outward the height stays ch.
        height = v - cc < r ? ch - Sqrt0(r * r - (v - cc) * (v - cc)) : ch;
      } else {
        // Here the circle's centre lies at radius cc + r and height ch - r, so the curve bulges
        // the other way. With cc = 6, r = 4, ch = 4, radius 6 gives w = 4 and height 0, and radius
        // 10 gives w = 0 and height 4.
        const double w = r - v + cc;
        height = r > w ? Sqrt0(r * r - w * w) + ch - r : ch - r;
      }
      p.Add(v, height);
    }
  }
}

}  // namespace

// The capacity is a head start and not a limit: MakeRings enlarges the buffers for a longer
// profile. Projection and drawing do nothing until allocated is set.
void ViewAllocToolMesh() {
  ToolMesh& m = gToolMesh;
  m.profileRadius.reserve(kToolProfileCapacity);
  m.profileHeight.reserve(kToolProfileCapacity);
  const std::size_t n = static_cast<std::size_t>(kToolProfileCapacity) * kToolRingPoints;
  m.ringX.resize(std::max(n, m.ringX.size()));
  m.ringY.resize(std::max(n, m.ringY.size()));
  m.screenPoints.resize(std::max(2 * n, m.screenPoints.size()));
  m.allocated = 1;
}

void FreeToolMesh() {
  gToolMesh = ToolMesh{};
}

// Fills only the profile and its part ends; the caller must run MakeRings afterwards. Segment
// starts are not read, each segment being taken to begin where the last one ended. An undefined
// tool leaves the previous profile in place.
void BuildImportedToolProfile() {
  ToolMesh& m = gToolMesh;
  const ToolRecord& t = gActiveTool.tool;
  if (!t.defined) return;
  m.profileRadius.clear();
  m.profileHeight.clear();
  ProfileBuilder p{m.profileRadius, m.profileHeight};
  p.Add(0, 0);
  int cutterEnd = 0, neckEnd = 0;
  bool shankSeen = false;
  const int n =
      t.profile ? std::min<int>(t.profileSegmentCount, static_cast<int>(t.profile->size())) : 0;
  for (int i = 0; i < n; ++i) {
    const ToolProfileSegment& s = (*t.profile)[i];
    // A part code ends the part before it: the first shank segment the
    // cutting part, the first holder segment after it the neck.
    if (s.segmentClass == 2 && !shankSeen) {
      shankSeen = true;
      cutterEnd = p.Count();
    } else if (s.segmentClass == 3 && shankSeen && neckEnd == 0) {
      neckEnd = p.Count();
    }
    if (s.kind == 2 || s.kind == 3) {
      // Kind 2 turns towards smaller angles and kind 3 towards larger ones, so a sweep across 0
      // degrees needs a full turn added or taken off. Kind 2 from 10 to 350 becomes -20, kind 3
      // from 350 to 10 becomes 20. Equal angles give no sweep, not a full circle.
      double sweep = s.endAngle - s.startAngle;
      if (s.kind == 2 && s.endAngle > s.startAngle) {
        sweep -= 360;
      } else if (s.kind == 3 && sweep < 0) {
        sweep += 360;
      }
      // Nine inner points only; the segment's stored end point closes the arc exactly.
      for (int k = 1; k <= 9; ++k) {
        const double a = (s.startAngle + k * sweep / 10) * 0.017453292519943295;
        p.Add(s.centreX + s.radius * std::cos(a), s.centreY + s.radius * std::sin(a));
      }
    }
    p.Add(s.endX, s.endY);
  }
  const int count = p.Count();
  // Zero can stand for "not found" because the first point is already in the list. Without a shank
  // code the whole profile counts as cutter, even if it has holder segments.
  if (cutterEnd == 0) cutterEnd = count;
  if (neckEnd == 0) neckEnd = count;
  m.cutterEnd = cutterEnd;
  m.neckEnd = std::max(neckEnd, cutterEnd);
  m.outlineStart = 0;
}

// Builds the profile from cutter through neck to arbor, then the rings. cutterEnd and neckEnd are
// point counts taken along the way, thus one past the last point of their part; DrawToolOutline
// picks its pens by them.
void ViewBuildToolDisplayProfile(const ArborRecord& arbor) {
  if (ViewNoDisplay()) return;
  ToolMesh& m = gToolMesh;
  const ActiveTool& a = gActiveTool;
  const ToolRecord& t = a.tool;
  const ToolLengthRecord& len = a.length;
  const ActiveToolGeometry& g = a.geometry;
  if (!m.allocated) ViewAllocToolMesh();
  if (t.type == kToolImportDxf) {
    BuildImportedToolProfile();
    MakeRings();
    return;
  }
  m.profileRadius.clear();
  m.profileHeight.clear();
  ProfileBuilder p{m.profileRadius, m.profileHeight};
  p.Add(0, 0);
  m.outlineStart = t.type == kToolVertical ? 1 : 0;
  BuildCuttingPart(p);

  const int kind = len.kind;
  const bool neck = kind == kLength2 || kind == kLength3 || kind == kLength2A || kind == kLength3A;
  const double shank = g.upperRadius;
  const double L1 = len.L[0], L2 = len.L[1], L3 = len.L[2];
  const double neckRadius = len.L[5] / 2.0;
  if (t.type != kToolRadius) {
    if (shank > g.sideTangentRadius) {
      p.Add(shank, g.sideCotangent * shank + g.sideLineOffset);
    }
    // The cutting height is cut off where the neck begins: h = 30 with L2 = 20 stops at 20, so the
    // profile does not turn back down.
    if (p.LastHeight() < t.h) p.Add(shank, neck ? std::min<double>(t.h, L2) : t.h);
  }
  m.cutterEnd = p.Count();
  if (neck) {
    p.Add(shank, L2);
    if (kind == kLength2 || kind == kLength2A) {
      p.Add(neckRadius, L2 + L3);
      if (kind == kLength2A && t.h > L2 + L3) p.Add(neckRadius, t.h);
    } else {
      const double lower = g.neckTopRadius;
      // The shoulder climbs from the neck's top radius to neckRadius. With L2 + L3 = 50, radii 6
      // and 10 and slope 0.5 it ends at 52.
      const double end = L2 + L3 + (neckRadius - lower) * g.shoulderSlope;
      p.Add(lower, L2 + L3);
      p.Add(neckRadius, end);
      if (kind == kLength3A && t.h > end) p.Add(neckRadius, t.h);
    }
    // For these kinds the cutter takes in the neck, which leaves the neck part empty and gives its
    // lines the cutter's pen.
    if (kind == kLength2A || kind == kLength3A) m.cutterEnd = p.Count();
  }
  m.neckEnd = p.Count();

  if (arbor.defined) {
    const int steps = std::clamp(arbor.stepCount, 0, kArborMaxSteps);
    double top[kArborMaxSteps + 1];
    // top[i] is the height at which step i begins, counted up from L1.
    top[0] = L1;
    for (int i = 0; i < steps; ++i) top[i + 1] = top[i] + arbor.heights[i];
    p.Add(p.LastRadius(), L1);
    if (arbor.form == 2) {
      p.Add(arbor.diameters[0] / 2.0, L1);
      for (int i = 0; i < steps; ++i) {
        // In this form diameters belong to the step boundaries, so one more is read than there are
        // steps. Kind 0 goes straight up and then jumps to the next diameter; other kinds run to
        // it as a cone.
        if (arbor.kinds[i] == 0) p.Add(arbor.diameters[i] / 2.0, top[i + 1]);
        p.Add(arbor.diameters[i + 1] / 2.0, top[i + 1]);
      }
    } else {
      for (int i = 0; i < steps; ++i) {
        // A step without a diameter adds no point, but its height still lifts the steps above it.
        if (!(arbor.diameters[i] > 0)) continue;
        // Stacked cylinders rise straight; an outline runs from point to point.
        if (arbor.form == 0) p.Add(arbor.diameters[i] / 2.0, top[i]);
        p.Add(arbor.diameters[i] / 2.0, top[i + 1]);
      }
    }
  } else if (kind != kLengthNone) {
    if (L1 > p.LastHeight()) p.Add(p.LastRadius(), L1);
  } else {
    // With neither arbor nor length, the shank is drawn up to six times its radius, 30 for a
    // radius of 5, unless the profile is already higher.
    const double tip = 6 * p.LastRadius();
    if (tip > p.LastHeight()) p.Add(p.LastRadius(), tip);
  }
  MakeRings();
}

// Places the tool at x, y, z and stores its pixels. It leaves screenBox alone, which
// ViewRedrawToolOverlay relies on to find the old drawing.
void ProjectToolMesh(double x, double y, double z) {
  if (ViewNoDisplay()) return;
  ToolMesh& m = gToolMesh;
  if (!m.allocated || m.pointCount <= 0) {
    m.attachmentSquares = 0;
    return;
  }
  const double bx = gCurrentWorkOffset[0] + x - gWorkBox.originX;
  const double by = gCurrentWorkOffset[1] + y - gWorkBox.originY;
  const double bz = gCurrentWorkOffset[2] + z - gActiveTool.activeShift;
  const std::size_t n = static_cast<std::size_t>(m.pointCount) * kToolRingPoints;
  std::int16_t* sx = m.screenPoints.data();
  std::int16_t* sy = sx + n;
  for (int i = 0; i < m.pointCount; ++i) {
    const double hz = bz + m.profileHeight[i];
    for (int k = 0; k < kToolRingPoints; ++k) {
      const std::size_t at = static_cast<std::size_t>(i) * kToolRingPoints + k;
      ViewProjectToScreen(bx + m.ringX[at], by + m.ringY[at], hz, &sx[at], &sy[at]);
    }
  }
  m.attachmentSquares = 0;
  if (!AttachmentMounted()) return;
  const ActiveToolGeometry& g = gActiveTool.geometry;
  // The squares are stacked from the top of the profile. In each box, corners 0 to 3 are the
  // bottom and 4 to 7 the top; zz rises between the two layers, so the next square starts where
  // this one ends.
  double zz = bz + m.profileHeight[m.pointCount - 1];
  const int squares = std::clamp<int>(gActiveAttachment.squareCount, 0, kMaxAttachmentSquares);
  for (int s = 0; s < squares; ++s) {
    const double hw = g.attachmentDisplayHalfWidth[s];
    CanvasPoint* box = m.attachmentBox + s * kToolAttachmentBoxPoints;
    const double cx[4] = {-hw, hw, hw, -hw}, cy[4] = {-hw, -hw, hw, hw};
    for (int layer = 0; layer < 2; ++layer) {
      for (int k = 0; k < 4; ++k) {
        ProjectToScreenInt(bx + cx[k], by + cy[k], zz, &box[4 * layer + k].x,
                           &box[4 * layer + k].y);
      }
      if (layer == 0) zz += gActiveAttachment.heights[s];
    }
  }
  m.attachmentSquares = squares;
}

// Records the area the drawing covers. With elevationCopy set it spans all projected points;
// otherwise it is a square about point 0, which lies on the axis because the first radius is 0.
void ToolScreenBounds() {
  ToolMesh& m = gToolMesh;
  if (m.pointCount <= 0) return;
  const std::size_t n = static_cast<std::size_t>(m.pointCount) * kToolRingPoints;
  const std::int16_t* sx = m.screenPoints.data();
  const std::int16_t* sy = sx + n;
  int* b = m.screenBox;
  if (gViewState.elevationCopy != 0) {
    b[0] = b[1] = 9999;
    b[2] = b[3] = -9999;
    for (std::size_t i = 0; i < n; ++i) {
      b[0] = std::min<int>(b[0], sx[i]);
      b[1] = std::min<int>(b[1], sy[i]);
      b[2] = std::max<int>(b[2], sx[i]);
      b[3] = std::max<int>(b[3], sy[i]);
    }
    for (int i = 0; i < m.attachmentSquares * kToolAttachmentBoxPoints; ++i) {
      b[0] = std::min(b[0], m.attachmentBox[i].x);
      b[1] = std::min(b[1], m.attachmentBox[i].y);
      b[2] = std::max(b[2], m.attachmentBox[i].x);
      b[3] = std::max(b[3], m.attachmentBox[i].y);
    }
    return;
  }
  auto truncPixels = [](double v) { return v > 0 ? (v < 32767 ? static_cast<int>(v) : 32767) : 0; };
  int f = truncPixels(gViewState.zoom * std::fabs(m.profileRadius[m.pointCount - 1]));
  if (m.attachmentSquares > 0) {
    const double hw = gActiveTool.geometry.attachmentDisplayHalfWidth[m.attachmentSquares - 1];
    // At zoom 2, a last radius of 10 gives 20 pixels and a half width of 15 gives 31, so the
    // attachment sets the size.
    f = std::max(f, truncPixels(gViewState.zoom * hw + 1));
  }
  b[0] = sx[0] - f;
  b[1] = sy[0] - f;
  b[2] = sx[0] + f;
  b[3] = sy[0] + f;
}

void DrawToolOutline(Canvas& c) {
  if (ViewNoDisplay()) return;
  ToolMesh& m = gToolMesh;
  if (!m.allocated || m.pointCount <= 0 || !gActiveTool.tool.defined) return;
  const DisplayPens& pens = gDisplayPens;
  const std::size_t n = static_cast<std::size_t>(m.pointCount) * kToolRingPoints;
  const std::int16_t* sx = m.screenPoints.data();
  const std::int16_t* sy = sx + n;
  auto point = [&](int ring, int k) {
    const std::size_t at = static_cast<std::size_t>(ring) * kToolRingPoints + k;
    return CanvasPoint{sx[at], sy[at]};
  };
  c.SetClip(ViewRect());
  const ToolRecord& t = gActiveTool.tool;
  const bool radiusMill = t.type == kToolRadius;
  // At least 1, so that cutterEnd - 1 is a valid ring below.
  const int cutterEnd = std::clamp(m.cutterEnd, 1, m.pointCount);
  const int neckEnd = std::clamp(m.neckEnd, cutterEnd, m.pointCount);
  // The pen of the generator lines from ring i to ring i + 1.
  auto penFor = [&](int i) -> const Pen& {
    if (radiusMill) {
      if (i == 0) return pens.toolSide;
      if (i == 1 && t.h > gActiveTool.geometry.cornerRadius) return pens.toolSide;
    }
    if (i + 1 < cutterEnd) return pens.toolTop;
    if (i + 1 < neckEnd) return pens.toolSide;
    return pens.arbor;
  };
  for (int i = m.outlineStart; i + 1 < m.pointCount; ++i) {
    c.SetPen(penFor(i));
    for (int k = 0; k < kToolRingPoints; ++k) {
      const CanvasPoint a = point(i, k), b = point(i + 1, k);
      c.MoveTo(a.x, a.y);
      c.LineTo(b.x, b.y);
    }
  }
  // An imported tool brings its holder within its own profile, so it needs no arbor record.
  const bool holder = gActiveTool.arbor.defined || t.type == kToolImportDxf;
  CanvasPoint ring[kToolRingPoints + 1];
  auto closedRing = [&](int i) {
    for (int k = 0; k < kToolRingPoints; ++k) ring[k] = point(i, k);
    ring[kToolRingPoints] = ring[0];
    c.Polyline(ring, kToolRingPoints + 1);
  };
  auto pixels = [](double v) { return v > 0 ? (v < 32767 ? static_cast<int>(v) : 32767) : 0; };
  c.SetPen(pens.toolSide);
  if (gViewState.elevationCopy != 0) {
    closedRing(cutterEnd - 1);
    if (holder) {
      c.SetPen(pens.arbor);
      for (int i = neckEnd; i < m.pointCount; ++i) closedRing(i);
    }
  } else {
    const CanvasPoint tip = point(0, 0);
    c.CircleOutline(tip.x, tip.y, pixels(gViewState.zoom * m.profileRadius[cutterEnd - 1]));
    if (holder) {
      c.SetPen(pens.arbor);
      for (int i = neckEnd; i < m.pointCount; ++i) {
        c.CircleOutline(tip.x, tip.y, pixels(gViewState.zoom * m.profileRadius[i]));
      }
    }
  }
  if (m.attachmentSquares > 0 && (t.type == kToolImportDxf || gActiveTool.length.kind != 0)) {
    c.SetPen(pens.attachment);
    for (int s = 0; s < m.attachmentSquares; ++s) {
      const CanvasPoint* b = m.attachmentBox + s * kToolAttachmentBoxPoints;
      const CanvasPoint bottom[5] = {b[0], b[1], b[2], b[3], b[0]};
      const CanvasPoint top[5] = {b[4], b[5], b[6], b[7], b[4]};
      c.Polyline(bottom, 5);
      for (int k = 0; k < 4; ++k) {
        const CanvasPoint e[2] = {b[k], b[4 + k]};
        c.Polyline(e, 2);
      }
      c.Polyline(top, 5);
    }
  }
  c.ClearClip();
  c.SetPen(pens.nullPen);
  ToolScreenBounds();
  if (&c == &gMainDc.window) {
    MarkWindowDirty({m.screenBox[0], m.screenBox[1], m.screenBox[2] + 2, m.screenBox[3] + 3});
  }
}

// Moves the drawn tool: the old box is restored from back before DrawToolOutline replaces that box
// with the new one.
void ViewRedrawToolOverlay(Canvas& window, const Canvas& back, double x, double y, double z) {
  if (ViewNoDisplay() || !gActiveTool.tool.defined) return;
  ToolMesh& m = gToolMesh;
  ProjectToolMesh(x, y, z);
  const ViewLayout& v = gViewLayout;
  const int x0 = std::max(v.left, m.screenBox[0]), x1 = std::min(v.right, m.screenBox[2]);
  if (x0 < x1) {
    const int y0 = std::max(v.top, m.screenBox[1]);
    const int y1 = std::min(v.bottom, m.screenBox[3] + 2);
    if (y0 < y1) {
      const CanvasRect r{x0, y0, x1 + 1, y1 + 1};
      const CanvasRect saved = window.clip();
      // A narrower clip would leave parts of the old tool standing, so the copy runs without one.
      window.ClearClip();
      window.CopyFrom(back, r, x0, y0);
      window.SetClip(saved);
      if (&window == &gMainDc.window) MarkWindowDirty(r);
    }
  }
  DrawToolOutline(window);
}

// Makes the next ViewRedrawToolOverlay restore this area too; the drawing after that sets the box
// anew.
void GrowToolScreenBox(const CanvasRect& r) {
  if (r.empty()) return;
  int* b = gToolMesh.screenBox;
  b[0] = std::min(b[0], r.left);
  b[1] = std::min(b[1], r.top);
  b[2] = std::max(b[2], r.right);
  b[3] = std::max(b[3], r.bottom);
}

void ResetToolMesh() {
  FreeToolMesh();
}

}  // namespace korvel
