// The whole-move sweep against stepping the same move at the grid pitch:
// time per move, and (as counters) the largest height difference between the
// two and the speed-up.  Moves of 100 mm: level lines along X, along Y and
// diagonal; a sloped ball ramp; an XY arc of radius 30; a ZX ball arc.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <vector>

#include "bench_support.h"
#include "settings/services/nc_shared.h"
#include "settings/services/run_state.h"
#include "settings/services/settings_state.h"
#include "settings/tools/active_tool.h"
#include "work/cut_step.h"
#include "work/cut_workers.h"
#include "work/move_sweep.h"
#include "work/run_shared.h"
#include "work/work_model.h"
#include "work/work_state.h"

namespace {

using namespace korvel;
constexpr double kPi = std::numbers::pi;

// A 120 x 120 mm stock, top at 10.
void Setup(double pitch) {
  const int n = static_cast<int>(std::lround(120 / pitch)) + 1;
  bench::MakeWork(n, n, pitch, 10, -10);
  gCutRunState.mainWindowIconic = 1;
  gRunModes.fastRun = 1;
  gDefineSettings.arborCheckMode = 0;
  bench::PublishCutWork();
}

struct BenchMove {
  int mode = 1, plane = 17;
  double start[3], end[3], centre[3] = {0, 0, 0};
  double radius = 0, a0 = 0, sweep = 0;
  void Point(double t, double out[3]) const {
    if (mode <= 1) {
      for (int a = 0; a < 3; ++a) out[a] = start[a] + (end[a] - start[a]) * t;
      return;
    }
    const int f = plane == 17 ? 0 : 2, s = plane == 17 ? 1 : 0;
    std::copy(centre, centre + 3, out);
    out[f] = centre[f] + radius * std::cos(a0 + sweep * t);
    out[s] = centre[s] + radius * std::sin(a0 + sweep * t);
  }
  double Length() const {
    if (mode > 1) return radius * std::fabs(sweep);
    return std::hypot(end[0] - start[0], end[1] - start[1], end[2] - start[2]);
  }
};

// 0 level X, 1 level Y, 2 level diagonal, 3 sloped ramp, 4 XY arc R30, 5 ZX arc.
BenchMove MakeMove(int kind) {
  BenchMove m;
  // Off the grid by a little, so that no node lies exactly at the tool's
  // radius from the path, where the sweep's envelope grazes it and a stamp
  // reaches it only when it stands exactly beside it.
  constexpr double kOff = 0.013;
  auto line = [&m](double x0, double y0, double z0, double x1, double y1, double z1) {
    m.start[0] = x0 + kOff, m.start[1] = y0 + kOff, m.start[2] = z0;
    m.end[0] = x1 + kOff, m.end[1] = y1 + kOff, m.end[2] = z1;
  };
  const double d = 100 / std::sqrt(2.0);
  switch (kind) {
    case 0:
      line(10, 60, 8, 110, 60, 8);
      break;
    case 1:
      line(60, 10, 8, 60, 110, 8);
      break;
    case 2:
      line(10, 10, 8, 10 + d, 10 + d, 8);
      break;
    case 3:
      line(10, 10, 9.5, 10 + d, 10 + d, 6);
      break;
    case 4:
      m.mode = 3;
      m.centre[0] = m.centre[1] = 60 + kOff;
      m.centre[2] = 8;
      m.radius = 30;
      m.a0 = 0.3;
      m.sweep = 100 / 30.0;  // 100 mm of arc
      break;
    default:
      // 100 mm along the bottom of a circle of radius 100 in the ZX plane,
      // left to right (G02), from Z 8.2 down to -4 and up again.
      m.mode = 2;
      m.plane = 18;
      m.centre[0] = 60 + kOff;
      m.centre[1] = 60 + kOff;
      m.centre[2] = 96;
      m.radius = 100;
      m.a0 = kPi + 0.5;
      m.sweep = -1.0;
      break;
  }
  if (m.mode > 1) {
    m.Point(0, m.start);
    m.Point(1, m.end);
  }
  return m;
}

void Publish(const BenchMove& m) {
  CurrentMove& c = gCurrentMove;
  c.motionMode = m.mode;
  c.planeCode = m.plane;
  std::copy(m.start, m.start + 3, c.moveStart);
  std::copy(m.end, m.end + 3, c.moveEnd);
  std::copy(m.centre, m.centre + 3, c.arcCentre);
  if (m.mode > 1) {
    c.startRadius = c.endRadius = m.radius;
    for (int a = 0; a < 3; ++a) {
      c.centreToStart[a] = (m.start[a] - m.centre[a]) / m.radius;
      c.centreToEnd[a] = (m.end[a] - m.centre[a]) / m.radius;
    }
    c.arcAngle = std::fabs(m.sweep);
  }
}

void StepMove(const BenchMove& m, double pitch) {
  const int n = std::max(1, static_cast<int>(std::ceil(m.Length() / pitch)));
  double prev[3];
  m.Point(0, prev);
  for (int i = 1; i <= n; ++i) {
    double p[3];
    m.Point(static_cast<double>(i) / n, p);
    bench::CutStepTo(prev, p, i);
    std::copy(p, p + 3, prev);
  }
}

void SweepMove() {
  SweepWholeMove(CurrentCutGrid(), 1);
}

// The tool arrives at the start: its footprint there is cut before the move.
void Arrive(const BenchMove& m) {
  gCurrentMove.motionMode = 1;
  std::copy(m.start, m.start + 3, gToolPosition.controlPoint);
  std::copy(m.start, m.start + 3, gToolPosition.previousControlPoint);
  gToolPosition.previousControlPoint[2] += 5;
  std::copy(m.start, m.start + 3, gCutRunState.toolPointOnWork);
  CutAtToolPosition(CurrentCutGrid(), 1, 1, 0, 0, -5);
}

double Seconds(void (*f)(const BenchMove&, double), const BenchMove& m, double pitch) {
  const auto t0 = std::chrono::steady_clock::now();
  f(m, pitch);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// args: move kind, ball, radius x10, pitch in um; both ways are timed, the
// sweep by the benchmark loop, the stepping once; counters give the
// stepping time, the speed-up and the largest height difference.
void BM_SweepVsStep(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  const bool ball = state.range(1) != 0;
  const double radius = state.range(2) / 10.0;
  const double pitch = state.range(3) / 1000.0;
  Setup(pitch);
  bench::SetRoundTool(ball ? kToolBall : kToolFlat, radius, ball ? radius : 0);
  const BenchMove m = MakeMove(kind);
  Arrive(m);
  const std::uint64_t n = gWorkGrid.nodeCount;
  const std::vector<float> before(gWorkHeights.current, gWorkHeights.current + n);
  Publish(m);
  const double stepSeconds = Seconds(
      [](const BenchMove& mv, double p) {
        Publish(mv);
        StepMove(mv, p);
      },
      m, pitch);
  const std::vector<float> stepped(gWorkHeights.current, gWorkHeights.current + n);
  std::copy(before.begin(), before.end(), gWorkHeights.current);
  Publish(m);
  SweepMove();
  double worst = 0;
  for (std::uint64_t i = 0; i < n; ++i) {
    worst = std::max(worst, std::fabs(static_cast<double>(gWorkHeights.current[i]) - stepped[i]));
  }
  double swept = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::copy(before.begin(), before.end(), gWorkHeights.current);
    Publish(m);
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    SweepMove();
    swept += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  swept /= static_cast<double>(state.iterations());
  state.counters["step_ms"] = stepSeconds * 1e3;
  state.counters["sweep_ms"] = swept * 1e3;
  state.counters["speedup"] = stepSeconds / swept;
  state.counters["max_dz"] = worst;
  ResetWorkState();
}

void SweepArguments(benchmark::internal::Benchmark* b) {
  b->ArgNames({"move", "ball", "r_x10", "pitch_um"});
  for (int kind = 0; kind <= 5; ++kind) {
    for (int ball : {1, 0}) {
      if (!ball && (kind == 3 || kind == 5)) continue;  // the ball sweeps
      for (int r : {30, 50}) {
        for (int pitch : {100, 50}) b->Args({kind, ball, r, pitch});
      }
    }
  }
  b->Unit(benchmark::kMillisecond);
  b->Iterations(3);
}
BENCHMARK(BM_SweepVsStep)->Apply(SweepArguments);

}  // namespace
