#include "work/row_kernel.h"

#include <algorithm>
#include <cmath>

#include "settings/services/view_services.h"

namespace korvel {

CutStepSnapshot gCutStepSnapshot;

namespace {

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

void MarkAround(Band& b, std::uint64_t /*index*/, int ix, int iy) {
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
double MeasureUnderNeck(Band& b, double z0, double d, double r, double z, float w) {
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

// Cuts a node whose material stands above the tool surface zf: its attribute
// and line layers, the interference and length checks, the removed volume,
// the watch point, the new height and the view damage.
inline void CutNode(Band& b, std::uint64_t idx, int ix, int iy, float w, float zf, double d,
                    double r, bool cutter, double dx, double dy, double areaWeight,
                    int displayRow) {
  const CutStepSnapshot& s = b.s;
  const ActiveToolGeometry& g = s.g;
  SlicePartialResults& part = b.part;
  CutStepResults& res = part.results;
  const double z0 = s.step.toolPoint[2];
  const double rs2 = g.shankRadiusSq, ro2 = g.outerRadiusSq;
  const int kind = s.shape.lengthKind;
  const int arborMode = s.arborCheckMode;
  std::uint8_t* attrs = s.attributes;
  auto root = [&]() {
    if (r < 0) r = std::sqrt(d);
    return r;
  };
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
  if (s.radiusOffsetPaint) MarkAround(b, idx, ix, iy);

  if (cutter) {
    if (s.rapidCheckMove) {
      part.marksRaised = 1;
      MarkAround(b, idx, ix, iy);
      RecordExtent(part, d, zf, z0);
    } else {
      if (g.chipWidthRadiusSq > 0 && s.chipWidthCheckMode > 0) {
        if (s.chipWidthCheckMode == 1) {
          part.report.tipWidth = std::max(part.report.tipWidth, s.diameter / 2 - root());
        } else if (d < g.chipWidthRadiusSq) {
          MarkAround(b, idx, ix, iy);
          res.overChipFlag = 1;
          part.marksRaised = 1;
          RecordExtent(part, d, zf, z0);
        }
      }
      if (s.heightCheckMode == 1) {
        part.report.cuttingHeight = std::max(part.report.cuttingHeight, w - z0);
      } else if (s.heightCheckMode >= 2 && w > s.step.heightLimit) {
        MarkAround(b, idx, ix, iy);
        res.overLengthFlag = 1;
        part.marksRaised = 1;
        RecordExtent(part, d, zf, z0);
      }
    }
  } else {
    if (s.rapidCheckMove && d <= rs2 && kind > 10) {
      part.marksRaised = 1;
      MarkAround(b, idx, ix, iy);
      RecordExtent(part, d, zf, z0);
    }
    if (arborMode < 3) {
      if (!(d <= rs2 && kind >= 10)) attrs[idx] |= 0x01;
    } else {
      bool contact = true;
      if (d > ro2) {
        MarkAround(b, idx, ix, iy);
        res.attachmentFlag = 1;
      } else if (d > rs2) {
        MarkAround(b, idx, ix, iy);
        res.holderFlag = 1;
      } else if (kind < 10) {
        MarkAround(b, idx, ix, iy);
        res.taperFlag = 1;
      } else {
        contact = false;
      }
      if (contact) {
        part.marksRaised = 1;
        RecordExtent(part, d, zf, z0);
      }
    }
  }

  if (s.countVolume) {
    double depth = static_cast<double>(w) - zf;
    double v = depth * areaWeight;
    if (ix == 0 || ix == s.lastColumn) v *= 0.5;
    if (s.smallMove.on && depth > s.smallMove.depthThreshold &&
        g.upperRadius - root() < s.smallMove.bandWidth) {
      v *= s.smallMove.factor;
    }
    res.removedVolume += v;
    if (s.vValueTorque) res.volumeTimesRadius += root() * v;
  }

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

// One walk of row iy from column start towards end (dir +1 or -1).
void Walk(Band& b, int iy, double dy, double areaWeight, int displayRow, int start, int end,
          int dir, int walkSide) {
  const CutStepSnapshot& s = b.s;
  const ActiveToolGeometry& g = s.g;
  SlicePartialResults& part = b.part;
  CutStepResults& res = part.results;
  const double X = s.step.toolPoint[0];
  const double z0 = s.step.toolPoint[2];
  const double zc = s.step.cornerCentreZ;
  const int side = s.step.sideCode;
  const bool own = side == walkSide;
  const bool behind = (side == 2 && dy >= 0) || (side == -2 && dy <= 0);
  const bool clearance = s.step.clearanceTest != 0;
  const double dy2 = dy * dy;
  const double presetC = std::fabs(dy) - g.toolClearanceMargin;
  const double ru2 = g.upperRadiusSq, rs2 = g.shankRadiusSq, ro2 = g.outerRadiusSq;
  const int kind = s.shape.lengthKind;
  const int arborMode = s.arborCheckMode;
  const bool attachment = s.attachmentMounted != 0;
  float* heights = s.heights;
  const std::uint64_t rowBase = static_cast<std::uint64_t>(iy) * static_cast<std::uint64_t>(s.nx);
  float p = static_cast<float>(z0);

  for (int ix = start; dir > 0 ? ix <= end : ix >= end; ix += dir) {
    const std::uint64_t idx = rowBase + static_cast<std::uint64_t>(ix);
    const float w = heights[idx];
    const double dx = X - s.coordinates[ix];
    double d = -1;
    auto distance = [&]() {
      if (d < 0) d = behind ? dx * dx : own ? dy2 : dx * dx + dy2;
      return d;
    };
    if (clearance) {
      distance();
      double c = behind ? std::fabs(dx) - g.toolClearanceMargin
                 : own  ? presetC
                        : std::sqrt(d) - g.toolClearanceMargin;
      double q = c > 0 ? c * c : 0;
      bool haveSurface = false;
      double sv = 0;
      if (q <= ru2) {
        const double rc = c > 0 ? c : 0;
        sv = CutterZoneHeight(s.shape, g, z0, zc, q, [rc] { return rc; });
        haveSurface = true;
      } else if (kind > 10) {
        double c2 = behind ? std::fabs(dx) - g.shankClearanceMargin
                    : own  ? presetC
                           : std::sqrt(d) - g.shankClearanceMargin;
        if (c2 * c2 <= rs2) {
          double rc = std::fabs(c2);
          if (kind == kLength2A) {
            sv = z0 + s.shape.L2 + (rc - g.upperRadius) * g.shoulderSlope;
          } else if (c2 * c2 <= g.neckTopRadiusSq) {
            sv = z0 + s.shape.L2 + (rc - g.upperRadius) * g.neckSlope;
          } else {
            sv = z0 + s.shape.L2 + s.shape.L3 + (rc - g.neckTopRadius) * g.shoulderSlope;
          }
          haveSurface = true;
        }
      }
      if (haveSurface) {
        const float svf = static_cast<float>(sv);
        if (w > svf) {
          res.clearanceContactFlag = 1;
        } else if (s.optimizeCutActive && w > static_cast<double>(svf) - 0.1) {
          res.clearanceContactFlag = 2;
        }
        if (res.clearanceContactFlag > 0) RecordExtent(part, d, svf, z0);
      }
    }
    if (w <= p) {
      if (!(arborMode == 1 && kind >= 2 && part.report.taperLength != -1)) continue;
      distance();
      if (!(ru2 < d && d <= rs2)) continue;
    }
    distance();
    if (d > ro2 && !attachment) break;

    double r = -1;
    auto root = [&]() {
      if (r < 0) r = std::sqrt(d);
      return r;
    };
    double z;
    bool cutter = false;
    if (d <= ru2) {
      z = CutterZoneHeight(s.shape, g, z0, zc, d, root);
      cutter = true;
    } else if (d <= rs2) {
      z = NeckZoneHeight(s.shape, g, z0, d, root);
      if (arborMode == 0 && kind < 10) {
        p = static_cast<float>(z);
        continue;
      }
      if (arborMode == 1 && kind >= 1 && kind <= 9) {
        p = static_cast<float>(MeasureUnderNeck(b, z0, d, root(), z, w));
        continue;
      }
    } else {
      if (s.shape.arborDefined && d <= ro2) {
        if (!HolderZoneHeight(s.shape, g, z0, d, root, &z)) continue;
      } else if (attachment) {
        const double adx = std::fabs(dx), ady = std::fabs(dy);
        const int n = s.attachmentSquares;
        if (n <= 0 || adx > g.attachmentHalfWidth[n] || ady > g.attachmentHalfWidth[n]) continue;
        int i = 1;
        while (i < n && (adx > g.attachmentHalfWidth[i] || ady > g.attachmentHalfWidth[i])) ++i;
        z = z0 + g.attachmentStepTop[i - 1];
      } else {
        continue;
      }
      if (arborMode == 0) {
        p = static_cast<float>(z);
        continue;
      }
      if (arborMode == 1) {
        if (s.shape.arborDefined) {
          z += part.report.protrusion - g.arborStepTop[0];
          const float zr = static_cast<float>(z);
          if (w > zr) part.report.protrusion += static_cast<double>(w) - zr;
          p = zr;
        } else {
          p = static_cast<float>(z);
        }
        continue;
      }
    }
    const float zf = static_cast<float>(z);
    p = zf;
    if (!(w > zf)) continue;

    CutNode(b, idx, ix, iy, w, zf, d, r, cutter, dx, dy, areaWeight, displayRow);
  }
}

}  // namespace

void BeginSlice(CutWorkerRecord& record, const CutStepSnapshot& /*s*/) {
  SlicePartialResults& p = record.partial;
  p.results = CutStepResults{};
  p.damage = ScreenDamageRect{};
  p.extentRecorded = 0;
  p.smallestDistance = 100000.0;
  p.smallestHeight = 0;
  p.largestDistance = 0;
  p.largestHeight = 0;
  p.report = gToolLengthReport;
  p.marksRaised = 0;
  p.stopRequest = 0;
  p.stopLine = 0;
  p.belowMin = 0;
  p.belowMax = -1;
  p.aboveMin = 0;
  p.aboveMax = -1;
}

int CutRowsWorker(CutWorkerRecord& record) {
  const CutStepSnapshot& s = gCutStepSnapshot;
  Band band{s, record.partial, record.firstRow, record.lastRow, record.deferMarks != 0};
  const int step = s.displayStep > 0 ? s.displayStep : 1;
  const double Y = s.step.toolPoint[1];
  for (int iy = record.firstRow; iy <= record.lastRow; ++iy) {
    const bool edgeRow = iy == 0 || iy == s.lastRow;
    const double a = edgeRow ? s.cellArea * 0.5 : s.cellArea;
    const int displayRow = edgeRow ? iy : iy - iy % step;
    const double dy = Y - s.coordinates[iy];
    if (s.step.leftWalk) {
      Walk(band, iy, dy, a, displayRow, s.step.leftStart, s.step.firstColumn, -1, 1);
    }
    if (s.step.rightWalk) {
      Walk(band, iy, dy, a, displayRow, s.step.rightStart, s.step.lastColumn, 1, -1);
    }
  }
  return 0;
}

}  // namespace korvel
