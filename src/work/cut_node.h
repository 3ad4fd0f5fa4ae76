// What a cutting kernel does at one node of a tool position, in the order
// the row kernel does it: the cut node's attribute and line layers, the
// reactions of the assembly's non-cutting parts, the removed volume, the
// watch point, the new height and the view damage; and the under-neck
// measurements of the tool-length report; the holder and neck zones the walk
// passes by, and the walk over a record's rows.  The row kernel and the
// kernels of the radius mill and the imported profile share these, so a node
// cut by any of them is cut alike; the whole-move sweep and the scribing
// tool take the paint marks, the watch point and the reactions of the
// non-cutting parts from here too.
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

// The band being cut, with what the per-node code needs beside the snapshot.
// Every band reads the published snapshot: naming it here, rather than
// holding a reference, tells the compiler that the walk's stores leave the
// snapshot's address alone, so the inner loops need not reload it.
struct Band {
  static constexpr const CutStepSnapshot& s = gCutStepSnapshot;
  SlicePartialResults& part;
  int first, last;
  bool defer;
};

// Bit 0 on the node and its neighbours within the grid.  A thread that owns
// only the rows first .. last (defer) leaves the marks on the rows next to
// them in marks (markBelow, markAbove and their column ranges), applied once
// every thread is done.
template <class Marks>
inline void MarkAroundNode(std::uint8_t* attributes, std::int32_t nx, int lastColumn, int lastRow,
                           int first, int last, bool defer, Marks& marks, int ix, int iy) {
  const int c0 = std::max(ix - 1, 0), c1 = std::min(ix + 1, lastColumn);
  for (int jy = iy - 1; jy <= iy + 1; ++jy) {
    if (jy < 0 || jy > lastRow) continue;
    if (defer && jy < first) {
      for (int jx = c0; jx <= c1; ++jx) marks.markBelow[jx] = 1;
      marks.belowMin = marks.belowMax < marks.belowMin ? c0 : std::min(marks.belowMin, c0);
      marks.belowMax = std::max(marks.belowMax, c1);
      continue;
    }
    if (defer && jy > last) {
      for (int jx = c0; jx <= c1; ++jx) marks.markAbove[jx] = 1;
      marks.aboveMin = marks.aboveMax < marks.aboveMin ? c0 : std::min(marks.aboveMin, c0);
      marks.aboveMax = std::max(marks.aboveMax, c1);
      continue;
    }
    std::uint8_t* row = attributes + static_cast<std::uint64_t>(jy) * nx;
    for (int jx = c0; jx <= c1; ++jx) row[jx] |= 0x01;
  }
}

inline void MarkAround(Band& b, int ix, int iy) {
  const CutStepSnapshot& s = b.s;
  MarkAroundNode(s.attributes, s.nx, s.lastColumn, s.lastRow, b.first, b.last, b.defer, b.part, ix,
                 iy);
}

// Whether cutting node idx from height w stops the run at the watch point wp:
// not while the main window is minimised, with the first-cut-only flag only
// while the node keeps its picked height, and once per main-file line (the
// last stop's line is the caller's: a sweep moves it along).  The lines are
// passed by reference, so that only the watch node reads them.
inline bool ReachesWatchPoint(const CutWatchPoint& wp, std::uint64_t idx, float w, int iconic,
                              const int& mainFileLine, const int& lastStopLine) {
  return !iconic && idx == wp.nodeIndex && (!wp.firstCutOnly || wp.pickedHeight == w) &&
         mainFileLine != lastStopLine;
}

// A length kind whose shank cuts like the cutter (LENGTH2A, LENGTH3A).
inline bool CuttingShank(int kind) {
  return kind > 10;
}

