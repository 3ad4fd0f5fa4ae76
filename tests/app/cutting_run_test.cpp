/*
 * Cuts small NC programs through the application's own run command and compares the height of the
 * work, node by node, with what geometry predicts or with another run of the same program. A test
 * starts the application with a flat work, stores a program, sends the run and reads the result
 * from globals such as gCuttingMode, gRunState and gWorkGrid. The later tests hold a run between
 * slices or at M00 and then resume it, close the window, minimise it or hand the foreground away.
 * As this state is global, a test that starts twice calls EndStart between the two.
 */
#include "app/run/cutting_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/commands/commands.h"
#include "app/run/run_control.h"
#include "app/run/run_end.h"
#include "run_fixture.h"
#include "settings/controller/controller_tables.h"

namespace korvel::test {
namespace {

using Path = std::vector<std::pair<double, double>>;

// G01 is modal, so the four sides after the plunge are all cut at Z29, one below a work top of 30.
// "Y50." occurs once in the text, and the stop test relies on that to find its insertion point.
const char* kSquare =
    "G90 G00 X10. Y10. Z35.\n"
    "G01 Z29. F500.\n"
    "X50.\n"
    "Y50.\n"
    "X10.\n"
    "Y10.\n"
    "G00 Z35.\n";

// Cuts back and forth in rows 5 apart. With the radius of 6 that the test expects, neighbouring
// rows overlap: a point midway between two rows is 2.5 from each, so no ridge is left standing.
std::string Pocket() {
  std::string p = "G90 G00 X10. Y10. Z35.\nG01 Z28. F800.\n";
  bool right = true;
  // Nine rows, y = 10, 15 up to 50. The first goes right and the direction flips each time, so the
  // ninth also goes right and the tool ends at (50, 50).
  for (int y = 10; y <= 50; y += 5) {
    p += "Y" + std::to_string(y) + ".\n";
    p += right ? "X50.\n" : "X10.\n";
    right = !right;
  }
  return p + "G00 Z35.\n";
}

// Must mirror Pocket() row for row, since the expected floor is computed from these points. The
// first row's Y move goes from (10, 10) to (10, 10), so the path begins with a segment of no
// length, just as the program does.
Path PocketPath() {
  Path p = {{10, 10}};
  bool right = true;
  for (int y = 10; y <= 50; y += 5) {
    p.push_back({p.back().first, static_cast<double>(y)});
    p.push_back({right ? 50.0 : 10.0, static_cast<double>(y)});
    right = !right;
  }
  return p;
}

class CuttingRun : public RunFixture {
 protected:
  // Every node within the flat tool's radius of the path is at the depth,
  // every other at the top; nodes near the edge of the cut are left out.
  void ExpectFlatCut(const Path& path, double radius, float depth, float top) {
    // Counts the nodes really compared, so that a check which skipped nearly everything cannot
    // pass.
    int checked = 0;
    for (int iy = 0; iy < gWorkGrid.ny; ++iy) {
      for (int ix = 0; ix < gWorkGrid.nx; ++ix) {
        // Node 0 lies at the origin, so index times pitch is the coordinate: node 40 at pitch 0.5
        // is at 20.
        double x = ix * gWorkGrid.gridPitch, y = iy * gWorkGrid.gridPitch;
        double d = DistanceToPath(x, y, path);
        // For a radius of 6, distances between 5.9 and 6.1 are skipped, because rounding could put
        // such a node on either side of the edge.
        if (std::fabs(d - radius) < 0.1) continue;
        float want = d < radius ? depth : top;
        // A failed ASSERT leaves only this helper, at the first wrong node; the calling test goes
        // on with its next line.
        ASSERT_EQ(Height(ix, iy), want) << "node " << ix << "," << iy << " at distance " << d;
        ++checked;
      }
    }
    // On a 121 by 121 grid, 14641 nodes, more than 7320 must have been compared.
    EXPECT_GT(checked, gWorkGrid.nx * gWorkGrid.ny / 2);
  }
};

// 121 nodes at pitch 0.5 span 0 to 60. The groove reaches from 4 to 56, so it lies wholly inside
// the work.
TEST_F(CuttingRun, F5OnASquareContourLeavesTheAnalyticGroove) {
  StartWithWork(121, 121, 0.5, 30);
  Program("square.nc", kSquare);
  Run();
  EXPECT_EQ(gCuttingMode, 0);
  EXPECT_EQ(gRunPaused, 0);
  EXPECT_EQ(gWorkState, 2);
  // The first corner is repeated at the end; without it the side from (10, 50) back to (10, 10)
  // would be expected uncut.
  ExpectFlatCut({{10, 10}, {50, 10}, {50, 50}, {10, 50}, {10, 10}}, 6.0, 29.0f, 30.0f);
  EXPECT_TRUE(responder_->Boxes().empty());
}

// G49 under G49MODE KEEP leaves the tool where the offset put it, and the
// next move goes on from there at that height; under NORMAL the cancel
// takes the tool back down to the programmed height.
TEST_F(CuttingRun, ALengthOffsetCancelledUnderKeepLeavesTheToolWhereItIs) {
  for (const int keep : {0, 1}) {
    SCOPED_TRACE(keep);
    StartWithWork(121, 121, 0.5, 30);
    gControllerSettings.g49Mode = keep;
    // With H1 at 5 and no wear, the block to Z24 takes the tool to 24 + 5 = 29. G49 then either
    // leaves it at 29 or lowers it to 24, which gives the two floors below.
    gToolOffsetTables.hValue[1] = 5;
    gToolOffsetTables.hWear[1] = 0;
    Program("keep.nc", "G90 G00 X10. Y10. Z35.\nG43 H1 G01 Z24. F500.\nG49\nX30.\nG00 Z35.\n");
    Run();
    ASSERT_EQ(gCuttingMode, 0);
    EXPECT_EQ(gNcErrorCode, 0);
    const float floor = keep ? 29.0f : 24.0f;
    EXPECT_EQ(Height(40, 20), floor);  // (20, 10) on the groove
    // Under NORMAL this node is at 24 too, as the cancel lowers the tool here before X30 moves it
    // away.
    EXPECT_EQ(Height(20, 20), floor);  // the plunge at (10, 10)
    EXPECT_EQ(Height(40, 60), 30.0f);  // beside it
    EXPECT_TRUE(responder_->Boxes().empty());
    EndStart();
  }
}

TEST_F(CuttingRun, F5OnAPocketLeavesTheAnalyticFloor) {
  StartWithWork(121, 121, 0.5, 30);
  Program("pocket.nc", Pocket());
  Run();
  EXPECT_EQ(gCuttingMode, 0);
  ExpectFlatCut(PocketPath(), 6.0, 28.0f, 30.0f);
}

// The same program, cut in one slice and with a slice break before every
// move and step, leaves the same work: every resume point goes on exactly
// where its slice ended.
TEST_F(CuttingRun, SlicesBeforeEveryMoveAndStepChangeNothing) {
  // The first arc is a quarter turn about (30, 30). The G02 goes back over it and on the long way
  // round, three quarters of a turn, to (30, 50). The last arc climbs from 28.5 to 29 about (12,
  // 30) and passes x = 2, where a tool of radius 6 overhangs the edge of the work.
  const std::string arcs =
      "G90 G00 X30. Y10. Z35.\n"
      "G01 Z29. F600.\n"
      "G03 X50. Y30. I0. J20.\n"
      "G02 X30. Y50. I-20. J0.\n"
      "G01 X12. Y40. Z28.5\n"
      "G17 G03 X12. Y20. Z29. I0. J-10.\n"
      "G00 Z35.\n";
  for (const std::string& program : {std::string(kSquare), Pocket(), arcs}) {
    StartWithWork(121, 121, 0.5, 30);
    Program("p.nc", program);
    Run();
    WorkSnapshot whole = TakeWork();
    // Proves that the reference really was cut in one slice.
    EXPECT_EQ(gRunState.sliceBreaks, 0);
    EndStart();
    StartWithWork(121, 121, 0.5, 30);
    Program("p.nc", program);
    SliceEverything();
    Run();
    EXPECT_EQ(gCuttingMode, 0);
    EXPECT_GT(gRunState.sliceBreaks, 80) << "a slice break before every move and step";
    EXPECT_TRUE(TakeWork() == whole) << program;
    EndStart();
  }
}

TEST_F(CuttingRun, AStopBlockThenGoCutsWhatARunWithoutStopsCuts) {
  // The stop falls after the first side, with the tool at (50, 10) and three sides still to cut.
  std::string program = std::string(kSquare).insert(std::string(kSquare).find("Y50."), "M00\n");
  StartWithWork(121, 121, 0.5, 30);
  Program("stop.nc", program);
  // Mode 0 runs past M00 and gives the reference; mode 1 stops there.
  gStopMode = 0;
  Run();
  WorkSnapshot nonStop = TakeWork();
  EndStart();
  StartWithWork(121, 121, 0.5, 30);
  Program("stop.nc", program);
  gStopMode = 1;
  Run();
  ASSERT_EQ(gCuttingMode, 3) << "stopped at M00";
  EXPECT_EQ(gRunPaused, 1);
  // A stopped run and a run between slices both keep the run timer, so this flag is what tells
  // them apart.
  EXPECT_EQ(gRunState.runSliceBreak, 0);
  EXPECT_TRUE(TimerActive(window_, kRunTickTimer)) << "GO blinks";
  // Shows that the stop held cutting back; otherwise the equality at the end would prove nothing.
  EXPECT_NE(TakeWork(), nonStop);
  ResumeCuttingRun(window_);
  Drive();
  EXPECT_EQ(gCuttingMode, 0);
  EXPECT_TRUE(TakeWork() == nonStop);
}

TEST_F(CuttingRun, ARunCommandWhileStoppedContinuesTheRunWithoutASecondStart) {
  StartWithWork(121, 121, 0.5, 30);
  Program("stop.nc", "G90 G00 X10. Y10. Z35.\nG01 Z29. F500.\nM00\nX50.\n");
  gStopMode = 1;
  Run();
  ASSERT_EQ(gCuttingMode, 3);
  // Node (40, 20) is the point (20, 10), 10 away from the plunge and so beyond the tool's radius
  // until X50 is cut.
  float before = Height(20 * 2, 10 * 2);
  EXPECT_EQ(before, 30.0f);
  Run(IDM_RUN_RESULT);
  // A fresh start would have met M00 again and ended in mode 3, so mode 0 shows that the run was
  // continued.
  EXPECT_EQ(gCuttingMode, 0);
  EXPECT_EQ(Height(20 * 2, 10 * 2), 29.0f);
}

TEST_F(CuttingRun, ARunCommandWithoutAWorkDoesNothing) {
  Start();
  Program("p.nc", kSquare);
  SendMessage(window_, kWmCommand, IDM_RUN_RESULT, 0);
  EXPECT_EQ(gCuttingMode, 0);
  EXPECT_FALSE(TimerActive(window_, kRunTickTimer));
  EXPECT_TRUE(responder_->Boxes().empty());
}

TEST_F(CuttingRun, ARunIsNotStartedOrContinuedFromInsideItsOwnHandler) {
  StartWithWork(41, 41, 0.5, 30);
  Program("p.nc", kSquare);
  gRunState.handlerActive = 1;
  SendMessage(window_, kWmCommand, IDM_RUN_RESULT, 0);
  EXPECT_EQ(gCuttingMode, 0);
  gRunState.handlerActive = 0;
}

TEST_F(CuttingRun, ClosingTheWindowBetweenSlicesAbortsTheRunFirst) {
  StartWithWork(121, 121, 0.5, 30);
  Program("p.nc", kSquare);
  SliceEverything();
  // Sent directly, the command returns after the first slice and leaves the run waiting; Run()
  // would carry it to its end.
  SendMessage(window_, kWmCommand, IDM_RUN_RESULT, 0);
  ASSERT_EQ(gRunState.runSliceBreak, 1);
  SendMessage(window_, kWmClose, 0, 0);
  EXPECT_EQ(gCuttingMode, 0);
  EXPECT_EQ(gRunPaused, 0);
  EXPECT_FALSE(IsWindow(window_));
  EXPECT_TRUE(responder_->Boxes().empty()) << "an abort shows no result";
  EXPECT_TRUE(QuitPosted());
}

TEST_F(CuttingRun, ClosingTheWindowWhileStoppedAbortsTheStoppedRun) {
  StartWithWork(121, 121, 0.5, 30);
  Program("stop.nc", "G90 G00 X10. Y10. Z35.\nG01 Z29. F500.\nM00\nX50.\n");
  gStopMode = 1;
  Run();
  ASSERT_EQ(gCuttingMode, 3);
  SendMessage(window_, kWmCommand, IDM_EXIT, 0);
  EXPECT_EQ(gCuttingMode, 0);
  EXPECT_FALSE(IsWindow(window_));
}

TEST_F(CuttingRun, AProgramThatVanishedEndsTheRunWithAClearMessage) {
  StartWithWork(41, 41, 0.5, 30);
  std::string path = Program("gone.nc", kSquare);
  std::filesystem::remove(path);
  // The answer is queued beforehand because the message appears while Run() is still at work.
  responder_->Queue(kIdOk);
  Run();
  EXPECT_EQ(gCuttingMode, 0);
  auto boxes = responder_->Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "NCデータが存在しません");
  EXPECT_EQ(boxes[0].text, path);
  EXPECT_EQ(gWorkState, 1) << "nothing cut";
}

}  // namespace
}  // namespace korvel::test

