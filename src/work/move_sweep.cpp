#include "work/move_sweep.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <new>
#include <numbers>
#include <type_traits>
#include <vector>

#include "settings/controller/controller_reader.h"
#include "settings/geometry/geometry.h"
#include "settings/ini/define_settings.h"
#include "settings/ini/startup_settings.h"
#include "settings/services/nc_shared.h"
#include "settings/services/run_state.h"
#include "settings/tools/active_tool.h"
#include "settings/tools/tool_table.h"
#include "work/cut_node.h"
#include "work/cut_step.h"
#include "work/run_shared.h"
#include "work/sweep_bands.h"
#include "work/tool_profile_zones.h"
#include "work/work_model.h"

namespace korvel {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// What a lowered node gets beside its height, by branch.
enum NodeChecks : int {
  kChecksNone = 0,  // sloped ball lines, ZX and YZ arcs
  kChecksArc = 1,   // XY arc, within the swept angle: holder and shank checks
  kChecksFull = 2,  // level lines, the XY arc's end disc: with the rapid shank check
};

// What one band keeps of its own: the column tables of a level line along
// Y, and the paint marks its nodes put on the rows next to the band, which
// are applied once every band is done.
struct BandScratch {
  std::vector<float> columnHeight;
  std::vector<std::uint8_t> columnPlain;
  std::vector<std::uint8_t> markBelow, markAbove;  // rows bandLo - 1 and bandHi + 1
  int belowMin = 0, belowMax = -1, aboveMin = 0, aboveMax = -1;
  // The heights of the band's first row before the move, to tell which of
  // its nodes the move lowered.
  std::vector<float> firstRow;
};

// What a band leaves beside the nodes, on a cache line of its own: combined
// into the shared results after the bands in row order.
struct alignas(64) BandResults {
  std::uint32_t job = 0;  // the split move that wrote it
  int cut = 0;
  int result = 0;
  int stopRequest = 0, lastStopLine = 0;
  int taperFlag = 0, holderFlag = 0, marksRaised = 0;
  int extentRecorded = 0;
  double smallestDistance = 1e300, smallestHeight = 0;
  double largestDistance = -1e300, largestHeight = 0;
};

struct Sweep {
  float* heights = nullptr;
  std::uint8_t* attributes = nullptr;
  std::int32_t* lines = nullptr;
  int nx = 0, ny = 0, lastColumn = 0, lastRow = 0;
  double pitch = 0;
  const double* coord = nullptr;  // NodeCoordinateTable
  int cuttingMode = kNoRun;
  // Tool.
  ToolProfileShape shape;
  const ActiveToolGeometry* g = nullptr;
  double recessHeight = 0;
  double f = 0, f2 = 0;  // reach radius of the profile sweeps
  std::uint8_t pen = 0;
  int kind = 0;
  int arborMode = 0;
  // The node update.
  std::int32_t lineValue = 0;
  int mainFileLine = 0;
  int radiusPaint = 0;
  int rapidCheck = 0;
  int iconic = 0;
  double z0 = 0, zc = 0;  // tip and corner-centre height of a level move
  // The rows this sweep may change: all of them on one thread, its band's
  // when the move is split.  Marks beyond them go to the scratch.
  int bandLo = 0, bandHi = 0;
  BandScratch* scratch = nullptr;
  bool columnScans = true;  // the column scans of a level line along Y
  BandResults out;

  double X(int ix) const { return coord[ix]; }

  float P(double r, double d) const {
    return static_cast<float>(
        AssemblyProfileHeight(shape, *g, recessHeight, z0, zc, d, [r] { return r; }));
  }
  float PSq(double d) const {
    return static_cast<float>(
        AssemblyProfileHeight(shape, *g, recessHeight, z0, zc, d, [d] { return std::sqrt(d); }));
  }

  void MarkAround(int ix, int iy) {
    cutnode::MarkAroundNode(attributes, nx, lastColumn, lastRow, bandLo, bandHi, true, *scratch, ix,
                            iy);
  }

  // Lowers node (ix, iy) to h when it stands above it.  d is the squared
  // horizontal distance from the path that gave h.
  [[gnu::always_inline]] inline void Lower(int ix, int iy, float h, double d, bool rapidPaint,
                                           int checks) {
    const std::uint64_t idx = static_cast<std::uint64_t>(iy) * nx + ix;
    const float w = heights[idx];
    if (!(w > h)) return;
    if (cutnode::ReachesWatchPoint(gCutWatchPoint, idx, w, iconic, mainFileLine,
                                   out.lastStopLine)) {
      out.stopRequest = 1;
      out.lastStopLine = mainFileLine;
    }
    heights[idx] = h;
    if (cuttingMode == kSkipCutting) GrowDamageRectForCell(ix, iy, idx, h);
    attributes[idx] = pen;
    if (lines) lines[idx] = lineValue;
    if (radiusPaint) MarkAround(ix, iy);
    if (rapidPaint && rapidCheck) MarkAround(ix, iy);
    out.cut = 1;
    if (checks == kChecksNone || !(d > g->upperRadiusSq)) return;
    // The sweep's reach ends at the holder: no attachment cuts.
    cutnode::OuterCutReactions(*g, kind, arborMode, checks == kChecksFull && rapidCheck, d,
                               attributes[idx], out.taperFlag, out.holderFlag, nullptr, [&] {
                                 MarkAround(ix, iy);
                                 out.marksRaised = 1;
                                 RecordPartialExtent(out, d, h, z0);
                               });
  }

