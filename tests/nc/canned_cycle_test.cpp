// Canned cycles as move lists: every step of each hole, worked out by hand
// from the cycle's levels (initial level 50 unless said otherwise).
#include "nc/canned_cycle.h"

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "nc/motion_fixture.h"
#include "nc/rapid_split.h"

namespace korvel::test {
namespace {

struct CycleCase {
  const char* name;
  std::function<void()> setup;
  const char* program;
  std::vector<Move> moves;
  int error = 0;
};

void NoSetup() {}

void Osp() {
  gControllerSettings.controllerFamily = kFamilyOsp;
}
void Heidenhain() {
  gControllerSettings.controllerFamily = kFamilyHeidenhain;
}

// From (0, 0, 50) to the hole at (10, 5) and down to R 2.
std::vector<Move> ToHole(double feed = 100) {
  return {{0, {0, 0, 0}, {0, 0, 50}, {}, 0},
          {0, {0, 0, 50}, {10, 5, 50}, {}, feed},
          {0, {10, 5, 50}, {10, 5, 2}, {}, feed}};
}
std::vector<Move> Join(std::vector<Move> a, const std::vector<Move>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
Move Rapid(double z0, double z1) {
  return {0, {10, 5, z0}, {10, 5, z1}, {}, 100};
}
Move Feed(double z0, double z1) {
  return {1, {10, 5, z0}, {10, 5, z1}, {}, 100};
}

const std::vector<CycleCase>& Cases() {
  static const std::vector<CycleCase> cases = {
      {"G81ReturnToR", NoSetup, "G00 Z50\nG99 G81 X10 Y5 Z-10 R2 F100\n",
       Join(ToHole(), {Feed(2, -10), Rapid(-10, 2)})},
      {"G81ReturnToInitial", NoSetup, "G00 Z50\nG98 G81 X10 Y5 Z-10 R2 F100\n",
       Join(ToHole(), {Feed(2, -10), Rapid(-10, 50)})},
      {"G82DrillsLikeG81", NoSetup, "G00 Z50\nG98 G82 X10 Y5 Z-10 R2 P500 F100\n",
       Join(ToHole(), {Feed(2, -10), Rapid(-10, 50)})},
      {"G73Pecks", NoSetup, "G00 Z50\nG98 G73 X10 Y5 Z-10 R2 Q3 F100\n",
       Join(ToHole(), {Feed(2, -1), Rapid(-1, -0.9), Feed(-0.9, -4), Rapid(-4, -3.9),
                       Feed(-3.9, -7), Rapid(-7, -6.9), Feed(-6.9, -10), Rapid(-10, 50)})},
      {"G73LastPeckStopsAtTheBottom", NoSetup, "G00 Z50\nG99 G73 X10 Y5 Z-10 R2 Q5 F100\n",
       Join(ToHole(), {Feed(2, -3), Rapid(-3, -2.9), Feed(-2.9, -8), Rapid(-8, -7.9),
                       Feed(-7.9, -10), Rapid(-10, 2)})},
      {"G73InOneStepWhenSkipCutting", [] { gCuttingMode = 2; },
       "G00 Z50\nG98 G73 X10 Y5 Z-10 R2 Q3 F100\n", Join(ToHole(), {Feed(2, -10), Rapid(-10, 50)})},
      {"G83PecksWithFullRetract", NoSetup, "G00 Z50\nG99 G83 X10 Y5 Z-12 R2 Q5 F100\n",
       Join(ToHole(), {Feed(2, -3), Rapid(-3, 2), Rapid(2, -2.9), Feed(-2.9, -8), Rapid(-8, 2),
                       Rapid(2, -7.9), Feed(-7.9, -12), Rapid(-12, 2)})},
      {"G83RetractAndReapproachFromTheControllerDefinition",
       [] { gControllerSettings.g83RetractAmount = 0.5; },
       "G00 Z50\nG99 G83 X10 Y5 Z-8 R2 Q5 F100\n",
       Join(ToHole(), {Feed(2, -3), Rapid(-3, 2), Rapid(2, -2.5), Feed(-2.5, -8), Rapid(-8, 2)})},
      // A peck depth of 0 or below has no peck to repeat: one feed step.
      {"G83WithoutQDrillsInOneStep", NoSetup, "G00 Z50\nG99 G83 X10 Y5 Z-12 R2 F100\n",
       Join(ToHole(), {Feed(2, -12), Rapid(-12, 2)})},
      {"G73NegativeQDrillsInOneStep", NoSetup, "G00 Z50\nG99 G73 X10 Y5 Z-12 R2 Q-3 F100\n",
       Join(ToHole(), {Feed(2, -12), Rapid(-12, 2)})},
      {"G85FeedsOut", NoSetup, "G00 Z50\nG99 G85 X10 Y5 Z-10 R2 F100\n",
       Join(ToHole(), {Feed(2, -10), Feed(-10, 2)})},
      {"G85FeedsOutThenRapidsUp", NoSetup, "G00 Z50\nG98 G85 X10 Y5 Z-10 R2 F100\n",
       Join(ToHole(), {Feed(2, -10), Feed(-10, 2), Rapid(2, 50)})},
      {"G86RapidsOut", NoSetup, "G00 Z50\nG99 G86 X10 Y5 Z-10 R2 F100\n",
       Join(ToHole(), {Feed(2, -10), Rapid(-10, 2)})},
      {"G84TapsOut", NoSetup, "G00 Z50\nG98 G84 X10 Y5 Z-10 R2 F100\n",
       Join(ToHole(), {Feed(2, -10), Feed(-10, 2), Rapid(2, 50)})},
      {"G74TapsOut", NoSetup, "G00 Z50\nG99 G74 X10 Y5 Z-10 R2 F100\n",
       Join(ToHole(), {Feed(2, -10), Feed(-10, 2)})},
      {"G76RapidsOut", NoSetup, "G00 Z50\nG98 G76 X10 Y5 Z-10 R2 F100\n",
       Join(ToHole(), {Feed(2, -10), Rapid(-10, 50)})},
      {"G87PlungesAndFeedsOut", NoSetup, "G00 Z50\nG99 G87 X10 Y5 Z-10 R2 F100\n",
       Join(ToHole(), {Feed(2, -10), Feed(-10, 2)})},
      {"G88FeedsOut", NoSetup, "G00 Z50\nG99 G88 X10 Y5 Z-10 R2 F100\n",
       Join(ToHole(), {Feed(2, -10), Feed(-10, 2)})},
      {"G89FeedsOut", NoSetup, "G00 Z50\nG99 G89 X10 Y5 Z-10 R2 F100\n",
       Join(ToHole(), {Feed(2, -10), Feed(-10, 2)})},
      {"CycleClearance", [] { gControllerSettings.cycleClearances[81 - 70] = 1; },
       "G00 Z50\nG98 G81 X10 Y5 Z-10 R2 F100\n",
       Join(ToHole(), {Rapid(2, 1), Feed(1, -10), Rapid(-10, 50)})},
      // G91: R from the initial level, the bottom from R.
      {"IncrementalLevels", NoSetup, "G00 Z50\nG91 G98 G81 X10 Y5 Z-12 R-48 F100\n",
       Join(ToHole(), {Feed(2, -10), Rapid(-10, 50)})},
      // L3 in G91 drills three holes along the increment, each returning as
      // G99 asks; later incremental words count from the last hole.
      {"RepeatsInG91DrillAlongTheIncrement",
       NoSetup,
       "G00 Z50\nG91 G99 G81 X10 Y0 Z-12 R-48 L3 F100\nG80\nG00 X5\n",
       {{0, {0, 0, 0}, {0, 0, 50}, {}, 0},
        {0, {0, 0, 50}, {10, 0, 50}, {}, 100},
        {0, {10, 0, 50}, {10, 0, 2}, {}, 100},
        {1, {10, 0, 2}, {10, 0, -10}, {}, 100},
        {0, {10, 0, -10}, {10, 0, 2}, {}, 100},
        {0, {10, 0, 2}, {20, 0, 2}, {}, 100},
        {1, {20, 0, 2}, {20, 0, -10}, {}, 100},
        {0, {20, 0, -10}, {20, 0, 2}, {}, 100},
        {0, {20, 0, 2}, {30, 0, 2}, {}, 100},
        {1, {30, 0, 2}, {30, 0, -10}, {}, 100},
        {0, {30, 0, -10}, {30, 0, 2}, {}, 100},
        {0, {30, 0, 2}, {35, 0, 2}, {}, 100}}},
      {"RepeatsInG91ReturnToTheInitialLevelWithG98",
       NoSetup,
       "G00 Z50\nG91 G98 G81 X10 Y0 Z-12 R-48 L2 F100\n",
       {{0, {0, 0, 0}, {0, 0, 50}, {}, 0},
        {0, {0, 0, 50}, {10, 0, 50}, {}, 100},
        {0, {10, 0, 50}, {10, 0, 2}, {}, 100},
        {1, {10, 0, 2}, {10, 0, -10}, {}, 100},
        {0, {10, 0, -10}, {10, 0, 50}, {}, 100},
        {0, {10, 0, 50}, {20, 0, 50}, {}, 100},
        {0, {20, 0, 50}, {20, 0, 2}, {}, 100},
        {1, {20, 0, 2}, {20, 0, -10}, {}, 100},
        {0, {20, 0, -10}, {20, 0, 50}, {}, 100}}},
      // In G90 a repeat drills the same hole again.
      {"RepeatsInG90StayAtTheHole", NoSetup, "G00 Z50\nG98 G81 X10 Y5 Z-10 R2 L3 F100\n",
       Join(ToHole(), {Feed(2, -10), Rapid(-10, 50), Rapid(50, 2), Feed(2, -10), Rapid(-10, 50),
                       Rapid(50, 2), Feed(2, -10), Rapid(-10, 50)})},
      {"L0PositionsOnly",
       NoSetup,
       "G00 Z50\nG98 G81 X10 Y5 Z-10 R2 L0 F100\n",
       {{0, {0, 0, 0}, {0, 0, 50}, {}, 0}, {0, {0, 0, 50}, {10, 5, 50}, {}, 100}}},
      {"L0DrillsOnceWhenIgnored", [] { gControllerSettings.ignoreCycleL0 = 1; },
       "G00 Z50\nG98 G81 X10 Y5 Z-10 R2 L0 F100\n", Join(ToHole(), {Feed(2, -10), Rapid(-10, 50)})},
      // After G80 the motion mode before the cycle is modal again.
      {"ModalMotionAfterTheCycle",
       NoSetup,
       "G01 Z50 F200\nG98 G81 X10 Y5 Z-10 R2 F100\nG80\nX20\n",
       {{1, {0, 0, 0}, {0, 0, 50}, {}, 200},
        {0, {0, 0, 50}, {10, 5, 50}, {}, 100},
        {0, {10, 5, 50}, {10, 5, 2}, {}, 100},
        Feed(2, -10),
        Rapid(-10, 50),
        {1, {10, 5, 50}, {20, 5, 50}, {}, 100}}},
      // Drilling along the plane's normal axis: Y in G18.
      {"G18DrillsAlongY",
       NoSetup,
       "G18 G00 Y50\nG98 G81 X10 Z5 Y-10 R2 F100\n",
       {{0, {0, 0, 0}, {0, 50, 0}, {}, 0},
        {0, {0, 50, 0}, {10, 50, 5}, {}, 100},
        {0, {10, 50, 5}, {10, 2, 5}, {}, 100},
        {1, {10, 2, 5}, {10, -10, 5}, {}, 100},
        {0, {10, -10, 5}, {10, 50, 5}, {}, 100}}},
      // The positioning step is a rapid like any other: split by G00MODE.
      {"PositioningIsSplitByTheRapidMode",
       [] { gControllerSettings.g00Mode = 1; },
       "G00 Z50\nG99 G81 X10 Y4 Z-10 R2 F100\n",
       {{0, {0, 0, 0}, {0, 0, 50}, {}, 0},
        {0, {0, 0, 50}, {4, 4, 50}, {}, 100},
        {0, {4, 4, 50}, {10, 4, 50}, {}, 100},
        {0, {10, 4, 50}, {10, 4, 2}, {}, 100},
        {1, {10, 4, 2}, {10, 4, -10}, {}, 100},
        {0, {10, 4, -10}, {10, 4, 2}, {}, 100}}},
      // OSP: chip-breaking pecks of I with a full retract every J.
      {"OspG83ChipBreak", Osp, "G00 Z50\nG99 G83 X10 Y5 Z-10 R2 I3 J5 F100\n",
       Join(ToHole(), {Feed(2, -1), Rapid(-1, -0.9), Feed(-0.9, -4), Rapid(-4, 2), Rapid(2, -3.9),
                       Feed(-3.9, -7), Rapid(-7, -6.9), Feed(-6.9, -10), Rapid(-10, 2)})},
      {"OspG73RetractFromK", Osp, "G00 Z50\nG99 G73 X10 Y5 Z-10 R2 Q5 K0.5 F100\n",
       Join(ToHole(), {Feed(2, -3), Rapid(-3, -2.5), Feed(-2.5, -8), Rapid(-8, -7.5),
                       Feed(-7.5, -10), Rapid(-10, 2)})},
      {"OspSecondReturnLevel",
       Osp,
       "G71 Z30\nG00 Z50\nM53 G81 X10 Y5 Z-10 R2 F100\n",
       {{0, {0, 0, 0}, {0, 0, 30}, {}, 0},
        {0, {0, 0, 30}, {0, 0, 50}, {}, 0},
        {0, {0, 0, 50}, {10, 5, 50}, {}, 100},
        {0, {10, 5, 50}, {10, 5, 2}, {}, 100},
        Feed(2, -10),
        Rapid(-10, 30)}},
      {"OspPositioningOnly",
       Osp,
       "G00 Z50\nG81 X10 Y5 Z-10 R2 NCYL F100\n",
       {{0, {0, 0, 0}, {0, 0, 50}, {}, 0}, {0, {0, 0, 50}, {10, 5, 50}, {}, 100}}},
      // HEIDENHAIN: the tool stands at the set-up clearance above the
      // surface; the depth counts from the surface.  The call is one-shot.
      {"HeidenhainDrillingCall",
       Heidenhain,
       "G00 Z2\nG81 P01 2 P02 -10 P03 0 P04 100\nX10 Y5 M99\nX20\n",
       {{0, {0, 0, 0}, {0, 0, 2}, {}, 0},
        {0, {0, 0, 2}, {10, 5, 2}, {}, 100},
        Feed(2, -10),
        Rapid(-10, 2),
        {0, {10, 5, 2}, {20, 5, 2}, {}, 0}}},
      {"HeidenhainPeckCall",
       Heidenhain,
       "G00 X10 Y5 Z2\nG83 P01 2 P02 -10 P03 4 P04 0 P05 100\nM99\n",
       {{0, {0, 0, 0}, {10, 5, 2}, {}, 0},
        Feed(2, -2),
        Rapid(-2, 2),
        Rapid(2, -1.4),
        Feed(-1.4, -6),
        Rapid(-6, 2),
        Rapid(2, -5.4),
        Feed(-5.4, -10),
        Rapid(-10, 2)}},
      // A cycle that would need more steps than can be held is refused, and
      // the count stops early however large the repeat count.
      {"HugeRepeatCountIsAnError",
       NoSetup,
       "G00 Z50\nG91 G81 X1 Z-12 R-48 L2000000000 F100\n",
       {{0, {0, 0, 0}, {0, 0, 50}, {}, 0}},
       kNcErrorCycleSteps},
      {"TinyPeckIsAnError",
       NoSetup,
       "G00 Z50\nG99 G83 X10 Y5 Z-100 R2 Q0.0001 F100\n",
       {{0, {0, 0, 0}, {0, 0, 50}, {}, 0}},
       kNcErrorCycleSteps},
  };
  return cases;
}

class CycleTable : public MotionTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(CycleTable, ProducesExactlyTheseMoves) {
  const CycleCase& c = Cases()[GetParam()];
  c.setup();
  ExpectMoves(Run(c.program), c.moves, 1e-9);
  EXPECT_EQ(gNcErrorCode, c.error);
}

INSTANTIATE_TEST_SUITE_P(Cycles, CycleTable, ::testing::Range<size_t>(0, Cases().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           return std::string(Cases()[info.param].name);
                         });

// Every cycle code drills the same hole from the same levels whether they
// are given in G90 or in G91 (R from the initial level, Z from R), reaches
// the bottom and ends at the level G98 or G99 asks for.
TEST_F(MotionTest, EveryCycleCodeInG90AndG91) {
  for (const int code : {73, 74, 76, 81, 82, 83, 84, 85, 86, 87, 88, 89}) {
    for (const int ret : {98, 99}) {
      SCOPED_TRACE("G" + std::to_string(code) + " G" + std::to_string(ret));
      const std::string tail = " G" + std::to_string(code) + " G" + std::to_string(ret);
      const std::vector<Move> absolute = Run("G00 Z50\nG90" + tail + " X10 Y5 Z-10 R2 Q3 F100\n");
      EXPECT_EQ(gNcErrorCode, 0);
      const std::vector<Move> incremental =
          Run("G00 Z50\nG91" + tail + " X10 Y5 Z-12 R-48 Q3 F100\n");
      EXPECT_EQ(gNcErrorCode, 0);
      ExpectMoves(incremental, absolute, 1e-9);
      ASSERT_GE(absolute.size(), 5u);
      double deepest = 50;
      for (const Move& m : absolute) deepest = std::min(deepest, m.end[2]);
      EXPECT_DOUBLE_EQ(deepest, -10);
      EXPECT_DOUBLE_EQ(absolute.back().end[2], ret == 98 ? 50 : 2);
      EXPECT_DOUBLE_EQ(absolute.back().end[0], 10);
    }
  }
}

// A positioning along one axis has nothing to split, and the steps after it
// are never split, whatever the rapid mode.
TEST_F(MotionTest, CycleRapidsAlongOneAxisGoStraightInEveryRapidMode) {
  for (const int mode : {kG00Async, kG00Async2, kG00Unknown}) {
    SCOPED_TRACE(mode);
    gControllerSettings.g00Mode = mode;
    const double start[3] = {5, 5, 50};
    ExpectMoves(Run("G99 G81 X10. Y5. Z-10. R2. F100\n", start),
                {{0, {5, 5, 50}, {10, 5, 50}, {}, 100},
                 {0, {10, 5, 50}, {10, 5, 2}, {}, 100},
                 {1, {10, 5, 2}, {10, 5, -10}, {}, 100},
                 {0, {10, 5, -10}, {10, 5, 2}, {}, 100}});
  }
}

// The largest cycle that can be held is drilled to its bottom, step for
// step; one peck more is refused rather than cut short.
TEST_F(MotionTest, TheLargestCycleIsDrilledWhole) {
  // Positioning, R, 24,999 pecks with a retract between, the return: 50,000.
  Open("G00 Z50\nG98 G73 X10 Z-12497.5 R2 Q0.5 F100\n");
  int moves = 0;
  double deepest = 0;
  bool moved = false;
  while (Step(&moved)) {
    if (!moved) continue;
    ++moves;
    deepest = std::min(deepest, gCurrentMove.moveEnd[2]);
  }
  EXPECT_EQ(gNcErrorCode, 0);
  EXPECT_EQ(moves, 1 + kMaxCycleSteps);
  EXPECT_DOUBLE_EQ(deepest, -12497.5);
  Open("G00 Z50\nG98 G73 X10 Z-12498 R2 Q0.5 F100\n");
  while (Step(&moved)) {
  }
  EXPECT_EQ(gNcErrorCode, kNcErrorCycleSteps);
}

// The counting pass gives the count the filling pass writes, and it stays
// bounded for any repeat count or peck depth.
TEST(CannedCycleExpansion, CountingAndFillingAgree) {
  CannedCycleInput in;
  in.cycle = 73;
  in.blockStart[2] = 50;
  in.blockEnd[0] = 10;
  in.blockEnd[2] = 50;
  in.rLevel = 2;
  in.bottom = -10;
  in.peck = 3;
  in.initialLevel = 50;
  int status = -1;
  const int count = ExpandCannedCycle(0, in, nullptr, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(count, 10);  // positioning, R, seven drilling steps, return
  CannedCycleSteps steps;
  // Room for the count and ten more, as the producer grows it; a capacity
  // beyond what the arrays hold keeps the writer inside them.
  steps.flags.resize(count + 10);
  steps.values.resize(count + 10);
  steps.points.resize(count + 10);
  steps.capacity = count + 100;
  EXPECT_EQ(ExpandCannedCycle(1, in, &steps, &status), count);
  EXPECT_EQ(steps.count, count);
  EXPECT_DOUBLE_EQ(steps.values[count - 2], -10);
  EXPECT_DOUBLE_EQ(steps.points[count - 2][0], 10);

  for (const auto& [repeat, peck] : {std::pair{2000000000, 3.0}, std::pair{1, 1e-300}}) {
    in.repeat = repeat;
    in.peck = peck;
    const int n = ExpandCannedCycle(0, in, nullptr, &status);
    EXPECT_GT(n, kMaxCycleSteps);
    EXPECT_LE(n, kMaxCycleSteps + 20);
  }
}

}  // namespace
}  // namespace korvel::test