namespace korvel::test {
namespace {

TEST_F(CuttingRun, AProgramOfOneHugeLineOrOfBinaryBytesEndsTheRunInOrder) {
  std::string huge(10 * 1024 * 1024, ' ');
  // Each replacement swaps six characters for six, so the text keeps its length and stays a single
  // line without a newline.
  for (std::size_t k = 0; k + 6 < huge.size(); k += 97) huge.replace(k, 6, "G01X1.");
  std::string binary;
  // 131 is odd, so each 256 bytes run through every byte value once, NUL and newline included: 7,
  // 138, 13 and so on.
  for (int k = 0; k < 200000; ++k) binary.push_back(static_cast<char>((k * 131 + 7) & 0xFF));
  for (const std::string* text : {&huge, &binary}) {
    StartWithWork(41, 41, 0.5, 30);
    Program("bad.nc", *text);
    responder_->Queue(kIdOk);
    responder_->Queue(kIdOk);
    SliceEverything();
    Run();
    EXPECT_EQ(gCuttingMode, 0);
    EXPECT_EQ(gRunPaused, 0);
    EndStart();
  }
}

}  // namespace
}  // namespace korvel::test

namespace korvel::test {
namespace {

// A run minimised after its first slice goes on by the run timer alone,
// as the minimised window gives it nothing else, and leaves the work a
// run never minimised leaves; restored, it takes the keys again.
TEST_F(CuttingRun, ARunMinimisedAfterItsFirstSliceEndsWithTheSameWork) {
  StartWithWork(121, 121, 0.5, 30);
  Program("p.nc", Pocket());
  Run();
  const WorkSnapshot shown = TakeWork();
  EndStart();
  StartWithWork(121, 121, 0.5, 30);
  Program("p.nc", Pocket());
  SliceEverything();
  SendMessage(window_, kWmCommand, IDM_RUN_RESULT, 0);
  ASSERT_EQ(gRunState.runSliceBreak, 1);
  ShowWindow(window_, kSwMinimize);
  ProcessPendingEvents();
  ASSERT_TRUE(IsIconic(window_));
  EXPECT_EQ(gCutRunState.mainWindowIconic, 1);
  // Only the window's own timer drives it now.
  for (int k = 0; k < 200000 && gCuttingMode != 0; ++k) {
    ProcessPendingEvents();
    if (gCuttingMode != 0 && gRunState.runSliceBreak && !TimerActive(window_, kRunTickTimer))
      FAIL() << "a slice break without a run timer: the run stands still";
  }
  EXPECT_EQ(gCuttingMode, 0);
  EXPECT_TRUE(TakeWork() == shown);
  ShowWindow(window_, kSwRestore);
  ProcessPendingEvents();
  EXPECT_EQ(gCutRunState.mainWindowIconic, 0);
}

}  // namespace
}  // namespace korvel::test