  // Node indices from a to b along an axis of last index `last`; false when
  // the window misses the grid.
  bool Window(double a, double b, int last, int* lo, int* hi) const {
    const double l = std::ceil(a / pitch), h = std::floor(b / pitch);
    if (!(l <= last) || !(h >= 0)) return false;
    *lo = static_cast<int>(std::max(l, 0.0));
    *hi = static_cast<int>(std::min(h, static_cast<double>(last)));
    return *lo <= *hi;
  }
};

// The reach radius of the profile sweeps.
double ReachRadius(double tipZ) {
  const ActiveTool& t = gActiveTool;
  const ActiveToolGeometry& g = t.geometry;
  const int mode = gDefineSettings.arborCheckMode;
  if (mode <= 1) {
    // A cutting shank cuts in these modes too, as it does when stepped.
    return cutnode::CuttingShank(t.length.kind) ? g.shankRadius : g.upperRadius;
  }
  if (!t.arbor.defined) return g.shankRadius;
  const int n = std::clamp(t.arbor.stepCount, 0, kArborMaxSteps);
  for (int i = n; i >= 1; --i) {
    if (gWorkBox.topZ > tipZ + g.arborStepTop[i - 1]) {
      if (t.arbor.form == 2 && t.arbor.kinds[i - 1] != 0) return g.arborStepRadius[i + 1];
      return g.arborStepRadius[i];
    }
  }
  return g.shankRadius;
}

bool AboveTop(double z) {
  // A shared work can be raised by the partner above the recorded top.
  return z > gWorkBox.topZ && !gDmfSettings.workShareMode;
}

// The columns of row y that the disc of radius r, moved from S to E, covers
// (in the XY plane): false when it misses the row.  The swept regions of the
// lines lie within it, so a row's scan can start and end there.
bool CapsuleRow(const Sweep& s, const double S[3], const double E[3], double r, double y, int* from,
                int* to) {
  double lo = 1e300, hi = -1e300;
  for (const double* P : {S, E}) {
    const double q = y - P[1];
    if (q * q <= r * r) {
      const double h = std::sqrt(r * r - q * q);
      lo = std::min(lo, P[0] - h);
      hi = std::max(hi, P[0] + h);
    }
  }
  const double dx = E[0] - S[0], dy = E[1] - S[1];
  const double L2 = dx * dx + dy * dy, L = std::sqrt(L2);
  if (dx == 0 && dy != 0) {
    if (y >= std::min(S[1], E[1]) && y <= std::max(S[1], E[1])) {
      lo = std::min(lo, S[0] - r);
      hi = std::max(hi, S[0] + r);
    }
  } else if (dy == 0 && dx != 0) {
    if (std::fabs(y - S[1]) <= r) {
      lo = std::min(lo, std::min(S[0], E[0]));
      hi = std::max(hi, std::max(S[0], E[0]));
    }
  } else if (L > 0) {
    // Along the row the distance from the path's line and the path parameter
    // are linear in x: w = a - x dy / L, t = b + x dx / L2.
    const double a = (S[0] * dy - (S[1] - y) * dx) / L;
    const double b = (-S[0] * dx + (y - S[1]) * dy) / L2;
    const double w1 = (a - r) * L / dy, w2 = (a + r) * L / dy;
    const double t1 = (0 - b) * L2 / dx, t2 = (1 - b) * L2 / dx;
    const double l = std::max(std::min(w1, w2), std::min(t1, t2));
    const double h = std::min(std::max(w1, w2), std::max(t1, t2));
    if (l <= h) {
      lo = std::min(lo, l);
      hi = std::max(hi, h);
    }
  }
  if (!(lo <= hi)) return false;
  // A column of margin each side keeps the exact tests with the nodes'
  // own coordinates.
  *from = static_cast<int>(std::max(std::floor(lo / s.pitch) - 1, -1.0));
  *to = static_cast<int>(std::min(std::ceil(hi / s.pitch) + 1, 2e9));
  return true;
}

// ---- level lines ----

// A level line along Y, up to its end point, row by row in memory order:
// each column gets its own height at its distance from the path.  Nodes
// whose cut writes more than height, pen and line (interference checks
// beyond the cutter) are left to the column scan.
void SweepBeforeTheEndAlongY(Sweep& s, const double S[3], const double E[3], int c0, int c1, int r0,
                             int r1, bool up) {
  std::vector<float>& columnHeight = s.scratch->columnHeight;
  std::vector<std::uint8_t>& columnPlain = s.scratch->columnPlain;
  const std::size_t n = static_cast<std::size_t>(c1 - c0 + 1);
  try {
    if (columnHeight.size() < n) {
      columnHeight.resize(n);
      columnPlain.resize(n);
    }
  } catch (const std::bad_alloc&) {
    return;
  }
  for (int ix = c0; ix <= c1; ++ix) {
    const double q = s.X(ix) - S[0], q2 = q * q;
    columnPlain[ix - c0] = q2 <= s.f2 && !(q2 > s.g->upperRadiusSq);
    if (columnPlain[ix - c0]) columnHeight[ix - c0] = s.P(std::fabs(q), q2);
  }
  const std::uint64_t watch = gCutWatchPoint.nodeIndex;
  r0 = std::max(r0, s.bandLo);
  r1 = std::min(r1, s.bandHi);
  for (int iy = r0; iy <= r1; ++iy) {
    const double y = s.X(iy);
    if (up ? y > E[1] : y < E[1]) continue;
    const std::uint64_t base = static_cast<std::uint64_t>(iy) * s.nx;
    for (int ix = c0; ix <= c1; ++ix) {
      if (!columnPlain[ix - c0]) continue;
      const std::uint64_t idx = base + static_cast<std::uint64_t>(ix);
      const float h = columnHeight[ix - c0];
      if (!(s.heights[idx] > h)) continue;
      if (idx == watch) {
        s.Lower(ix, iy, h, (s.X(ix) - S[0]) * (s.X(ix) - S[0]), true, kChecksFull);
        continue;
      }
      s.heights[idx] = h;
      s.attributes[idx] = s.pen;
      if (s.lines) s.lines[idx] = s.lineValue;
      s.out.cut = 1;
    }
  }
}

void SweepLevelLineAlongAxis(Sweep& s, const double S[3], const double E[3], bool alongX) {
  // Along Y the roles of rows and columns change.
  const int a = alongX ? 0 : 1, b = alongX ? 1 : 0;
  const int lastA = alongX ? s.lastColumn : s.lastRow;
  const int lastB = alongX ? s.lastRow : s.lastColumn;
  int b0, b1, a0, a1;
  if (!s.Window(S[b] - s.f, S[b] + s.f, lastB, &b0, &b1)) return;
  const bool up = E[a] > S[a];
  if (up ? !s.Window(S[a], E[a] + s.f, lastA, &a0, &a1)
         : !s.Window(E[a] - s.f, S[a], lastA, &a0, &a1))
    return;
  const bool plain = !s.radiusPaint && !s.rapidCheck && s.cuttingMode != kSkipCutting;
  if (!alongX && plain) SweepBeforeTheEndAlongY(s, S, E, b0, b1, a0, a1, up);
  // The column scans below reach only nodes the rows above leave alone (past
  // the end point, or in columns the rows pass over): split into bands, one
  // band takes all of them, each column from its start as on one thread.
  if (!alongX && !s.columnScans) return;
  // The first node past the end point, the same on every line.
  int beyondEnd = up ? a0 : a1;
  {
    const int stop = up ? a1 + 1 : a0 - 1, dir = up ? 1 : -1;
    while (beyondEnd != stop && !(up ? s.X(beyondEnd) > E[a] : s.X(beyondEnd) < E[a]))
      beyondEnd += dir;
  }
  if (alongX) {
    b0 = std::max(b0, s.bandLo);
    b1 = std::min(b1, s.bandHi);
  }
  for (int jb = b0; jb <= b1; ++jb) {
    const double q = s.X(jb) - S[b];
    const double q2 = q * q;
    if (q2 > s.f2) continue;
    const float hRow = s.P(std::fabs(q), q2);
    float cand = hRow;
    bool hit = false;
    int first = up ? a0 : a1;
    const int last = up ? a1 : a0, dir = up ? 1 : -1;
    // Up to the end point every node of the row gets the row's height; where
    // nothing but the height, the pen and the line is written there, the
    // plain loop does it.
    const std::uint64_t stride = alongX ? 1 : static_cast<std::uint64_t>(s.nx);
    const std::uint64_t base = alongX ? static_cast<std::uint64_t>(jb) * s.nx : jb;
    const std::uint64_t watch = gCutWatchPoint.nodeIndex;
    const bool watchHere = watch >= base && (watch - base) % stride == 0 &&
                           (watch - base) / stride <= static_cast<std::uint64_t>(lastA);
    if (!alongX && plain && !(q2 > s.g->upperRadiusSq)) {
      // Done row by row already.
      first = beyondEnd;
    } else if (!s.radiusPaint && !s.rapidCheck && s.cuttingMode != kSkipCutting && !watchHere &&
               !(q2 > s.g->upperRadiusSq)) {
      // Local copies: the byte stores would otherwise reload every pointer.
      float* const hp = s.heights;
      std::uint8_t* const ap = s.attributes;
      std::int32_t* const lp = s.lines;
      const std::uint8_t pen = s.pen;
      const std::int32_t lineValue = s.lineValue;
      bool lowered = false;
      if (alongX) {
        // The nodes are independent: one forward pass of selects over the row.
        const int lo = up ? first : beyondEnd + 1, hi = up ? beyondEnd - 1 : first;
        float* const h = hp + base;
        std::uint8_t* const at = ap + base;
        int any = 0;
        if (lp) {
          std::int32_t* const ln = lp + base;
          for (int i = lo; i <= hi; ++i) {
            const bool low = h[i] > hRow;
            h[i] = low ? hRow : h[i];
            at[i] = low ? pen : at[i];
            ln[i] = low ? lineValue : ln[i];
            any |= low;
          }
        } else {
          for (int i = lo; i <= hi; ++i) {
            const bool low = h[i] > hRow;
            h[i] = low ? hRow : h[i];
            at[i] = low ? pen : at[i];
            any |= low;
          }
        }
        lowered = any != 0;
        first = beyondEnd;
      }
      for (; first != beyondEnd; first += dir) {
        const std::uint64_t idx = base + static_cast<std::uint64_t>(first) * stride;
        if (hp[idx] > hRow) {
          hp[idx] = hRow;
          ap[idx] = pen;
          if (lp) lp[idx] = lineValue;
          lowered = true;
        }
      }
      if (lowered) {
        s.out.cut = 1;
        hit = true;
      }
    }
    for (int ja = first; up ? ja <= last : ja >= last; ja += dir) {
      const int ix = alongX ? ja : jb, iy = alongX ? jb : ja;
      const float w = s.heights[static_cast<std::uint64_t>(iy) * s.nx + ix];
      if (cand >= w) continue;
      const double u = s.X(ja);
      double d = q2;
      if (up ? u > E[a] : u < E[a]) {
        d = (u - E[a]) * (u - E[a]) + q2;
        if (d > s.f2) {
          if (hit) break;
          continue;
        }
        cand = s.PSq(d);
      }
      hit = true;
      s.Lower(ix, iy, cand, d, true, kChecksFull);
    }
  }
}

void SweepLevelLine(Sweep& s, const double S[3], const double E[3]) {
  const double dx = E[0] - S[0], dy = E[1] - S[1];
  if (dy == 0 && dx != 0) return SweepLevelLineAlongAxis(s, S, E, true);
  if (dx == 0 && dy != 0) return SweepLevelLineAlongAxis(s, S, E, false);
  const double L2 = dx * dx + dy * dy, L = std::sqrt(L2);
  if (!(L >= 0.0001)) return;
  const double f = s.f;
  const double nxv = f * -dy / L, nyv = f * dx / L;
  // The start side of the window is the tool's diameter across the path.
  auto range = [f](double s0, double e, double n, double* lo, double* hi) {
    if (e > s0) {
      *lo = std::min(s0 - n, s0 + n);
      *hi = e + f;
    } else {
      *lo = e - f;
      *hi = std::max(s0 - n, s0 + n);
    }
  };
  double xl, xh, yl, yh;
  range(S[0], E[0], nxv, &xl, &xh);
  range(S[1], E[1], nyv, &yl, &yh);
  int c0, c1, r0, r1;
  if (!s.Window(xl, xh, s.lastColumn, &c0, &c1) || !s.Window(yl, yh, s.lastRow, &r0, &r1)) return;
  const float tip = static_cast<float>(s.z0);
  const double tEnd = (L + f) / L;
  r0 = std::max(r0, s.bandLo);
  r1 = std::min(r1, s.bandHi);
  for (int iy = r0; iy <= r1; ++iy) {
    const double y = s.X(iy);
    const float* row = s.heights + static_cast<std::uint64_t>(iy) * s.nx;
    bool hit = false;
    int from, to;
    if (!CapsuleRow(s, S, E, f, y, &from, &to)) continue;
    from = std::max(from, c0);
    to = std::min(to, c1);
    for (int ix = from; ix <= to; ++ix) {
      if (tip >= row[ix]) continue;
      const double x = s.X(ix);
      const double t = ((x - S[0]) * dx + (y - S[1]) * dy) / L2;
      if (t <= 0) continue;  // the start footprint
      float h;
      double d;
      if (t <= 1) {
        const double w = std::fabs((S[0] - x) * dy - (S[1] - y) * dx) / L;
        if (w > f) {
          if (hit) break;
          continue;
        }
        d = w * w;
        h = s.P(w, d);
      } else if (t <= tEnd) {
        d = (x - E[0]) * (x - E[0]) + (y - E[1]) * (y - E[1]);
        if (d > s.f2) {
          if (hit) break;
          continue;
        }
        h = s.PSq(d);
      } else {
        if (hit) break;
        continue;
      }
      hit = true;
      s.Lower(ix, iy, h, d, true, kChecksFull);
    }
  }
}

// ---- sloped ball lines ----

void SweepSlopedBallLine(Sweep& s, const double S[3], const double E[3]) {
  const ActiveToolGeometry& g = *s.g;
  const double R = g.upperRadius, R2 = g.upperRadiusSq, Rc2 = g.cornerRadiusSq;
  const double cch = g.cornerCentreHeight;
  const double dx = E[0] - S[0], dy = E[1] - S[1], dz = E[2] - S[2];
  const double Lxy2 = dx * dx + dy * dy, Lxy = std::sqrt(Lxy2);
  const double zS = S[2] + cch, zE = E[2] + cch;
  s.z0 = std::min(S[2], E[2]);
  int c0, c1, r0, r1;
  if (!(Lxy > 1e-9)) {
    // Straight down: the lower half of the end sphere; up: nothing.
    if (dz >= 0) return;
    if (!s.Window(E[0] - R, E[0] + R, s.lastColumn, &c0, &c1) ||
        !s.Window(E[1] - R, E[1] + R, s.lastRow, &r0, &r1))
      return;
    r0 = std::max(r0, s.bandLo);
    r1 = std::min(r1, s.bandHi);
    for (int iy = r0; iy <= r1; ++iy) {
      for (int ix = c0; ix <= c1; ++ix) {
        const double rho2 =
            (s.X(ix) - E[0]) * (s.X(ix) - E[0]) + (s.X(iy) - E[1]) * (s.X(iy) - E[1]);
        if (rho2 > R2) continue;
        s.Lower(ix, iy, static_cast<float>(zE - std::sqrt(std::max(0.0, Rc2 - rho2))), rho2, true,
                kChecksNone);
      }
    }
    return;
  }
  if (!s.Window(std::min(S[0], E[0]) - R, std::max(S[0], E[0]) + R, s.lastColumn, &c0, &c1) ||
      !s.Window(std::min(S[1], E[1]) - R, std::max(S[1], E[1]) + R, s.lastRow, &r0, &r1))
    return;
  const double L3 = std::sqrt(Lxy2 + dz * dz);
  const double delta = R * std::fabs(dz) / (L3 * Lxy);
  const double stretch = R * L3 / Lxy;
  const double tFar = (Lxy + R) / Lxy;
  const float lowest = static_cast<float>(s.z0);
  const bool ascending = dz > 0;
  // (1 - (t / delta)^2) R2, the start sphere's reach at t; 0 beyond it.
  auto reach = [&](double t) {
    if (delta <= 0) return t == 0 ? R2 : 0.0;
    const double k = t / delta;
    return (1 - k * k) * R2;
  };
  enum { kSkip, kMiss, kCylinder, kSphere };
  const double* const X = s.coord;
  // A row's distance from a line along X, and with it the cylinder's depth
  // below the path, is the same at every node of the row.
  const bool plainNodes = !s.radiusPaint && !s.rapidCheck && s.cuttingMode != kSkipCutting;
  const std::uint64_t watch = gCutWatchPoint.nodeIndex;
  std::uint8_t* const attributes = s.attributes;
  std::int32_t* const lines = s.lines;
  const std::uint8_t pen = s.pen;
  const std::int32_t lineValue = s.lineValue;
  bool lowered = false;
  auto scanRow = [&](auto levelRows, auto plain, int iy, int from, int to) {
    const double y = X[iy];
    const std::uint64_t base = static_cast<std::uint64_t>(iy) * s.nx;
    float* const row = s.heights + base;
    std::uint8_t* const rowAttributes = attributes + base;
    std::int32_t* const rowLines = lines ? lines + base : nullptr;
    const double vy = y - S[1];
    double cRow = 0, cylinderRow = 0;
    if constexpr (levelRows) {
      cRow = std::fabs(vy * dx) / Lxy;
      cylinderRow = std::sqrt(std::max(0.0, 1 - cRow * cRow / R2)) * stretch;
    }
    // Nowhere on the row does the ball go below this (less a margin for the
    // rounding): nodes at or under it keep their height.
    double rowFloor = -1e300;
    if constexpr (levelRows) {
      rowFloor = std::min(std::min(zS, zE) - cylinderRow,
                          zE - std::sqrt(std::max(0.0, Rc2 - cRow * cRow))) -
                 1e-6;
    }
    // The nodes whose t lies well within the end sphere's own stretch, from
    // the end of the cylinder (1 + delta rising, 1 falling) to tFar: their
    // zone is the sphere's whatever the rounding of t, which they need not
    // compute.  A margin in t far wider than its rounding and a node each
    // side keep the nodes near the bounds to the exact test.
    int sphereFrom = 1, sphereTo = 0;
    if (dx != 0) {
      const double eps = 1e-8 * (1 + std::fabs(tFar));
      const double tLo = (ascending ? 1 + delta : 1.0) + eps, tHi = tFar - eps;
      if (tLo < tHi) {
        const double xa = S[0] + (tLo * Lxy2 - vy * dy) / dx;
        const double xb = S[0] + (tHi * Lxy2 - vy * dy) / dx;
        sphereFrom =
            static_cast<int>(std::clamp(std::ceil(std::min(xa, xb) / s.pitch) + 1, -1.0, 2e9));
        sphereTo =
            static_cast<int>(std::clamp(std::floor(std::max(xa, xb) / s.pitch) - 1, -2.0, 2e9));
      }
    }
    bool hit = false;
    for (int ix = from; ix <= to; ++ix) {
      const float w = row[ix];
      if (lowest >= w || static_cast<double>(w) <= rowFloor) continue;
      const double x = X[ix];
      const double vx = x - S[0];
      const double c = levelRows ? cRow : std::fabs(vx * dy - vy * dx) / Lxy;
      const double c2 = c * c;
      double t = 0;
      int zone;
      if (ix >= sphereFrom && ix <= sphereTo) {
        zone = kSphere;
      } else if ((t = (vx * dx + vy * dy) / Lxy2), ascending) {
        if (t <= 0) {
          zone = kSkip;
        } else if (t <= delta) {
          if (c > R) {
            zone = kMiss;
          } else if (c2 <= reach(t)) {
            zone = kSkip;
          } else {
            zone = (t <= 1 || c2 < reach(t - 1)) ? kCylinder : kSphere;
          }
        } else if (t < 1 + delta) {
          zone = c > R ? kMiss : (t < 1 || c2 < reach(t - 1)) ? kCylinder : kSphere;
        } else {
          zone = t <= tFar ? kSphere : kMiss;
        }
      } else {
        auto beforeEnd = [&] { return (t >= 0 || c2 < reach(t)) ? kCylinder : kSkip; };
        if (t < -delta) {
          zone = kSkip;
        } else if (t < 1 - delta) {
          zone = c > R ? kMiss : beforeEnd();
        } else if (t < 1) {
          zone = c > R ? kMiss : c2 <= reach(t - 1) ? kSphere : beforeEnd();
        } else {
          zone = t <= tFar ? kSphere : kMiss;
        }
      }
      double z;
      if (zone == kSkip) continue;
      if (zone == kSphere) {
        const double rho2 = (x - E[0]) * (x - E[0]) + (y - E[1]) * (y - E[1]);
        if (rho2 > R2) {
          zone = kMiss;
        } else {
          // Most of the end sphere stands above what the moves before it
          // left: no root needed to know that.
          const double rest = std::max(0.0, Rc2 - rho2);
          const double above = zE - static_cast<double>(w) - 1e-6;
          if (above > 0 && above * above > rest) {
            hit = true;
            continue;
          }
          z = zE - std::sqrt(rest);
        }
      }
      if (zone == kMiss) {
        if (hit) break;
        continue;
      }
      if (zone == kCylinder) {
        const double depth =
            levelRows ? cylinderRow : std::sqrt(std::max(0.0, 1 - c2 / R2)) * stretch;
        z = zS + t * dz - depth;
      }
      hit = true;
      const float h = static_cast<float>(z);
      if constexpr (plain) {
        // Half the nodes are lowered, at random: selects, not branches.
        const bool low = w > h;
        row[ix] = low ? h : w;
        rowAttributes[ix] = low ? pen : rowAttributes[ix];
        if (rowLines) rowLines[ix] = low ? lineValue : rowLines[ix];
        lowered |= low;
      } else if (w > h) {
        s.Lower(ix, iy, h, c2, true, kChecksNone);
      }
    }
  };
  r0 = std::max(r0, s.bandLo);
  r1 = std::min(r1, s.bandHi);
  for (int iy = r0; iy <= r1; ++iy) {
    const double y = X[iy];
    int from, to;
    if (!CapsuleRow(s, S, E, R, y, &from, &to)) continue;
    from = std::max(from, c0);
    to = std::min(to, c1);
    if (dx != 0) {
      // The nodes behind the start that the move leaves alone (t at most 0
      // rising, below -delta falling); a node of margin keeps the exact test.
      const double tMin = ascending ? 0.0 : -delta;
      const double xb = S[0] + (tMin * Lxy2 - (y - S[1]) * dy) / dx;
      if (dx > 0) {
        from =
            std::max(from, static_cast<int>(std::clamp(std::floor(xb / s.pitch) - 1, -1.0, 2e9)));
      } else {
        to = std::min(to, static_cast<int>(std::clamp(std::ceil(xb / s.pitch) + 1, -1.0, 2e9)));
      }
    }
    if (from > to) continue;
    // Nodes that need more than height, pen and line go through Lower.
    const std::uint64_t base = static_cast<std::uint64_t>(iy) * s.nx;
    const bool plain = plainNodes && !(watch >= base + static_cast<std::uint64_t>(from) &&
                                       watch <= base + static_cast<std::uint64_t>(to));
    if (dy == 0) {
      if (plain) {
        scanRow(std::true_type{}, std::true_type{}, iy, from, to);
      } else {
        scanRow(std::true_type{}, std::false_type{}, iy, from, to);
      }
    } else if (plain) {
      scanRow(std::false_type{}, std::true_type{}, iy, from, to);
    } else {
      scanRow(std::false_type{}, std::false_type{}, iy, from, to);
    }
  }
  if (lowered) s.out.cut = 1;
}

// ---- arcs ----

struct ArcGeometry {
  double Ra = 0;
  double u[3] = {0, 0, 0};  // unit vector from the centre to the start
  double v[3] = {0, 0, 0};  // and to the end
};

ArcGeometry ArcOfMove() {
  const CurrentMove& m = gCurrentMove;
  ArcGeometry a;
  a.Ra = m.startRadius;
  std::copy(m.centreToStart, m.centreToStart + 3, a.u);
  std::copy(m.centreToEnd, m.centreToEnd + 3, a.v);
  if (a.Ra < 0) {
    a.Ra = -a.Ra;
    for (int i = 0; i < 3; ++i) {
      a.u[i] = -a.u[i];
      a.v[i] = -a.v[i];
    }
  }
  return a;
}

void SweepXyArc(Sweep& s, const double E[3], const double O[3]) {
  const CurrentMove& m = gCurrentMove;
  const ArcGeometry arc = ArcOfMove();
  const double Ra = arc.Ra, f = s.f;
  const double C[2] = {m.arcCentre[0] + O[0], m.arcCentre[1] + O[1]};
  // An arc whose start lies on its centre has no band of its own: the box of
  // its end points, widened by the reach, keeps every node within reach.
  double bmin[2] = {std::min(m.moveStart[0], m.moveEnd[0]) - f,
                    std::min(m.moveStart[1], m.moveEnd[1]) - f};
  double bmax[2] = {std::max(m.moveStart[0], m.moveEnd[0]) + f,
                    std::max(m.moveStart[1], m.moveEnd[1]) + f};
  ArcToolEnvelopeBounds(m.motionMode, m.moveStart, m.moveEnd, m.arcCentre, Ra, m.arcAngle, f, bmin,
                        bmax);
  for (int i = 0; i < 2; ++i) {
    bmin[i] += O[i];
    bmax[i] += O[i];
  }
  int c0, c1, r0, r1;
  if (!s.Window(bmin[0], bmax[0], s.lastColumn, &c0, &c1) ||
      !s.Window(bmin[1], bmax[1], s.lastRow, &r0, &r1))
    return;
  const double Ri = Ra - f, Ro = Ra + f;
  const double p = s.pitch;
  const double lastX = s.X(s.lastColumn);
  bool leftPart = true, rightPart = true;
  int leftEnd = c1, rightStart = c0;
  if (std::max(0.0, bmin[0]) > C[0]) {
    leftPart = false;
  } else if (C[0] > std::min(bmax[0], lastX)) {
    rightPart = false;
  } else {
    const int k = static_cast<int>(std::clamp(std::floor(C[0] / p), -1.0, double(s.lastColumn)));
    leftEnd = std::min(k, c1);
    rightStart = std::max(std::min(k + 1, c1), c0);
  }
  const bool cw = m.motionMode == kClockwiseArc;
  const double swept = m.arcAngle;
  const bool fullCircle = swept >= kTwoPi;
  // The bounds of the angle from the start, as cosines: the end at the swept
  // angle, and halfway round the rest of the circle, where the start
  // footprint begins.  kHair in the cosine is a far wider margin in the
  // angle than the rounding of either.
  constexpr double kHair = 1e-9;
  const bool sweptBeyondHalf = swept >= std::numbers::pi + kHair;
  const double cosSwept = std::cos(swept), cosMiddle = -std::cos(swept / 2);
  const bool gapWithinARun = sweptBeyondHalf;
  const float tip = static_cast<float>(s.z0);
  r0 = std::max(r0, s.bandLo);
  r1 = std::min(r1, s.bandHi);
  for (int iy = r0; iy <= r1; ++iy) {
    const double y = s.X(iy);
    const double dy = y - C[1], dy2 = dy * dy;
    if (std::fabs(dy) - Ra > f) continue;
    const float rowBound =
        std::fabs(dy) > Ra ? s.P(std::fabs(dy) - Ra, (std::fabs(dy) - Ra) * (std::fabs(dy) - Ra))
                           : tip;
    const double uq = std::sqrt(std::max(0.0, Ro * Ro - dy2));
    double b = 0;
    bool leftOpen = true, rightOpen = true;
    if (!(dy2 > Ra * Ra)) {
      b = std::sqrt(Ra * Ra - dy2);
      if (Ri > 0 && dy2 < Ri * Ri) {
        const double us = std::sqrt(Ri * Ri - dy2);
        if (bmin[0] > C[0] - us) leftOpen = false;
        if (C[0] + us > bmax[0]) rightOpen = false;
      }
    }
    // One run from the arc circle's crossing away from it.  Along a run the
    // distance from the arc circle only grows, so a miss beyond the reach
    // ends it and a height within the swept angle bounds all that follows.
    // When the gap between the ends is under half a turn one run can hold
    // all of it, from the band by one end through the end disc and the start
    // footprint into the band by the other: then a miss by the end disc does
    // not end the run, and an end disc height bounds what follows only in a
    // run that turns towards the end, where the band by the end lies no
    // nearer than the disc's nodes beyond E.
    auto run = [&](int from, int to, int dir) {
      const bool towardsEnd = cw ? dy * dir < 0 : dy * dir > 0;
      float bound = rowBound;
      bool hit = false;
      const float* const row = s.heights + static_cast<std::uint64_t>(iy) * s.nx;
      const double* const X = s.coord;
      for (int ix = from; dir > 0 ? ix <= to : ix >= to; ix += dir) {
        const float w = row[ix];
        if (bound >= w) continue;
        const double x = X[ix];
        const double dx = x - C[0];
        const double rho = std::sqrt(dx * dx + dy2);
        const double wd = std::fabs(rho - Ra);
        if (wd > f) {
          if (hit) break;
          continue;
        }
        // Where the node's direction lies: 0 within the swept angle, 1 by
        // the end, 2 by the start.  Every direction lies within a full
        // circle; elsewhere the cosine against the bounds' cosines answers
        // but within a hair of a bound, where the angle itself decides.
        int side = 0;
        if (rho > 0 && !fullCircle) {
          const double cs = std::clamp((dy / rho) * arc.u[1] + (dx / rho) * arc.u[0], -1.0, 1.0);
          const double cross = (dy / rho) * arc.u[0] - (dx / rho) * arc.u[1];
          const bool beyondHalf = (cw && cross > 0) || (!cw && cross < 0);
          side = -1;
          if (!beyondHalf) {
            // theta = acos(cs) <= pi: by the end when not within.
            if (sweptBeyondHalf || cs >= cosSwept + kHair) {
              side = 0;
            } else if (cs <= cosSwept - kHair) {
              side = 1;
            }
          } else if (sweptBeyondHalf && cs <= cosSwept - kHair) {
            // theta = 2 pi - acos(cs) > pi: within from 2 pi - swept on.
            side = 0;
          } else if (swept <= std::numbers::pi - kHair ||
                     (sweptBeyondHalf && cs >= cosSwept + kHair)) {
            if (cs <= cosMiddle - kHair) side = 1;
            if (cs >= cosMiddle + kHair) side = 2;
          }
          if (side < 0) {
            double theta = std::acos(cs);
            if (beyondHalf) theta = kTwoPi - theta;
            side = theta <= swept ? 0 : kTwoPi - theta >= theta - swept ? 1 : 2;
          }
        }
        float h;
        double d;
        int checks;
        if (side == 0) {
          d = wd * wd;
          h = s.P(wd, d);
          bound = h;
          checks = kChecksArc;
        } else if (side == 1) {
          d = (x - E[0]) * (x - E[0]) + (y - E[1]) * (y - E[1]);
          if (d > s.f2) {
            if (hit && !gapWithinARun) break;
            continue;
          }
          h = s.PSq(d);
          if ((dir < 0 ? x < E[0] : x > E[0]) && (!gapWithinARun || towardsEnd)) bound = h;
          checks = kChecksFull;
        } else {
          continue;  // the start footprint
        }
        hit = true;
        if (w > h) s.Lower(ix, iy, h, d, false, checks);
      }
    };
    const int crossL = static_cast<int>(std::clamp(std::floor((C[0] - b) / p), -1.0, 1e9));
    const int outerL = static_cast<int>(std::clamp(std::ceil((C[0] - uq) / p), -1e9, 1e9));
    const int crossR = static_cast<int>(std::clamp(std::ceil((C[0] + b) / p), -1e9, 1e9));
    const int outerR = static_cast<int>(std::clamp(std::floor((C[0] + uq) / p), -1e9, 1e9));
    if (leftPart && leftOpen) {
      if (!(crossL < c0 || outerL > leftEnd))
        run(std::min(crossL, leftEnd), std::max(outerL, c0), -1);
      if (b > 0) run(std::max(crossL + 1, c0), leftEnd, 1);
    }
    if (rightPart && rightOpen) {
      if (!(crossR > c1 || outerR < c0)) run(std::max(crossR, c0), std::min(outerR, c1), 1);
      if (b > 0) run(std::min(crossR - 1, c1), rightStart, -1);
    }
  }
}

int SweepBallArc(Sweep& s, const double S[3], const double E[3], const double O[3], int normal) {
  const CurrentMove& m = gCurrentMove;
  const ActiveToolGeometry& g = *s.g;
  const ArcGeometry arc = ArcOfMove();
  const double Ra = arc.Ra;
  const double R = g.upperRadius, R2 = g.upperRadiusSq;
  const double cch = g.cornerCentreHeight;
  // u is the grid axis in the arc's plane, v the other one.
  const int u = normal == 1 ? 0 : 1, v = normal == 1 ? 1 : 0;
  const int first = normal == 1 ? 2 : 1, second = normal == 1 ? 0 : 2;
  double bmin[3], bmax[3];
  ArcPathBounds(first, second, normal, m.motionMode, m.moveStart, m.moveEnd, m.arcCentre, Ra,
                m.arcAngle, bmin, bmax);
  const double su = m.moveStart[u], eu = m.moveEnd[u];
  const bool startLow = su == bmin[u] && eu == bmax[u];
  const bool startHigh = su == bmax[u] && eu == bmin[u];
  const int g2 = m.motionMode == kClockwiseArc, g3 = m.motionMode == kCounterClockwiseArc;
  int orientation = 0;
  if (normal == 1) {
    if ((startLow && g3) || (startHigh && g2)) orientation = 1;
    if ((startLow && g2) || (startHigh && g3)) orientation = -1;
  } else {
    if ((startLow && g2) || (startHigh && g3)) orientation = 1;
    if ((startLow && g3) || (startHigh && g2)) orientation = -1;
  }
  const double rawMinU = bmin[u];
  for (int i = 0; i < 3; ++i) {
    bmin[i] += O[i];
    bmax[i] += O[i];
  }
  if (AboveTop(bmin[2]) && AboveTop(bmax[2])) return 0;
  int c0, c1, r0, r1;
  if (!s.Window(bmin[0] - R, bmax[0] + R, s.lastColumn, &c0, &c1) ||
      !s.Window(bmin[1] - R, bmax[1] + R, s.lastRow, &r0, &r1))
    return 0;
  const int v0 = v == 0 ? c0 : r0, v1 = v == 0 ? c1 : r1;
  const int u0 = u == 0 ? c0 : r0, u1 = u == 0 ? c1 : r1;
  // The lines within reach of the ball, and the widest section among them.
  double widest = -1;
  for (int jv = v0; jv <= v1; ++jv) {
    const double q = std::fabs(s.X(jv) - S[v]);
    if (q <= R) widest = std::max(widest, std::sqrt(R2 - q * q));
  }
  if (widest < 0) return 0;
  if (orientation == 0) return -1;
  const double mU = bmin[u], lU = bmax[u];
  const double Cu = m.arcCentre[u] + O[u], zC = m.arcCentre[2] + O[2] + cch;
  // The end points at m and at l: the start or the end.
  const bool startAtM = su == rawMinU;
  const double* atM = startAtM ? m.moveStart : m.moveEnd;
  const double* atL = startAtM ? m.moveEnd : m.moveStart;
  const double zm = (startAtM ? S[2] : E[2]) + cch, zl = (startAtM ? E[2] : S[2]) + cch;
  const double am = atM[u] - m.arcCentre[u], al = atL[u] - m.arcCentre[u];
  const double gm = am != 0 ? std::sqrt(1 + std::pow((atM[2] - m.arcCentre[2]) / am, 2)) : 1;
  const double gl = al != 0 ? std::sqrt(1 + std::pow((atL[2] - m.arcCentre[2]) / al, 2)) : 1;
  auto tangent = [orientation](double end, double a, double g, double r) {
    if (a == 0) return end;
    const double shift = r / g;
    return orientation > 0 ? (a < 0 ? end + shift : end - shift)
                           : (a < 0 ? end - shift : end + shift);
  };
  // A ball whose section is wider than a bulging arc, or whose end circles
  // meet, has no middle curve: the arc is stepped instead.
  if (orientation > 0 &&
      (widest >= Ra || tangent(mU, am, gm, widest) >= tangent(lU, al, gl, widest)))
    return -1;
  s.z0 = bmin[2];
  const float lowest = static_cast<float>(bmin[2]);
  // The band's rows: along v in the ZX plane, along u in the YZ plane.
  const int jv0 = u == 0 ? std::max(v0, s.bandLo) : v0, jv1 = u == 0 ? std::min(v1, s.bandHi) : v1;
  const int ju0 = u == 1 ? std::max(u0, s.bandLo) : u0, ju1 = u == 1 ? std::min(u1, s.bandHi) : u1;
  for (int jv = jv0; jv <= jv1; ++jv) {
    const double q = std::fabs(s.X(jv) - S[v]);
    if (q > R) continue;
    const double r = std::sqrt(R2 - q * q), r2 = r * r;
    const double um = tangent(mU, am, gm, r), ul = tangent(lU, al, gl, r);
    const double band = orientation > 0 ? (Ra - r) * (Ra - r) : (Ra + r) * (Ra + r);
    bool hit = false;
    for (int ju = ju0; ju <= ju1; ++ju) {
      const int ix = u == 0 ? ju : jv, iy = u == 0 ? jv : ju;
      if (lowest >= s.heights[static_cast<std::uint64_t>(iy) * s.nx + ix]) continue;
      const double x = s.X(ju);
      double z;
      if (x < mU - r) {
        if (hit) break;
        continue;
      } else if (x < um) {
        z = zm - std::sqrt(std::max(0.0, r2 - (x - mU) * (x - mU)));
      } else if (x < ul) {
        const double root = std::sqrt(std::max(0.0, band - (x - Cu) * (x - Cu)));
        z = orientation > 0 ? zC + root : zC - root;
      } else if (x < lU + r) {
        z = zl - std::sqrt(std::max(0.0, r2 - (x - lU) * (x - lU)));
      } else {
        if (hit) break;
        continue;
      }
      hit = true;
      s.Lower(ix, iy, static_cast<float>(z), q * q, false, kChecksNone);
    }
  }
  return 0;
}

int PlaneNormal() {
  switch (std::abs(gCurrentMove.planeCode)) {
    case 18:
      return 1;
    case 19:
      return 0;
    default:
      return 2;
  }
}

// ---- bands ----

struct BandJob {
  const double* S = nullptr;
  const double* E = nullptr;
  const double* O = nullptr;
  bool arc = false;
  int normal = 2;
  // Every band starts from this sweep, read by all, and writes its own
  // results only.
  const Sweep* base = nullptr;
  BandResults* results = nullptr;
  // count bands share out rows first .. first + rows - 1; the first band
  // reaches down to row 0 and the last up to the last row.
  int count = 1, first = 0, rows = 0, lastRow = 0;
  int threads = 1;
  // Most bands have nothing to say but whether they cut: they leave only
  // that, here, and write their results (stamped with id) only when they
  // hold more.  Band 0 always writes them.
  std::uint32_t id = 0;
  mutable std::atomic<int> anyCut{0};

