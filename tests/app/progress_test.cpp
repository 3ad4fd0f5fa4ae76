/*
 * Drives the shell's progress display with a clock moved by hand and reads back the status bar,
 * the progress bar and the window title. BeginProgress sets the source and the total,
 * AddMainProgress or StepProgressCount moves the count, and UpdateProgress decides whether to draw
 * it. The value last drawn and the refresh rate are kept between calls, so the expectations in a
 * test depend on the order of the calls before them. The last test leaves progress aside and sets
 * the globals from which UpdateStatusBarTexts makes its texts.
 */
#include "app/shell/progress.h"

#include <gtest/gtest.h>

#include "app/shell/run_state.h"
#include "app/shell/shell_state.h"
#include "nc/interpreter_state.h"
#include "platform/ui/status_bar.h"
#include "settings/ini/color_settings.h"
#include "settings/ini/define_settings.h"
#include "settings/services/view_services.h"
#include "shell_fixture.h"
#include "work/run_shared.h"
#include "work/work_model.h"

namespace korvel {
namespace {

// Milliseconds. The clock stands still unless a test adds to it, so the time between two updates
// is exactly what the test says.
std::int64_t gFakeNow = 0;
std::int64_t FakeClock() {
  return gFakeNow;
}

class Progress : public test::ShellStart {
 protected:
  void SetUp() override {
    ShellStart::SetUp();
    ASSERT_NE(Start(), nullptr);
    gFakeNow = 1000000;
    SetShellClock(&FakeClock);
  }
  // The clock hook and the minimised flag are global and would otherwise carry over into the next
  // test.
  void TearDown() override {
    SetShellClock(nullptr);
    gCutRunState.mainWindowIconic = 0;
    ShellStart::TearDown();
  }
  std::string Part(int i) const { return StatusBarText(gShellWindows.mainStatusBar, i); }
  // The bar counts in thousandths: 3 of 8 stands at 375.
  int BarPos() const { return ProgressBarPos(gShellWindows.mainProgressBar); }
  std::string dir_file_;
};

TEST_F(Progress, TheStatusBarShowsPerMilleAsPercentOnlyWhenItGrows) {
  shell::BeginProgress(window_, shell::kProgressCount, 8, "", "読込中", "Reading");
  EXPECT_TRUE(IsWindowVisible(gShellWindows.mainProgressBar));
  EXPECT_NE(GetWindowText(window_).find(" - 読込中"), std::string::npos);
  shell::UpdateProgress(0);
  EXPECT_EQ(Part(1), "  0.0%");
  // A marker text: if the next call draws, it is overwritten; if it survives, nothing was drawn.
  // The same trick is used again below.
  StatusBarSetText(gShellWindows.mainStatusBar, 1, "other", 0);
  shell::UpdateProgress(0);
  EXPECT_EQ(Part(1), "other") << "a second 0 % draws nothing";
  shell::AddMainProgress(3);
  shell::UpdateProgress(0);
  EXPECT_EQ(Part(1), " 37.5%");
  EXPECT_EQ(BarPos(), 375);
  StatusBarSetText(gShellWindows.mainStatusBar, 1, "other", 0);
  shell::UpdateProgress(0);
  EXPECT_EQ(Part(1), "other");
  // The argument 1 draws even though the value has not grown since the last draw.
  shell::UpdateProgress(1);
  EXPECT_EQ(Part(1), " 37.5%");
  shell::RestoreProgressText();
  EXPECT_EQ(Part(1), " 37.5%");
  shell::HideProgress();
  EXPECT_EQ(Part(1), "");
  EXPECT_EQ(StatusBarTextFlags(gShellWindows.mainStatusBar, 1), kSbtNoBorders);
  EXPECT_FALSE(IsWindowVisible(gShellWindows.mainProgressBar));
  EXPECT_EQ(GetWindowText(window_).find("読込中"), std::string::npos);
}

TEST_F(Progress, ATotalOfZeroOrOneShowsEveryCountAsWhole) {
  // With a total of 0 there is nothing to divide by, yet one step has to read as 100 %, just as 1
  // of 1 does.
  for (std::uint64_t total : {0u, 1u}) {
    shell::BeginProgress(window_, shell::kProgressCount, total, "", "a", "a");
    shell::StepProgressCount();
    shell::UpdateProgress(0);
    EXPECT_EQ(Part(1), "100.0%");
  }
}

TEST_F(Progress, AFileSourceCountsItsBytes) {
  // The total is passed as 0 because it comes from the file's size: 500 of 2000 bytes is 25.0 %.
  dir_file_ = start_->Write("prog.nc", std::string(2000, 'x'));
  shell::BeginProgress(window_, shell::kProgressFileSize, 0, dir_file_.c_str(), "a", "a");
  shell::AddMainProgress(500);
  shell::UpdateProgress(0);
  EXPECT_EQ(Part(1), " 25.0%");
  shell::BeginProgress(window_, shell::kProgressFileSize, 0, "missing.nc", "a", "a");
  shell::StepProgressCount();
  shell::UpdateProgress(0);
  EXPECT_EQ(Part(1), "100.0%") << "a file that cannot be sized counts as one unit";
}

TEST_F(Progress, MinimisedTheTitleCarriesTheProgressAtAnAdaptiveRate) {
  gDefineSettings.progressName = "JOB7";
  shell::BeginProgress(window_, shell::kProgressCount, 1000, "", "切削", "Cutting");
  EXPECT_EQ(shell::gProgressState.operationCaption, "切削") << "the status bar keeps its own";
  gCutRunState.mainWindowIconic = 1;
  shell::UpdateProgress(0);
  EXPECT_EQ(GetWindowText(window_), "JOB7:  0.0%");
  shell::AddMainProgress(100);
  gFakeNow += 700;
  shell::UpdateProgress(0);
  EXPECT_EQ(GetWindowText(window_), "JOB7: 10.0%");
  // One call in 700 ms: each call refreshes.  The next comes after 7 ms,
  // so about every hundredth call refreshes from then on.
  for (int i = 0; i < 5; ++i) {
    // The first pass draws 110 of 1000 as 11.0 % and sets the rate to 700 / 7 = 100 calls. The
    // other four passes raise the count to 150 without drawing, so the title stays at 11.0 %.
    shell::AddMainProgress(10);
    gFakeNow += 7;
    shell::UpdateProgress(0);
  }
  EXPECT_EQ(GetWindowText(window_), "JOB7: 11.0%");
  EXPECT_EQ(shell::gProgressState.callsPerRefresh, 100);
  // A jump of more than 20 % is shown at once, with STOP while stopped.
  gRunPaused = 1;
  // 150 + 210 = 360 of 1000, which is 25 points above the 11.0 % last drawn and so passes the
  // limit of 20 without waiting for the hundredth call.
  shell::AddMainProgress(210);
  shell::UpdateProgress(0);
  EXPECT_EQ(GetWindowText(window_), "JOB7: 36.0%-停止!");
  gRunPaused = 0;
  // 36.5 % is only half a point more, so the title keeps even its stop mark although the run is no
  // longer paused.
  shell::AddMainProgress(5);
  shell::UpdateProgress(0);
  EXPECT_EQ(GetWindowText(window_), "JOB7: 36.0%-停止!") << "too soon for the next refresh";
}

TEST_F(Progress, StatusTextsNeedAWorkAndFollowTheState) {
  StatusBarSetText(gShellWindows.mainStatusBar, 8, "untouched", 0);
  shell::UpdateStatusBarTexts();
  EXPECT_EQ(Part(8), "untouched");
  gWorkState = 1;
  // The field shows the step less one: step 3 reads as 2, and step 1, used further down, has a
  // text of its own.
  gDisplayGrid.step = 3;
  shell::UpdateStatusBarTexts();
  EXPECT_EQ(Part(7), "基準:NONE");
  EXPECT_EQ(Part(8), "色分:工具別");
  EXPECT_EQ(Part(9), "粗さ:2");
  gRunPaused = 1;
  gRunState.goBlinkPhase = 1;
  gShellFiles.basicModelTitle = "base.dmf";
  gShellFiles.differenceMarksPresent = 2;
  gColorModes.colorMode = 1;
  gDisplayGrid.step = 1;
  shell::UpdateStatusBarTexts();
  EXPECT_EQ(Part(2), "停止 G or ESC");
  EXPECT_EQ(Part(7), "基準:base.dmf +");
  EXPECT_EQ(Part(8), "色分:切削方向別");
  EXPECT_EQ(Part(9), "間引無");
  // The message is shown once: the call that writes it also clears the flag.
  gMacroState.completed = 1;
  shell::UpdateStatusBarTexts();
  EXPECT_EQ(Part(3), "マクロ正常終了");
  EXPECT_EQ(gMacroState.completed, 0);
  gRunPaused = 0;
  gWorkState = 0;
}

}  // namespace
}  // namespace korvel