namespace korvel::test {
namespace {

// Each slice brings the window forward only while korvel holds the
// foreground: a program the user turned to keeps it through the run.
TEST_F(CuttingRun, ASliceTakesTheForegroundOnlyWhileKorvelHoldsIt) {
  StartWithWork(121, 121, 0.5, 30);
  Program("p.nc", kSquare);
  SliceEverything();
  SendMessage(window_, kWmCommand, IDM_RUN_RESULT, 0);
  ProcessPendingEvents();
  ASSERT_EQ(gRunState.runSliceBreak, 1);
  EXPECT_TRUE(KorvelHoldsForeground()) << "the user started the run in korvel";
  GiveForegroundToAnotherProgram();
  ASSERT_FALSE(KorvelHoldsForeground());
  int slices = 0;
  // The first slices, 20 at most, are sent one at a time so that the foreground is checked after
  // each; Drive() then finishes the run.
  while (gCuttingMode != 0 && gRunState.runSliceBreak && slices < 20) {
    SendMessage(window_, kWmTimer, kRunTickTimer, 0);
    ProcessPendingEvents();
    ++slices;
    EXPECT_FALSE(KorvelHoldsForeground()) << "slice " << slices;
    EXPECT_EQ(GetForegroundWindow(), nullptr);
  }
  EXPECT_GT(slices, 1);
  Drive();
  EXPECT_EQ(gCuttingMode, 0);
  EXPECT_FALSE(KorvelHoldsForeground()) << "nor at the run's end";
}

}  // namespace
}  // namespace korvel::test
