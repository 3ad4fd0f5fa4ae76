// The worker pool: its slices, its threads, and results that do not depend
// on how many slices a step is cut in.
#include <cstring>
#include <vector>

#include "cut_fixture.h"
#include "settings/controller/controller_reader.h"
#include "settings/services/nc_shared.h"
#include "settings/services/run_state.h"
#include "settings/services/shell_services.h"

namespace korvel::test {
namespace {

TEST(CutSlices, BoundsFollowTheFormula) {
  int first[4], last[4];
  ComputeSliceBounds(10, 20, 4, first, last);
  EXPECT_EQ(std::vector<int>(first, first + 4), (std::vector<int>{10, 13, 16, 18}));
  EXPECT_EQ(std::vector<int>(last, last + 4), (std::vector<int>{12, 15, 17, 20}));
  // Two rows in four slices: the first and the last slice hold a row each.
  ComputeSliceBounds(7, 8, 4, first, last);
  EXPECT_EQ(std::vector<int>(first, first + 4), (std::vector<int>{7, 8, 8, 8}));
  EXPECT_EQ(std::vector<int>(last, last + 4), (std::vector<int>{7, 7, 7, 8}));
  ComputeSliceBounds(3, 3, 3, first, last);
  EXPECT_EQ(last[2], 3);
  EXPECT_LT(last[0], first[0] + 1);
}

TEST_F(CutTest, PoolStartsOneThreadFewerThanSlicesAndStopsThemAll) {
  gDefineSettings.cutSlices = 4;
  ASSERT_EQ(AllocateCutThreadBuffers(), 1);
  EXPECT_EQ(gCutWorkerPool.threadCount, 3);
  StartCutWorkers();
  EXPECT_EQ(gCutWorkerPool.started, 1);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(gCutWorkerPool.records[i].hasThread, 1);
    EXPECT_EQ(gCutWorkerPool.records[i].state.load(), 0);
    EXPECT_TRUE(gWorkerThreadHandles[i].joinable());
  }
  EXPECT_EQ(gCutWorkerPool.records[3].hasThread, 0);
  StopCutWorkers();
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(gWorkerThreadHandles[i].joinable());
  // A new run makes new threads.
  StartCutWorkers();
  EXPECT_TRUE(gWorkerThreadHandles[0].joinable());
  StopCutWorkers();
}

TEST_F(CutTest, NoSlicesMeansNoThreads) {
  gDefineSettings.cutSlices = 0;
  ASSERT_EQ(AllocateCutThreadBuffers(), 1);
  StartCutWorkers();
  EXPECT_EQ(gCutWorkerPool.started, 0);
  EXPECT_EQ(gCutWorkerPool.records, nullptr);
}

struct WorkImage {
  std::vector<float> heights;
  std::vector<std::uint8_t> attributes;
  std::vector<std::int32_t> lines;
  CutStepResults lastResults;
  int painted = 0;
};

// A program of plunges, axis-parallel and diagonal moves, with paint from
// the radius-offset alarm and the rapid check, cut with the given slices.
// Stops the workers and takes the work as it stands.
WorkImage StopAndCapture() {
  StopCutWorkers();
  WorkImage image;
  const std::uint64_t n = gWorkGrid.nodeCount;
  image.heights.assign(gWorkHeights.current, gWorkHeights.current + n);
  image.attributes.assign(gWorkAttributes.current, gWorkAttributes.current + n);
  image.lines.assign(gCutLineNumbers.data(), gCutLineNumbers.data() + n);
  image.lastResults = gCutStepResults;
  for (std::uint8_t b : image.attributes) image.painted += b & 1;
  return image;
}

WorkImage CutProgram(int slices, bool smallTool) {
  ResetWorkState();
  gDefineSettings.cutSlices = slices;
  EXPECT_EQ(AllocateCutThreadBuffers(), 1);
  DefineWork(301, 281, 0.05, 10);
  SetCutWorkModel(gWorkHeights.current, gWorkAttributes.current, gCutLineNumbers.data(),
                  gWorkGrid.nx, gWorkGrid.ny, gWorkGrid.lastColumn, gWorkGrid.lastRow,
                  gWorkGrid.cellArea);
  StartCutWorkers();
  ToolTable& table = gToolTable;
  if (!table.IsSlot(1)) AllocToolTable(5);
  gCurrentToolNumber = 1;
  table.limits[1].kind = kLimit;
  gControllerSettings.radiusOffsetPaint = 1;
  // A short cutting length: material above it alarms and paints around the
  // node, next to nodes of the groove already cut that do not.
  gDefineSettings.heightCheckMode = 2;
  if (smallTool) {
    SetBall(0.5, 0.3);
  } else {
    SetBull(9, 2, 1.2);
  }
  struct Move {
    double to[3];
    int steps;
    int offsetAlarm, rapid;
  } moves[] = {
      {{4, 4, 8}, 1, 0, 0},         {{11, 4, 8.6}, 70, 0, 0},  {{11, 10, 7.5}, 30, 0, 1},
      {{4.3, 12.7, 7.9}, 25, 0, 0}, {{4.3, 6, 7.5}, 20, 0, 0}, {{8, 8, 6}, 1, 1, 1},
      {{3, 9, 9}, 15, 1, 0},        {{9, 11, 8.3}, 40, 0, 0},
  };
  double at[3] = {4, 4, 20};
  for (int m = 0; m < static_cast<int>(std::size(moves)); ++m) {
    const Move& mv = moves[m];
    gCurrentMove.linesRead = 10 + m;
    gRadiusOffsetAlarmActive = mv.offsetAlarm;
    gCutRunState.rapidCheckMove = mv.rapid;
    MoveTo(at, mv.to, mv.steps);
    for (int a = 0; a < 3; ++a) at[a] = mv.to[a];
  }
  return StopAndCapture();
}

class SliceCountTest : public CutTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SliceCountTest, WorkIsBitwiseTheSameForEverySliceCount) {
  const bool smallTool = GetParam();
  const WorkImage reference = CutProgram(0, smallTool);
  EXPECT_GT(reference.painted, 100);
  for (int slices : {1, 2, 3, 4, 16}) {
    const WorkImage image = CutProgram(slices, smallTool);
    ASSERT_EQ(image.heights.size(), reference.heights.size());
    EXPECT_EQ(std::memcmp(image.heights.data(), reference.heights.data(),
                          image.heights.size() * sizeof(float)),
              0)
        << slices << " slices";
    EXPECT_EQ(image.attributes, reference.attributes) << slices << " slices";
    EXPECT_EQ(image.lines, reference.lines) << slices << " slices";
    EXPECT_EQ(image.lastResults.somethingCut, reference.lastResults.somethingCut);
    EXPECT_NEAR(image.lastResults.removedVolume, reference.lastResults.removedVolume,
                1e-9 * (1 + reference.lastResults.removedVolume));
  }
}