// The reactions to a cut by a part above the cutter at squared distance d:
// the contact of a rapid move with a cutting shank (when rapidShank), then
// by the holder check mode the paint bit in byte, or a flag and a contact.
// Without attachmentFlag a cut beyond the holder raises nothing.
template <typename ContactAt>
inline void OuterCutReactions(const ActiveToolGeometry& g, int kind, int arborMode, bool rapidShank,
                              double d, std::uint8_t& byte, int& taperFlag, int& holderFlag,
                              int* attachmentFlag, ContactAt contact) {
  const double rs2 = g.shankRadiusSq;
  const bool shank = d <= rs2, cuttingShank = CuttingShank(kind);
  if (rapidShank && shank && cuttingShank) contact();
  if (arborMode < 3) {
    if (!(shank && cuttingShank)) byte |= 0x01;
    return;
  }
  if (d > g.outerRadiusSq) {
    if (!attachmentFlag) return;
    *attachmentFlag = 1;
  } else if (!shank) {
    holderFlag = 1;
  } else if (!cuttingShank) {
    taperFlag = 1;
  } else {
    return;  // a cutting shank raises nothing
  }
  contact();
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

// The attachment square over a node at offsets dx, dy from the axis; false
// when none is mounted or the node lies outside the largest square.
inline bool AttachmentZoneHeight(const CutStepSnapshot& s, double z0, double dx, double dy,
                                 double* z) {
  const ActiveToolGeometry& g = s.g;
  const double adx = std::fabs(dx), ady = std::fabs(dy);
  const int n = s.attachmentSquares;
  if (!s.attachmentMounted || n <= 0 || adx > g.attachmentHalfWidth[n] ||
      ady > g.attachmentHalfWidth[n])
    return false;
  int i = 1;
  while (i < n && (adx > g.attachmentHalfWidth[i] || ady > g.attachmentHalfWidth[i])) ++i;
  *z = z0 + g.attachmentStepTop[i - 1];
  return true;
}

// The holder or attachment surface beyond the shank radius (squared distance
// d, offsets dx, dy from the axis).  False when no part of the assembly
// stands over the node.
template <typename RadiusOf>
inline bool OuterZoneHeight(const CutStepSnapshot& s, double z0, double d, double dx, double dy,
                            RadiusOf radius, double* z) {
  if (s.shape.arborDefined && d <= s.g.outerRadiusSq) {
    return HolderZoneHeight(s.shape, s.g, z0, d, radius, z);
  }
  return AttachmentZoneHeight(s, z0, dx, dy, z);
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

// The neck zone of a tool whose neck does not cut (length kinds below 10)
// with the holder unchecked or only measured: the walk passes the node by
// and goes on with the surface in *p.  False when the neck cuts the node.
template <typename RadiusOf>
inline bool PassesNeck(Band& b, int kind, int arborMode, double z0, double d, double z, float w,
                       RadiusOf radius, float* p) {
  if (!(kind < 10 && arborMode <= 1)) return false;
  *p = arborMode == 1 && kind >= 1 ? static_cast<float>(MeasureUnderNeck(b, z0, d, radius(), z, w))
                                   : static_cast<float>(z);
  return true;
}

// A holder or attachment node of surface z with the holder unchecked
// (arborMode 0) or only measured (1): the walk passes the node by and goes
// on with the surface in *p.  False when the holder cuts the node.
inline bool PassesHolder(Band& b, int arborMode, double z, float w, float* p) {
  if (arborMode == 0) {
    *p = static_cast<float>(z);
    return true;
  }
  if (arborMode == 1) {
    *p = MeasureProtrusion(b, z, w);
    return true;
  }
  return false;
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
  RecordPartialExtent(b.part, d, zf, b.s.step.toolPoint[2]);
}

// The reactions to a cut by the neck, shank, holder or attachment.
inline void OuterCutChecks(Band& b, std::uint64_t idx, int ix, int iy, double d, double zf) {
  const CutStepSnapshot& s = b.s;
  CutStepResults& res = b.part.results;
  OuterCutReactions(s.g, s.shape.lengthKind, s.arborCheckMode, s.rapidCheckMove != 0, d,
                    s.attributes[idx], res.taperFlag, res.holderFlag, &res.attachmentFlag,
                    [&] { Contact(b, ix, iy, d, zf); });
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
  if (ReachesWatchPoint(s.watch, idx, w, s.mainWindowIconic, s.mainFileLine,
                        s.watch.lastStopLine)) {
    part.stopRequest = 1;
    part.stopLine = s.mainFileLine;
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

// A cutter node over the chip-width limit.
inline void OverChip(Band& b, int ix, int iy, double d, double zf) {
  b.part.results.overChipFlag = 1;
  Contact(b, ix, iy, d, zf);
}

// The removed volume, the watch point, the new height and the view damage.
template <typename RadiusOf>
inline void Lower(Band& b, std::uint64_t idx, int ix, int iy, float w, float zf, double areaWeight,
                  int displayRow, RadiusOf radius) {
  CountVolume(b, ix, w, zf, areaWeight, radius);
  StoreHeight(b, idx, ix, iy, w, zf, displayRow);
}

// A node whose material stands above the surface zf: its attribute and line
// layers, the checks of the cutter (the kernel's own chip check, then the
// length) or of the parts above it, and the lowering.
template <typename ChipCheck, typename RadiusOf>
inline void CutNode(Band& b, std::uint64_t idx, int ix, int iy, float w, float zf, double d,
                    double dx, double dy, bool cutter, double areaWeight, int displayRow,
                    ChipCheck chipCheck, RadiusOf radius) {
  MarkCut(b, idx, ix, iy, dx, dy);
  if (cutter) {
    if (b.s.rapidCheckMove) {
      Contact(b, ix, iy, d, zf);
    } else {
      chipCheck();
      LengthCheck(b, ix, iy, d, w, zf);
    }
  } else {
    OuterCutChecks(b, idx, ix, iy, d, zf);
  }
  Lower(b, idx, ix, iy, w, zf, areaWeight, displayRow, radius);
}

// The rows of a record for the published step: per row the area weight
// (halved on the edge rows, whose cells are half cells), the display row,
// the offset from the tool point, and the walk leftwards and the walk
// rightwards from the tool point.
template <void (*Walk)(Band& b, int iy, double dy, double areaWeight, int displayRow, int start,
                       int end, bool rightwards)>
inline int CutRows(CutWorkerRecord& record, bool deferMarks) {
  const CutStepSnapshot& s = gCutStepSnapshot;
  Band band{record.partial, record.firstRow, record.lastRow, deferMarks};
  const int step = s.displayStep > 0 ? s.displayStep : 1;
  const double Y = s.step.toolPoint[1];
  for (int iy = record.firstRow; iy <= record.lastRow; ++iy) {
    const bool edgeRow = iy == 0 || iy == s.lastRow;
    const double a = edgeRow ? s.cellArea * 0.5 : s.cellArea;
    const int displayRow = edgeRow ? iy : iy - iy % step;
    const double dy = Y - s.coordinates[iy];
    if (s.step.leftWalk)
      Walk(band, iy, dy, a, displayRow, s.step.leftStart, s.step.firstColumn, false);
    if (s.step.rightWalk)
      Walk(band, iy, dy, a, displayRow, s.step.rightStart, s.step.lastColumn, true);
  }
  return 0;
}

}  // namespace korvel::cutnode
