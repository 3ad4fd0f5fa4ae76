// The whole-move sweep split into bands of rows leaves the work and the
// move's results byte for byte as the sweep on one thread does, for every
// band count: heights, attribute bytes, line numbers, the step results, the
// work and mark states, the interference extent, the damage rectangle and
// the watch point's stop.  The work is uneven (a wavy top, scattered
// attribute bits and lines), so the bands meet nodes in every state.
#include "work/sweep_bands.h"

#include <sched.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <iterator>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "cut_fixture.h"
#include "settings/controller/controller_reader.h"
#include "settings/ini/startup_settings.h"
#include "settings/services/nc_shared.h"
#include "settings/services/run_state.h"
#include "support/core_affinity.h"
#include "work/cut_workers.h"
#include "work/move_sweep.h"

namespace korvel::test {
namespace {

constexpr double kPi = std::numbers::pi;

struct Outcome {
  std::vector<float> heights;
  std::vector<std::uint8_t> attributes;
  std::vector<std::int32_t> lines;
  int result = 0;
  CutStepResults results;
  int workState = 0, marksState = 0, stopRequest = 0, lastStopLine = 0;
  InterferenceExtent extent;
  ScreenDamageRect damage;
};

// A move of CurrentMove: a line, or an arc of the given plane about
// (c1, c2) in the plane's (first, second) axes at `level` on the normal.
struct MoveCase {
  const char* name;
  int plane;  // 0 for a line
  int mode;
  double a[3] = {}, b[3] = {};                              // line: start, end
  double c1 = 0, c2 = 0, level = 0, r = 0, a0 = 0, sw = 0;  // arc
};

void PublishMove(const MoveCase& c) {
  CurrentMove& m = gCurrentMove;
  m.motionMode = c.mode;
  m.planeCode = c.plane == 0 ? 17 : c.plane;
  if (c.plane == 0) {
    std::copy(c.a, c.a + 3, m.moveStart);
    std::copy(c.b, c.b + 3, m.moveEnd);
    return;
  }
  const int f = c.plane == 17 ? 0 : c.plane == 18 ? 2 : 1;
  const int s = c.plane == 17 ? 1 : c.plane == 18 ? 0 : 2;
  const int n = 3 - f - s;
  const double sweep = c.mode == 2 ? -c.sw : c.sw;
  m.arcCentre[f] = c.c1;
  m.arcCentre[s] = c.c2;
  m.arcCentre[n] = c.level;
  for (int e = 0; e < 2; ++e) {
    double* p = e == 0 ? m.moveStart : m.moveEnd;
    const double t = c.a0 + (e == 0 ? 0 : sweep);
    p[f] = c.c1 + c.r * std::cos(t);
    p[s] = c.c2 + c.r * std::sin(t);
    p[n] = c.level;
  }
  m.startRadius = m.endRadius = c.r;
  for (int i = 0; i < 3; ++i) {
    m.centreToStart[i] = (m.moveStart[i] - m.arcCentre[i]) / c.r;
    m.centreToEnd[i] = (m.moveEnd[i] - m.arcCentre[i]) / c.r;
  }
  m.arcAngle = c.sw;
  m.length = c.r * c.sw;
}

bool BallSweep(const MoveCase& c) {
  return (c.plane == 0 && c.a[2] != c.b[2]) || c.plane == 18 || c.plane == 19;
}

const MoveCase kMoves[] = {
    {"LevelAlongX", 0, 1, {1.5, 5.2, 7}, {10.5, 5.2, 7}},
    {"LevelAlongMinusX", 0, 1, {10.2, 4.1, 7}, {2.3, 4.1, 7}},
    {"LevelAlongY", 0, 1, {6.1, 1.3, 7}, {6.1, 9.8, 7}},
    {"LevelAlongMinusY", 0, 1, {5.3, 9.4, 7}, {5.3, 2.2, 7}},
    {"LevelDiagonal", 0, 1, {2.2, 1.7, 7}, {9.6, 8.8, 7}},
    {"LevelOffTheGrid", 0, 1, {-3, 4, 7}, {6, 13, 7}},
    {"SlopedUp", 0, 1, {2.1, 3.3, 6.5}, {9.8, 7.2, 9}},
    {"SlopedDownAlongX", 0, 1, {10.1, 5.5, 9.2}, {1.9, 5.5, 6.8}},
    {"XyArcPartial", 17, 3, {}, {}, 6, 5.5, 7, 3.2, 0.3, 0.7 * kPi},
    {"XyArcFull", 17, 2, {}, {}, 6, 5.5, 7, 3, 1.0, 2 * kPi},
    {"XyArcOverTheGridEdge", 17, 3, {}, {}, 9.5, 1.5, 7, 3.5, 0.2, 1.2 * kPi},
    {"ZxBallArc", 18, 3, {}, {}, 8.2, 6, 5.5, 3, -kPi / 2, kPi},
    {"YzBallArc", 19, 2, {}, {}, 5.5, 6.1, 6, 3.5, 0.8 * kPi, 0.6 * kPi},
};

enum Setting { kPlain, kHolder, kRadiusPaint, kRapidCheck, kNoLines, kModeTwo, kWatchPoint };
const char* const kSettingNames[] = {"Plain",   "HolderTouches", "RadiusPaint", "RapidCheck",
                                     "NoLines", "ModeTwo",       "WatchPoint"};

class SweepBandsTest : public CutTest, public ::testing::WithParamInterface<std::tuple<int, int>> {
 protected:
  void SetUp() override {
    CutTest::SetUp();
    gRunModes.fastRun = 1;
    DefineWork(241, 221, 0.05, 10);
  }
  void TearDown() override {
    SetSweepBandsForTesting(0, 0);
    StopSweepBands();
    CutTest::TearDown();
  }

