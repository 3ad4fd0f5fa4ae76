/*
 * Lowers the height grid under a tool described by a chain of line and arc segments.
 * CutWithDxfProfileTool prepares one shared lookup, places the footprint and runs the rows on the
 * calling thread; Walk then compares the tool's height with the material node by node and records
 * cuts and contacts. The lookup must be prepared before a row runs, because Walk reads it without
 * checking whose profile it holds.
 */
#include "work/dxf_profile_kernel.h"

#include <algorithm>
#include <cmath>

#include "settings/ini/define_settings.h"
#include "settings/machine/machine_reader.h"
#include "settings/tools/active_tool.h"
#include "work/cut_node.h"
#include "work/cut_workers.h"
#include "work/work_model.h"

namespace korvel {

namespace {

// Kind 1 is a line, kind 3 the lower half of a circle, and other kinds the upper half. The callers
// pass segments with startX < endX, so the line's division is never by zero. The clamp at 0 keeps
// rounding near an arc's edge from giving the root of a negative number.
inline double SegmentFormula(const ToolProfileSegment& g, double rho) {
  switch (g.kind) {
    case 1:
      return g.startY + (rho - g.startX) * (g.endY - g.startY) / (g.endX - g.startX);
    case 3:
      return g.centreY -
             std::sqrt(std::max(0.0, g.radius * g.radius - (rho - g.centreX) * (rho - g.centreX)));
    default:
      return g.centreY +
             std::sqrt(std::max(0.0, g.radius * g.radius - (rho - g.centreX) * (rho - g.centreX)));
  }
}

inline float SegmentHeight(const ToolProfileSegment& g, double rho) {
  // At the exact end the stored height is used, so no rounding of the formula shows there.
  if (g.endX == rho) return static_cast<float>(g.endY);
  return static_cast<float>(SegmentFormula(g, rho));
}

}  // namespace

void GetDxfProfileHeight(int n, const ToolProfileSegment* segments, double rho, int* segmentClass,
                         float* height) {
  *segmentClass = -1;
  *height = kDxfNoProfileHeight;
  for (int i = 0; i < n; ++i) {
    const ToolProfileSegment& g = segments[i];
    // Vertical and inward segments are passed over; they would also break the line formula.
    if (!(g.startX < g.endX)) continue;
    if (g.endX >= rho) {
      *segmentClass = g.segmentClass;
      *height = SegmentHeight(g, rho);
      return;
    }
  }
}

void DxfProfileLookup::Prepare(const std::shared_ptr<const ToolProfile>& p, int n) {
  n = p ? std::clamp(n, 0, static_cast<int>(std::min<std::size_t>(p->size(), kDxfLookupSize))) : 0;
  // Holding the shared pointer keeps the old profile alive, so an equal address really means the
  // same profile.
  if (p == profile && n == segmentCount) return;
  profile = p;
  segmentCount = n;
  recordCount = 0;
  risingFrom = -1;
  if (n == 0) return;
  const ToolProfileSegment* seg = p->data();
  for (int i = 0; i < n; ++i) {
    const ToolProfileSegment& g = seg[i];
    if (!(g.startX < g.endX)) continue;
    // Ends 3, 5, 4, 8 leave the records 3, 5, 8: any radius the third segment reaches was already
    // reached by the second.
    if (recordCount > 0 && !(g.endX > recordEnd[recordCount - 1])) continue;
    record[recordCount] = i;
    recordEnd[recordCount] = g.endX;
    ++recordCount;
  }
  // Where the height falls with the radius: a falling line, the falling
  // half of an arc, or a drop from one segment's end to the next segment.
  for (int k = 0; k < recordCount; ++k) {
    const ToolProfileSegment& g = seg[record[k]];
    const double lo = k == 0 ? 0.0 : recordEnd[k - 1];
    const double hi = recordEnd[k];
    double fallsTo = -1;
    if (g.kind == 1) {
      if (g.endY < g.startY) fallsTo = hi;
    } else if (g.kind == 3) {
      // A lower arc falls only as far as its centre, an upper arc only beyond it. With centre 2
      // and end 5, kind 3 falls up to 2 and an upper arc up to 5.
      if (lo < g.centreX) fallsTo = std::min(g.centreX, hi);
    } else if (hi > g.centreX) {
      fallsTo = hi;
    }
    if (k + 1 < recordCount) {
      const ToolProfileSegment& next = seg[record[k + 1]];
      // Compared as floats, the precision in which Height gives its answer.
      if (static_cast<float>(SegmentFormula(next, hi)) < static_cast<float>(g.endY)) fallsTo = hi;
    }
    if (fallsTo >= 0) risingFrom = std::max(risingFrom, fallsTo);
  }
}

float DxfProfileLookup::Height(double rho, int* segmentClass) const {
  const double* end = recordEnd + recordCount;
  // Finds the first end not below rho, the same test as endX >= rho in GetDxfProfileHeight.
  const double* it = std::lower_bound(recordEnd, end, rho);
  if (it == end) {
    *segmentClass = -1;
    return kDxfNoProfileHeight;
  }
  const ToolProfileSegment& g = (*profile)[record[it - recordEnd]];
  *segmentClass = g.segmentClass;
  return SegmentHeight(g, rho);
}

namespace {

using namespace cutnode;

DxfProfileLookup gDxfLookup;

// The radius from which the rows to visit are placed. A mounted attachment decides when it yields
// a radius; otherwise the arbor or shank counts when arbor checking is on, and the cutter's upper
// radius when it is off.
double DxfFootprint(double z0, bool clearance) {
  const ActiveTool& t = gActiveTool;
  const ActiveToolGeometry& g = t.geometry;
  bool found = false;
  if (t.attachmentMounted) {
    double r = AttachmentFootprintRadius(z0, &found);
    if (found) return r;
  }
  if (gDefineSettings.arborCheckMode >= 1)
    return t.arbor.defined ? t.arbor.diameters[0] / 2.0 : g.shankRadius;
  return clearance ? g.clearedUpperRadius : g.upperRadius;
}

// One walk of row iy from column start towards end.
void Walk(Band& b, int iy, double dy, double areaWeight, int displayRow, int start, int end,
          bool rightwards) {
  const int dir = rightwards ? 1 : -1;
  const CutStepSnapshot& s = b.s;
  const ActiveToolGeometry& g = s.g;
  const DxfProfileLookup& lookup = gDxfLookup;
  SlicePartialResults& part = b.part;
  CutStepResults& res = part.results;
  const double X = s.step.toolPoint[0];
  const double z0 = s.step.toolPoint[2];
  const int side = s.step.sideCode;
  // On this side of the tool point dy is left out of the zone distance: with dx 3 and dy 4, dz is
  // 9 while d stays 25. The profile itself is still looked up at the full radius 5.
  const bool behind = (side == 2 && dy >= 0) || (side == -2 && dy <= 0);
  const bool clearance = s.step.clearanceTest != 0;
  const double U2 = g.upperRadiusSq, rs2 = g.shankRadiusSq, ro2 = g.outerRadiusSq;
  const double dy2 = dy * dy;
  const int kind = s.shape.lengthKind;
  const bool profileOnly = kind == kLengthNone;
  const int arborMode = s.arborCheckMode;
  const bool attachment = s.attachmentMounted != 0;
  float* heights = s.heights;
  const double* coordinates = s.coordinates;
  const std::uint64_t rowBase = static_cast<std::uint64_t>(iy) * static_cast<std::uint64_t>(s.nx);
  // p is the tool height last met on this walk, starting at the tip. While the profile does not
  // fall outward, material at or below p cannot be reached by later nodes either.
  float p = static_cast<float>(z0);
  // The prune needs a profile that does not fall beyond the previous node.
  bool prune = lookup.risingFrom < 0;

  // The nodes from start to end in the walk's direction; none when end lies
  // behind start.
  const int count = (end - start) * dir + 1;
  for (int k = 0, ix = start; k < count; ++k, ix += dir) {
    const std::uint64_t idx = rowBase + static_cast<std::uint64_t>(ix);
    const float w = heights[idx];
    const double dx = X - coordinates[ix];
    const double d = dx * dx + dy2;
    const double dz = behind ? dx * dx : d;  // the distance that picks zones and ends walks
    double rho = -1;
    auto root = [&]() {
      if (rho < 0) rho = std::sqrt(d);
      return rho;
    };
    auto rootZ = [&]() { return behind ? std::fabs(dx) : root(); };
    if (clearance) {
      const double m = g.toolClearanceMargin;
      // Tests against a tool widened by the margin: with margin 0.5, a node at distance 4 meets
      // the profile height of 3.5. Flag 1 means material above that height, flag 2 material less
      // than 0.1 below it.
      const double q0 = std::max(0.0, root() - m);
      if (q0 * q0 < rs2) {
        int cls;
        const float zt = static_cast<float>(z0 + lookup.Height(root() - m, &cls));
        if (w > zt) {
          res.clearanceContactFlag = 1;
        } else if (s.optimizeCutActive && w > static_cast<double>(zt) - 0.1) {
          res.clearanceContactFlag = 2;
        }
        if (res.clearanceContactFlag > 0) RecordPartialExtent(part, d, zt, z0);
      }
    } else {
      // Clearance tests take neither this skip nor the break below. The exempted nodes, between
      // cutter and shank radius, go on so that the neck test can still see them.
      if (prune && p >= w) {
        if (!(arborMode == 1 && kind >= 2 && part.report.taperLength != -1 && d <= rs2 && U2 < dz &&
              dz <= rs2))
          continue;
      }
      if (dz > ro2 && !attachment) break;
    }
    // Switched on after this node's own skip test, so p can take a height from the rising part
    // before the next node is compared with it.
    if (!prune && root() > lookup.risingFrom) prune = true;

    int cls = -1;
    double z;
    if (profileOnly) {
      z = z0 + lookup.Height(root(), &cls);
      // With neither profile nor attachment here, the height ends up a million above the tip, so
      // the node normally counts as not reached.
      if (cls == -1 && !AttachmentZoneHeight(s, z0, dx, dy, &z)) z = z0 + kDxfNoProfileHeight;
      const float zf = static_cast<float>(z);
      p = zf;
      if (!(w > zf)) continue;
      // Material met by a part that does not cut here is left untouched.
      if ((cls == 0 && s.chipWidthCheckMode == 1) || ((cls == 2 || cls == 3) && arborMode <= 1))
        continue;
      MarkCut(b, idx, ix, iy, dx, dy);
      if (s.rapidCheckMove) Contact(b, ix, iy, dz, zf);
      if (s.chipWidthCheckMode >= 2 && cls == 0) OverChip(b, ix, iy, dz, zf);
      // From mode 2 on, shank, holder or attachment touching material counts as a contact and
      // still lowers the node; from mode 3 on, the part that touched is flagged too.
      if (arborMode >= 2 && (cls == 2 || cls == 3 || cls == -1)) {
        if (arborMode >= 3) {
          if (cls == 2) res.taperFlag = 1;
          if (cls == 3) res.holderFlag = 1;
          if (cls == -1) res.attachmentFlag = 1;
        }
        Contact(b, ix, iy, dz, zf);
      }
      Lower(b, idx, ix, iy, w, zf, areaWeight, displayRow, rootZ);
      continue;
    }

    // Zones go outward by dz: cutter profile up to the upper radius, neck up to the shank radius,
    // then the outer parts.
    const bool cutter = dz <= U2;
    if (cutter) {
      z = z0 + lookup.Height(root(), &cls);
    } else if (dz <= rs2) {
      z = NeckZoneHeight(s.shape, g, z0, dz, rootZ);
      if (PassesNeck(b, kind, arborMode, z0, dz, z, w, rootZ, &p)) continue;
    } else {
      if (!OuterZoneHeight(s, z0, dz, dx, dy, rootZ, &z)) continue;
      if (PassesHolder(b, arborMode, z, w, &p)) continue;
    }
    const float zf = static_cast<float>(z);
    p = zf;
    if (!(w > zf)) continue;
    if (cutter && !s.rapidCheckMove && cls == 0 && s.chipWidthCheckMode == 1) continue;
    CutNode(
        b, idx, ix, iy, w, zf, dz, dx, dy, cutter, areaWeight, displayRow,
        [&] {
          if (cls == 0 && s.chipWidthCheckMode >= 2) OverChip(b, ix, iy, dz, zf);
        },
        rootZ);
  }
}

int DxfRows(CutWorkerRecord& record) {
  return CutRows<Walk>(record, false);
}

}  // namespace

// The results are reset before the first early return, so a step that does nothing leaves none of
// the previous step's results behind. The tool point is read from the snapshot only after
// BeginCutStep has accepted the step. The work counts as changed only when some node was cut.
int CutWithDxfProfileTool(const CutStepArguments& a, int side) {
  ResetStepResults(a.callType, a.stepNumber);
  const ToolRecord& tool = gActiveTool.tool;
  if (tool.profileSegmentCount <= 0 || !tool.profile) return gWorkState;
  gDxfLookup.Prepare(tool.profile, tool.profileSegmentCount);
  if (gDxfLookup.recordCount == 0) return gWorkState;
  if (!BeginCutStep(a, side)) return gWorkState;
  const double z0 = gCutStepSnapshot.step.toolPoint[2];
  const double rf = DxfFootprint(z0, gCutStepSnapshot.step.clearanceTest != 0);
  int fr, lr;
  if (!PlaceCutFootprint(a, rf, &fr, &lr)) return gWorkState;
  FillCutStepSnapshot(a);
  RunRowsOnCallingThread(fr, lr, DxfRows);
  if (gCutStepResults.somethingCut) gWorkState = kChangedWork;
  return gWorkState;
}

}  // namespace korvel