  void Rows(int k, int* lo, int* hi) const {
    *lo = k == 0 ? 0 : first + static_cast<int>(static_cast<long long>(k) * rows / count);
    *hi = k == count - 1
              ? lastRow
              : first + static_cast<int>(static_cast<long long>(k + 1) * rows / count) - 1;
  }
};

std::vector<BandScratch>& BandScratches() {
  static std::vector<BandScratch> scratches(kMaxSweepBands);
  return scratches;
}

BandResults* BandResultSlots() {
  static std::vector<BandResults> results(kMaxSweepBands);
  return results.data();
}

int SweepBranch(Sweep& s, const BandJob& j) {
  if (!j.arc) {
    if (j.S[2] == j.E[2]) {
      SweepLevelLine(s, j.S, j.E);
    } else {
      SweepSlopedBallLine(s, j.S, j.E);
    }
    return 0;
  }
  if (j.normal == 2) {
    SweepXyArc(s, j.E, j.O);
    return 0;
  }
  return SweepBallArc(s, j.S, j.E, j.O, j.normal);
}

void RunBand(void* context, int k) {
  const BandJob& j = *static_cast<const BandJob*>(context);
  Sweep s = *j.base;
  j.Rows(k, &s.bandLo, &s.bandHi);
  s.scratch = &BandScratches()[k];
  s.columnScans = k == 0;
  s.out.result = SweepBranch(s, j);
  const BandResults& o = s.out;
  if (o.cut && !j.anyCut.load(std::memory_order_relaxed))
    j.anyCut.store(1, std::memory_order_relaxed);
  if (k == 0 || o.stopRequest || o.taperFlag || o.holderFlag || o.marksRaised || o.extentRecorded) {
    j.results[k] = o;
    j.results[k].job = j.id;
  }
}

// How many bands of rows the move is split into (1: not split), their rows
// set in job.  Bands are contiguous and cover every row, so each node
// belongs to exactly one.  What a node update writes beyond its own node
// goes to the band's results and, for the paint marks on the rows next to
// the band, to its scratch, both combined in row order afterwards; the
// screen damage of mode 2 stays on one thread, and so do the marks of a scan
// down the columns, whose order the bands would change.
int PlanBands(const Sweep& s, BandJob& job) {
  if (s.cuttingMode == kSkipCutting) return 1;
  const double* S = job.S;
  const double* E = job.E;
  const bool marks =
      s.radiusPaint || s.rapidCheck || (s.arborMode >= 3 && s.f2 > s.g->upperRadiusSq);
  const bool downColumns =
      (!job.arc && S[2] == E[2] && E[0] == S[0] && E[1] != S[1]) || (job.arc && job.normal == 0);
  if (marks && downColumns) return 1;
  // A window that holds the one the branch scans.
  const double reach = std::max(s.f, s.g->upperRadius);
  double lo[2], hi[2];
  if (!job.arc) {
    for (int a = 0; a < 2; ++a) {
      lo[a] = std::min(S[a], E[a]) - reach;
      hi[a] = std::max(S[a], E[a]) + reach;
    }
  } else {
    const CurrentMove& m = gCurrentMove;
    const double Ra = std::fabs(m.startRadius);
    for (int a = 0; a < 2; ++a) {
      // The arc's own axes reach its radius round the centre; the plane's
      // normal stays at the start.
      const bool inPlane = job.normal == 2 || (job.normal == 1 ? a == 0 : a == 1);
      const double c = inPlane ? m.arcCentre[a] + job.O[a] : S[a];
      const double w = (inPlane ? Ra : 0.0) + reach;
      lo[a] = std::min({c - w, S[a] - reach, E[a] - reach});
      hi[a] = std::max({c + w, S[a] + reach, E[a] + reach});
    }
  }
  const double p = s.pitch;
  const double c0 = std::max(std::ceil(lo[0] / p), 0.0);
  const double c1 = std::min(std::floor(hi[0] / p), static_cast<double>(s.lastColumn));
  const double r0 = std::max(std::ceil(lo[1] / p), 0.0);
  const double r1 = std::min(std::floor(hi[1] / p), static_cast<double>(s.lastRow));
  if (!(c0 <= c1 && r0 <= r1)) return 1;
  const double rows = r1 - r0 + 1;
  const SweepBandPlan plan = PlanSweepBands((c1 - c0 + 1) * rows, rows);
  const int count = std::min(plan.bands, kMaxSweepBands);
  if (plan.threads <= 1 || count <= 1) return 1;
  job.threads = plan.threads;
  // Marks on the rows next to a band need the rows' memory and the first
  // row's heights before the move.
  std::vector<BandScratch>& scratch = BandScratches();
  const std::size_t nx = static_cast<std::size_t>(s.nx);
  job.count = count;
  job.first = static_cast<int>(r0);
  job.rows = static_cast<int>(rows);
  job.lastRow = s.lastRow;
  if (marks) {
    try {
      for (int k = 0; k < count; ++k) {
        BandScratch& b = scratch[k];
        if (b.markBelow.size() < nx) {
          b.markBelow.assign(nx, 0);
          b.markAbove.assign(nx, 0);
        }
        b.belowMin = b.aboveMin = 0;
        b.belowMax = b.aboveMax = -1;
        b.firstRow.resize(nx);
        int lo, hi;
        job.Rows(k, &lo, &hi);
        const float* row = s.heights + static_cast<std::uint64_t>(lo) * nx;
        std::copy(row, row + nx, b.firstRow.begin());
      }
    } catch (const std::bad_alloc&) {
      return 1;
    }
  }
  return count;
}

// Folds the bands' results into the shared ones in row order, as one pass
// over all rows would have left them.
void CombineBands(const Sweep& s, const BandJob& job, const BandResults* results) {
  CutStepResults& res = gCutStepResults;
  InterferenceExtent& ext = gInterferenceExtent;
  const int count = job.count;
  int cut = count > 1 ? job.anyCut.load(std::memory_order_relaxed) : 0;
  for (int k = 0; k < count; ++k) {
    const BandResults& b = results[k];
    if (count <= 1 || b.job == job.id) {
      cut |= b.cut;
      if (b.stopRequest) {
        gCutRunState.cutStopRequest = 1;
        gCutWatchPoint.lastStopLine = b.lastStopLine;
      }
      res.taperFlag |= b.taperFlag;
      res.holderFlag |= b.holderFlag;
      if (b.marksRaised) gWorkMarksState = 2;
      if (b.extentRecorded) {
        ext.toolNumber = gCurrentToolNumber;
        FoldPartialExtent(ext, b);
        std::copy(gToolPosition.controlPoint, gToolPosition.controlPoint + 3, ext.position);
      }
    }
    if (count <= 1) continue;
    BandScratch& sc = BandScratches()[k];
    int bandLo, bandHi;
    job.Rows(k, &bandLo, &bandHi);
    const std::uint64_t nx = static_cast<std::uint64_t>(s.nx);
    // The row below the band was done before the band began: the marks stay.
    if (sc.belowMax >= sc.belowMin) {
      std::uint8_t* row = s.attributes + static_cast<std::uint64_t>(bandLo - 1) * nx;
      for (int c = sc.belowMin; c <= sc.belowMax; ++c) {
        if (sc.markBelow[c]) row[c] |= 1;
        sc.markBelow[c] = 0;
      }
      sc.belowMax = -1;
    }
    // The row above was marked before the next band cut it: a node that band
    // lowered took the pen over the mark.
    if (sc.aboveMax >= sc.aboveMin) {
      const std::uint64_t base = static_cast<std::uint64_t>(bandHi + 1) * nx;
      const std::vector<float>& before = BandScratches()[k + 1].firstRow;
      for (int c = sc.aboveMin; c <= sc.aboveMax; ++c) {
        if (sc.markAbove[c] && std::bit_cast<std::uint32_t>(s.heights[base + c]) ==
                                   std::bit_cast<std::uint32_t>(before[c]))
          s.attributes[base + c] |= 1;
        sc.markAbove[c] = 0;
      }
      sc.aboveMax = -1;
    }
  }
  if (cut) {
    res.somethingCut = 1;
    gWorkState = kChangedWork;
  }
}

}  // namespace

