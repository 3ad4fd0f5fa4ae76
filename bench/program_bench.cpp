// Whole NC programs stepped at the grid pitch, as a normal run cuts them: the
// programs of the shared benchmark generator (raster.nc, arcs.nc,
// surface.nc: a ball end mill of diameter 6 on a 100 x 100 stock, top Z0),
// read from the folder named by KORVEL_BENCH_NC_DIR.  The moves are read by
// a small reader of their own (G0 to G3, X Y Z I J, absolute), so that the
// figure is the cutting alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "bench_support.h"
#include "settings/ini/define_settings.h"
#include "settings/services/nc_shared.h"
#include "settings/services/run_state.h"
#include "settings/services/settings_state.h"
#include "settings/tools/active_tool.h"
#include "work/cut_step.h"
#include "work/cut_workers.h"
#include "work/run_shared.h"
#include "work/work_model.h"
#include "work/work_state.h"

namespace {

using namespace korvel;
// Parses one NC program into lines and arcs and replays them as pitch-sized cuts on a fresh stock.
// ReadProgram carries mode and position from block to block, Length fixes how many steps a move
// gets, and Step gives the point of each. BM_Program makes the work, buffers and tool once, then
// restores the stock and starts the workers before each timed pass, since cutting changes global
// state.
constexpr double kPi = std::numbers::pi;

// The centre is absolute and is filled only for modes 2 and 3; lines leave it zero.
struct ProgramMove {
  int mode;
  double from[3], to[3], centre[3];
};

// A missing letter returns the fallback and leaves given untouched, so one flag can collect the
// answer over several calls.
double Word(const std::string& line, char letter, double fallback, bool* given = nullptr) {
  const std::size_t at = line.find(letter);
  if (at == std::string::npos) return fallback;
  if (given) *given = true;
  return std::strtod(line.c_str() + at + 1, nullptr);
}

std::vector<ProgramMove> ReadProgram(const std::string& path) {
  std::vector<ProgramMove> moves;
  std::ifstream in(path);
  std::string line;
  int mode = 0;
  double at[3] = {0, 0, 5};
  while (std::getline(in, line)) {
    // The last code from 0 to 3 on the block wins; G21, G90 and G17 leave the mode as it was.
    for (std::size_t g = line.find('G'); g != std::string::npos; g = line.find('G', g + 1)) {
      const int code = std::atoi(line.c_str() + g + 1);
      if (code >= 0 && code <= 3) mode = code;
    }
    bool moved = false;
    double to[3] = {Word(line, 'X', at[0], &moved), Word(line, 'Y', at[1], &moved),
                    Word(line, 'Z', at[2], &moved)};
    // A block without X, Y or Z adds no move, but a mode set on it holds for the blocks after it.
    if (!moved) continue;
    ProgramMove m{mode, {at[0], at[1], at[2]}, {to[0], to[1], to[2]}, {0, 0, 0}};
    if (mode >= 2) {
      m.centre[0] = at[0] + Word(line, 'I', 0);
      m.centre[1] = at[1] + Word(line, 'J', 0);
      m.centre[2] = at[2];
    }
    moves.push_back(m);
    std::copy(to, to + 3, at);
  }
  return moves;
}

void Step(const ProgramMove& m, int i, int n, double out[3]) {
  const double t = static_cast<double>(i) / n;
  if (m.mode <= 1) {
    for (int a = 0; a < 3; ++a) out[a] = m.from[a] + (m.to[a] - m.from[a]) * t;
    return;
  }
  const double a0 = std::atan2(m.from[1] - m.centre[1], m.from[0] - m.centre[0]);
  double a1 = std::atan2(m.to[1] - m.centre[1], m.to[0] - m.centre[0]);
  double sweep = a1 - a0;
  // atan2 wraps at half a turn, so the sweep may have the wrong sign: G3 from 170 to -170 degrees
  // gives -340, corrected to 20. Equal angles become a full turn.
  if (m.mode == 3 && sweep <= 0) sweep += 2 * kPi;
  if (m.mode == 2 && sweep >= 0) sweep -= 2 * kPi;
  const double r = std::hypot(m.from[0] - m.centre[0], m.from[1] - m.centre[1]);
  out[0] = m.centre[0] + r * std::cos(a0 + sweep * t);
  out[1] = m.centre[1] + r * std::sin(a0 + sweep * t);
  out[2] = m.from[2];
}

// For an arc, takes the chord of its first 1/1024, turns it into arc length by 2r asin(chord / 2r)
// and multiplies by 1024. So short a piece stays clear of half a turn, beyond which a chord no
// longer tells the angle.
double Length(const ProgramMove& m) {
  if (m.mode <= 1) return std::hypot(m.to[0] - m.from[0], m.to[1] - m.from[1], m.to[2] - m.from[2]);
  const double r = std::hypot(m.from[0] - m.centre[0], m.from[1] - m.centre[1]);
  double p[3];
  Step(m, 1, 1024, p);
  return r * 1024 * 2 *
         std::asin(std::min(1.0, std::hypot(p[0] - m.from[0], p[1] - m.from[1]) / (2 * r)));
}

// args: program (0 raster, 1 arcs, 2 surface), pitch in um, slices
void BM_Program(benchmark::State& state) {
  static const char* kNames[] = {"raster.nc", "arcs.nc", "surface.nc"};
  const char* dir = std::getenv("KORVEL_BENCH_NC_DIR");
  if (!dir) {
    state.SkipWithError("KORVEL_BENCH_NC_DIR names no folder of benchmark programs");
    return;
  }
  const std::vector<ProgramMove> moves =
      ReadProgram(std::string(dir) + "/" + kNames[state.range(0)]);
  // A file that cannot be opened ends here too, as its first getline fails.
  if (moves.empty()) {
    state.SkipWithError("no moves read");
    return;
  }
  const double pitch = state.range(1) / 1000.0;
  const int n = static_cast<int>(std::lround(100 / pitch)) + 1;
  bench::MakeWork(n, n, pitch, 0, -20);
  gDefineSettings.cutSlices = static_cast<int>(state.range(2));
  AllocateCutThreadBuffers();
  bench::SetRoundTool(kToolBall, 3, 3);
  gCutRunState.mainWindowIconic = 1;
  double steps = 0;
  for (auto _ : state) {
    state.PauseTiming();
    gWorkState = 0;
    ResetWorkHeights();
    ClearWorkAttributes();
    ClearCutLineNumbers();
    bench::PublishCutWork();
    StartCutWorkers();
    state.ResumeTiming();
    for (const ProgramMove& m : moves) {
      gCurrentMove.motionMode = m.mode;
      // Rounding up keeps a step within the pitch: 0.25 mm at 0.1 gives 3 steps. A move of no
      // length still gets one.
      const int count = std::max(1, static_cast<int>(std::ceil(Length(m) / pitch)));
      double prev[3] = {m.from[0], m.from[1], m.from[2]};
      for (int i = 1; i <= count; ++i) {
        double p[3];
        Step(m, i, count, p);
        // The last point is the programmed end itself, so the next move starts where this one
        // stopped.
        if (i == count) std::copy(m.to, m.to + 3, p);
        bench::CutStepTo(prev, p, i);
        std::copy(p, p + 3, prev);
      }
      steps += count;
    }
    state.PauseTiming();
    StopCutWorkers();
    state.ResumeTiming();
  }
  state.counters["steps"] = steps / static_cast<double>(state.iterations());
  FreeCutThreadBuffers();
  ResetWorkState();
}

void ProgramArguments(benchmark::internal::Benchmark* b) {
  b->ArgNames({"program", "pitch_um", "slices"});
  for (int program : {0, 1, 2}) {
    for (int pitch : {100, 50}) {
      for (int slices : {0, 4, 16}) b->Args({program, pitch, slices});
    }
  }
  b->Unit(benchmark::kMillisecond);
  b->Iterations(1);
  // Wall time counts, because the cutting may run on worker threads.
  b->UseRealTime();
}
BENCHMARK(BM_Program)->Apply(ProgramArguments);

}  // namespace
