// The fast run beside the stepped run of the same programs, through the
// main window: raster.nc, arcs.nc and surface.nc of the shared generator
// (bench/gen_programs.py of the shared tree, written here line for line) on
// a 100 x 100 stock of 2001 x 2001 nodes at a pitch of 0.05 with a ball of
// diameter 6, silent and without display, on all the threads the process
// may use (threadnc=ON).  Reports wall time and peak memory.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/automation/command_line.h"
#include "app/automation/log_file.h"
#include "app/shell/command_ids.h"
#include "app/shell/shell_state.h"
#include "app/start/startup.h"
#include "platform/ui/window.h"
#include "run_bench_support.h"
#include "settings/controller/controller_reader.h"
#include "settings/ini/define_settings.h"
#include "settings/services/run_state.h"
#include "settings/services/shell_services.h"
#include "settings/tools/active_tool.h"
#include "settings/tools/tool_table.h"
#include "work/run_shared.h"
#include "work/sweep_bands.h"
#include "work/work_model.h"

namespace {

using namespace korvel;
namespace fs = std::filesystem;

constexpr double kPitch = 0.05;

std::string Fmt(const char* f, double a) {
  char b[64];
  std::snprintf(b, sizeof b, f, a);
  return b;
}

std::string Join(const std::vector<std::string>& lines) {
  std::string out = "%\n";
  for (std::size_t k = 0; k < lines.size(); ++k)
    out += lines[k] + (k + 1 < lines.size() ? "\n" : "");
  return out + "\n%\n";
}

std::string Raster() {
  std::vector<std::string> l = {"G21 G90 G17", "T1 M6",
                                "S10000 M3",   "G0 Z5.",
                                "G0 X0. Y0.",  "G1 Z" + Fmt("%.3f", -2.0) + " F1000."};
  double y = 0.0;
  for (int i = 0; y <= 100.0 + 1e-9; ++i) {
    const double x = i % 2 == 0 ? 100.0 : 0.0;
    l.push_back("G1 X" + Fmt("%.3f", x) + " Y" + Fmt("%.3f", y));
    y += 1.0;
    if (y <= 100.0 + 1e-9) l.push_back("G1 Y" + Fmt("%.3f", y));
  }
  l.insert(l.end(), {"G0 Z5.", "M5", "M30"});
  return Join(l);
}

std::string Arcs() {
  std::vector<std::string> l = {"G21 G90 G17", "T1 M6", "S10000 M3", "G0 Z5."};
  for (int k = 0; k < 200; ++k) {
    const double cx = 10 + (k % 10) * 9, cy = 10 + (k / 10 % 10) * 9, r = 3.5;
    l.push_back("G0 X" + Fmt("%.3f", cx + r) + " Y" + Fmt("%.3f", cy));
    l.push_back("G1 Z" + Fmt("%.3f", -1.5) + " F1200.");
    l.push_back("G3 X" + Fmt("%.3f", cx + r) + " Y" + Fmt("%.3f", cy) + " I" + Fmt("%.3f", -r) +
                " J0.");
    l.push_back("G0 Z5.");
  }
  l.insert(l.end(), {"M5", "M30"});
  return Join(l);
}

std::string Surface() {
  std::vector<std::string> l = {"G21 G90 G17", "T1 M6", "S12000 M3", "G0 Z5.", "G0 X0. Y0."};
  double y = 0.0;
  for (int i = 0; y <= 100.0 + 1e-9; ++i) {
    const int n = static_cast<int>(100 / 0.2) + 1;
    for (int j = 0; j < n; ++j) {
      const int xi = i % 2 ? n - 1 - j : j;
      const double x = xi * 0.2;
      const double z = -3.0 + 1.5 * std::sin(x / 8.0) * std::cos(y / 8.0);
      l.push_back("G1 X" + Fmt("%.3f", x) + " Y" + Fmt("%.3f", y) + " Z" + Fmt("%.4f", z) +
                  (i == 0 && j == 0 ? " F2000." : ""));
    }
    y += 1.0;
  }
  l.insert(l.end(), {"G0 Z5.", "M5", "M30"});
  return Join(l);
}

// One korvel for all the benchmarks, in a folder of its own.
struct Bench {
  fs::path dir;
  fs::path previous;
  WindowHandle window = nullptr;

  Bench() {
    dir = fs::temp_directory_path() / ("korvel_fast_bench_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    previous = fs::current_path();
    fs::current_path(dir);
    std::ofstream("bench.ttl") << "MAGAZINE 1 BALL 6, 20 \"BALL D6\"\nLENGTH 60\n";
    std::ofstream("korvel.ini") << "[Table]\nTarget_TTLdir=.\nTOOL_TABLE=bench.ttl\n"
                                << "[Define]\nSOUND=OFF\nPROGRESS BAR=NO\nthreadnc=ON\n";
    std::ofstream("raster.nc") << Raster();
    std::ofstream("arcs.nc") << Arcs();
    std::ofstream("surface.nc") << Surface();
    StartOptions o;
    o.commandLine = " ";
    o.useArgv = false;
    o.programName = (dir / "korvel").string();
    if (!WindowLayerStarted()) StartWindowLayer(0, nullptr, true);
    window = StartKorvel(o);
    ProcessPendingEvents();
  }
  ~Bench() {
    ShutdownKorvel(0);
    fs::current_path(previous);
    fs::remove_all(dir);
  }

  void FreshWork(const char* program) { bench::FreshRunWork((dir / program).string(), kPitch); }
};

Bench& TheBench() {
  static Bench b;
  return b;
}

const char* const kPrograms[] = {"raster.nc", "arcs.nc", "surface.nc"};

void BM_Run(benchmark::State& state) {
  const char* program = kPrograms[state.range(0)];
  const int id = state.range(1) ? IDM_RUN_FAST_RESULT : IDM_RUN_RESULT;
  Bench& b = TheBench();
  for (auto _ : state) {
    state.PauseTiming();
    b.FreshWork(program);
    state.ResumeTiming();
    SendMessage(b.window, kWmCommand, static_cast<WParam>(id), 0);
    state.PauseTiming();
    CloseLogFile();
    if (gCuttingMode != 0) state.SkipWithError("the run did not end in one call");
    state.ResumeTiming();
  }
  state.SetLabel(std::string(program) + (state.range(1) ? " fast" : " stepped"));
  // A digest of the heights the last run left, to tell a faster kernel that
  // changed the result from one that did not.
  std::uint32_t digest = 2166136261u;
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(gWorkHeights.current);
  for (std::uint64_t i = 0; i < gWorkGrid.nodeCount * sizeof(float); ++i)
    digest = (digest ^ bytes[i]) * 16777619u;
  state.counters["heights_digest"] = static_cast<double>(digest);
  state.counters["peak_MB"] = static_cast<double>(bench::PeakMemoryKb()) / 1024.0;
}

// Program index, then 1 fast / 0 stepped.
BENCHMARK(BM_Run)
    ->ArgsProduct({{0, 1, 2}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// The fast run with its whole-move sweep on the calling thread alone, to set
// beside the fast run above, whose large moves are split over threads.
void BM_FastRunOneThread(benchmark::State& state) {
  SetSweepBandsForTesting(1, 0);
  BM_Run(state);
  SetSweepBandsForTesting(0, 0);
}

BENCHMARK(BM_FastRunOneThread)
    ->ArgsProduct({{0, 1, 2}, {1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

}  // namespace
