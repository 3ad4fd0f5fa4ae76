// The cutting step along a G01 move on a 2000 x 2000 grid: node visits and
// steps per second for ball and flat tools, by slice count.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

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

void Setup(double pitch, int slices) {
  bench::MakeWork(2000, 2000, pitch, 10, -10);
  // Stored after MakeWork, which resets the settings, and before the thread buffers are allocated
  // and the workers started.
  gDefineSettings.cutSlices = slices;
  AllocateCutThreadBuffers();
  gCutRunState.mainWindowIconic = 1;  // no view in a benchmark
  gCurrentMove.motionMode = 1;        // G01 moves
  bench::PublishCutWork();
  StartCutWorkers();
}

// args: ball (0/1), diagonal (0/1), pitch in 1/1000, slices, tool radius in 1/10
void BM_CutAlongMove(benchmark::State& state) {
  const bool ball = state.range(0) != 0;
  const bool diagonal = state.range(1) != 0;
  const double pitch = state.range(2) / 1000.0;
  const int slices = static_cast<int>(state.range(3));
  const double radius = state.range(4) / 10.0;
  Setup(pitch, slices);
  bench::SetRoundTool(ball ? kToolBall : kToolFlat, radius, ball ? radius : 0);
  const double extent = 1999 * pitch;
  // The tool's edge stays one pitch inside the grid at both ends. With radius 5 and pitch 0.1 the
  // extent is 199.9, the centre runs from 5.1 to 194.8, and each step advances it by about one
  // pitch.
  const double start = radius + pitch, end = extent - radius - pitch;
  const double z = 8;
  const int steps = static_cast<int>((end - start) / pitch);
  double nodes = 0;
  int i = 0;
  double prev[2] = {start, start};
  for (auto _ : state) {
    // At the end of the move the stock is made uncut again, outside the timing, so that later
    // iterations remove material too instead of passing over a finished groove.
    if (i == steps) {
      state.PauseTiming();
      gWorkState = 0;
      ResetWorkHeights();
      i = 0;
      prev[0] = prev[1] = start;
      state.ResumeTiming();
    }
    const double t = start + (end - start) * (i + 1) / steps;
    const double x = t, y = diagonal ? t : extent / 2;
    gToolPosition.previousControlPoint[0] = prev[0];
    // A straight move keeps y at mid-grid while prev[1] is reset to start, so the previous point
    // takes y itself and the y component passed below is 0.
    gToolPosition.previousControlPoint[1] = diagonal ? prev[1] : y;
    gToolPosition.controlPoint[0] = gCutRunState.toolPointOnWork[0] = x;
    gToolPosition.controlPoint[1] = gCutRunState.toolPointOnWork[1] = y;
    gToolPosition.controlPoint[2] = gCutRunState.toolPointOnWork[2] = z;
    const CutGrid grid{
        gWorkHeights.current, gWorkAttributes.current, gCutLineNumbers.data(), 2000, 2000, pitch,
        pitch * pitch};
    CutAtToolPosition(grid, 1, 1, x - prev[0], diagonal ? y - prev[1] : 0, 0);
    const CutStepParameters& sp = gCutStepParameters;
    // Nodes of the rectangle around the tool, not of its disc: the column range the step left in
    // its parameters times the rows within one radius of y. On the straight move at pitch 0.1 and
    // radius 5, y is 99.95 and the rows run from 950 to 1049, which is 100.
    nodes += static_cast<double>(sp.lastColumn - sp.firstColumn + 1) *
             (std::floor((y + radius) / pitch) - std::ceil((y - radius) / pitch) + 1);
    prev[0] = x;
    prev[1] = y;
    ++i;
  }
  state.counters["nodes/s"] = benchmark::Counter(nodes, benchmark::Counter::kIsRate);
  state.counters["steps/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  StopCutWorkers();
  ResetWorkState();
}

void Arguments(benchmark::internal::Benchmark* b) {
  b->ArgNames({"ball", "diag", "pitch_um", "slices", "r_x10"});
  for (int ball : {1, 0}) {
    for (int diag : {1, 0}) {
      for (int pitch : {100, 50}) {
        for (int slices : {1, 2, 4, 8, 16}) b->Args({ball, diag, pitch, slices, 50});
      }
    }
  }
  // Small footprints (20 x 20 nodes): the pool must not be slower than one thread.
  for (int slices : {1, 8}) b->Args({1, 1, 100, slices, 10});
  // Rates use wall time, since the calling thread's processor time leaves out work done by the
  // pool.
  b->UseRealTime();
}
BENCHMARK(BM_CutAlongMove)->Apply(Arguments);

}  // namespace
