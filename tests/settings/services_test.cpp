/*
 * Checks the service calls that settings code makes towards the user interface, first with no
 * hooks set and then with ServiceRecorder, which notes each call and gives scripted answers. It
 * also checks that progress steps from several threads are all counted and that FormatDouble stays
 * within its buffer.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "settings/services/settings_state.h"
#include "settings/services/shell_services.h"
#include "settings/services/view_services.h"
#include "support/program_start.h"
#include "support/recorders.h"

namespace korvel {
namespace {

TEST(Services, WithoutHooksNothingHappensAndBoxesAnswerOk) {
  test::StartAsProgram();
  EXPECT_EQ(ShowMessageBox(nullptr, "t", "c", kMbOk), kIdOk);
  // With nobody to ask, a yes/no question is answered No, so only the plain box gives OK.
  EXPECT_EQ(ShowMessageBox(nullptr, "t", "c", kMbYesNo), kIdNo);
  // Starts at 5 so that the 0 below must have been written by the call.
  std::int16_t px = 5, py = 5;
  ProjectToScreen(1, 2, 3, &px, &py);
  EXPECT_EQ(px, 0);
  PumpMessagesDuringWork();
  StepProgressCount();
  RedrawDamagedRegion();
}

TEST(Services, RecorderSeesEveryCallAndScriptsAnswers) {
  test::StartAsProgram();
  test::ServiceRecorder rec;
  // Answers are used up in order. The second box finds none left and gets OK.
  rec.answers = {kIdYes};
  auto owner = reinterpret_cast<WindowHandle>(0x10);
  EXPECT_EQ(ShowMessageBox(owner, "Reload?", "atc.ttl", kMbYesNo), kIdYes);
  EXPECT_EQ(ShowMessageBox(owner, "Done", "atc.ttl", kMbOk), kIdOk);
  ASSERT_EQ(rec.boxes.size(), 2u);
  EXPECT_EQ(rec.boxes[0].owner, owner);
  EXPECT_EQ(rec.boxes[0].caption, "atc.ttl");
  EXPECT_EQ(rec.boxes[1].text, "Done");

  BeginProgress(owner, 1, 10, "", "読込中", "Reading");
  UpdateProgress(1);
  HideProgress();
  ASSERT_EQ(rec.progress.size(), 3u);
  EXPECT_EQ(rec.progress[0].captionEn, "Reading");
  PumpMessagesDuringWork();
  EXPECT_EQ(rec.pumpCalls, 1);
  PlayNamedSound("toolchg", 0);
  ASSERT_EQ(rec.sounds.size(), 1u);
  EXPECT_EQ(rec.sounds[0].name, "toolchg");
  RedrawDamagedRegion();
  EXPECT_EQ(rec.redrawRequests, 1);
}

TEST(Services, ProgressStepsFromManyThreadsAllCount) {
  test::StartAsProgram();
  test::ServiceRecorder rec;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([] {
      // Eight threads with 10000 steps each make 80000. A counter that was not atomic could lose
      // some of them.
      for (int i = 0; i < 10000; ++i) StepProgressCount();
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(rec.progressSteps.load(), 80000);
}

TEST(Services, FormatDoubleNeverOverrunsItsBuffer) {
  char buf[6];
  std::memset(buf, '#', sizeof buf);
  // The full text would be "123.457". Five characters and the terminator fill the buffer, and the
  // result is the number stored, not the 7 that snprintf would return.
  EXPECT_EQ(FormatDouble(buf, sizeof buf, "%.3f", 123.4567), 5);
  EXPECT_STREQ(buf, "123.4");
  // 1.25 is exact in binary, so it is a true tie and rounds to the even digit.
  EXPECT_EQ(FormatDouble(buf, sizeof buf, "%.1f", 1.25), 3);
  EXPECT_STREQ(buf, "1.2");
  EXPECT_EQ(FormatDouble(buf, 0, "%f", 1.0), 0);
}

}  // namespace
}  // namespace korvel
