// Work offsets and models on a 2001 x 2001 work at pitch 0.05: the ball
// offset for R / pitch of 5, 20 and 50 on one worker and on every processor
// (nodes/s), the difference paint along the normal, the resampling of a
// model grid onto the work grid and the basic model from an STL.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "settings/ini/define_settings.h"
#include "settings/ini/startup_settings.h"
#include "settings/services/settings_state.h"
#include "work/difference_marking.h"
#include "work/reference_model.h"
#include "work/work_model.h"
#include "work/work_offset.h"
#include "work/work_state.h"

namespace {

using namespace korvel;

// 2001 nodes make 2000 intervals of 0.05, so the work is 100 by 100.
constexpr int kSide = 2001;
constexpr double kPitch = 0.05;

int AllThreads() {
  // hardware_concurrency may return 0 when the number is unknown, so at least one worker is asked
  // for.
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// A cut work: a pocket, a ramp and a dome.
void MakeCutWork() {
  bench::MakeWork(kSide, kSide, kPitch, 30, 0);
  gPitchSettings.gridPitch = kPitch;
  gWorkBox.maxX = gWorkBox.maxY = (kSide - 1) * kPitch;
  float* h = gWorkHeights.current;
  for (int iy = 0; iy < kSide; ++iy) {
    for (int ix = 0; ix < kSide; ++ix) {
      float z = 30;
      const double x = ix * kPitch, y = iy * kPitch;
      // The shapes do not overlap, so the order of the tests does not matter. The pocket floor is
      // at 12, the ramp climbs from 20 at x = 75 to 25 at x = 100, and the dome is 15 high at (60,
      // 60) and falls to 5 at its rim.
      if (x > 10 && x < 40 && y > 10 && y < 40) z = 12;
      if (x > 75 && y < 30) z = static_cast<float>(5 + 0.2 * x);
      const double r = std::hypot(x - 60, y - 60);
      if (r < 20) z = static_cast<float>(std::sqrt(400 - r * r) * 0.5 + 5);
      h[static_cast<std::int64_t>(iy) * kSide + ix] = z;
    }
  }
  gWorkState = 2;
}

void BM_BallOffset(benchmark::State& state) {
  MakeCutWork();
  // The ratio counts pitches: 5, 20 and 50 give radii of 0.25, 1 and 2.5.
  const float radius = static_cast<float>(state.range(0) * kPitch);
  gDefineSettings.offsetWorkerCount = static_cast<int>(state.range(1));
  const std::vector<float> source(gWorkHeights.current, gWorkHeights.current + gWorkGrid.nodeCount);
  std::vector<float> out(source.size());
  for (auto _ : state) {
    StartOffsetWorkers(source.data(), radius, out.data());
    // The start call hands the job to workers, so the kernel is released and the result read only
    // after the wait.
    WaitForOffsetWorkers();
    FreeOffsetKernel();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(source.size()));
  state.counters["threads"] = static_cast<double>(state.range(1));
  ResetWorkState();
}

void OffsetArguments(benchmark::internal::Benchmark* b) {
  for (int ratio : {5, 20, 50})
    for (int threads : {1, AllThreads()}) b->Args({ratio, threads});
}
BENCHMARK(BM_BallOffset)->Apply(OffsetArguments)->Unit(benchmark::kMillisecond)->UseRealTime();

// The normal check against a model lowered by 0.03, with the margin given in
// hundredths of a millimetre.
void BM_DifferencePaintNormal(benchmark::State& state) {
  MakeCutWork();
  gDefineSettings.offsetWorkerCount = AllThreads();
  AllocateBasicModelGrid();
  float* b = gBasicModelGrid.heights.data.get();
  // On level ground the model lies 0.03 below the work, which is beyond the margin of 0.01 from
  // argument 1 and within the 0.25 from argument 25.
  for (std::uint64_t i = 0; i < gWorkGrid.nodeCount; ++i) b[i] = gWorkHeights.current[i] - 0.03f;
  gDifferenceSettings.direction = 1;
  gDifferenceSettings.margin = static_cast<double>(state.range(0)) / 100;
  AllocateDifferenceMarks();
  for (auto _ : state) {
    PaintDifferences();
    FinishDifferencePaint();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(gWorkGrid.nodeCount));
  ResetWorkState();
}
BENCHMARK(BM_DifferencePaintNormal)->Arg(1)->Arg(25)->Unit(benchmark::kMillisecond)->UseRealTime();

// A model grid of the work's size, half a pitch beside it.
void BM_ResampleModelGrid(benchmark::State& state) {
  std::vector<float> model(static_cast<std::size_t>(kSide) * kSide);
  for (int iy = 0; iy < kSide; ++iy)
    for (int ix = 0; ix < kSide; ++ix)
      model[static_cast<std::size_t>(iy) * kSide + ix] =
          static_cast<float>(std::sin(ix * 0.01) + std::cos(iy * 0.013));
  std::vector<float> out(model.size());
  for (auto _ : state) {
    // The grids are shifted by half a pitch in both axes, so inside the border a node of one falls
    // in the middle of a cell of the other, with four nodes equally near.
    ResampleModelGrid(kSide, kSide, 0.025, 0.025, kPitch, model.data(), kSide, kSide, 0, 0, kPitch,
                      out.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(out.size()));
}
BENCHMARK(BM_ResampleModelGrid)->Unit(benchmark::kMillisecond);

// The basic model from a binary STL of a hemisphere of 100 mm over the work.
void PutU32(std::string& s, std::uint32_t u) {
  // Least significant byte first, as binary STL requires, whatever the byte order of the machine:
  // 0x01020304 is written as 04 03 02 01.
  for (int i = 0; i < 4; ++i) s += static_cast<char>(u >> (8 * i));
}
void BM_BasicModelFromStl(benchmark::State& state) {
  MakeCutWork();
  const double R = 45;
  const int around = 360, up = 120;
  // i runs around the rim and j from the rim at 0 to the pole at up. Centred at (50, 50), the
  // hemisphere covers 5 to 95 of the work in x and y.
  auto point = [&](int i, int j, float v[3]) {
    const double phi = 2 * M_PI * i / around, theta = (M_PI / 2) * j / up;
    v[0] = static_cast<float>(50 + R * std::cos(theta) * std::cos(phi));
    v[1] = static_cast<float>(50 + R * std::cos(theta) * std::sin(phi));
    v[2] = static_cast<float>(R * std::sin(theta));
  };
  // The 80-byte header is followed by the facet count, known only when all facets are made, so the
  // facets collect in body first.
  std::string bytes(80, ' ');
  std::uint32_t count = 0;
  std::string body;
  auto facet = [&](int i0, int j0, int i1, int j1, int i2, int j2) {
    float v[3][3];
    point(i0, j0, v[0]);
    point(i1, j1, v[1]);
    point(i2, j2, v[2]);
    const double u[3] = {v[1][0] - v[0][0], v[1][1] - v[0][1], v[1][2] - v[0][2]};
    const double w[3] = {v[2][0] - v[0][0], v[2][1] - v[0][1], v[2][2] - v[0][2]};
    // The cross product of the two edges from the first corner; the corner order used below makes
    // it point outwards. A facet with two equal corners would have length 0 and spoil the
    // division.
    double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
    const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (double c : n) PutU32(body, std::bit_cast<std::uint32_t>(static_cast<float>(c / len)));
    for (auto& p : v)
      for (float c : p) PutU32(body, std::bit_cast<std::uint32_t>(c));
    // The two-byte attribute field ends a record of 50 bytes: twelve floats and this.
    body += std::string(2, '\0');
    ++count;
  };
  for (int j = 0; j < up; ++j) {
    for (int i = 0; i < around; ++i) {
      facet(i, j, i + 1, j, i + 1, j + 1);
      // In the top ring both upper corners are the pole, so the second triangle would have no area
      // and is left out. That makes 119 x 720 + 360 = 86,040 facets.
      if (j + 1 < up) facet(i, j, i + 1, j + 1, i, j + 1);
    }
  }
  PutU32(bytes, count);
  bytes += body;
  std::string templ = (std::filesystem::temp_directory_path() / "korvel-bench-XXXXXX").string();
  const std::string dir = ::mkdtemp(templ.data()) ? templ : "/tmp";
  const std::string path = dir + "/hemisphere.stl";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  for (auto _ : state) {
    LoadReferenceModel(nullptr, path, &gBasicModelGrid.heights);
    benchmark::DoNotOptimize(gBasicModelGrid.heights.data.get());
  }
  state.SetItemsProcessed(state.iterations() * count);
  std::filesystem::remove_all(dir);
  ResetWorkState();
}
BENCHMARK(BM_BasicModelFromStl)->Unit(benchmark::kMillisecond);

}  // namespace
