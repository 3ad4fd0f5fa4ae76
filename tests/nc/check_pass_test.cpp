// The check pass over small programs: exact lengths and envelopes, arcs and
// helices, the machine frame of the envelopes, used codes, the start code,
// the two modes, and what the pass leaves behind.
#include "nc/check_pass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "check_fixture.h"
#include "nc/nurbs.h"
#include "nc/run_statistics.h"
#include "settings/controller/controller_tables.h"

namespace korvel {
namespace {

using test::CheckPassTest;
constexpr double kPi = std::numbers::pi;

void ExpectBox(const double lo[3], const double hi[3], std::initializer_list<double> want) {
  const double* w = std::data(want);
  for (int a = 0; a < 3; ++a) {
    EXPECT_NEAR(lo[a], w[a], 1e-9) << "min axis " << a;
    EXPECT_NEAR(hi[a], w[a + 3], 1e-9) << "max axis " << a;
  }
}

TEST_F(CheckPassTest, LengthsOfLinesArcsAndHelices) {
  start_[2] = 10;
  Check(
      "G00 X0 Y0 Z2\n"             // 8 rapid
      "G01 Z-1 F300\n"             // 3
      "G01 X20\n"                  // 20
      "G03 X30 Y10 I0 J10\n"       // quarter circle of radius 10
      "G03 X20 Y20 Z-3 I-10 J0\n"  // quarter circle rising -2
      "G01 X20 Y20\n"              // stays: nothing
      "G00 Z50\n");                // 53 rapid
  const RunStatistics& s = S();
  EXPECT_EQ(gNcErrorCode, 0);
  const double quarter = 10 * kPi / 2;
  const double helix = std::sqrt(quarter * quarter + 4);
  EXPECT_NEAR(s.LEN1, 8 + 53, 1e-9);
  EXPECT_NEAR(s.LEN2, 3 + 20 + quarter + helix, 1e-9);
  EXPECT_NEAR(s.LENF, s.LEN2, 1e-9);
  EXPECT_NEAR(s.LENR, s.LEN1, 1e-9);
  EXPECT_NEAR(s.processLength[0], s.LEN1 + s.LEN2, 1e-9);
  EXPECT_DOUBLE_EQ(s.MAXF, 300);
  EXPECT_DOUBLE_EQ(s.MINF, 300);
  EXPECT_EQ(s.LINES, 7);
}

TEST_F(CheckPassTest, ArcsAddTheBoxOfTheirPath) {
  // Clockwise from (0, 0) about (10, 0) to (20, 0): over the top to Y 10.
  Check("G01 X0 Y0 F100\nG02 X20 Y0 I10 J0\n");
  ExpectBox(S().MIN, S().MAX, {0, 0, 0, 20, 10, 0});
  // Counter-clockwise it goes under, to Y -10.
  Check("G01 X0 Y0 F100\nG03 X20 Y0 I10 J0\n");
  ExpectBox(S().MIN, S().MAX, {0, -10, 0, 20, 0, 0});
  // A full circle is its whole box.
  Check("G01 X0 Y0 F100\nG03 X0 Y0 I5 J0\n");
  ExpectBox(S().MIN, S().MAX, {0, -5, 0, 10, 5, 0});
}

TEST_F(CheckPassTest, ANurbsMoveIsMeasuredTimedAndBoxedByItsControlPoints) {
  const std::string curve =
      "G90 G01 X0 Y0 Z0 F100\n"
      "G06.2 K0. X0 Y0\nK0. X10. Y20.\nK0. X30.\nK0. X40. Y0\nK1.\nK1.\nK1.\nK1.\nM30\n";
  Check(curve);
  const RunStatistics& s = S();
  EXPECT_EQ(gNcErrorCode, 0);
  EXPECT_NEAR(s.LEN2, 52.577, 1e-3);
  EXPECT_NEAR(s.LENF, s.LEN2, 1e-12);
  // From rest to rest at 100 per minute: the time of the curve's length.
  EXPECT_NEAR(s.TIME2, MoveTimeWithAcceleration(s.LEN2, 0, 100 / 60.0, 0, 0.1), 1e-9);
  EXPECT_DOUBLE_EQ(s.MAXF, 100);
  // The curve stays below Y 20 (its highest control point's Y); the box
  // holds every control point.
  ExpectBox(s.MIN, s.MAX, {0, 0, 0, 40, 20, 0});
  ExpectBox(s.MIN2, s.MAX2, {0, 0, 0, 40, 20, 0});
  EXPECT_FALSE(gNurbsCurve.allocated);
  // The control points follow a mirror image and the length offset.
  gToolOffsetTables.hValue[1] = 5;
  Check("G90 G01 X0 Y0 Z0 F100\nG51.1 Y0\nG43 H1\n" + curve.substr(22));
  EXPECT_NEAR(S().LEN2, 5 + 52.577, 1e-3);  // the G43 block feeds up 5
  ExpectBox(S().MIN, S().MAX, {0, -20, 0, 40, 0, 5});
}

TEST_F(CheckPassTest, AKeptLengthOffsetStaysWithTheTool) {
  // Under G49MODE KEEP the cancel leaves the tool where it is: the move
  // after it starts there and measures from there.
  gToolOffsetTables.hValue[1] = 5;
  for (const int keep : {0, 1}) {
    SCOPED_TRACE(keep);
    gControllerSettings.g49Mode = keep;
    Check("G00 X0 Y0 Z20\nG43 H1 Z2\nG49\nG01 X10 F100\n");
    EXPECT_EQ(gNcErrorCode, 0);
    // G43 from 20 to 7; then under NORMAL the G49 block moves from 7 to 2.
    EXPECT_NEAR(S().LEN1, 20 + 13 + (keep ? 0 : 5), 1e-9);
    EXPECT_NEAR(S().LEN2, 10, 1e-9);
    ExpectBox(S().MIN, S().MAX, {0, 0, keep ? 7 : 2, 10, 0, 20});
    EXPECT_DOUBLE_EQ(gToolPosition.controlPoint[2], keep ? 7 : 2);
  }
}

TEST_F(CheckPassTest, EnvelopesAreInMachineCoordinatesLessTheToolShift) {
  gWorkCoordinateTable.entry[1][0] = 100;
  gWorkCoordinateTable.entry[1][1] = 200;
  gWorkCoordinateTable.entry[1][2] = -50;
  gToolTable.shift[1] = 2;
  SelectCurrentTool(1, 0, 0);
  ASSERT_FLOAT_EQ(gActiveTool.activeShift, 2);
  Check("G00 X10 Y20 Z5\nG01 Z-1 F500\nX30\nG00 Z5\n");
  ExpectBox(S().MIN, S().MAX, {110, 220, -53, 130, 220, -47});
  // The feed envelope holds the feed moves; G00 moves count with the modal
  // feed, here below the threshold too.
  ExpectBox(S().MIN2, S().MAX2, {110, 220, -53, 130, 220, -47});
}

TEST_F(CheckPassTest, TheFeedEnvelopeLeavesOutMovesAtTheRapidThreshold) {
  gDefineSettings.rapidFeedrate = 5000;
  Check("G01 X10 F1000\nG01 X50 F5000\nG00 Y-20\n");
  // Moves add their end points.
  ExpectBox(S().MIN, S().MAX, {10, -20, 0, 50, 0, 0});
  // The G00 move has the modal feed of 5000, at the threshold.
  ExpectBox(S().MIN2, S().MAX2, {10, 0, 0, 10, 0, 0});
}

TEST_F(CheckPassTest, UsedCodesOffsetsAndTools) {
  Check(
      "G90 G54 G00 X0\nG43 H7 Z10\nG41 D12 G01 X10 F100 S8000 M03\nG40 X20\nT3 M06\nS12000\nM30\n");
  const UsedCodeFlags& u = gUsedCodeFlags;
  for (int g : {90, 54, 0, 43, 41, 1}) EXPECT_EQ(u.g[g], 1) << "G" << g;
  EXPECT_EQ(u.g[2], 0);
  for (int m : {3, 6, 30}) EXPECT_EQ(u.m[m], 1) << "M" << m;
  EXPECT_EQ(u.m[5], 0);
  EXPECT_EQ(u.h[7], 1);
  EXPECT_EQ(u.d[12], 1);
  EXPECT_EQ(u.d[13], 0);
  EXPECT_EQ(gToolTable.usedFlags[3], 1);
  EXPECT_EQ(gToolTable.usedFlags[4], 0);
  EXPECT_DOUBLE_EQ(S().MAXS, 12000);

  // The next pass starts the flags afresh.
  Check("G01 X1 F100\n");
  EXPECT_EQ(gUsedCodeFlags.g[90], 0);
  EXPECT_EQ(gToolTable.usedFlags[3], 0);
}

// Under compensation the blocks after a contour move are read ahead of it;
// the tool change, the spindle speed and the tool use they carry still count,
// in their turn: the move before the change belongs to the first tool.
TEST_F(CheckPassTest, BlocksReadAheadUnderCompensationKeepTheirWords) {
  for (const int atc : {kAtcDirect, kAtcWait}) {
    SCOPED_TRACE(atc);
    gMachineSettings.atcType = atc;
    Check("G90 G54 G00 X0\nG43 H7 Z10\nG41 D12 G01 X10 F100 S8000 M03\nT3 M06\nS12000\nM30\n");
    EXPECT_EQ(gNcErrorCode, 0);
    for (int m : {3, 6, 30}) EXPECT_EQ(gUsedCodeFlags.m[m], 1) << "M" << m;
    EXPECT_EQ(gUsedCodeFlags.d[12], 1);
    EXPECT_EQ(gToolTable.usedFlags[3], 1);
    EXPECT_DOUBLE_EQ(S().MAXS, 12000);
    ASSERT_EQ(S().processCount, 2);
    EXPECT_EQ(S().processTool[0], 1);
    EXPECT_EQ(S().processTool[1], 3);
    EXPECT_GT(S().processTime[0], 0);
    EXPECT_DOUBLE_EQ(S().processTime[1], 0);
    // The change time is in the totals once.
    const double withChange = S().TIME1;
    Check("G90 G54 G00 X0\nG43 H7 Z10\nG41 D12 G01 X10 F100 S8000 M03\nS12000\nM30\n");
    EXPECT_NEAR(withChange - S().TIME1, gMachineSettings.toolChangeTime, 1e-9);
  }
}

TEST_F(CheckPassTest, WithoutTheStartCodeNothingIsCounted) {
  gControllerSettings.endOfRecordChar = '%';
  Check("G00 X10\nG01 X20 F100\n");
  EXPECT_EQ(gNcErrorCode, kNcErrorNoStartCode);
  EXPECT_EQ(S().LEN1 + S().LEN2 + S().TIME1 + S().TIME2, 0.0);
  EXPECT_DOUBLE_EQ(S().MAX[0], kEnvelopeMaxReset);

  Check("G00 X10\n%\nG01 X20 F100\n%\nG00 X99\n");
  EXPECT_EQ(gNcErrorCode, 0);
  EXPECT_DOUBLE_EQ(S().LEN2, 20);  // from where the tool stands, 0
  EXPECT_DOUBLE_EQ(S().LEN1, 0);   // the second start code ends the program
}

TEST_F(CheckPassTest, AProgramThatCannotBeOpenedEndsWithNoStartCode) {
  ASSERT_EQ(SetNcProgramPath(dir_.File("missing.nc")), 1);
  RunNcDataCheck(nullptr);
  EXPECT_EQ(gNcErrorCode, kNcErrorNoStartCode);
  EXPECT_EQ(gCheckPassActive, 0);
  EXPECT_EQ(gNcReadState.NcFile, nullptr);
}

TEST_F(CheckPassTest, AnNcErrorStopsThePassWithWhatWasGathered) {
  gControllerSettings.checkZeroFeed = 1;
  Check("G01 X10 F100\nG00 X0\nG01 F0 X10\nG00 X50\n");
  EXPECT_EQ(gNcErrorCode, kNcErrorZeroFeed);
  EXPECT_DOUBLE_EQ(S().LEN2, 10);
  EXPECT_DOUBLE_EQ(S().LEN1, 10);
}

TEST_F(CheckPassTest, MinMaxKeepsTheTotalsOfTheLastDataCheck) {
  Check("G01 X10 F100\nG00 Z20\n");
  const RunStatistics before = S();
  Check("G01 X-40 Y7 F100\n", kCheckMinMax);
  EXPECT_DOUBLE_EQ(S().LEN2, before.LEN2);
  EXPECT_DOUBLE_EQ(S().TIME1, before.TIME1);
  EXPECT_DOUBLE_EQ(S().TIME2, before.TIME2);
  EXPECT_EQ(S().processCount, before.processCount);
  ExpectBox(S().MIN, S().MAX, {-40, 7, 0, -40, 7, 0});
}

TEST_F(CheckPassTest, RotatedBlocksWithoutMotionAndDefinitionBlocksAddNothing) {
  // G68 about the origin by 90 degrees: X10 goes to Y10.
  Check("G01 X0 Y0 F100\nG68 X0 Y0 R90.\nG01 X10\nF200\nG69\n");
  ExpectBox(S().MIN, S().MAX, {0, 0, 0, 0, 10, 0});
  EXPECT_NEAR(S().LEN2, 10, 1e-9);
}

TEST_F(CheckPassTest, ThePassLeavesTheToolItFoundAndShowsProgress) {
  Check("G00 X10\nT5 M06\nG01 X20 F100\n");
  EXPECT_EQ(gCurrentToolNumber, 1);
  EXPECT_EQ(gPreparedToolNumber, 1);
  EXPECT_EQ(gActiveTool.tool.D, gToolTable.tools[1].D);
  EXPECT_EQ(gCheckPassActive, 0);
  EXPECT_EQ(gNcReadState.NcFile, nullptr);
  // The tool stands where the program left it.
  EXPECT_DOUBLE_EQ(gToolPosition.controlPoint[0], 20);

  const auto& p = recorder_->progress;
  ASSERT_FALSE(p.empty());
  EXPECT_EQ(p.front().what, "begin");
  EXPECT_EQ(p.front().kind, 0);  // the file's size
  EXPECT_EQ(p.front().captionEn, "Check Data");
  EXPECT_EQ(p.front().captionJa, "データチェック");
  EXPECT_EQ(p.back().what, "hide");

  recorder_->progress.clear();
  Check("G00 X10\n", kCheckMinMax);
  ASSERT_FALSE(recorder_->progress.empty());
  EXPECT_EQ(recorder_->progress.front().captionEn, "Check Min-Max");

  recorder_->progress.clear();
  gDefineSettings.progressBar = 0;
  Check("G00 X10\n");
  for (const auto& call : recorder_->progress) ADD_FAILURE() << call.what;
}

TEST_F(CheckPassTest, TheInterferenceListIsClosedAndShownAtTheRunEnd) {
  std::vector<std::string> opened;
  static std::vector<std::string>* sink = nullptr;
  sink = &opened;
  gShellHooks.openWithShell = [](WindowHandle, const char* path) { sink->push_back(path); };
  CloseInterferenceList();
  EXPECT_TRUE(opened.empty());  // nothing open: nothing shown

  gInterferenceList.file = OpenFileStream(dir_.File("interference.txt"), "w");
  gInterferenceList.alarmKindFlags = 5;
  CloseInterferenceList();
  EXPECT_FALSE(gInterferenceList.file);
  EXPECT_EQ(gInterferenceList.alarmKindFlags, 0u);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], "interference.txt");

  gInterferenceList.file = OpenFileStream(dir_.File("interference2.txt"), "w");
  gInterferenceList.interference2Active = 1;
  CloseInterferenceList();
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[1], "interference2.txt");

  gShellShared.noDisplayMode = 1;
  gInterferenceList.file = OpenFileStream(dir_.File("interference2.txt"), "w");
  CloseInterferenceList();
  EXPECT_FALSE(gInterferenceList.file);
  EXPECT_EQ(opened.size(), 2u);
  gShellShared.noDisplayMode = 0;
}

}  // namespace
}  // namespace korvel
