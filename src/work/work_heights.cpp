#include "work/work_heights.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "settings/controller/controller_reader.h"
#include "settings/ini/define_settings.h"
#include "settings/machine/machine_reader.h"
#include "settings/services/nc_shared.h"
#include "settings/tools/active_tool.h"
#include "work/run_shared.h"
#include "work/tool_profile_height.h"
#include "work/tool_profile_zones.h"
#include "work/work_model.h"

namespace korvel {

namespace {

// The grid columns (or rows) of a range [a, b] in the grid frame: the first
// is ceil(a / p), the last the integer part of b / p (toward zero), both
// brought into the grid.  False when the range misses the grid.
bool GridRange(double a, double b, double p, std::int32_t n, std::int32_t* first,
               std::int32_t* last) {
  const double lo = std::ceil(a / p);
  const double hi = std::trunc(b / p);
  if (!(lo < n) || !(hi >= 0)) return false;
  *first = lo < 0 ? 0 : static_cast<std::int32_t>(lo);
  *last = hi > n - 1 ? n - 1 : static_cast<std::int32_t>(hi);
  return true;
}

int AxisIndex(int which) {
  const int a = gControllerSettings.workAxisIndices[which];
  return (a >= 0 && a <= 2) ? a : which;
}

double ToGridX(double x) {
  return x + gCurrentWorkOffset[AxisIndex(0)] - gWorkBox.originX;
}
double ToGridY(double y) {
  return y + gCurrentWorkOffset[AxisIndex(1)] - gWorkBox.originY;
}
double ToHeightFrame(double z) {
  return z + gCurrentWorkOffset[AxisIndex(2)] - gActiveTool.activeShift;
}

bool HaveWork() {
  return gWorkState != kNoWork && gWorkHeights.current && gWorkGrid.nx > 0 && gWorkGrid.ny > 0 &&
         gWorkGrid.gridPitch > 0 &&
         gWorkViewArrays.nodeCoordinates.count >=
             static_cast<std::uint64_t>(std::max(gWorkGrid.nx, gWorkGrid.ny));
}

int AttachmentSquares() {
  return std::clamp(static_cast<int>(gActiveAttachment.squareCount), 0, kMaxAttachmentSquares);
}

// How far from the tool axis the assembly can touch the work.
double WindowRadius() {
  const ActiveTool& t = gActiveTool;
  const ActiveToolGeometry& g = t.geometry;
  const int mode = gDefineSettings.arborCheckMode;
  if (mode >= 1 && mode <= 4) {
    if (t.attachmentMounted) return g.attachmentHalfWidth[AttachmentSquares()];
    if (t.arbor.defined) {
      const int n = std::clamp(t.arbor.stepCount, 0, kArborMaxSteps);
      if (t.arbor.form == 2 && n >= 1 && t.arbor.kinds[n - 1] != 0) return g.arborStepRadius[n + 1];
      return g.arborStepRadius[n];
    }
  }
  return std::max(g.clearedUpperRadius, g.shankRadius);
}

// The outline height of the assembly over a node at squared reduced distance
// d (dx, dy from the axis) with the tip at h.  False when the node is passed
// (it lies beside the attachment's squares).
bool OutlineHeight(const ToolProfileShape& shape, float h, double d, double dx, double dy,
                   float* out) {
  const ActiveTool& t = gActiveTool;
  const ActiveToolGeometry& g = t.geometry;
  const bool holderCounts = gDefineSettings.arborCheckMode != 0;
  if (d <= g.bottomTangentRadiusSq || d <= g.sideTangentRadiusSq || d <= g.upperRadiusSq) {
    *out = GetToolProfileHeightSq(h, h + g.cornerCentreHeight, d);
    return true;
  }
  if (d <= g.shankRadiusSq) {
    // The shoulder, neck and shank with the radii enlarged for the grid.
    *out = static_cast<float>(NeckZoneHeightOf<true>(shape, g, h, d, [d] { return std::sqrt(d); }));
    return true;
  }
  if (!holderCounts) return false;
  if (t.arbor.defined && d <= g.outerRadiusSq) {
    *out = GetToolProfileHeightSq(h, h + g.cornerCentreHeight, d);
    return true;
  }
  if (t.attachmentMounted) {
    const int n = AttachmentSquares();
    const double adx = std::fabs(dx), ady = std::fabs(dy);
    if (n <= 0 || adx > g.attachmentHalfWidth[n] || ady > g.attachmentHalfWidth[n]) return false;
    int k = 1;
    while (k < n && (adx > g.attachmentHalfWidth[k] || ady > g.attachmentHalfWidth[k])) ++k;
    *out = static_cast<float>(h + g.attachmentStepTop[k - 1]);
    return true;
  }
  return false;
}

}  // namespace

int FindCellAboveHeight(const double a[2], const double b[2], double z, double out[2],
                        int cuttingMode) {
  if (IsPathDrawing(cuttingMode) || !HaveWork()) return 0;
  const double zt = ToHeightFrame(z);
  const double ax = ToGridX(a[0]), bx = ToGridX(b[0]);
  const double ay = ToGridY(a[1]), by = ToGridY(b[1]);
  const double p = gWorkGrid.gridPitch;
  std::int32_t i0, i1, j0, j1;
  if (!GridRange(std::min(ax, bx), std::max(ax, bx), p, gWorkGrid.nx, &i0, &i1) ||
      !GridRange(std::min(ay, by), std::max(ay, by), p, gWorkGrid.ny, &j0, &j1))
    return 0;
  const float* H = gWorkHeights.current;
  const double* table = gWorkViewArrays.nodeCoordinates.data.get();
  const std::int64_t nx = gWorkGrid.nx;
  for (std::int32_t j = j0; j <= j1; ++j) {
    const float* row = H + j * nx;
    for (std::int32_t i = i0; i <= i1; ++i) {
      if (row[i] > zt) {
        out[0] = gWorkBox.originX + table[i] - gCurrentWorkOffset[AxisIndex(0)];
        out[1] = gWorkBox.originY + table[j] - gCurrentWorkOffset[AxisIndex(1)];
        return 1;
      }
    }
  }
  return 0;
}

float GetMaxWorkHeightUnderTool(const ToolClearanceQuery& q) {
  if (!HaveWork()) return static_cast<float>(q.s);
  const double p = gWorkGrid.gridPitch;
  const double R = WindowRadius();
  std::int32_t i0, i1, j0, j1;
  if (!GridRange(q.x - R, q.x + R, p, gWorkGrid.nx, &i0, &i1) ||
      !GridRange(q.y - R, q.y + R, p, gWorkGrid.ny, &j0, &j1))
    return static_cast<float>(q.s);
  const ActiveTool& t = gActiveTool;
  const ActiveToolGeometry& g = t.geometry;
  const int mode = gDefineSettings.arborCheckMode;
  const bool attachment = t.attachmentMounted != 0;
  const ToolProfileShape shape = MakeToolProfileShape(t);
  const float* H = gWorkHeights.current;
  const double* table = gWorkViewArrays.nodeCoordinates.data.get();
  const std::int64_t nx = gWorkGrid.nx;
  const std::int32_t last = gWorkGrid.nx - 1;
  // The column of the tool axis, kept within one column of the grid so that
  // a far-off axis cannot overflow.
  const double cd = std::clamp(std::trunc(q.x / p), -1.0, static_cast<double>(gWorkGrid.nx));
  const std::int32_t c = static_cast<std::int32_t>(cd);
  float h = static_cast<float>(q.s);

  for (std::int32_t j = j0; j <= j1; ++j) {
    const float* row = H + j * nx;
    const double dy = q.y - table[j];
    // Each half row walks away from the axis and ends at the first node
    // beyond the footprint; a node not above the outline of the node before
    // it cannot raise the tip (the outline never falls outward).
    auto walk = [&](std::int32_t from, std::int32_t to, int step) {
      float reference = h;
      for (std::int32_t i = from; step < 0 ? i >= to : i <= to; i += step) {
        const float w = row[i];
        if (w <= kNoMaterial || w <= reference) continue;
        const double dx = q.x - table[i];
        const double r = std::sqrt(dx * dx + dy * dy) - g.toolClearanceMargin;
        const double d = r > 0 ? r * r : 0;
        if (mode == 0 ? d > g.cuttingRadiusSq : (!attachment && d > g.outerRadiusSq)) return;
        float outline;
        if (!OutlineHeight(shape, h, d, dx, dy, &outline)) continue;
        reference = outline;
        if (w > outline) h = h + (w - outline);
      }
    };
    if (c >= 0) walk(std::min(c, last), i0, -1);
    if (c + 1 <= last) walk(std::max(c + 1, 0), i1, +1);
  }
  return h;
}

float GetMaxWorkHeightAlongSegment(const double p[3], const double q[3]) {
  // The tool never has to go below where it already is at either end; a
  // move beside or over cut-through parts of the work stays at that height.
  const float floor = static_cast<float>(std::max(ToHeightFrame(p[2]), ToHeightFrame(q[2])));
  if (!HaveWork()) return floor;
  const double px = ToGridX(p[0]), py = ToGridY(p[1]);
  const double qx = ToGridX(q[0]), qy = ToGridY(q[1]);
  float h = floor;
  if (p[0] == q[0] || p[1] == q[1]) {
    const double l = std::hypot(qx - px, qy - py);
    double steps = gPitchSettings.movePitch > 0 ? std::ceil(l / gPitchSettings.movePitch) : 1;
    if (!(steps >= 1)) steps = 1;
    steps = std::min(steps, 2147483647.0);
    const std::int64_t n = static_cast<std::int64_t>(steps);
    for (std::int64_t k = 0; k <= n; ++k) {
      ToolClearanceQuery s;
      if (k == 0) {
        s.x = px;
        s.y = py;
      } else if (k == n) {
        s.x = qx;
        s.y = qy;
      } else {
        s.x = px + k * (qx - px) / n;
        s.y = py + k * (qy - py) / n;
      }
      s.s = h;
      h = std::max(h, GetMaxWorkHeightUnderTool(s));
    }
    return h;
  }
  const double R = WindowRadius();
  const double gp = gWorkGrid.gridPitch;
  std::int32_t i0, i1, j0, j1;
  if (!GridRange(std::min(px, qx) - R, std::max(px, qx) + R, gp, gWorkGrid.nx, &i0, &i1) ||
      !GridRange(std::min(py, qy) - R, std::max(py, qy) + R, gp, gWorkGrid.ny, &j0, &j1))
    return h;
  const float* H = gWorkHeights.current;
  const std::int64_t nx = gWorkGrid.nx;
  for (std::int32_t j = j0; j <= j1; ++j) {
    const float* row = H + j * nx;
    for (std::int32_t i = i0; i <= i1; ++i) {
      if (row[i] > kNoMaterial && row[i] > h) h = row[i];
    }
  }
  return h;
}

}  // namespace korvel