INSTANTIATE_TEST_SUITE_P(Footprints, SliceCountTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Small" : "Large"; });

// A work only a few rows high under a wide tool: the footprint is large
// enough for the workers, but most slices are empty or one row high, so
// nearly every mark falls into another slice's row, some onto nodes that
// slice cuts (which clears the mark again) and some onto nodes it leaves.
WorkImage CutThinWork(int slices) {
  ResetWorkState();
  gDefineSettings.cutSlices = slices;
  EXPECT_EQ(AllocateCutThreadBuffers(), 1);
  const int nx = 4000, ny = 5;
  DefineWork(nx, ny, 0.01, 10);
  for (int iy = 0; iy < ny; ++iy) {
    for (int ix = 0; ix < nx; ++ix) {
      gWorkHeights.current[iy * nx + ix] = 9.6f + 0.1f * static_cast<float>((ix * 7 + iy * 3) % 5);
    }
  }
  SetCutWorkModel(gWorkHeights.current, gWorkAttributes.current, gCutLineNumbers.data(),
                  gWorkGrid.nx, gWorkGrid.ny, gWorkGrid.lastColumn, gWorkGrid.lastRow,
                  gWorkGrid.cellArea);
  StartCutWorkers();
  ToolTable& table = gToolTable;
  if (!table.IsSlot(1)) AllocToolTable(5);
  gCurrentToolNumber = 1;
  table.limits[1].kind = kLimit;
  // Only material standing above the short cutting length paints around it.
  gDefineSettings.heightCheckMode = 2;
  SetBall(20, 0.15);
  const double moves[][3] = {{20, 0.02, 9.55}, {26, 0.02, 9.55}, {14, 0.01, 9.65}, {14, 0.04, 9.5},
                             {30, 0.04, 9.5},  {30, 0.0, 9.45},  {8, 0.0, 9.45}};
  double at[3] = {20, 0.02, 20};
  int line = 1;
  for (const auto& to : moves) {
    gCurrentMove.linesRead = line++;
    MoveTo(at, to, 4);
    for (int a = 0; a < 3; ++a) at[a] = to[a];
  }
  return StopAndCapture();
}

TEST_F(CutTest, EmptyAndOneRowSlicesGiveTheSameWork) {
  const WorkImage reference = CutThinWork(0);
  int cutUnpainted = 0;
  for (std::size_t i = 0; i < reference.attributes.size(); ++i) {
    if (reference.lines[i] != 0 && !(reference.attributes[i] & 1)) ++cutUnpainted;
  }
  EXPECT_GT(reference.painted, 1000);
  EXPECT_GT(cutUnpainted, 1000);
  for (int slices : {2, 3, 5, 8, 16}) {
    const WorkImage image = CutThinWork(slices);
    // The rows went to the slices (not in one pass on this thread).
    EXPECT_EQ(gCutWorkerPool.records[0].deferMarks, 1) << slices << " slices";
    EXPECT_EQ(std::memcmp(image.heights.data(), reference.heights.data(),
                          image.heights.size() * sizeof(float)),
              0)
        << slices << " slices";
    EXPECT_EQ(image.attributes, reference.attributes) << slices << " slices";
    EXPECT_EQ(image.lines, reference.lines) << slices << " slices";
    EXPECT_EQ(image.lastResults.overLengthFlag, reference.lastResults.overLengthFlag);
  }
}

TEST_F(CutTest, FastRunCutsOnTheCallingThreadAlone) {
  gDefineSettings.cutSlices = 4;
  ASSERT_EQ(AllocateCutThreadBuffers(), 1);
  DefineWork(201, 201, 0.05, 10);
  gRunModes.fastRun = 1;
  SetBall(4);
  StepTo(5, 5, 8, 5, 5, 20);
  EXPECT_EQ(gCutWorkerPool.single.lastRow - gCutWorkerPool.single.firstRow, 160);
  EXPECT_EQ(gCutStepResults.somethingCut, 1);
}

}  // namespace
}  // namespace korvel::test

namespace korvel::test {
namespace {

std::uint64_t Fingerprint(const WorkImage& image) {
  std::uint64_t h = 1469598103934665603ull;
  auto mix = [&h](const void* data, std::size_t bytes) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < bytes; ++i) h = (h ^ p[i]) * 1099511628211ull;
  };
  mix(image.heights.data(), image.heights.size() * sizeof(float));
  mix(image.attributes.data(), image.attributes.size());
  mix(image.lines.data(), image.lines.size() * sizeof(std::int32_t));
  mix(&image.lastResults.removedVolume, sizeof(double));
  return h;
}

// The work these programs leave, as the kernel left it when its results were
// last checked by hand: a faster kernel must leave the same, bit for bit.
TEST_F(CutTest, TheStepsLeaveTheWorkTheyAlwaysLeft) {
  EXPECT_EQ(Fingerprint(CutProgram(0, false)), 0x1f2c21dea04c4b5dull);
  EXPECT_EQ(Fingerprint(CutProgram(0, true)), 0x5899fe1d95dd1a89ull);
  EXPECT_EQ(Fingerprint(CutThinWork(0)), 0x691f7613c1482c34ull);
}

}  // namespace
}  // namespace korvel::test
