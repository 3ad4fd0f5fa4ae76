// What a cutting kernel does at one node of a tool position, in the order
// the row kernel does it: the cut node's attribute and line layers, the
// reactions of the assembly's non-cutting parts, the removed volume, the
// watch point, the new height and the view damage; and the under-neck
// measurements of the tool-length report.  The row kernel and the kernels of
// the radius mill and the imported profile share these, so a node cut by any
// of them is cut alike.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "settings/services/view_services.h"
#include "work/row_kernel.h"

namespace korvel::cutnode {

inline void GrowRect(ScreenDamageRect& r, int x, int y) {
  if (x > r.maxX) r.maxX = x;
  if (y > r.maxY) r.maxY = y;
  if (x < r.minX) r.minX = x;
  if (y < r.minY) r.minY = y;
}

inline void RecordExtent(SlicePartialResults& p, double d, double z, double z0) {
  double r = std::sqrt(d);
  p.extentRecorded = 1;
  if (r < p.smallestDistance) {
    p.smallestDistance = r;
    p.smallestHeight = z - z0;
  }
  if (r > p.largestDistance) {
    p.largestDistance = r;
    p.largestHeight = z - z0;
  }
}

// The band being cut, with what the per-node code needs beside the snapshot.
struct Band {
  const CutStepSnapshot& s;
  SlicePartialResults& part;
  int first, last;
  bool defer;
};

inline void MarkAround(Band& b, int ix, int iy) {
  const CutStepSnapshot& s = b.s;
  const int c0 = std::max(ix - 1, 0), c1 = std::min(ix + 1, s.lastColumn);
  for (int jy = iy - 1; jy <= iy + 1; ++jy) {
    if (jy < 0 || jy > s.lastRow) continue;
    if (b.defer && jy < b.first) {
      for (int jx = c0; jx <= c1; ++jx) b.part.markBelow[jx] = 1;
      b.part.belowMin = b.part.belowMax < b.part.belowMin ? c0 : std::min(b.part.belowMin, c0);
      b.part.belowMax = std::max(b.part.belowMax, c1);
      continue;
    }
    if (b.defer && jy > b.last) {
      for (int jx = c0; jx <= c1; ++jx) b.part.markAbove[jx] = 1;
      b.part.aboveMin = b.part.aboveMax < b.part.aboveMin ? c0 : std::min(b.part.aboveMin, c0);
      b.part.aboveMax = std::max(b.part.aboveMax, c1);
      continue;
    }
    std::uint8_t* row = s.attributes + static_cast<std::uint64_t>(jy) * s.nx;
    for (int jx = c0; jx <= c1; ++jx) row[jx] |= 0x01;
  }
}

// Under-neck measurements of the tool-length report (OUTPUT holder check,
// neck zone, length kinds below 10).  Returns the measuring surface.
inline double MeasureUnderNeck(Band& b, double z0, double d, double r, double z, float w) {
  const CutStepSnapshot& s = b.s;
  const ActiveToolGeometry& g = s.g;
  ToolLengthReport& rep = b.part.report;
  const double surface = z + (rep.underNeckLength - s.shape.L2);
  if (s.shape.lengthKind == kLength3) {
    double m;
    if (d <= g.neckTopRadiusSq) {
      m = z0 + rep.underNeckLength;
      if (d > g.gridUpperRadiusSq) m += (r - g.upperRadius - g.gridUpperMargin) * g.neckSlope;
    } else {
      m = z0 + rep.underNeckLength + s.shape.L3;
      if (d > g.gridNeckRadiusSq) m += (r - g.neckTopRadius - g.gridNeckMargin) * g.shoulderSlope;
    }
    if (w > m) rep.underNeckLength += w - m;
    const double shoulder = z0 + s.shape.L2 + (r - g.upperRadius) * g.shoulderSlope;
    if (rep.taperLength >= 0 && w > shoulder) {
      if (s.L4 <= 0) {
        double t = w - shoulder;
        if (t >= rep.taperLength) rep.taperLength = t;
      } else if (w <= z0 + s.shape.L2 + (r - g.upperRadius) * g.neckSlope) {
        double t = g.neckSlope * (w - shoulder) / (g.neckSlope - g.shoulderSlope);
        if (t >= rep.taperLength) rep.taperLength = t;
      } else {
        rep.taperLength = -1;
      }
    }
    return surface;
  }
  double m = z0 + rep.underNeckLength;
  if (d > g.gridUpperRadiusSq) m += (r - g.upperRadius - g.gridUpperMargin) * g.shoulderSlope;
  if (w > m) rep.underNeckLength += w - m;
  if (rep.taperLength >= 0) {
    float f = static_cast<float>(z0 + s.shape.L2 + g.shoulderSlope * (r - g.upperRadius)) +
              static_cast<float>((rep.taperSlope - g.shoulderSlope) * (r - g.upperRadius));
    if (w > f) {
      if (r == g.upperRadius) {
        rep.taperLength = -1;
      } else {
        rep.taperSlope += (w - f) / (r - g.upperRadius);
        rep.taperLength = (g.shankRadius - g.upperRadius) * rep.taperSlope;
      }
    }
  }
  return surface;
}

// The holder or attachment surface beyond the shank radius (squared distance
// d, offsets dx, dy from the axis).  False when no part of the assembly
// stands over the node.
template <typename RadiusOf>
inline bool OuterZoneHeight(const CutStepSnapshot& s, double z0, double d, double dx, double dy,
                            RadiusOf radius, double* z) {
  const ActiveToolGeometry& g = s.g;
  if (s.shape.arborDefined && d <= g.outerRadiusSq) {
    return HolderZoneHeight(s.shape, g, z0, d, radius, z);
  }
  if (!s.attachmentMounted) return false;
  const double adx = std::fabs(dx), ady = std::fabs(dy);
  const int n = s.attachmentSquares;
  if (n <= 0 || adx > g.attachmentHalfWidth[n] || ady > g.attachmentHalfWidth[n]) return false;
  int i = 1;
  while (i < n && (adx > g.attachmentHalfWidth[i] || ady > g.attachmentHalfWidth[i])) ++i;
  *z = z0 + g.attachmentStepTop[i - 1];
  return true;
}

// The protrusion measurement of an OUTPUT holder check at a holder or
// attachment node of surface z: returns the surface the walk goes on with.
inline float MeasureProtrusion(Band& b, double z, float w) {
  const CutStepSnapshot& s = b.s;
  if (!s.shape.arborDefined) return static_cast<float>(z);
  z += b.part.report.protrusion - s.g.arborStepTop[0];
  const float zr = static_cast<float>(z);
  if (w > zr) b.part.report.protrusion += static_cast<double>(w) - zr;
  return zr;
}

// The attribute byte with the cut direction and the pen, the line number,
// the something-cut flag and the radius-compensation paint of a cut node.
inline void MarkCut(Band& b, std::uint64_t idx, int ix, int iy, double dx, double dy) {
  const CutStepSnapshot& s = b.s;
  SlicePartialResults& part = b.part;
  CutStepResults& res = part.results;
  std::uint8_t* attrs = s.attributes;
  std::uint8_t byte = attrs[idx];
  if (s.fastRun) {
    byte = s.penCode;
  } else {
    byte &= static_cast<std::uint8_t>(~0x30);
    int code;
    if (s.noXyMotion) {
      byte |= 0x30;
      code = 1;
    } else {
      const double cross = s.motionX * dy - s.motionY * dx;
      if (cross < 0) {
        byte |= 0x10;
        code = 2;
      } else if (cross > 0) {
        byte |= 0x20;
        code = 3;
      } else {
        code = 0;
      }
    }
    res.directionSummary = FoldDirection(res.directionSummary, code);
    byte = static_cast<std::uint8_t>((byte & 0xB0) | s.penCode);
  }
  attrs[idx] = byte;
  if (b.defer && iy == b.first) part.cutFirstRow[ix] = 1;
  if (s.lineNumbers) s.lineNumbers[idx] = s.lineNumber;
  res.somethingCut = 1;
  if (s.radiusOffsetPaint) MarkAround(b, ix, iy);
}

// A contact that paints around the node, raises the marks state and records
// the extent.
inline void Contact(Band& b, int ix, int iy, double d, double zf) {
  MarkAround(b, ix, iy);
  b.part.marksRaised = 1;
  RecordExtent(b.part, d, zf, b.s.step.toolPoint[2]);
}

// The reactions to a cut by the neck, shank, holder or attachment.
inline void OuterCutChecks(Band& b, std::uint64_t idx, int ix, int iy, double d, double zf) {
  const CutStepSnapshot& s = b.s;
  const ActiveToolGeometry& g = s.g;
  CutStepResults& res = b.part.results;
  const double rs2 = g.shankRadiusSq, ro2 = g.outerRadiusSq;
  const int kind = s.shape.lengthKind;
  if (s.rapidCheckMove && d <= rs2 && kind > 10) Contact(b, ix, iy, d, zf);
  if (s.arborCheckMode < 3) {
    if (!(d <= rs2 && kind >= 10)) s.attributes[idx] |= 0x01;
    return;
  }
  if (d > ro2) {
    res.attachmentFlag = 1;
  } else if (d > rs2) {
    res.holderFlag = 1;
  } else if (kind < 10) {
    res.taperFlag = 1;
  } else {
    return;  // a cutting shank raises nothing
  }
  Contact(b, ix, iy, d, zf);
}

// The over-length check (and its OUTPUT measurement) of a cutter node.
inline void LengthCheck(Band& b, int ix, int iy, double d, float w, double zf) {
  const CutStepSnapshot& s = b.s;
  if (s.heightCheckMode == 1) {
    b.part.report.cuttingHeight = std::max(b.part.report.cuttingHeight, w - s.step.toolPoint[2]);
  } else if (s.heightCheckMode >= 2 && w > s.step.heightLimit) {
    b.part.results.overLengthFlag = 1;
    Contact(b, ix, iy, d, zf);
  }
}

// The removed volume of a node cut from w to zf at radius r (taken from d
// when asked).
template <typename RadiusOf>
inline void CountVolume(Band& b, int ix, float w, float zf, double areaWeight, RadiusOf root) {
  const CutStepSnapshot& s = b.s;
  if (!s.countVolume) return;
  CutStepResults& res = b.part.results;
  double depth = static_cast<double>(w) - zf;
  double v = depth * areaWeight;
  if (ix == 0 || ix == s.lastColumn) v *= 0.5;
  if (s.smallMove.on && depth > s.smallMove.depthThreshold &&
      s.g.upperRadius - root() < s.smallMove.bandWidth) {
    v *= s.smallMove.factor;
  }
  res.removedVolume += v;
  if (s.vValueTorque) res.volumeTimesRadius += root() * v;
}

// The watch point, the new height and the view damage.
inline void StoreHeight(Band& b, std::uint64_t idx, int ix, int iy, float w, float zf,
                        int displayRow) {
  const CutStepSnapshot& s = b.s;
  SlicePartialResults& part = b.part;
  if (!s.mainWindowIconic) {
    if (idx == s.watchNode && (!s.watchFirstCutOnly || s.watchPickedHeight == w) &&
        s.mainFileLine != s.watchLastStopLine) {
      part.stopRequest = 1;
      part.stopLine = s.mainFileLine;
    }
  }
  s.heights[idx] = zf;
  if (!s.mainWindowIconic && s.step.callType != 3 && s.projectedX) {
    std::int16_t* px = s.projectedX + idx;
    std::int16_t* py = s.projectedY + idx;
    const int oldX = *px, oldY = *py;
    ProjectToScreen(s.coordinates[ix], s.coordinates[iy], zf, px, py);
    GrowRect(part.damage, *px, *py);
    if (iy == displayRow && (ix % s.displayStep == 0 || ix == s.lastColumn)) {
      GrowRect(part.damage, oldX, oldY);
    }
  }
}

}  // namespace korvel::cutnode
