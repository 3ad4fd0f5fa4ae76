/*
 * Cuts the rows of one band down to the tool's surface at a single tool position. BeginSlice
 * clears a record's partial results for a new step; CutRowsWorker hands Walk to CutRows, which
 * goes through the record's rows. Walk follows one row column by column, finds the tool's height
 * over each node from a squared distance, and passes nodes standing above it to CutNode. The step
 * snapshot must be filled before the bands start; findings go into the band's own partial results.
 */
#include "work/row_kernel.h"

#include <algorithm>
#include <cmath>

#include "settings/services/view_services.h"
#include "work/cut_node.h"

namespace korvel {

CutStepSnapshot gCutStepSnapshot;

namespace {

using namespace cutnode;

// One walk of row iy from column start towards end.
void Walk(Band& b, int iy, double dy, double areaWeight, int displayRow, int start, int end,
          bool rightwards) {
  const int dir = rightwards ? 1 : -1;
  const CutStepSnapshot& s = b.s;
  const ActiveToolGeometry& g = s.g;
  SlicePartialResults& part = b.part;
  CutStepResults& res = part.results;
  const double X = s.step.toolPoint[0];
  const double z0 = s.step.toolPoint[2];
  const double zc = s.step.cornerCentreZ;
  const int side = s.step.sideCode;
  const bool own = side == (rightwards ? -1 : 1);
  const bool behind = (side == 2 && dy >= 0) || (side == -2 && dy <= 0);
  const bool clearance = s.step.clearanceTest != 0;
  const double dy2 = dy * dy;
  const double presetC = std::fabs(dy) - g.toolClearanceMargin;
  const double ru2 = g.upperRadiusSq, rs2 = g.shankRadiusSq, ro2 = g.outerRadiusSq;
  const int kind = s.shape.lengthKind;
  const int arborMode = s.arborCheckMode;
  const bool attachment = s.attachmentMounted != 0;
  float* heights = s.heights;
  const double* coordinates = s.coordinates;
  const std::uint64_t rowBase = static_cast<std::uint64_t>(iy) * static_cast<std::uint64_t>(s.nx);
  // The surface height reached so far on this walk, starting at the tool point's Z; nodes at or
  // below it are normally skipped before any distance is worked out.
  float p = static_cast<float>(z0);

  // Without the clearance test and an attachment, a node beyond the outer
  // radius is either pruned or ends the walk: the walk can stop at the outer
  // circle's chord instead of the box's edge.  One column of margin keeps
  // the exact test with the node's own distance.
  if (!clearance && !attachment && !own) {
    const double reach2 = behind ? ro2 : ro2 - dy2;
    if (reach2 < 0) return;
    const double chord = std::sqrt(reach2);
    const double pitch = s.pitch;
    if (dir > 0) {
      // With X = 10, a chord of 3 and a pitch of 0.5 this gives 26 + 1 = column 27; min keeps an
      // end that is already nearer.
      end = static_cast<int>(std::min<double>(end, std::floor((X + chord) / pitch) + 1));
    } else {
      end = static_cast<int>(std::max<double>(end, std::ceil((X - chord) / pitch) - 1));
    }
  } else if (!clearance && !attachment && own && dy2 > ro2) {
    return;
  }

  // The nodes from start to end in the walk's direction; none when end lies
  // behind start.
  const int count = (end - start) * dir + 1;
  for (int k = 0, ix = start; k < count; ++k, ix += dir) {
    const std::uint64_t idx = rowBase + static_cast<std::uint64_t>(ix);
    const float w = heights[idx];
    const double dx = X - coordinates[ix];
    double d = -1;
    auto distance = [&]() {
      // The side code picks the distance: dx alone when behind, dy alone on the own side, both
      // otherwise. With dx 3 and dy 4 that gives 9, 16 or 25.
      if (d < 0) d = behind ? dx * dx : own ? dy2 : dx * dx + dy2;
      return d;
    };
    if (clearance) {
      distance();
      double c = behind ? std::fabs(dx) - g.toolClearanceMargin
                 : own  ? presetC
                        : std::sqrt(d) - g.toolClearanceMargin;
      // A node closer than the margin has a negative c and counts as standing on the axis. A
      // distance of 3.5 with a margin of 0.5 is looked up at 3.0, which acts like a tool widened
      // by the margin.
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
          const double rc = std::fabs(c2);
          sv = NeckZoneHeight(s.shape, g, z0, c2 * c2, [rc] { return rc; });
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
        if (res.clearanceContactFlag > 0) RecordPartialExtent(part, d, svf, z0);
      }
    }
    if (w <= p) {
      // In arbor mode 1 low nodes still matter inside the neck ring: for length kinds 2 to 9 they
      // go on to MeasureUnderNeck, until taperLength is -1.
      if (!(arborMode == 1 && kind >= 2 && part.report.taperLength != -1)) continue;
      distance();
      if (!(ru2 < d && d <= rs2)) continue;
    }
    distance();
    // Nodes further along the walk lie no nearer, so the row is finished here, unless a mounted
    // attachment may still reach them.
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
      // Arbor mode 0 leaves material under the neck uncut, but p still rises to the neck's height,
      // so lower nodes further along are skipped.
      if (arborMode == 0 && kind < 10) {
        p = static_cast<float>(z);
        continue;
      }
      if (arborMode == 1 && kind >= 1 && kind <= 9) {
        p = static_cast<float>(MeasureUnderNeck(b, z0, d, root(), z, w));
        continue;
      }
    } else {
      if (!OuterZoneHeight(s, z0, d, dx, dy, root, &z)) continue;
      if (PassesHolder(b, arborMode, z, w, &p)) continue;
    }
    const float zf = static_cast<float>(z);
    p = zf;
    if (!(w > zf)) continue;

    CutNode(
        b, idx, ix, iy, w, zf, d, dx, dy, cutter, areaWeight, displayRow,
        [&] {
          if (g.chipWidthRadiusSq > 0 && s.chipWidthCheckMode > 0) {
            if (s.chipWidthCheckMode == 1) {
              part.report.tipWidth = std::max(part.report.tipWidth, s.diameter / 2 - root());
            } else if (d < g.chipWidthRadiusSq) {
              OverChip(b, ix, iy, d, zf);
            }
          }
        },
        root);
  }
}

}  // namespace

// The report starts from the run's values, not from zero, so maxima and a taperLength of -1 carry
// on. The mark vectors keep their contents; only their column ranges are emptied, with max below
// min.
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
  return CutRows<Walk>(record, record.deferMarks != 0);
}

}  // namespace korvel