  // An uneven work: a wavy top between 8.6 and 10, attribute bytes with
  // their paint bit here and there, and lines of earlier blocks.
  void Roughen() {
    const int nx = gWorkGrid.nx;
    for (std::uint64_t i = 0; i < gWorkGrid.nodeCount; ++i) {
      const double x = static_cast<double>(i % nx) * gWorkGrid.gridPitch;
      const double y = static_cast<double>(i / nx) * gWorkGrid.gridPitch;
      gWorkHeights.current[i] =
          static_cast<float>(9.3 + 0.7 * std::sin(1.7 * x) * std::cos(1.1 * y));
      gWorkAttributes.current[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 27);
      gCutLineNumbers.data()[i] = static_cast<std::int32_t>(i % 7);
    }
  }

  void Apply(Setting s, bool ballSweep) {
    gDefineSettings.arborCheckMode = 0;
    gControllerSettings.radiusOffsetPaint = 0;
    gRadiusOffsetAlarmActive = 0;
    gCutRunState.rapidCheckMove = 0;
    gCutRunState.mainWindowIconic = 1;
    gDmfSettings.workDataLevel.keepLineNumbers = 1;
    ClearCutWatchPoint(gWorkGrid.nodeCount);
    if (ballSweep) {
      SetBall(2);
    } else if (s == kHolder || s == kRapidCheck) {
      // A flat end mill on a short shank in a wide holder that reaches
      // below the stock top at the move's height.
      SetFlat(1.5);
      AddShank(2.5, 1.2, 0.8, 2.2);
      AddArbor(7, 10);
    } else {
      SetBall(2);
    }
    switch (s) {
      case kHolder:
        gDefineSettings.arborCheckMode = 3;
        break;
      case kRadiusPaint:
        gControllerSettings.radiusOffsetPaint = 1;
        gRadiusOffsetAlarmActive = 1;
        break;
      case kRapidCheck:
        gCutRunState.rapidCheckMove = 1;
        gActiveTool.length.kind = kLength2A;
        break;
      case kNoLines:
        gDmfSettings.workDataLevel.keepLineNumbers = 0;
        break;
      case kWatchPoint:
        gCutRunState.mainWindowIconic = 0;
        gCutWatchPoint.nodeIndex = 0;  // chosen by the test
        break;
      default:
        break;
    }
    CurrentMove& m = gCurrentMove;
    m.mainFileLine = 31;
    m.linesRead = 40;
    m.subprogramDepth = 0;
    m.negateLineNumbers = 0;
    gCurrentToolNumber = 4;
    gToolPosition.controlPoint[0] = 1.25;
    gToolPosition.controlPoint[1] = 2.5;
    gToolPosition.controlPoint[2] = 5;
  }

