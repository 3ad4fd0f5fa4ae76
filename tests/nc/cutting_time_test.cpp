// The time model: trapezoid and triangle profiles worked by hand, how feed
// moves are joined, rapid moves, dwells, tool changes and machine data that
// is missing.
#include "nc/cutting_time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "check_fixture.h"

namespace korvel {
namespace {

using test::CheckPassTest;

struct ProfileCase {
  const char* what;
  double L, vs, v, ve, A;
  double seconds;
};

// a = A x 9800.  100 mm at 100 mm/s from and to rest with 0.1 G: ta = td =
// 100 / 980, sa = sd = 5.102 mm, 89.796 mm at 100 mm/s: 1.10204 s.  5 mm
// never reaches 100 mm/s: vp = sqrt(980 x 5) = 70, 2 x 70 / 980.  From 50 to
// 20 mm/s over 100 mm: sa = 75 x 50 / 980 = 3.8265, sd = 60 x 80 / 980 =
// 4.8980, cruise 0.912755 s plus 130 / 980.  The same over 2 mm: vp =
// sqrt(1250 + 1960 + 200) = 58.3952, (2 vp - 70) / 980.
const ProfileCase kProfiles[] = {
    {"trapezoid from rest", 100, 0, 100, 0, 0.1, 1.10204},
    {"triangle from rest", 5, 0, 100, 0, 0.1, 0.142857},
    {"trapezoid between speeds", 100, 50, 100, 20, 0.1, 1.045408},
    {"triangle between speeds", 2, 50, 100, 20, 0.1, 0.0477453},
};

TEST(MoveTimeWithAcceleration, ProfilesWorkedByHand) {
  for (const ProfileCase& c : kProfiles) {
    EXPECT_NEAR(MoveTimeWithAcceleration(c.L, c.vs, c.v, c.ve, c.A), c.seconds, 5e-6) << c.what;
  }
}

TEST(MoveTimeWithAcceleration, MissingMachineDataGivesFiniteTimes) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Without acceleration the move runs at its speed all along.
  EXPECT_DOUBLE_EQ(MoveTimeWithAcceleration(100, 0, 100, 0, 0), 1.0);
  EXPECT_DOUBLE_EQ(MoveTimeWithAcceleration(100, 0, 100, 0, -1), 1.0);
  EXPECT_DOUBLE_EQ(MoveTimeWithAcceleration(100, 0, 100, 0, nan), 1.0);
  // Without speed no time can be told.
  EXPECT_EQ(MoveTimeWithAcceleration(100, 0, 0, 0, 0.1), 0.0);
  EXPECT_EQ(MoveTimeWithAcceleration(100, 0, nan, 0, 0.1), 0.0);
  EXPECT_EQ(MoveTimeWithAcceleration(100, 0, inf, 0, 0.1), 0.0);
  EXPECT_EQ(MoveTimeWithAcceleration(0, 0, 100, 0, 0.1), 0.0);
  EXPECT_TRUE(std::isfinite(MoveTimeWithAcceleration(100, nan, 100, inf, 0.1)));
}

// Joining feed moves: the time of the program against the time of the moves
// the joining should make of it.
TEST_F(CheckPassTest, CollinearMovesAtOneFeedAreOneMoveAlongThePath) {
  gMachineSettings.axisAccelerations[0] = 0.1f;
  Check("G01 X50 F6000\nX100\n");
  // Two joined moves are timed along the path with ACCELERATION(X).
  EXPECT_NEAR(S().TIME2, MoveTimeWithAcceleration(100, 0, 100, 0, 0.1f), 1e-12);
  EXPECT_NEAR(S().TIMEF, S().TIME2, 1e-12);
  EXPECT_DOUBLE_EQ(S().LEN2, 100);
  EXPECT_DOUBLE_EQ(S().LENF, 100);
  EXPECT_DOUBLE_EQ(S().LENR, 0);
}

TEST_F(CheckPassTest, ASingleMoveIsTimedOnItsDominantAxis) {
  gMachineSettings.axisAccelerations[0] = 1.0f;
  gMachineSettings.axisAccelerations[1] = 0.1f;
  Check("G01 Y100 F6000\n");
  EXPECT_NEAR(S().TIME2, 1.10204, 5e-6);
  // 50 mm with 40 of them in Y: Y travels 40 at 4/5 of the feed.
  Check("G01 X30 Y40 F6000\n");
  EXPECT_NEAR(S().TIME2, MoveTimeWithAcceleration(40, 0, 80, 0, 0.1f), 1e-12);
}

TEST_F(CheckPassTest, ACornerStopsAndAFeedChangeHandsTheLowerFeedOn) {
  Check("G01 X100 F6000\nY100\n");
  EXPECT_NEAR(S().TIME2, 2 * 1.10204, 1e-5);

  Check("G01 X50 F6000\nX100 F3000\n");
  const double a = 0.1f;
  EXPECT_NEAR(
      S().TIME2,
      MoveTimeWithAcceleration(50, 0, 100, 50, a) + MoveTimeWithAcceleration(50, 50, 50, 0, a),
      1e-12);
}

TEST_F(CheckPassTest, MovesJoinUpToTheSmoothAngle) {
  const double a = 0.1f;
  auto second = [](double degrees) {
    const double dy = 100 * std::tan(degrees * M_PI / 180);
    return "G01 X100 F6000\nX200 Y" + std::to_string(dy) + "\n";
  };
  auto secondLength = [](double degrees) { return 100 / std::cos(degrees * M_PI / 180); };
  for (bool on : {true, false}) {
    gControllerSettings.smoothAngle = on ? 2.0f : 0.0f;
    Check(second(1.9));
    const double L2 = secondLength(1.9);
    const double joined = MoveTimeWithAcceleration(100 + L2, 0, 100, 0, a);
    const double apart = MoveTimeWithAcceleration(100, 0, 100, 0, a) +
                         MoveTimeWithAcceleration(100, 0, 100 * 100 / L2, 0, a);
    EXPECT_NEAR(S().TIME2, on ? joined : apart, 1e-9) << "SMOOTH ANGLE " << (on ? 2 : 0);
  }
  gControllerSettings.smoothAngle = 2.0f;
  Check(second(2.1));
  const double L2 = secondLength(2.1);
  EXPECT_NEAR(S().TIME2,
              MoveTimeWithAcceleration(100, 0, 100, 0, a) +
                  MoveTimeWithAcceleration(100, 0, 100 * 100 / L2, 0, a),
              1e-9);
}

TEST_F(CheckPassTest, ARapidMoveIsItsAxisTrapezoid) {
  start_[2] = 50;
  Check("G00 X100\n");
  // 10000 per minute with 0.2 G: a = 1960, ta = 0.085034, sa = 7.0862.
  EXPECT_NEAR(S().TIME1, 0.685034, 5e-6);
  EXPECT_DOUBLE_EQ(S().TIMER, S().TIME1);
  EXPECT_DOUBLE_EQ(S().LEN1, 100);
  EXPECT_DOUBLE_EQ(S().LENR, 100);
  EXPECT_DOUBLE_EQ(S().TIME2, 0);
  EXPECT_DOUBLE_EQ(S().processTime[0], S().TIME1);
  EXPECT_DOUBLE_EQ(S().processLength[0], 100);
}

TEST_F(CheckPassTest, DwellsInSecondsAndThousandths) {
  // Feed mode: to the feed totals; rapid mode: to the rapid totals.
  Check("G01 X0 F100\nG04 X1.5\nG04 P1500\nG00\nG04 P250\n");
  EXPECT_NEAR(S().TIME2, 3.0, 1e-12);
  EXPECT_NEAR(S().TIMEF, 3.0, 1e-12);
  EXPECT_NEAR(S().TIME1, 0.25, 1e-12);
  EXPECT_NEAR(S().TIMER, 0.25, 1e-12);
  EXPECT_NEAR(S().processTime[0], 3.25, 1e-12);
}

TEST_F(CheckPassTest, AFeedAtTheRapidThresholdCountsAsRapid) {
  gDefineSettings.rapidFeedrate = 6000;
  Check("G01 X100 F6000\nG01 X200 F3000\n");
  EXPECT_DOUBLE_EQ(S().LENR, 100);
  EXPECT_DOUBLE_EQ(S().LENF, 100);
  EXPECT_DOUBLE_EQ(S().LEN2, 200);
  EXPECT_DOUBLE_EQ(S().LEN1, 0);
  EXPECT_GT(S().TIMER, 0);
  EXPECT_NEAR(S().TIMER + S().TIMEF, S().TIME2, 1e-12);
  EXPECT_DOUBLE_EQ(S().processFeedLength[0], 100);
  EXPECT_DOUBLE_EQ(S().MAXF, 6000);
  EXPECT_DOUBLE_EQ(S().MAXF2, 3000);
  EXPECT_DOUBLE_EQ(S().MINF, 3000);
}

TEST_F(CheckPassTest, MissingRapidAndAccelerationDataGiveFiniteTotals) {
  MachineSettings& m = gMachineSettings;
  for (int a = 0; a < 3; ++a) {
    m.axisRapidRates[a] = 0;
    m.axisRapidAccelerations[a] = 0;
    m.axisAccelerations[a] = 0;
  }
  Check("G00 X100\nG01 Y100 F6000\nG02 X200 I50 J0\n");
  EXPECT_EQ(gNcErrorCode, 0);
  const RunStatistics& s = S();
  for (double v : {s.TIME1, s.TIME2, s.TIMER, s.TIMEF, s.processTime[0]}) {
    EXPECT_TRUE(std::isfinite(v));
  }
  EXPECT_EQ(s.TIME1, 0.0);                            // no rapid rate: untimed
  EXPECT_NEAR(s.TIME2, 1.0 + 50 * M_PI / 100, 1e-9);  // no acceleration: at the feed all along
  EXPECT_DOUBLE_EQ(s.LEN1, 100);
}

TEST_F(CheckPassTest, ToolChangesAddTheirTimeAndStartProcesses) {
  Check("G00 X10\nT2 M06\nG00 X20\nT3 M06\nT4 M06\nG01 X30 F600\n");
  const RunStatistics& s = S();
  EXPECT_EQ(s.processCount, 3);
  EXPECT_EQ(s.processTool[0], 1);
  EXPECT_EQ(s.processTool[1], 2);
  // T3 left no time: T4 takes its process over.
  EXPECT_EQ(s.processTool[2], 4);
  EXPECT_NEAR(s.TIME1 - (s.processTime[0] + s.processTime[1]), 3 * 5.0, 1e-9);
  EXPECT_GT(s.processTime[2], 0);
  EXPECT_DOUBLE_EQ(s.processLength[2], 10);
  EXPECT_DOUBLE_EQ(s.processFeedLength[2], 10);
}

TEST_F(CheckPassTest, AWaitMachinePreparesWithoutChangingTools) {
  gMachineSettings.atcType = kAtcWait;
  Check("G00 X10\nT5\nG00 X20\n");
  EXPECT_EQ(gPreparedToolNumber, 1);  // restored after the pass
  EXPECT_EQ(S().processCount, 1);
  EXPECT_NEAR(S().TIME1, S().processTime[0], 1e-12);  // no tool change time

  Check("G00 X10\nT5\nG00 X20\nM06\nG00 X30\n");
  EXPECT_EQ(S().processCount, 2);
  EXPECT_EQ(S().processTool[1], 5);
}

TEST_F(CheckPassTest, AWait2MachineMountsThePreparedTool) {
  gMachineSettings.atcType = kAtcWait2;
  // T5 prepares; M06 with T7 mounts 5 and prepares 7; M06 alone mounts 7.
  Check("T5\nG00 X10\nT7 M06\nG00 X20\nM06\nG00 X30\n");
  const RunStatistics& s = S();
  ASSERT_EQ(s.processCount, 3);
  EXPECT_EQ(s.processTool[1], 5);
  EXPECT_EQ(s.processTool[2], 7);
}

TEST_F(CheckPassTest, AnUndefinedToolIsNotChangedTo) {
  gToolTable.tools[9].defined = 0;
  Check("G00 X10\nT9 M06\nG00 X20\n");
  EXPECT_EQ(S().processCount, 1);
  EXPECT_NEAR(S().TIME1, S().processTime[0], 1e-12);
}

TEST_F(CheckPassTest, ProcessesBeyondTheLastJoinIt) {
  std::string program;
  for (int t = 1; t <= 250; ++t) {
    program += "T" + std::to_string(t % 300 + 1) + " M06\nG00 X" + std::to_string(t) + "\n";
  }
  Check(program);
  const RunStatistics& s = S();
  EXPECT_EQ(s.processCount, kMaxProcesses);
  double sum = 0;
  for (double t : s.processTime) sum += t;
  // Every move's time is in some process; the tool changes in none.
  EXPECT_NEAR(sum + 250 * 5.0, s.TIME1 + s.TIME2, 1e-6);
}

}  // namespace
}  // namespace korvel
