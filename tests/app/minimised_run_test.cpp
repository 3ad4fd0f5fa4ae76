// A run minimised after its first slice, as the window manager minimises
// it: the slices go on by the run timer alone, the title carries the
// progress, and the work and the result box are those of a run never
// minimised.  A box that comes while the window is minimised stands on its
// own, where it can be seen and answered, since a minimised window's own
// windows stay out of sight with it.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/shell/command_ids.h"
#include "app/shell/shell_state.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"
#include "run_fixture.h"
#include "settings/ini/define_settings.h"
#include "settings/services/run_state.h"
#include "work/run_shared.h"

namespace korvel::test {
namespace {

std::string Zigzag() {
  std::string p = "G90 G00 X10. Y10. Z35.\nG01 Z28. F800.\n";
  bool right = true;
  for (int y = 10; y <= 50; y += 2) {
    p += "Y" + std::to_string(y) + ".\n";
    p += right ? "X50.\n" : "X10.\n";
    right = !right;
  }
  return p + "G00 Z35.\n";
}

struct MinimisedCase {
  const char* name;
  std::string program;
  bool alarm;  // ends with a rapid into the stock and its result box
};

class MinimisedRun : public RunFixture, public ::testing::WithParamInterface<MinimisedCase> {
 protected:
  // Time that passes as a run's does, 10 ms at every look at the clock: the
  // minimised title refreshes at its own pace, some 700 ms apart.
  static std::int64_t Passing() { return now_ += 10; }

  void Begin() {
    StartWithWork(121, 121, 0.5, 30);
    gDefineSettings.progressBar = 1;
    gShellShared.englishUi = 1;
    Program("p.nc", GetParam().program);
    if (GetParam().alarm) responder_->Queue(kIdOk);
  }
};

TEST_P(MinimisedRun, GoesOnByItsTimerWithItsProgressInTheTitleAndEndsAsAShownRun) {
  const MinimisedCase& c = GetParam();
  Begin();
  Run();
  ASSERT_EQ(gCuttingMode, 0);
  const WorkSnapshot shown = TakeWork();
  const std::vector<MessageBoxRecord> shownBoxes = responder_->Boxes();
  ASSERT_EQ(shownBoxes.size(), c.alarm ? 1u : 0u);
  if (c.alarm) EXPECT_EQ(shownBoxes[0].owner, window_) << "a shown window holds its box";
  EndStart();

  Begin();
  SliceEverything();
  SetShellClock(&Passing);
  SendMessage(window_, kWmCommand, IDM_RUN_RESULT, 0);
  ASSERT_EQ(gRunState.runSliceBreak, 1) << "the first slice did not end";
  // What the window manager's minimise gives the window.
  ShowWindow(window_, kSwMinimize);
  ProcessPendingEvents();
  ASSERT_TRUE(IsIconic(window_));
  ASSERT_EQ(gCutRunState.mainWindowIconic, 1);
  std::vector<double> progress;
  for (int k = 0; k < 2000000 && gCuttingMode != 0; ++k) {
    ProcessPendingEvents();
    if (gCuttingMode == 0) break;
    if (gRunState.runSliceBreak) {
      ASSERT_TRUE(TimerActive(window_, kRunTickTimer)) << "a slice break without a run timer";
      SendMessage(window_, kWmTimer, kRunTickTimer, 0);
      double value = -1;
      if (std::sscanf(GetWindowText(window_).c_str(), "Cutting:%lf%%", &value) == 1 &&
          (progress.empty() || value != progress.back()))
        progress.push_back(value);
    } else if (!gRunState.handlerActive) {
      ASSERT_FALSE(gRunPaused) << "the run stands still at " << GetWindowText(window_);
    }
  }
  EXPECT_EQ(gCuttingMode, 0);
  ASSERT_GT(progress.size(), 2u) << "the title did not follow the run: " << testing::PrintToString(progress);
  for (std::size_t i = 1; i < progress.size(); ++i) EXPECT_GT(progress[i], progress[i - 1]);
  EXPECT_TRUE(TakeWork() == shown);
  std::vector<MessageBoxRecord> boxes = responder_->Boxes();
  ASSERT_GE(boxes.size(), shownBoxes.size());
  boxes.erase(boxes.begin(), boxes.begin() + static_cast<std::ptrdiff_t>(shownBoxes.size()));
  ASSERT_EQ(boxes.size(), shownBoxes.size());
  if (c.alarm) {
    EXPECT_EQ(boxes[0].caption, shownBoxes[0].caption);
    EXPECT_EQ(boxes[0].text, shownBoxes[0].text);
    EXPECT_EQ(boxes[0].owner, nullptr) << "the box went with the minimised window, out of sight";
  }
  ShowWindow(window_, kSwRestore);
  ProcessPendingEvents();
  EXPECT_FALSE(IsIconic(window_));
  EXPECT_EQ(gCutRunState.mainWindowIconic, 0);
}

INSTANTIATE_TEST_SUITE_P(Programs, MinimisedRun,
                         ::testing::Values(MinimisedCase{"Zigzag", Zigzag(), false},
                                           MinimisedCase{"ZigzagThenRapidIntoTheStock",
                                                         Zigzag() + "G00 X30. Y30. Z20.\n", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvel::test
