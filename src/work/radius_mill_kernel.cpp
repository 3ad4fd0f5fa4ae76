/*
 * Cuts one tool position of a corner-radius cutter into a height grid by lowering nodes to the
 * tool's underside. CutWithRadiusMill prepares the shared step snapshot, turns a footprint radius
 * into a row range and runs RadiusMillRows over it on the calling thread. Walk then goes along
 * part of a row, picks the cutter, neck or outer profile by squared distance from the axis, and
 * passes nodes standing above that profile to CutNode. Results gather in the band's partial
 * record, and the work state changes only if something was cut.
 */
#include "work/radius_mill_kernel.h"

#include <algorithm>
#include <cmath>

#include "settings/ini/define_settings.h"
#include "settings/machine/machine_reader.h"
#include "settings/tools/active_tool.h"
#include "work/assembly_footprint.h"
#include "work/cut_node.h"
#include "work/cut_workers.h"
#include "work/work_model.h"

namespace korvel {

namespace {

using namespace cutnode;

// PlaceCutFootprint derives the row range from this radius, so too small a value would leave rows
// within the tool's reach unvisited.
double RadiusMillFootprint(double z0, bool clearance) {
  const ActiveToolGeometry& g = gActiveTool.geometry;
  return AssemblyFootprintRadius(z0, clearance, clearance ? g.clearedUpperRadius : g.upperRadius);
}

// One walk of row iy from column start towards end.
void Walk(Band& b, int iy, double dy, double areaWeight, int displayRow, int start, int end,
          bool rightwards) {
  const int dir = rightwards ? 1 : -1;
  const bool left = !rightwards;
  const CutStepSnapshot& s = b.s;
  const ActiveToolGeometry& g = s.g;
  SlicePartialResults& part = b.part;
  CutStepResults& res = part.results;
  const double X = s.step.toolPoint[0];
  const double z0 = s.step.toolPoint[2];
  const double zc = s.step.cornerCentreZ;
  const int side = s.step.sideCode;
  const double sx = std::fabs(s.step.stepX), sy = std::fabs(s.step.stepY);
  const bool behind = (side == 2 && dy >= 0) || (side == -2 && dy <= 0);
  const bool own = (left && side == 1) || (!left && side == -1);
  const bool clearance = s.step.clearanceTest != 0;
  const double c = g.cornerCentreRadius, R2 = g.cornerRadiusSq;
  const double U2 = g.upperRadiusSq, rs2 = g.shankRadiusSq, ro2 = g.outerRadiusSq;
  const double recessSq = g.recessRadiusSq, flat = z0 + s.recessHeight;
  const double ady = std::fabs(dy), dy2 = dy * dy;
  const int kind = s.shape.lengthKind;
  const int arborMode = s.arborCheckMode;
  const bool attachment = s.attachmentMounted != 0;
  float* heights = s.heights;
  const double* coordinates = s.coordinates;
  const std::uint64_t rowBase = static_cast<std::uint64_t>(iy) * static_cast<std::uint64_t>(s.nx);
  // Tool height at the last node evaluated, kept so that the next node can be skipped without
  // computing its profile.
  float p = static_cast<float>(z0);
  bool outer = false;

  // The nodes from start to end in the walk's direction; none when end lies
  // behind start.
  const int count = (end - start) * dir + 1;
  for (int k = 0, ix = start; k < count; ++k, ix += dir) {
    const std::uint64_t idx = rowBase + static_cast<std::uint64_t>(ix);
    const float w = heights[idx];
    const double dx = X - coordinates[ix];
    // Offset from the axis counted positive in the walk's direction, so both directions share the
    // tests below.
    const double dxp = left ? dx : -dx;
    // Beside the path of an axis-parallel step, between the previous and the
    // present position, the cutter is seen at the distance from the path.
    double d, rho = -1;
    // Using the shorter distance is right only from the circle of centres outwards, where a nearer
    // profile point is a lower one. With c = 6, dx = 8, dy = 3 and sy = 5, d is 64 instead of 73.
    if (behind && dxp >= c && sy > ady) {
      d = dx * dx;
      rho = std::fabs(dx);
    } else if (own && ady >= c && sx > dxp) {
      d = dy2;
      rho = ady;
    } else {
      d = dx * dx + dy2;
    }
    // The square root is taken at most once per node and only if a zone needs it; a negative rho
    // means not yet known.
    auto root = [&]() {
      if (rho < 0) rho = std::sqrt(d);
      return rho;
    };
    bool tested = false;
    if (clearance) {
      const double m = g.toolClearanceMargin;
      const double r = root();
      // The clearance test widens the cutter by m, so a node up to m beyond the upper radius is
      // still tested.
      const double q0 = std::max(0.0, r - m);
      if (q0 * q0 <= U2) {
        tested = true;
        double zt;
        if (r >= c) {
          // The profile is read m nearer the circle of centres, which gives a lower height. With c
          // = 6, R2 = 16, m = 1 and r = 9.4, t is 2.4 and zt is zc - 3.2. Closer to the circle
          // than m, t is 0 and zt is the lowest lip point.
          const double t = std::max(0.0, r - m - c);
          zt = zc - std::sqrt(std::max(0.0, R2 - t * t));
        } else if (r + m > s.recessRadius) {
          const double t = std::max(0.0, c - r - m);
          zt = zc - std::sqrt(std::max(0.0, R2 - t * t));
        } else {
          zt = flat;
        }
        const float ztf = static_cast<float>(zt);
        if (w > ztf) {
          res.clearanceContactFlag = 1;
        } else if (s.optimizeCutActive && w > static_cast<double>(ztf) - 0.1) {
          res.clearanceContactFlag = 2;
        }
        if (res.clearanceContactFlag > 0) RecordPartialExtent(part, d, ztf, z0);
      }
    }
    // Inside the circle of centres the lip falls towards the tip, so the
    // prune holds only once the walk has passed it.
    if (outer && p >= w) {
      // Neck nodes in this arbor mode must still reach PassesNeck, even when the height alone
      // would rule out a cut.
      if (!(arborMode == 1 && kind >= 2 && part.report.taperLength != -1 && U2 < d && d <= rs2))
        continue;
    }
    if (d > ro2 && !attachment) {
      // A node inside the widened cutter can lie beyond the outer radius, so the row may end only
      // at one that was not tested.
      if (tested) continue;
      break;
    }
    if (d >= g.bottomTangentRadiusSq || own) outer = true;

    double z;
    const bool cutter = d <= U2;
    if (cutter) {
      if (d <= recessSq) {
        z = flat;
      } else {
        // The lip is an arc about the circle of centres: with c = 6 and R2 = 16, a node at 8.4
        // gives u = -2.4 and z = zc - 3.2.
        const double u = c - root();
        z = zc - std::sqrt(std::max(0.0, R2 - u * u));
      }
    } else if (d <= rs2) {
      z = NeckZoneHeight(s.shape, g, z0, d, root);
      if (PassesNeck(b, kind, arborMode, z0, d, z, w, root, &p)) continue;
    } else {
      if (!OuterZoneHeight(s, z0, d, dx, dy, root, &z)) continue;
      if (PassesHolder(b, arborMode, z, w, &p)) continue;
    }
    // Rounded to float before comparing, because the grid stores floats; a node already at this
    // height is left alone.
    const float zf = static_cast<float>(z);
    p = zf;
    if (!(w > zf)) continue;

    // Material under the recess flat, when the chip check only measures, is
    // left standing and untouched: nothing was cut there.
    const bool underRecess = cutter && d < recessSq;
    if (cutter && !s.rapidCheckMove && underRecess && s.chipWidthCheckMode == 1) {
      part.report.centreHeight = std::max(part.report.centreHeight, static_cast<double>(w) - zf);
      continue;
    }
    CutNode(
        b, idx, ix, iy, w, zf, d, dx, dy, cutter, areaWeight, displayRow,
        [&] {
          if (underRecess && s.chipWidthCheckMode >= 2) OverChip(b, ix, iy, d, zf);
        },
        root);
  }
}

int RadiusMillRows(CutWorkerRecord& record) {
  return CutRows<Walk>(record, false);
}

}  // namespace

void CutWithRadiusMill(const CutStepArguments& a, int side) {
  // This must come first: the tool point and clearance flag read next are taken from the
  // snapshot's step.
  if (!BeginCutStep(a, side)) return;
  const double z0 = gCutStepSnapshot.step.toolPoint[2];
  const double rf = RadiusMillFootprint(z0, gCutStepSnapshot.step.clearanceTest != 0);
  int fr, lr;
  if (!PlaceCutFootprint(a, rf, &fr, &lr)) return;
  FillCutStepSnapshot(a);
  RunRowsOnCallingThread(fr, lr, RadiusMillRows);
  if (gCutStepResults.somethingCut) gWorkState = kChangedWork;
}

}  // namespace korvel
