// Work files on a 4001 x 4001 work (and a batch run's 2001 x 2001 one): DMF save and load, DMFZ compression and
// decompression (MB/s of DMF), STL export (triangles/s, file size with and
// without merging), and the STL import of a million facets (facets/s).
// Files go to the temporary folder (TMPDIR): /dev/shm gives the page-cache
// figures, a disk folder the disk's.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench_support.h"
#include "platform/compression.h"
#include "settings/ini/define_settings.h"
#include "settings/ini/startup_settings.h"
#include "settings/services/settings_state.h"
#include "work/dmf_file.h"
#include "work/stl_export.h"
#include "work/stl_import.h"
#include "work/work_model.h"
#include "work/work_state.h"

namespace {

using namespace korvel;

constexpr int kSide = 4001;

std::string BenchFile(const char* name) {
  static const std::string dir = [] {
    std::string templ = (std::filesystem::temp_directory_path() / "korvel-bench-XXXXXX").string();
    return std::string(::mkdtemp(templ.data()) ? templ : "/tmp");
  }();
  return dir + "/" + name;
}

std::uint64_t FileBytes(const std::string& path) {
  std::error_code ec;
  return std::filesystem::file_size(path, ec);
}

// A cut work: a stock with pockets, ramps and a dome, as a finishing run
// leaves it; level regions merge, the dome does not.
void MakeCutWork(int saveLevel) {
  bench::MakeWork(kSide, kSide, 0.05, 30, 0);
  gDmfSettings.workSaveLevel = saveLevel;
  gPitchSettings.gridPitch = 0.05;
  gWorkBox.maxX = gWorkBox.maxY = (kSide - 1) * 0.05;
  float* h = gWorkHeights.current;
  for (int iy = 0; iy < kSide; ++iy) {
    for (int ix = 0; ix < kSide; ++ix) {
      float z = 30;
      const double x = ix * 0.05, y = iy * 0.05;
      if (x > 20 && x < 80 && y > 20 && y < 80) z = 12;            // a pocket floor
      if (x > 150 && y < 60) z = static_cast<float>(5 + 0.1 * x);  // a ramp
      const double r = std::hypot(x - 120, y - 120);
      if (r < 40) z = static_cast<float>(std::sqrt(1600 - r * r) * 0.5 + 5);  // a dome
      h[static_cast<std::int64_t>(iy) * kSide + ix] = z;
      gWorkAttributes.current[static_cast<std::int64_t>(iy) * kSide + ix] =
          static_cast<std::uint8_t>(ix & 0x0E);
    }
  }
  gWorkState = 2;
}

double DmfBytes(int saveLevel) {
  const double n = static_cast<double>(kSide) * kSide;
  return 156 + n * (saveLevel == 1 ? 4 : saveLevel == 2 ? 5 : 9) + 12;
}

void BM_DmfSave(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  MakeCutWork(level);
  const std::string path = BenchFile("save.dmf");
  for (auto _ : state) {
    if (WriteDmfFile(path) != 1) state.SkipWithError("save failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * DmfBytes(level)));
}
BENCHMARK(BM_DmfSave)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DmfLoad(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  MakeCutWork(level);
  const std::string path = BenchFile("load.dmf");
  WriteDmfFile(path);
  for (auto _ : state) {
    if (LoadDmfWork(path) != 1) state.SkipWithError("load failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * DmfBytes(level)));
}
BENCHMARK(BM_DmfLoad)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// A batch run's work as it makes and saves it: a fresh 2001 x 2001 stock of
// a 100 x 100 box at pitch 0.05, its arrays new as in a new process, saved
// as DMF at save level 1 after a cut.  The arrays are freed outside the
// timing, so every iteration pays for its pages as a new process does.
void BM_MakeAndSaveWork(benchmark::State& state) {
  constexpr int kBatchSide = 2001;
  const std::string path = BenchFile("batch.dmf");
  ResetSettingsState();
  ResetWorkState();
  for (auto _ : state) {
    state.PauseTiming();
    FreeWorkArrays();
    state.ResumeTiming();
    SetWorkGrid(kBatchSide, kBatchSide, 0.05);
    gWorkBox.topZ = 20;
    gWorkBox.bottomZ = 0;
    gWorkBox.maxX = gWorkBox.maxY = 100;
    if (!AllocateWorkArrays(1)) state.SkipWithError("no memory");
    gWorkArraysAllocated = 1;
    gWorkState = 0;
    ResetWorkHeights();
    ClearCutLineNumbers();
    ClearWorkAttributes();
    gWorkHeights.current[kBatchSide * 1000 + 1000] = 19;  // a cut work, not a flat one
    gWorkState = 2;
    if (WriteDmfFile(path) != 1) state.SkipWithError("save failed");
  }
  state.counters["MB"] = static_cast<double>(FileBytes(path)) / 1e6;
  FreeWorkArrays();
}
BENCHMARK(BM_MakeAndSaveWork)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DmfzCompress(benchmark::State& state) {
  MakeCutWork(1);
  const std::string dmf = BenchFile("plain.dmf"), dmfz = BenchFile("packed.dmfz");
  WriteDmfFile(dmf);
  for (auto _ : state) {
    if (CompressWorkFile(dmf, dmfz) != 1) state.SkipWithError("compression failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * DmfBytes(1)));
  state.counters["ratio"] = static_cast<double>(FileBytes(dmfz)) / DmfBytes(1);
}
BENCHMARK(BM_DmfzCompress)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_DmfzDecompress(benchmark::State& state) {
  MakeCutWork(1);
  const std::string dmf = BenchFile("plain2.dmf"), dmfz = BenchFile("packed2.dmfz"),
                    back = BenchFile("back.dmf");
  WriteDmfFile(dmf);
  CompressWorkFile(dmf, dmfz);
  for (auto _ : state) {
    if (DecompressWorkFile(dmfz, back) != 1) state.SkipWithError("decompression failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * DmfBytes(1)));
}
BENCHMARK(BM_DmfzDecompress)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StlExport(benchmark::State& state) {
  const int code = static_cast<int>(state.range(0));
  MakeCutWork(1);
  const std::string path = BenchFile(code == 2 ? "out_ascii.stl" : "out.stl");
  for (auto _ : state) {
    if (ExportWorkStlOrVrml(code, path) != 1) state.SkipWithError("export failed");
  }
  const std::uint64_t bytes = FileBytes(path);
  const double triangles = code == 2 ? 0 : (bytes - 84) / 50.0;
  // One face per cell, and per edge cell of each wall, as an export without
  // merging would write.
  const double cells = static_cast<double>(kSide - 1);
  const double unmerged = 2 * cells * cells + 4 * 2 * cells + 2;
  if (code != 2) {
    state.counters["triangles"] = triangles;
    state.counters["triangles/s"] =
        benchmark::Counter(triangles * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["MB"] = bytes / 1e6;
    state.counters["MB unmerged"] = (84 + 50 * unmerged) / 1e6;
  } else {
    state.counters["MB"] = bytes / 1e6;
  }
}
BENCHMARK(BM_StlExport)->Arg(3)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void PutU32(std::FILE* f, std::uint32_t v) {
  std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                       static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
  std::fwrite(b, 1, 4, f);
}

// A terrain of 1000 x 500 cells, two facets each: a million facets.
std::string MillionFacetStl() {
  const std::string path = BenchFile("million.stl");
  if (FileBytes(path) == 84 + 50ull * 1000000) return path;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  char header[80] = {};
  std::fwrite(header, 1, 80, f);
  PutU32(f, 1000000);
  auto z = [](int i, int j) {
    return static_cast<float>(10 + 3 * std::sin(i * 0.02) * std::cos(j * 0.03));
  };
  auto put = [&](float x, float y, float zz) {
    PutU32(f, std::bit_cast<std::uint32_t>(x));
    PutU32(f, std::bit_cast<std::uint32_t>(y));
    PutU32(f, std::bit_cast<std::uint32_t>(zz));
  };
  const float s = 0.2f;
  for (int j = 0; j < 500; ++j) {
    for (int i = 0; i < 1000; ++i) {
      for (int k = 0; k < 2; ++k) {
        put(0, 0, 0);  // a zero normal: taken from the vertices
        if (k == 0) {
          put(i * s, j * s, z(i, j));
          put((i + 1) * s, j * s, z(i + 1, j));
          put(i * s, (j + 1) * s, z(i, j + 1));
        } else {
          put((i + 1) * s, (j + 1) * s, z(i + 1, j + 1));
          put(i * s, (j + 1) * s, z(i, j + 1));
          put((i + 1) * s, j * s, z(i + 1, j));
        }
        std::fputc(0, f);
        std::fputc(0, f);
      }
    }
  }
  std::fclose(f);
  return path;
}

void BM_StlImport(benchmark::State& state) {
  const std::string path = MillionFacetStl();
  ResetSettingsState();
  ResetWorkState();
  gPitchSettings.pitchAuto = 0;
  gPitchSettings.configuredPitch = state.range(0) / 100.0;
  gDefineSettings.progressBar = 0;
  for (auto _ : state) {
    if (LoadStlWork(path, kStlAscii) != 1) state.SkipWithError("import failed");
  }
  state.counters["facets/s"] =
      benchmark::Counter(1e6 * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["nodes"] = static_cast<double>(gWorkGrid.nodeCount);
}
// Pitches 0.1 and 0.05: about two and eight nodes per facet.
BENCHMARK(BM_StlImport)->Arg(10)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
