// Rapid moves as the machine makes them, by G00MODE: the split points worked
// out by hand from the axis distances (and, for the timed mode, from the
// trapezoid profiles of the machine's rates and accelerations).
#include "nc/rapid_split.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "nc/motion_fixture.h"
#include "nc/run_statistics.h"
#include "nc/work_height_query.h"
#include "settings/ini/define_settings.h"
#include "settings/machine/machine_reader.h"

namespace korvel::test {
namespace {

struct RapidCase {
  const char* name;
  std::function<void()> setup;
  double start[3];
  const char* program;
  std::vector<Move> moves;
};

void Async() {
  gControllerSettings.g00Mode = kG00Async;
}
void Unknown() {
  gControllerSettings.g00Mode = kG00Unknown;
}
// 6000 per minute (100 mm/s) and 0.1 G (980 mm/s^2) on every axis; a move
// pitch of 2.5.
void Timed() {
  gControllerSettings.g00Mode = kG00Async2;
  gPitchSettings.movePitch = 2.5;
  for (int a = 0; a < 3; ++a) {
    gMachineSettings.axisRapidRates[a] = 6000;
    gMachineSettings.axisRapidAccelerations[a] = 0.1f;
  }
}

Move G0(std::initializer_list<double> from, std::initializer_list<double> to) {
  Move m;
  std::copy(from.begin(), from.end(), m.start);
  std::copy(to.begin(), to.end(), m.end);
  return m;
}

// Y of the timed (10, 4) move at half the X time: 4 - a (T_y - t)^2 / 2 with
// T_y = 2 sqrt(4 / a), t = sqrt(10 / a).
const double kYAtHalf = 4 * std::sqrt(10.0) - 9;

const std::vector<RapidCase>& Cases() {
  static const std::vector<RapidCase> cases = {
      {"LineIsNotSplit", [] {}, {0, 0, 0}, "G00 X10 Y4\n", {G0({0, 0, 0}, {10, 4, 0})}},
      {"AsyncTwoAxes", Async, {0, 0, 0}, "G00 X10 Y4\n",
       {G0({0, 0, 0}, {4, 4, 0}), G0({4, 4, 0}, {10, 4, 0})}},
      {"AsyncThreeStages", Async, {0, 0, 0}, "G00 X10 Y4 Z-2\n",
       {G0({0, 0, 0}, {2, 2, -2}), G0({2, 2, -2}, {4, 4, -2}), G0({4, 4, -2}, {10, 4, -2})}},
      {"AsyncTwoEqualAxes", Async, {0, 0, 0}, "G00 X10 Y10 Z4\n",
       {G0({0, 0, 0}, {4, 4, 4}), G0({4, 4, 4}, {10, 10, 4})}},
      {"AsyncNegativeDirections", Async, {10, 10, 10}, "G00 X0 Y7\n",
       {G0({10, 10, 10}, {7, 7, 10}), G0({7, 7, 10}, {0, 7, 10})}},
      {"AsyncEqualDistancesAreStraight", Async, {0, 0, 0}, "G00 X5 Y-5\n",
       {G0({0, 0, 0}, {5, -5, 0})}},
      {"AsyncOneAxisIsStraight", Async, {0, 0, 0}, "G00 Z-5\n", {G0({0, 0, 0}, {0, 0, -5})}},
      {"TimedEqualAxesAreStraight", Timed, {0, 0, 0}, "G00 X10 Y10\n",
       {G0({0, 0, 0}, {10, 10, 0})}},
      {"TimedShortAxisArrivesFirst", Timed, {0, 0, 0}, "G00 X10 Y4\n",
       {G0({0, 0, 0}, {1.25, 1.25, 0}), G0({1.25, 1.25, 0}, {5, kYAtHalf, 0}),
        G0({5, kYAtHalf, 0}, {8.75, 4, 0}), G0({8.75, 4, 0}, {10, 4, 0})}},
      // Equal distances but a slower Y: the path bends, so it is split.
      {"TimedDifferentRatesBend",
       [] {
         Timed();
         gMachineSettings.axisRapidRates[1] = 3000;
         gMachineSettings.axisRapidAccelerations[1] = 0.025f;
       },
       {0, 0, 0},
       "G00 X10 Y10\n",
       {G0({0, 0, 0}, {5, 1.25, 0}), G0({5, 1.25, 0}, {10, 5, 0}), G0({10, 5, 0}, {10, 8.75, 0}),
        G0({10, 8.75, 0}, {10, 10, 0})}},
      // No machine data for Y (rate and acceleration 0): no limit, Y is
      // there at once; nothing divides by zero.
      {"TimedWithoutMachineDataForAnAxis",
       [] {
         Timed();
         gMachineSettings.axisRapidRates[1] = 0;
         gMachineSettings.axisRapidAccelerations[1] = 0;
       },
       {0, 0, 0},
       "G00 X10 Y4\n",
       {G0({0, 0, 0}, {1.25, 4, 0}), G0({1.25, 4, 0}, {5, 4, 0}), G0({5, 4, 0}, {8.75, 4, 0}),
        G0({8.75, 4, 0}, {10, 4, 0})}},
      // Unknown path: down first, then every corner of the box at the lower
      // height, then the end.
      {"UnknownDownward", Unknown, {0, 0, 10}, "G00 X10 Y5 Z2\n",
       {G0({0, 0, 10}, {0, 0, 2}), G0({0, 0, 2}, {0, 5, 2}), G0({0, 5, 2}, {10, 5, 2}),
        G0({10, 5, 2}, {0, 0, 2}), G0({0, 0, 2}, {10, 0, 2}), G0({10, 0, 2}, {10, 5, 2})}},
      // Upward: the box at the start height, where the unknown path could
      // still be, then the rise.
      {"UnknownUpward", Unknown, {0, 0, 2}, "G00 X10 Y5 Z10\n",
       {G0({0, 0, 2}, {0, 5, 2}), G0({0, 5, 2}, {10, 5, 2}), G0({10, 5, 2}, {0, 0, 2}),
        G0({0, 0, 2}, {10, 0, 2}), G0({10, 0, 2}, {10, 5, 2}), G0({10, 5, 2}, {10, 5, 10})}},
      {"UnknownLevel", Unknown, {0, 0, 2}, "G00 X10 Y5\n",
       {G0({0, 0, 2}, {0, 5, 2}), G0({0, 5, 2}, {10, 5, 2}), G0({10, 5, 2}, {0, 0, 2}),
        G0({0, 0, 2}, {10, 0, 2}), G0({10, 0, 2}, {10, 5, 2})}},
      {"UnknownOneAxis", Unknown, {0, 0, 2}, "G00 X10\n", {G0({0, 0, 2}, {10, 0, 2})}},
      {"UnknownPlaneAndTool", Unknown, {0, 0, 10}, "G00 X10 Z2\n",
       {G0({0, 0, 10}, {0, 0, 2}), G0({0, 0, 2}, {10, 0, 2})}},
      {"NotSplitUnderRotation", Async, {0, 0, 0}, "G68 X0 Y0 R90.\nG00 X10 Y4\n",
       {G0({0, 0, 0}, {-4, 10, 0})}},
      {"StraightInPathDrawingWithG00PathLine",
       [] {
         Async();
         gControllerSettings.g00PathLine = 1;
         gCuttingMode = 4;
       },
       {0, 0, 0},
       "G00 X10 Y4\n",
       {G0({0, 0, 0}, {10, 4, 0})}},
      {"NotSplitInTheCheckPass",
       [] {
         Async();
         gCheckPassActive = 1;
       },
       {0, 0, 0},
       "G00 X10 Y4\n",
       {G0({0, 0, 0}, {10, 4, 0})}},
  };
  return cases;
}

class RapidTable : public MotionTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(RapidTable, ProducesExactlyTheseMoves) {
  const RapidCase& c = Cases()[GetParam()];
  c.setup();
  ExpectMoves(Run(c.program, c.start), c.moves, 1e-9);
  EXPECT_EQ(gNcErrorCode, 0);
}

INSTANTIATE_TEST_SUITE_P(Rapids, RapidTable, ::testing::Range<size_t>(0, Cases().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           return std::string(Cases()[info.param].name);
                         });

// The work is asked in machine coordinates at the tool tip's height; a node
// it finds is visited instead of the corners.
struct AskedQuery {
  double start[3], end[3], height;
  int calls = 0;
};
AskedQuery gAsked;

int FoundAt103And4(const double start[3], const double end[3], double height, double out[2]) {
  for (int a = 0; a < 3; ++a) {
    gAsked.start[a] = start[a];
    gAsked.end[a] = end[a];
  }
  gAsked.height = height;
  ++gAsked.calls;
  out[0] = 103;
  out[1] = 4;
  return 1;
}

class UnknownRapidTest : public MotionTest {
 protected:
  void TearDown() override {
    gCellAboveHeightQuery = saved_;
    MotionTest::TearDown();
  }
  CellAboveHeightQuery saved_ = gCellAboveHeightQuery;
};

TEST_F(UnknownRapidTest, ANodeAboveTheHeightIsVisited) {
  Unknown();
  gWorkCoordinateTable.entry[1][0] = 100;
  gToolOffsetTables.hValue[1] = 5;
  gCellAboveHeightQuery = FoundAt103And4;
  gAsked = {};
  const double start[3] = {0, 0, 10};
  ExpectMoves(Run("G43 H1 G00 X10 Y5 Z2\n", start), {{0, {0, 0, 10}, {0, 0, 7}, {}, 0},
                                                     {0, {0, 0, 7}, {3, 4, 7}, {}, 0},
                                                     {0, {3, 4, 7}, {10, 5, 7}, {}, 0}});
  ASSERT_EQ(gAsked.calls, 1);
  EXPECT_DOUBLE_EQ(gAsked.start[0], 100);
  EXPECT_DOUBLE_EQ(gAsked.end[0], 110);
  EXPECT_DOUBLE_EQ(gAsked.end[1], 5);
  EXPECT_DOUBLE_EQ(gAsked.height, 7);
}

TEST_F(MotionTest, TimedRapidStepsAreMonotonicAndEndExactly) {
  gPitchSettings.movePitch = 0.1;
  const double start[3] = {0, 0, 0};
  const double end[3] = {300, -40, 7};
  int count = 0;
  SplitRapidMove(kG00Async2, start, end, &count, nullptr);
  ASSERT_GE(count, 2999);
  ASSERT_LE(count, 3001);
  double last[3] = {0, 0, 0};
  for (int k = 1; k <= count; ++k) {
    double p[3];
    RapidAxisPosition(count, k, p);
    for (int a = 0; a < 3; ++a) ASSERT_TRUE(std::isfinite(p[a]));
    EXPECT_GE(p[0], last[0]);
    EXPECT_LE(p[1], last[1]);
    EXPECT_GE(p[2], last[2]);
    for (int a = 0; a < 3; ++a) last[a] = p[a];
  }
  EXPECT_EQ(last[0], 300);
  EXPECT_EQ(last[1], -40);
  EXPECT_EQ(last[2], 7);
}

}  // namespace
}  // namespace korvel::test
