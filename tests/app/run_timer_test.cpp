/*
 * Drives runs through the shell window and checks what the ticks of the run timer do to them: they
 * resume a run broken into slices, end a wait on an external file, and pass without effect while
 * the view is held. A test lays down a work, sets the globals the run reads, loads a program and
 * starts it; after that, ticks come as kWmTimer messages or direct OnRunTimer calls, and Drive
 * carries the run on to its end. Results are read from the same globals and from files in the
 * start folder. The last two tests concern the work itself rather than ticks.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/run/cutting_run.h"
#include "app/start/timers.h"
#include "run_fixture.h"

namespace korvel::test {
namespace {

namespace fs = std::filesystem;

class RunTimer : public RunFixture {};

const char* kWaitProgram =
    "G90 G00 X10. Y10. Z35.\n"
    "G01 Z29. F500.\n"
    "M50\n"
    "X50.\n"
    "G00 Z35.\n";

TEST_F(RunTimer, AWaitMCodeHoldsTheRunUntilItsWaitFileIsGone) {
  StartWithWork(121, 121, 0.5, 30);
  gStopMode = 0;
  // Maps M50 to a file name. The run creates that file, empty, in the wait folder and holds until
  // somebody deletes it.
  gControllerSettings.waitMCodes = {{50, "waitfile"}};
  Program("wait.nc", kWaitProgram);
  Run();
  ASSERT_EQ(gCuttingMode, 3);
  EXPECT_EQ(gRunState.externalWaitActive, 1);
  const std::string wait = StartFolder() + "wait/waitfile";
  ASSERT_TRUE(fs::exists(wait));
  EXPECT_EQ(fs::file_size(wait), 0u);
  // With 0.5 between nodes, node 60, 20 is X30 Y10, halfway along the cut from X10 to X50. It
  // keeps the stock height 30 until the block after M50 runs, then drops to 29.
  EXPECT_EQ(Height(60, 20), 30.0f) << "X50 is not cut yet";
  for (int k = 0; k < 3; ++k) {
    SendMessage(window_, kWmTimer, kRunTickTimer, 0);
    ProcessPendingEvents();
    EXPECT_EQ(gCuttingMode, 3) << "still waiting";
  }
  fs::remove(wait);
  SendMessage(window_, kWmTimer, kRunTickTimer, 0);
  Drive();
  EXPECT_EQ(gCuttingMode, 0);
  EXPECT_EQ(gRunState.externalWaitActive, 0);
  EXPECT_EQ(Height(60, 20), 29.0f);
}

TEST_F(RunTimer, AWaitFileThatIsThereAlreadyIsNeverEmptied) {
  StartWithWork(121, 121, 0.5, 30);
  gStopMode = 0;
  gControllerSettings.waitMCodes = {{50, "waitfile"}};
  fs::create_directory(StartFolder() + "wait");
  const std::string wait = StartFolder() + "wait/waitfile";
  // The temporary stream closes at the end of the statement, so the text is on disk before the run
  // reaches M50.
  std::ofstream(wait) << "the partner's data";
  Program("wait.nc", kWaitProgram);
  Run();
  ASSERT_EQ(gRunState.externalWaitActive, 1);
  EXPECT_EQ(ReadWholeFile(wait), "the partner's data");
  fs::remove(wait);
  SendMessage(window_, kWmTimer, kRunTickTimer, 0);
  Drive();
  EXPECT_EQ(gCuttingMode, 0);
}

TEST_F(RunTimer, AnAbortedWaitLeavesNoWaitBehindForTheNextRun) {
  StartWithWork(121, 121, 0.5, 30);
  gStopMode = 0;
  gControllerSettings.waitMCodes = {{50, "waitfile"}};
  Program("wait.nc", kWaitProgram);
  Run();
  ASSERT_EQ(gRunState.externalWaitActive, 1);
  // The test never deletes the wait file, so only the abort can clear the flag here.
  SendMessage(window_, kWmClose, 0, 0);
  EXPECT_EQ(gCuttingMode, 0);
  EXPECT_EQ(gRunState.externalWaitActive, 0);
}

// Each resumption by the run timer uses one of 30 credits; with none left
// the slices are 1000 ms, until someone is at the window again.
TEST_F(RunTimer, ThirtyIdleResumptionsLengthenTheSlicesAndAMouseMoveShortensThem) {
  StartWithWork(121, 121, 0.5, 30);
  Program("p.nc", "G90 G00 X10. Y10. Z35.\nG01 Z29. F500.\nX50.\nY50.\n");
  SliceEverything();
  gRunState.idleResumeBudget = 30;
  SendMessage(window_, kWmCommand, IDM_RUN_RESULT, 0);
  std::vector<int> lengths;
  // Passes 1 to 30 use up the credits; pass 31 finds none left and gets 1000.
  for (int k = 0; k < 31; ++k) {
    ASSERT_EQ(gRunState.runSliceBreak, 1) << k;
    OnRunTimer(window_);
    lengths.push_back(gRunState.runSliceLength);
    // A 1000 left standing could carry this short program past the slice break that the OnRunTimer
    // call below needs.
    gRunState.runSliceLength = 0;
    // Only the posted run command: a tick of the real timer would be a
    // resumption the count does not see.
    Message m;
    ASSERT_TRUE(PeekMessage(&m, [](const Message& x) { return x.message == kWmCommand; }));
    DispatchMessage(m);
  }
  for (int k = 0; k < 30; ++k) EXPECT_EQ(lengths[k], 0) << "resumption " << k + 1;
  EXPECT_EQ(lengths[30], 1000) << "the 31st resumption";
  SendMessage(window_, kWmMouseMove, 0, 0);
  EXPECT_EQ(gRunState.idleResumeBudget, 30);
  OnRunTimer(window_);
  EXPECT_EQ(gRunState.runSliceLength, gRunState.sliceLengthByWindow);
  Drive();
}

TEST_F(RunTimer, ATickDuringAWheelSettleOrADragIsSkipped) {
  StartWithWork(121, 121, 0.5, 30);
  Program("p.nc", "G90 G00 X10. Y10. Z35.\nG01 Z29. F500.\nX50.\n");
  SliceEverything();
  SendMessage(window_, kWmCommand, IDM_RUN_RESULT, 0);
  ASSERT_EQ(gRunState.runSliceBreak, 1);
  for (int* hold : {&gShellRunState.wheelSettlePending, &gShellRunState.viewDragActive}) {
    *hold = 1;
    SendMessage(window_, kWmTimer, kRunTickTimer, 0);
    // The timer has to stay active, since a later tick must resume the run once the hold is over.
    EXPECT_TRUE(TimerActive(window_, kRunTickTimer));
    EXPECT_EQ(gRunState.runSliceBreak, 1);
    *hold = 0;
  }
  Drive();
  EXPECT_EQ(gCuttingMode, 0);
}

TEST_F(RunTimer, TheLowestHeightAfterAnOffsetLeavesNodesWithoutMaterialOut) {
  StartWithWork(11, 11, 1.0, 30);
  gWorkBox.lowestZ = gWorkBox.bottomZ = 0;
  // Node 0 stands for a place without material. Counted in, it would pull lowestZ and bottomZ down
  // to -100000 instead of the -3 of node 5.
  gWorkHeights.current[0] = -100000.0f;
  gWorkHeights.current[5] = -3.0f;
  gWorkHeights.current[7] = 31.0f;
  UpdateWorkBoxAfterOffset(-1.0f);
  EXPECT_EQ(gWorkBox.topZ, 31.0);
  EXPECT_EQ(gWorkBox.lowestZ, -3.0);
  EXPECT_EQ(gWorkBox.bottomZ, -3.0);
}

TEST_F(RunTimer, TwoToolsThatBothCutLeaveOneWorkFileEach) {
  StartWithWork(121, 121, 0.5, 30, 1);
  std::string path = Program("tools.nc",
                             "(KORVEL:SAVE WORK AT EACH PROCESS)\n"
                             "T1 M06\n"
                             "G90 G00 X10. Y10. Z35.\n"
                             "G01 Z29. F500.\n"
                             "X30.\n"
                             "G00 Z35.\n"
                             "T2 M06\n"
                             "G00 X10. Y40.\n"
                             "G01 Z29.\n"
                             "X30.\n"
                             "G00 Z35.\n");
  Run();
  EXPECT_EQ(gCuttingMode, 0);
  const std::string first = StartFolder() + "tools_001_T001.DMF";
  const std::string second = StartFolder() + "tools_002_T002.DMF";
  ASSERT_TRUE(fs::exists(first));
  ASSERT_TRUE(fs::exists(second));
  EXPECT_NE(ReadWholeFile(first), ReadWholeFile(second)) << "the second holds the second cut";
  // The end of the run must not save the second tool's work once more under the next number.
  EXPECT_FALSE(fs::exists(StartFolder() + "tools_003_T002.DMF"));
  EXPECT_EQ(gCurrentToolNumber, 2);
}

}  // namespace
}  // namespace korvel::test
