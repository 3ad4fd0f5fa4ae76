// The check pass over a generated raster program (passes along X joined by
// half circles): blocks per second, and the resident memory the pass adds,
// which must not grow with the program.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "nc/block_reader.h"
#include "nc/check_pass.h"
#include "nc/interpreter_state.h"
#include "nc/nc_errors.h"
#include "nc/nc_state.h"
#include "nc/run_statistics.h"
#include "settings/services/run_state.h"
#include "settings/services/settings_state.h"
#include "settings/tools/tool_table.h"
#include "work/work_state.h"

namespace {

using namespace korvel;

// Resident set size in kB.
long ResidentKb() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  long pages = 0, resident = 0;
  const int n = std::fscanf(f, "%ld %ld", &pages, &resident);
  std::fclose(f);
  return n == 2 ? resident * 4 : 0;
}

// Four blocks per raster row: a pass, a half circle up, the pass back, and
// a half circle up again.
std::string WriteRaster(long blocks) {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("korvel_raster_" + std::to_string(blocks) + ".nc"))
          .string();
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return {};
  std::fprintf(f, "G90 G17 G00 X0. Y0. Z5.\nG01 Z-1. F3000.\n");
  double y = 0;
  for (long b = 2; b < blocks; b += 4) {
    std::fprintf(f, "G01 X100.\n");
    std::fprintf(f, "G03 X100. Y%.3f I0. J0.5\n", y + 1);
    std::fprintf(f, "G01 X0.\n");
    std::fprintf(f, "G02 X0. Y%.3f I0. J0.5\n", y + 2);
    y += 2;
  }
  std::fclose(f);
  return path;
}

void BM_CheckPassRaster(benchmark::State& state) {
  const long blocks = state.range(0);
  ResetSettingsState();
  ResetWorkState();
  ResetNcState();
  AllocToolTable(20);
  const std::string path = WriteRaster(blocks);
  if (path.empty() || !SetNcProgramPath(path)) {
    state.SkipWithError("cannot write the program");
    return;
  }
  gCheckPassMode = kCheckData;
  RunNcDataCheck(nullptr);  // warm: the first pass touches what every pass needs
  const long before = ResidentKb();
  for (auto _ : state) {
    gToolPosition = ToolPosition{};
    RunNcDataCheck(nullptr);
    benchmark::DoNotOptimize(gRunStatistics.TIME2);
  }
  state.counters["grownKb"] = static_cast<double>(ResidentKb() - before);
  state.counters["lines"] = gRunStatistics.LINES;
  state.counters["error"] = gNcErrorCode.load();
  state.SetItemsProcessed(state.iterations() * blocks);
  std::filesystem::remove(path);
}
BENCHMARK(BM_CheckPassRaster)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