int SweepWholeMove(const CutGrid& grid, int cuttingMode) {
  CutStepResults& res = gCutStepResults;
  res.removedVolume = res.volumeTimesRadius = 0;
  res.holderFlag = res.taperFlag = res.overLengthFlag = res.overChipFlag = res.attachmentFlag = 0;
  res.somethingCut = 0;
  if (cuttingMode == kSkipCutting) gScreenDamageRect = ScreenDamageRect{};
  const WorkViewArrays& view = gWorkViewArrays;
  const std::int32_t nx = grid.nx, ny = grid.ny;
  if (!grid.heights || !grid.attributes || nx <= 0 || ny <= 0 || !(grid.pitch > 0) ||
      !view.nodeCoordinates.data ||
      view.nodeCoordinates.count < static_cast<std::uint64_t>(std::max(nx, ny)))
    return 0;

  const ActiveTool& tool = gActiveTool;
  const CurrentMove& m = gCurrentMove;
  const int* axes = gControllerSettings.workAxisIndices;
  double O[3];
  for (int i = 0; i < 3; ++i) O[i] = gCurrentWorkOffset[i];
  O[std::clamp(axes[0], 0, 2)] -= gWorkBox.originX;
  O[std::clamp(axes[1], 0, 2)] -= gWorkBox.originY;
  O[std::clamp(axes[2], 0, 2)] -= tool.activeShift;
  double S[3], E[3];
  for (int i = 0; i < 3; ++i) {
    S[i] = m.moveStart[i] + O[i];
    E[i] = m.moveEnd[i] + O[i];
  }
  constexpr double kFar = 1e15;
  for (int i = 0; i < 3; ++i) {
    if (!(std::fabs(S[i]) <= kFar && std::fabs(E[i]) <= kFar)) return 0;
  }

  Sweep s;
  s.heights = grid.heights;
  s.attributes = grid.attributes;
  s.lines = gDmfSettings.workDataLevel.keepLineNumbers ? grid.lineNumbers : nullptr;
  s.nx = nx;
  s.ny = ny;
  s.lastColumn = nx - 1;
  s.lastRow = ny - 1;
  s.pitch = grid.pitch;
  s.coord = view.nodeCoordinates.data.get();
  s.cuttingMode = cuttingMode;
  s.shape = MakeToolProfileShape(tool);
  s.g = &tool.geometry;
  s.recessHeight = tool.tool.f;
  s.pen = tool.activePenCode;
  s.kind = tool.length.kind;
  s.arborMode = gDefineSettings.arborCheckMode;
  const std::int32_t line = m.subprogramDepth > 0 ? m.mainFileLine : m.linesRead;
  s.lineValue = m.negateLineNumbers ? -line : line;
  s.mainFileLine = m.mainFileLine;
  s.radiusPaint = gControllerSettings.radiusOffsetPaint && gRadiusOffsetAlarmActive;
  s.rapidCheck = gCutRunState.rapidCheckMove;
  s.iconic = gCutRunState.mainWindowIconic;
  s.z0 = S[2];
  s.zc = S[2] + tool.geometry.cornerCentreHeight;

  const bool arc = IsArcMotion(m.motionMode);
  const int normal = arc ? PlaneNormal() : 2;
  if ((!arc || normal == 2) && S[2] == E[2]) {
    s.f = ReachRadius(S[2]);
    s.f2 = s.f * s.f;
  }
  if (!arc) {
    if (m.motionMode != kRapidMotion && m.motionMode != kLinearMotion) return 0;
    if (AboveTop(S[2]) && AboveTop(E[2])) return 0;
  } else if (normal == 2) {
    if (AboveTop(S[2])) return 0;
  }
  s.bandLo = 0;
  s.bandHi = s.lastRow;
  s.out.lastStopLine = gCutWatchPoint.lastStopLine;

  BandJob job;
  job.S = S;
  job.E = E;
  job.O = O;
  job.arc = arc;
  job.normal = normal;
  job.count = PlanBands(s, job);
  BandResults* results = BandResultSlots();
  if (job.count <= 1) {
    job.count = 1;
    s.scratch = &BandScratches()[0];
    // Through the band runner even alone: it times a window now and then to
    // learn what a node costs.
    struct Alone {
      Sweep* s;
      const BandJob* job;
    } alone{&s, &job};
    RunSweepBands(
        1, 1,
        [](void* c, int) {
          Alone& a = *static_cast<Alone*>(c);
          a.s->out.result = SweepBranch(*a.s, *a.job);
        },
        &alone);
    results[0] = s.out;
  } else {
    static std::uint32_t splitMoves = 0;
    if (++splitMoves == 0) ++splitMoves;
    job.id = splitMoves;
    job.base = &s;
    job.results = results;
    RunSweepBands(job.threads, job.count, RunBand, &job);
  }
  CombineBands(s, job, results);
  return results[0].result;
}

int FastRunSweepsMove() {
  const CurrentMove& m = gCurrentMove;
  const int type = gActiveTool.tool.type;
  // The profile sweep takes the profile at the distance from the path, the
  // lowest point only for a profile that rises outward: a radius mill's lip
  // dips below its recess.  Nor does it know a scribing depth below the
  // pre-run surface, or an imported chain.  Those tools are stepped.
  const bool profileTool = type != kToolImportDxf && type != kToolKegaki && type != kToolRadius;
  if (m.motionMode == kRapidMotion || m.motionMode == kLinearMotion) {
    if (m.moveStart[2] == m.moveEnd[2]) return profileTool ? 1 : 0;
    return type == kToolBall ? 1 : 0;
  }
  if (m.motionMode != kClockwiseArc && m.motionMode != kCounterClockwiseArc) return 0;
  const int normal = PlaneNormal();
  if (m.moveStart[normal] != m.moveEnd[normal]) return 0;  // a helix
  if (normal == 2) return profileTool ? 1 : 0;
  return type == kToolBall ? 1 : 0;
}

}  // namespace korvel
