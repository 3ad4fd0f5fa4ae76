// The fast run, stop and go at every block, abort, and the lock-step of
// synchronised instances over their status block.
#include "app/run/run_control.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "app/automation/command_line.h"
#include "app/run/run_sync.h"
#include "app/shell/command_ids.h"
#include "run_fixture.h"

namespace korvel::test {
namespace {

// Cuts rows from Y5 to Y55 in alternating directions, then a half circle. With a step of 2 there
// are 26 rows; the last one ends at X5 Y55, from where I5 puts the arc's centre at X10 and its end
// at X15. Another step has to reach 55 exactly and give an even number of rows, or the arc would
// not start where its centre and end expect.
std::string Raster(int rowStep = 2) {
  std::string p = "G90 G00 X5. Y5. Z35.\nG01 Z28. F800.\n";
  bool right = true;
  for (int y = 5; y <= 55; y += rowStep) {
    p += "Y" + std::to_string(y) + ".\n";
    p += right ? "X55.\n" : "X5.\n";
    right = !right;
  }
  return p + "G02 X15. Y55. I5. J0.\nG00 Z35.\n";
}

class RunControl : public RunFixture {
 protected:
  WorkSnapshot RunOnce(int id, bool sliced, int rowStep = 2) {
    return RunProgram(id, sliced, Raster(rowStep));
  }
  // Each run gets a fresh start and stock, so two snapshots differ only by the way of running. The
  // snapshot is taken before EndStart because it reads the live work arrays. EndStart also makes
  // the clock constant again, so slicing does not leak into the next run.
  WorkSnapshot RunProgram(int id, bool sliced, const std::string& program) {
    StartWithWork(121, 121, 0.5, 30);
    Program("raster.nc", program);
    if (sliced) SliceEverything();
    Run(id);
    EXPECT_EQ(gCuttingMode, 0);
    WorkSnapshot w = TakeWork();
    EndStart();
    return w;
  }
};

TEST_F(RunControl, TheFastRunCutsWhatTheSteppedRunCutsAndIgnoresTheSlices) {
  WorkSnapshot stepped = RunOnce(IDM_RUN_RESULT, false);
  WorkSnapshot fast = RunOnce(IDM_RUN_FAST_RESULT, false);
  // Compared exactly, attributes and line numbers included, while the stepped run is compared
  // within a tolerance.
  WorkSnapshot fastSliced = RunOnce(IDM_RUN_FAST_RESULT, true);
  EXPECT_TRUE(fastSliced == fast) << "the slices change nothing";
  ASSERT_EQ(fast.heights.size(), stepped.heights.size());
  // The stepped run leaves scallops between its steps that the sweep does
  // not: the sweep is at most as high, and within a small error.
  int differ = 0;
  for (std::size_t k = 0; k < fast.heights.size(); ++k) {
    EXPECT_LE(fast.heights[k], stepped.heights[k] + 1e-4f) << k;
    EXPECT_NEAR(fast.heights[k], stepped.heights[k], 0.05f) << k;
    differ += fast.heights[k] != stepped.heights[k];
  }
  // At most one node in twenty may differ: 121 x 121 = 14641 nodes, so fewer than 732.
  EXPECT_LT(differ, static_cast<int>(fast.heights.size() / 20));
}

TEST_F(RunControl, TheFastRunResumesWithItsOwnCommands) {
  StartWithWork(121, 121, 0.5, 30);
  Program("stop.nc", "G90 G00 X10. Y10. Z35.\nG01 Z29. F500.\nM00\nX50.\n");
  gStopMode = 1;
  Run(IDM_RUN_FAST_SKIP);
  ASSERT_EQ(gCuttingMode, 2);
  EXPECT_EQ(gRunModes.fastRun, 1);
  // While the run stands at M00, the fast flag has to stay set, because mode 2 alone does not tell
  // the fast command from the stepped one. It is cleared only when the run has ended.
  EXPECT_EQ(RunCommandForMode(gCuttingMode), IDM_RUN_FAST_SKIP);
  ResumeCuttingRun(window_);
  Drive();
  EXPECT_EQ(gCuttingMode, 0);
  EXPECT_EQ(gRunModes.fastRun, 0);
  // Node (80, 20) lies at X40 Y10, on the move after M00, so its height shows that the resumed
  // part was cut.
  EXPECT_EQ(Height(80, 20), 29.0f);
}

// STOP at every block and GO each time cuts the same work as a run that
// never stops.
TEST_F(RunControl, StopAtEveryBlockWithGoEachTimeEqualsANonStopRun) {
  // Short moves: every step becomes a stop, and each stop repaints the view.
  const std::string program =
      "G90 G00 X5. Y5. Z35.\nG01 Z28. F800.\nX17.\nY9.\nX5.\nG02 X13. Y9. I4. J0.\n"
      "G01 Y5. Z29.\nG00 Z35.\n";
  for (int id : {IDM_RUN_RESULT, IDM_RUN_FAST_RESULT}) {
    WorkSnapshot nonStop = RunProgram(id, false, program);
    StartWithWork(121, 121, 0.5, 30);
    Program("raster.nc", program);
    // Slice breaks before every move and step, each one turned into a stop.
    SliceEverything();
    // Sent directly rather than through Run, which would drive the run past the very slice breaks
    // this test wants to turn into stops.
    SendMessage(window_, kWmCommand, static_cast<WParam>(id), 0);
    int stops = 0;
    // Each break takes two passes: the first turns the slice break into a stop, the second resumes
    // and lets the run go on to its next break. The cap keeps a run that never ends from hanging
    // the test.
    for (int k = 0; k < 100000 && gCuttingMode != 0; ++k) {
      ASSERT_EQ(gRunPaused, 1);
      if (gRunState.runSliceBreak) {
        PauseCuttingRun(window_);
        ++stops;
      } else {
        ResumeCuttingRun(window_);
        ProcessPendingEvents();
      }
    }
    EXPECT_EQ(gCuttingMode, 0);
    // Shows that the run was really interrupted; without stops the comparison below would be
    // trivial.
    EXPECT_GT(stops, 2);
    EXPECT_TRUE(TakeWork() == nonStop) << id;
    EndStart();
  }
}

TEST_F(RunControl, AbortBetweenSlicesAndWhileStoppedEndsTheRunWithTheBatchCode) {
  for (bool stopped : {false, true}) {
    StartWithWork(121, 121, 0.5, 30);
    Program("raster.nc", Raster());
    // With batchErrorExit set, an abort has to leave -1 as the exit code. The code is zeroed first
    // so that the -1 can only come from this run.
    gCommandLineBatch.batchErrorExit = 1;
    gShellRunState.batchExitCode = 0;
    SliceEverything();
    SendMessage(window_, kWmCommand, IDM_RUN_RESULT, 0);
    ASSERT_GT(gCuttingMode, 0);
    ASSERT_EQ(gRunState.runSliceBreak, 1);
    if (stopped) PauseCuttingRun(window_);
    EXPECT_EQ(AbortSuspendedRun(window_), 1);
    EXPECT_EQ(gCuttingMode, 0);
    EXPECT_EQ(gRunPaused, 0);
    EXPECT_EQ(gShellRunState.batchExitCode, -1);
    EXPECT_EQ(gRunState.externalWaitActive, 0);
    EXPECT_EQ(gStopAtNextBlock, 0);
    gCommandLineBatch.batchErrorExit = 0;
    EndStart();
  }
}

// Two copies on one 9-byte block.
struct Block {
  // With two copies, bytes 0 and 1 hold the state of each copy and byte 2 is the control byte.
  // Eight copies and their control byte fill all nine.
  std::uint8_t bytes[9] = {};
  // The barrier points into this block, so the block has to outlive it and all barriers made here
  // share one state. The patience bounds a wait for a partner that does not come.
  SyncBarrier Copy(int self, int count = 2) {
    SyncBarrier b;
    b.bytes = bytes;
    b.count = count;
    b.self = self;
    b.patienceMs = 2000;
    return b;
  }
};

TEST(SyncBarrier, TwoCopiesKeepInLockStepAndOneEndingEndsTheOther) {
  Block block;
  std::atomic<int> done[2] = {0, 0};
  std::atomic<int> worstGap{0};
  std::atomic<int> results[2] = {-1, -1};
  auto copy = [&](int self, int blocks) {
    SyncBarrier b = block.Copy(self);
    for (int k = 0; k < blocks; ++k) {
      int r = b.Wait();
      if (r != kSyncGo) {
        results[self] = r;
        return;
      }
      done[self] = k + 1;
      // Either thread may see the other just before or just after its count, so a gap of 1 is
      // normal; 2 would mean that a copy passed the barrier alone.
      int gap = std::abs(done[0].load() - done[1].load());
      int w = worstGap.load();
      // Raises the maximum without a lock: a failed exchange reloads w, and the loop ends once w
      // is at least the gap.
      while (gap > w && !worstGap.compare_exchange_weak(w, gap)) {
      }
    }
    b.EndRun();
    results[self] = kSyncGo;
  };
  // The first copy ends after 200 blocks; the second, with 1000 to do, is told so at a later Wait
  // and returns early.
  std::thread a(copy, 0, 200), c(copy, 1, 1000);
  a.join();
  c.join();
  EXPECT_LE(worstGap.load(), 1);
  EXPECT_EQ(results[0].load(), kSyncGo);
  EXPECT_EQ(results[1].load(), kSyncEndedResult) << "the longer program ends with the shorter";
  EXPECT_LE(done[1].load(), 201);
}

TEST(SyncBarrier, AThirdPartyHoldsAndReleasesBothCopies) {
  Block block;
  block.bytes[2] = kSyncControlStop;
  std::atomic<int> results[2] = {-1, -1};
  // Every call makes a new barrier, so whatever has to last from the hold to the release lives in
  // the block's bytes.
  auto wait = [&](int self) { results[self] = block.Copy(self).Wait(); };
  std::thread a(wait, 0), c(wait, 1);
  a.join();
  c.join();
  EXPECT_EQ(results[0].load(), kSyncHoldResult);
  EXPECT_EQ(results[1].load(), kSyncHoldResult);
  EXPECT_EQ(block.bytes[0], kSyncHeld);
  // GO in one held copy clears the control byte; both meet and go.
  block.Copy(0).SetControl(kSyncControlRun);
  // Both copies need a thread of their own, since Wait blocks until the partner has arrived.
  std::thread d(wait, 0), e(wait, 1);
  d.join();
  e.join();
  EXPECT_EQ(results[0].load(), kSyncGo);
  EXPECT_EQ(results[1].load(), kSyncGo);
}

TEST(SyncBarrier, AHeldCopyEndsWhenAPartnerHasEnded) {
  Block block;
  // The block is filled in by hand as a partner's end would leave it, so no second thread is
  // needed.
  block.bytes[0] = kSyncHeld;
  block.bytes[1] = kSyncWaiting;
  block.bytes[2] = kSyncControlEnded;
  EXPECT_EQ(block.Copy(0).Wait(), kSyncEndedResult);
}

TEST(SyncBarrier, ACopyThatIsNotTakingPartIsPassedOverAndTheNextLeads) {
  Block block;
  block.bytes[0] = kSyncNotTakingPart;
  SyncBarrier b = block.Copy(1);
  EXPECT_EQ(b.FirstActiveSlot(), 1);
  EXPECT_EQ(b.Wait(), kSyncGo) << "alone with a copy that does not take part";
}

TEST(SyncBarrier, APartnerThatNeverAnswersDoesNotHangTheCopy) {
  Block block;
  SyncBarrier b = block.Copy(0);
  b.patienceMs = 50;
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(b.Wait(), kSyncPartnerLost);
  // The bound is far above the 50 ms of patience, so a slow machine does not fail the test.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST(SyncBarrier, CopyNumbersThatDoNotFitTheBlockAreRefused) {
  Block block;
  // The count runs from 1 to 8 and self has to be below it: 7 of 8 is the last that fits, 2 of 2
  // is one too high.
  struct Case {
    int count, self;
    bool valid;
  } cases[] = {{2, 0, true},  {8, 7, true},  {0, 0, false},
               {9, 0, false}, {2, 2, false}, {1, 0, true}};
  for (const Case& c : cases) EXPECT_EQ(block.Copy(c.self, c.count).Valid(), c.valid) << c.count;
}

TEST(PartnerHandOver, TheBlockCarriesTheLineAndPositionAndTheEnd) {
  std::uint8_t bytes[120] = {};
  PartnerHandOver h{bytes};
  const double p[3] = {1.5, -2.25, 30};
  h.Offer(17, p);
  EXPECT_EQ(h.Flag(), 1);
  EXPECT_FALSE(h.Taken());
  std::int32_t line;
  double q[3];
  // The layout is fixed: the flag in bytes 0 to 3, the line in 4 to 7, three doubles from 8 to 31.
  // memcpy reads them without asking for alignment.
  std::memcpy(&line, bytes + 4, 4);
  std::memcpy(q, bytes + 8, 24);
  EXPECT_EQ(line, 17);
  EXPECT_EQ(q[1], -2.25);
  // Plays the partner: zeroing the flag is the sign that the offer was taken.
  std::memset(bytes, 0, 4);
  EXPECT_TRUE(h.Taken());
  h.EndRun();
  EXPECT_EQ(h.Flag(), 2);
}

}  // namespace
}  // namespace korvel::test