  Outcome Run(int bands, int mode) {
    SetSweepBandsForTesting(bands, 0);
    gCutStepResults = CutStepResults{};
    gCutStepResults.directionSummary = 3;
    gWorkState = 0;
    gWorkMarksState = 0;
    gCutRunState.cutStopRequest = 0;
    gCutWatchPoint.lastStopLine = 5;
    gInterferenceExtent = InterferenceExtent{};
    gScreenDamageRect = ScreenDamageRect{};
    gScreenDamageRect.maxX = 17;
    Outcome o;
    o.result = SweepWholeMove(CurrentCutGrid(), mode);
    const std::uint64_t n = gWorkGrid.nodeCount;
    o.heights.assign(gWorkHeights.current, gWorkHeights.current + n);
    o.attributes.assign(gWorkAttributes.current, gWorkAttributes.current + n);
    o.lines.assign(gCutLineNumbers.data(), gCutLineNumbers.data() + n);
    o.results = gCutStepResults;
    o.workState = gWorkState;
    o.marksState = gWorkMarksState;
    o.stopRequest = gCutRunState.cutStopRequest;
    o.lastStopLine = gCutWatchPoint.lastStopLine;
    o.extent = gInterferenceExtent;
    o.damage = gScreenDamageRect;
    return o;
  }
};

void ExpectSame(const Outcome& a, const Outcome& b) {
  EXPECT_EQ(a.result, b.result);
  ASSERT_EQ(a.heights.size(), b.heights.size());
  EXPECT_EQ(std::memcmp(a.heights.data(), b.heights.data(), a.heights.size() * sizeof(float)), 0);
  std::size_t firstDiff = a.attributes.size();
  for (std::size_t i = 0; i < a.attributes.size(); ++i) {
    if (a.attributes[i] != b.attributes[i]) {
      firstDiff = i;
      break;
    }
  }
  EXPECT_EQ(firstDiff, a.attributes.size()) << "attributes first differ at node " << firstDiff;
  EXPECT_EQ(a.lines, b.lines);
  EXPECT_EQ(std::memcmp(&a.results, &b.results, sizeof a.results), 0);
  EXPECT_EQ(a.workState, b.workState);
  EXPECT_EQ(a.marksState, b.marksState);
  EXPECT_EQ(a.stopRequest, b.stopRequest);
  EXPECT_EQ(a.lastStopLine, b.lastStopLine);
  EXPECT_EQ(a.extent.toolNumber, b.extent.toolNumber);
  EXPECT_EQ(a.extent.smallestDistance, b.extent.smallestDistance);
  EXPECT_EQ(a.extent.smallestHeight, b.extent.smallestHeight);
  EXPECT_EQ(a.extent.largestDistance, b.extent.largestDistance);
  EXPECT_EQ(a.extent.largestHeight, b.extent.largestHeight);
  EXPECT_EQ(std::memcmp(a.extent.position, b.extent.position, sizeof a.extent.position), 0);
  EXPECT_EQ(std::memcmp(&a.damage, &b.damage, sizeof a.damage), 0);
}

TEST_P(SweepBandsTest, EveryBandCountLeavesWhatOneThreadLeaves) {
  const MoveCase& mc = kMoves[std::get<0>(GetParam())];
  const Setting setting = static_cast<Setting>(std::get<1>(GetParam()));
  const bool ball = BallSweep(mc);
  Apply(setting, ball);
  PublishMove(mc);
  Roughen();
  const int mode = setting == kModeTwo ? 2 : 3;
  const std::vector<float> heights(gWorkHeights.current,
                                   gWorkHeights.current + gWorkGrid.nodeCount);
  const std::vector<std::uint8_t> attributes(gWorkAttributes.current,
                                             gWorkAttributes.current + gWorkGrid.nodeCount);
  auto restore = [&] {
    std::copy(heights.begin(), heights.end(), gWorkHeights.current);
    std::copy(attributes.begin(), attributes.end(), gWorkAttributes.current);
    for (std::uint64_t i = 0; i < gWorkGrid.nodeCount; ++i)
      gCutLineNumbers.data()[i] = static_cast<std::int32_t>(i % 7);
  };
  if (setting == kWatchPoint) {
    // The watch node: the middle one of the nodes the move lowers.
    const Outcome probe = Run(1, mode);
    std::vector<std::uint64_t> lowered;
    for (std::uint64_t i = 0; i < probe.heights.size(); ++i) {
      if (probe.heights[i] != heights[i]) lowered.push_back(i);
    }
    ASSERT_FALSE(lowered.empty());
    gCutWatchPoint.nodeIndex = lowered[lowered.size() / 2];
    restore();
  }
  const Outcome one = Run(1, mode);
  // The case must cut, and the settings that paint or check must show it.
  ASSERT_EQ(one.results.somethingCut, 1);
  if (setting == kHolder && !ball) {
    EXPECT_EQ(one.marksState, 2);
  }
  if (setting == kWatchPoint) {
    EXPECT_EQ(one.stopRequest, 1);
  }
  for (int bands : {2, 3, 7}) {
    SCOPED_TRACE(std::to_string(bands) + " bands");
    restore();
    ExpectSame(Run(bands, mode), one);
  }
}

// Every band runs exactly once, whatever the threads and bands, and job
// after job: a thread that comes late for one job takes nothing of the next.
TEST(SweepBandThreads, RunEveryBandOnceJobAfterJob) {
  struct Job {
    std::atomic<int> runs[64];
  };
  for (int threads : {1, 2, 3, 8}) {
    SetSweepBandsForTesting(threads, 0);
    for (int round = 0; round < 200; ++round) {
      const int bands = 1 + (round * 7) % 40;
      Job job;
      for (auto& r : job.runs) r.store(0);
      RunSweepBands(
          threads, bands,
          [](void* context, int k) { static_cast<Job*>(context)->runs[k].fetch_add(1); }, &job);
      for (int k = 0; k < 64; ++k) ASSERT_EQ(job.runs[k].load(), k < bands ? 1 : 0) << k;
    }
  }
  SetSweepBandsForTesting(0, 0);
  StopSweepBands();
}

// A process held to some of the machine's cores splits a window over no
// more threads than it may run at once, whatever threadnc gives; a window
// far too small to pay for a hand-off is not split at all.
TEST(SweepBandThreads, NoMoreThreadsThanTheCoresTheProcessMayUse) {
  test::ScopedTwoCores two;
  if (!two.held()) GTEST_SKIP() << "fewer than two cores allowed";
  StopSweepBands();
  const int slices = gCutWorkerPool.sliceCount;
  gCutWorkerPool.sliceCount = 16;
  const SweepBandPlan small = PlanSweepBands(50, 10);
  // Some hundred milliseconds of work on any machine.
  const SweepBandPlan large = PlanSweepBands(1e8, 2000);
  StopSweepBands();
  gCutWorkerPool.sliceCount = slices;
  two.Release();
  EXPECT_EQ(small.threads, 1);
  EXPECT_EQ(large.threads, 2);
  EXPECT_GT(large.bands, 2);
}

// Between moves the threads park once they have watched long enough; the
// next move wakes them and leaves what one thread leaves.
TEST_F(SweepBandsTest, ParkedThreadsWakeForTheNextMove) {
  Apply(kPlain, false);
  Roughen();
  auto cutAll = [&](int bands) {
    Roughen();
    Outcome last;
    for (int i : {0, 4, 8}) {
      PublishMove(kMoves[i]);
      last = Run(bands, 3);
      if (bands > 1) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return last;
  };
  const Outcome one = cutAll(1);
  ExpectSame(cutAll(5), one);
}

INSTANTIATE_TEST_SUITE_P(
    Moves, SweepBandsTest,
    ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(kMoves))),
                       ::testing::Range(0, static_cast<int>(std::size(kSettingNames)))),
    [](const auto& info) {
      return std::string(kMoves[std::get<0>(info.param)].name) +
             kSettingNames[std::get<1>(info.param)];
    });

}  // namespace
}  // namespace korvel::test
