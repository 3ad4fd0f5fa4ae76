// The radius-mill and imported-profile kernels against the row kernel on the
// same footprint: footprint nodes visited per second along a diagonal G01
// move, one thread.  The row kernel cuts a bull nose of the radius mill's
// diameter and corner, the imported profile is that bull's half section.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "bench_support.h"
#include "settings/services/nc_shared.h"
#include "settings/services/run_state.h"
#include "settings/services/settings_state.h"
#include "settings/tools/active_tool.h"
#include "settings/tools/tool_table.h"
#include "work/cut_step.h"
#include "work/cut_workers.h"
#include "work/run_shared.h"
#include "work/work_model.h"
#include "work/work_state.h"

namespace {

using namespace korvel;

// Drives CutAtToolPosition directly, one diagonal step per iteration, and reports the nodes in the
// tool's bounding box per second. The kernel argument picks one of three tools, which SetTool
// gives the same radius and corner so that their footprints compare. Setup makes and publishes the
// stock before the loop. Position and heights are global, so a finished pass restores the stock
// with the timer stopped.
enum Kernel { kRow = 0, kRadiusMill = 1, kDxf = 2 };

void SetTool(int kernel, double radius) {
  // Radius 3 gives a corner R of 1 and a flat out to c = 2; e and f below then both come to 1.
  const double R = radius / 3, c = radius - R;
  ActiveTool& t = bench::SetRoundTool(kernel == kRow          ? kToolBull
                                      : kernel == kRadiusMill ? kToolRadius
                                                              : kToolImportDxf,
                                      radius, R);
  t.tool.e = static_cast<float>(c / 2);
  t.tool.f = static_cast<float>(R - std::sqrt(R * R - c * c / 4));
  if (kernel == kDxf) t.length.kind = kLengthNone;
  // Follows from e, which is set only after SetRoundTool, so it is worked out here.
  t.geometry.recessRadiusSq = static_cast<float>(t.tool.e * t.tool.e);
  if (kernel == kDxf) {
    // The half section runs from the axis outwards: a flat to c, then a quarter arc up to the full
    // radius. For radius 3 the arc ends at (3, 1) about (2, 1).
    ToolProfile chain(2);
    chain[0].kind = 1;
    chain[0].endX = c;
    chain[0].segmentClass = 1;
    ToolProfileSegment& arc = chain[1];
    arc.kind = 3;
    arc.startX = c;
    arc.endX = radius;
    arc.endY = R;
    arc.centreX = c;
    arc.centreY = R;
    arc.radius = R;
    arc.segmentClass = 1;
    t.tool.profileSegmentCount = 2;
    // The profile is shared as const, so the chain must be complete before it is moved in.
    t.tool.profile = std::make_shared<const ToolProfile>(std::move(chain));
  }
}

void Setup(double pitch) {
  bench::MakeWork(2000, 2000, pitch, 10, -10);
  gCutRunState.mainWindowIconic = 1;
  gCurrentMove.motionMode = 1;
  bench::PublishCutWork();
}

// args: kernel, tool radius x10, pitch in um
void BM_KernelNodeRate(benchmark::State& state) {
  const int kernel = static_cast<int>(state.range(0));
  const double radius = state.range(1) / 10.0;
  const double pitch = state.range(2) / 1000.0;
  Setup(pitch);
  SetTool(kernel, radius);
  // 2000 nodes span 1999 pitches, 99.95 mm at 0.05.
  const double extent = 1999 * pitch;
  // One pitch more than the radius from each edge keeps the whole footprint on the grid, so the
  // node count needs no clipping.
  const double start = radius + pitch, end = extent - radius - pitch;
  const int steps = static_cast<int>((end - start) / pitch);
  double nodes = 0;
  int i = 0;
  double prev = start;
  for (auto _ : state) {
    if (i == steps) {
      state.PauseTiming();
      // Without fresh heights a second pass would run over a groove already cut.
      gWorkState = 0;
      ResetWorkHeights();
      i = 0;
      prev = start;
      state.ResumeTiming();
    }
    // Worked out from i rather than summed, so rounding does not build up and the last step lands
    // on end.
    const double t = start + (end - start) * (i + 1) / steps;
    gToolPosition.previousControlPoint[0] = gToolPosition.previousControlPoint[1] = prev;
    gToolPosition.controlPoint[0] = gCutRunState.toolPointOnWork[0] = t;
    gToolPosition.controlPoint[1] = gCutRunState.toolPointOnWork[1] = t;
    gToolPosition.controlPoint[2] = gCutRunState.toolPointOnWork[2] = 8;
    const CutGrid grid{
        gWorkHeights.current, gWorkAttributes.current, gCutLineNumbers.data(), 2000, 2000, pitch,
        pitch * pitch};
    CutAtToolPosition(grid, 1, 1, t - prev, t - prev, 0);
    const CutStepParameters& sp = gCutStepParameters;
    // Columns come from the cut's own parameters, rows from the tool's extent: t = 10.02, radius 3
    // and pitch 0.05 give nodes 141 to 260, 120 rows. Corners outside the circle count too.
    nodes += static_cast<double>(sp.lastColumn - sp.firstColumn + 1) *
             (std::floor((t + radius) / pitch) - std::ceil((t - radius) / pitch) + 1);
    prev = t;
    ++i;
  }
  state.counters["nodes/s"] = benchmark::Counter(nodes, benchmark::Counter::kIsRate);
  ResetWorkState();
}

void KernelArguments(benchmark::internal::Benchmark* b) {
  b->ArgNames({"kernel", "r_x10", "pitch_um"});
  for (int kernel : {kRow, kRadiusMill, kDxf}) {
    for (int r : {30, 50}) b->Args({kernel, r, 50});
  }
  b->UseRealTime();
}
BENCHMARK(BM_KernelNodeRate)->Apply(KernelArguments);

}  // namespace
