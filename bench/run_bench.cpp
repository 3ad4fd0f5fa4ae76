// The whole run of a finishing program through the main window: 50,604
// short G01 moves of a ball of diameter 6 over a 100 x 100 stock at a pitch
// of 0.05, silent and without display, every check on, on one thread and on
// all of them.  Reports wall time, steps per second and peak memory.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "app/automation/command_line.h"
#include "app/automation/log_file.h"
#include "app/run/move_stepping.h"
#include "app/shell/command_ids.h"
#include "app/shell/shell_state.h"
#include "app/start/startup.h"
#include "nc/interpreter_state.h"
#include "platform/ui/window.h"
#include "run_bench_support.h"
#include "settings/controller/controller_reader.h"
#include "settings/ini/define_settings.h"
#include "settings/services/run_state.h"
#include "settings/services/shell_services.h"
#include "settings/tools/active_tool.h"
#include "settings/tools/tool_table.h"
#include "work/cut_workers.h"
#include "work/run_shared.h"
#include "work/work_model.h"

namespace {

using namespace korvel;
namespace fs = std::filesystem;

// Runs the whole application on a generated program and times the single window message that
// starts the run. BM_SurfaceRun writes tool table, settings and program to a folder of its own and
// makes it current before StartKorvel, as the settings use relative paths. SurfaceProgram also
// adds up the expected steps, from which the rate is reported. Shutdown comes before the folder is
// left and removed.
constexpr double kPitch = 0.05;

// The finishing program of the shared generator: a 3-D wave in 0.2 mm
// moves along X, 1 mm stepover.
std::string SurfaceProgram(long long* steps) {
  std::string out = "%\nG21 G90 G17\nT1 M6\nS12000 M3\nG0 Z5.\nG0 X0. Y0.\n";
  char line[96];
  // Matches the G0 blocks above, so the first G1 is measured from X0 Y0 Z5.
  double px = 0, py = 0, pz = 5;
  *steps = 0;
  int i = 0;
  for (double y = 0.0; y <= 100.0 + 1e-9; y += 1.0, ++i) {
    // 501 points a row, both ends included; 101 rows give 50,601 G1 moves.
    const int n = static_cast<int>(100 / 0.2) + 1;
    for (int k = 0; k < n; ++k) {
      // Odd rows run backwards: row 1 starts with j = 500 at X100, where row 0 ended, so the link
      // is a short move in Y.
      const int j = i % 2 ? n - 1 - k : k;
      const double x = j * 0.2;
      const double z = -3.0 + 1.5 * std::sin(x / 8.0) * std::cos(y / 8.0);
      std::snprintf(line, sizeof line, "G1 X%.3f Y%.3f Z%.4f%s\n", x, y, z,
                    i == 0 && k == 0 ? " F2000." : "");
      out += line;
      // Only the G1 moves enter the count, not the rapids before and after them.
      double len = std::sqrt((x - px) * (x - px) + (y - py) * (y - py) + (z - pz) * (z - pz));
      *steps += MoveStepCount(len, kPitch, kPitch, false, 0);
      px = x, py = y, pz = z;
    }
  }
  return out + "G0 Z5.\nM5\nM30\n%\n";
}

void BM_SurfaceRun(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  // The process id keeps benchmarks running at the same time out of each other's folder.
  fs::path dir = fs::temp_directory_path() / ("korvel_run_bench_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::path previous = fs::current_path();
  fs::current_path(dir);
  std::ofstream("bench.ttl") << "MAGAZINE 1 BALL 6, 20 \"BALL D6\"\nLENGTH 60\n";
  // One thread is written as NO, more as their number. The temporary stream closes at the end of
  // the statement, so the file is complete before the start reads it.
  std::ofstream("korvel.ini") << "[Table]\nTarget_TTLdir=.\nTOOL_TABLE=bench.ttl\n"
                              << "[Define]\nSOUND=OFF\nPROGRESS BAR=NO\nthreadnc="
                              << (threads > 1 ? std::to_string(threads) : std::string("NO"))
                              << "\nSPINDLE CHECK=YES\nHEIGHT CHECK=YES\nARBOR CHECK=NG\n";
  long long steps = 0;
  std::ofstream("surface.nc") << SurfaceProgram(&steps);

  StartOptions o;
  o.commandLine = " ";
  o.useArgv = false;
  o.programName = (dir / "korvel").string();
  // The window layer outlives a single benchmark, so the second thread count finds it started.
  if (!WindowLayerStarted()) StartWindowLayer(0, nullptr, true);
  WindowHandle window = StartKorvel(o);
  ProcessPendingEvents();

  for (auto _ : state) {
    state.PauseTiming();
    bench::FreshRunWork((dir / "surface.nc").string(), kPitch);
    state.ResumeTiming();
    SendMessage(window, kWmCommand, IDM_RUN_RESULT, 0);
    state.PauseTiming();
    CloseLogFile();
    // The timing holds only if the run ends inside SendMessage; a cutting mode still set means it
    // did not.
    if (gCuttingMode != 0) state.SkipWithError("the run did not end in one call");
    state.ResumeTiming();
  }
  state.counters["steps"] = static_cast<double>(steps);
  // steps is the count of one run; this counter kind multiplies it by the iterations before
  // dividing by the time.
  state.counters["steps_per_s"] =
      benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["peak_MB"] = static_cast<double>(bench::PeakMemoryKb()) / 1024.0;
  state.counters["threads"] = threads;
  ShutdownKorvel(0);
  fs::current_path(previous);
  fs::remove_all(dir);
}

BENCHMARK(BM_SurfaceRun)
    ->Arg(1)
    ->Arg(static_cast<int>(std::max(1u, std::thread::hardware_concurrency())))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace
