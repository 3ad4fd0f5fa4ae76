// However a run ends (by itself, aborted between slices, aborted at a
// stop), what it owes the outside is the same: a partner program that took
// its positions learns that the run ended, and the log of a silent run says
// that it was aborted.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/automation/command_line.h"
#include "app/automation/log_file.h"
#include "app/run/run_services.h"
#include "app/run/run_sync.h"
#include "app/shell/command_ids.h"
#include "run_fixture.h"
#include "settings/ini/startup_settings.h"

namespace korvel::test {
namespace {

enum class Ending { kByItself, kAbortBetweenSlices, kAbortAtStop };

const char* Name(Ending e) {
  switch (e) {
    case Ending::kByItself:
      return "by itself";
    case Ending::kAbortBetweenSlices:
      return "aborted between slices";
    case Ending::kAbortAtStop:
      return "aborted at a stop";
  }
  return "";
}

constexpr const char* kProgram =
    "G90 G00 X5. Y5. Z35.\nG01 Z29. F800.\nX25.\nY15.\nX5.\nG00 Z35.\n";

class RunTeardown : public RunFixture {
 protected:
  // The cutting kernels' stop request, raised when the run draws its second
  // move: the run stands still before that move's first step.
  static inline int motions_ = 0;
  static void StopAtTheSecondMove(int) {
    if (++motions_ == 2) gCutRunState.cutStopRequest = 1;
  }

  void TearDown() override {
    DetachRunSync();
    gSyncSettings.syncMode = 0;
    gCommandLineBatch.runMode = 0;
    RunFixture::TearDown();
  }

  bool Stopped() const { return gCuttingMode > 0 && gRunPaused && !gRunState.runSliceBreak; }

  // Carries the run on until it ends, stops, or (betweenSlices) comes to a
  // slice break.  With a partner block the test is the partner program: it
  // takes every position the run hands over, and the run timer lets the run
  // go on once it sees it taken.
  void Carry(bool betweenSlices, std::uint8_t* partner) {
    for (int k = 0; k < 1000000 && gCuttingMode != 0; ++k) {
      ProcessPendingEvents();
      if (gCuttingMode == 0 || gRunState.handlerActive) continue;
      if (gRunState.externalWaitActive) {
        if (partner && PartnerHandOver{partner}.Flag() == 1) std::memset(partner, 0, 4);
      } else if (gRunState.runSliceBreak) {
        if (betweenSlices) return;
      } else if (gRunPaused) {
        return;
      }
      SendMessage(window_, kWmTimer, kRunTickTimer, 0);
    }
  }

  // Runs the program and ends it the given way; the operator's abort is the
  // Escape key.
  void RunAndEnd(Ending e, std::uint8_t* partner = nullptr) {
    gDefineSettings.pathResult = 1;
    motions_ = 0;
    if (e == Ending::kAbortAtStop) gRunViewHooks.drawNcMotion = &StopAtTheSecondMove;
    if (e == Ending::kAbortBetweenSlices) SliceEverything();
    SendMessage(window_, kWmCommand, static_cast<WParam>(IDM_RUN_RESULT), 0);
    Carry(e == Ending::kAbortBetweenSlices, partner);
    if (e != Ending::kByItself) {
      ASSERT_GT(gCuttingMode, 0);
      ASSERT_EQ(Stopped(), e == Ending::kAbortAtStop);
      SimulateKeyPress(window_, "Escape");
      ProcessPendingEvents();
    }
    ASSERT_EQ(gCuttingMode, 0);
    EXPECT_TRUE(responder_->Boxes().empty());
  }
};

TEST_F(RunTeardown, APartnerProgramLearnsThatTheRunEndedHoweverItEnded) {
  for (Ending e : {Ending::kByItself, Ending::kAbortBetweenSlices, Ending::kAbortAtStop}) {
    SCOPED_TRACE(Name(e));
    StartWithWork(61, 61, 0.5, 30);
    Program("partner.nc", kProgram);
    // The 120-byte MAPFILE block the partner program reads.
    alignas(8) std::uint8_t block[120] = {};
    gSyncSettings.syncMode = 2;
    std::string problem;
    AttachRunSync(block, sizeof block, &problem);
    ASSERT_EQ(problem, "");
    RunAndEnd(e, block);
    EXPECT_EQ(PartnerHandOver{block}.Flag(), 2) << "the partner was not told";
    DetachRunSync();
    gSyncSettings.syncMode = 0;
    EndStart();
  }
}

TEST_F(RunTeardown, TheLogOfASilentRunSaysThatItWasAbortedHoweverItWasAborted) {
  for (Ending e : {Ending::kAbortBetweenSlices, Ending::kAbortAtStop}) {
    SCOPED_TRACE(Name(e));
    StartWithWork(61, 61, 0.5, 30);
    gShellShared.englishUi = 1;
    std::filesystem::remove(StartFolder() + "korvel.log");
    Program("silent.nc", kProgram);
    gCommandLineBatch.runMode = 5;
    RunAndEnd(e);
    gCommandLineBatch.runMode = 0;
    CloseLogFile();
    const std::string log = ReadWholeFile(StartFolder() + "korvel.log");
    EXPECT_NE(log.find("The run was aborted."), std::string::npos) << log;
    EndStart();
  }
}

}  // namespace
}  // namespace korvel::test
