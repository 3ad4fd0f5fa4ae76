// Synchronised copies as the window meets them: a partner started long
// after this copy is waited for while the window stays painted and says
// that it waits; the abort key and the panel's ESC end the wait; without a
// display a partner that never comes gives the wait up.  The barrier's clock
// is the test's and goes 100 ms on at every reading, so a minute of waiting
// takes no minute.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/run/run_services.h"
#include "app/run/run_sync.h"
#include "app/shell/command_ids.h"
#include "app/shell/shell_state.h"
#include "platform/ui/message_box.h"
#include "platform/ui/status_bar.h"
#include "run_fixture.h"
#include "view/info_panel.h"

namespace korvel::test {
namespace {

constexpr const char* kWaitingText = "同期の相手を待っています  ESC";
constexpr const char* kLostText = "同期している相手が応答しません";

class SyncWait : public RunFixture {
 protected:
  static inline std::atomic<std::int64_t> syncNow_{0};
  // Called on the window's thread at every reading of the barrier's clock,
  // that is while this copy waits at its barrier.
  static inline void (*onWait_)(std::int64_t) = nullptr;
  static inline bool inOnWait_ = false;
  static std::int64_t SyncClock() {
    const std::int64_t t = syncNow_ += 100;
    if (onWait_ && !inOnWait_ && IsUserInterfaceThread()) {
      inOnWait_ = true;
      onWait_(t);
      inOnWait_ = false;
    }
    return t;
  }

  // What the waiting copy saw while it waited.
  static inline WindowHandle watched_ = nullptr;
  static inline int px_ = 0, py_ = 0;
  static inline std::uint32_t before_ = 0;
  static inline int stage_ = 0;
  static inline bool repainted_ = false;
  static inline std::string statusWhileWaiting_;

  void SetUp() override {
    RunFixture::SetUp();
    ForgetTheWait();
    SetRunSyncClock(&SyncClock);
  }
  static void ForgetTheWait() {
    syncNow_ = 0;
    onWait_ = nullptr;
    stage_ = 0;
    repainted_ = false;
    statusWhileWaiting_.clear();
  }
  void TearDown() override {
    SetRunSyncClock(nullptr);
    onWait_ = nullptr;
    RunFixture::TearDown();
  }

  // Copy 1 of 2 on a block of its own name, as the settings ask for it
  // (once per folder: a later start in the same test finds them set).
  void StartSynchronised() {
    const std::string ini = StartFolder() + "korvel.ini";
    std::string text = ReadWholeFile(ini);
    const std::string from = "SYNC MODE=NO\nSHARE NAME=KORVELSYNC\nSYNC TOTAL=0\nSYNC NO=0";
    const std::size_t at = text.find(from);
    if (at != std::string::npos) {
      text.replace(at, from.size(),
                   "SYNC MODE=SYNC\nSHARE NAME=KORVELSYNCWAIT" + std::to_string(getpid()) +
                       "\nSYNC TOTAL=2\nSYNC NO=1");
      std::ofstream(ini, std::ios::binary) << text;
    }
    StartWithWork(121, 121, 0.5, 30);
    ASSERT_NE(RunSyncBarrier().bytes, nullptr);
    ASSERT_EQ(RunSyncBarrier().count, 2);
    ASSERT_EQ(RunSyncBarrier().self, 0);
    gShellFiles.ncSelectedState = 1;
    Program("sync.nc", "G90 G00 X5. Y5. Z35.\nG01 Z28. F800.\nX30.\nY20.\nX40.\nG00 Z35.\n");
    watched_ = window_;
    Rect client;
    ASSERT_TRUE(GetClientRect(window_, &client));
    px_ = client.right - 60;
    py_ = client.bottom / 2;
  }

  std::string WaitStatus() const { return StatusBarText(gShellWindows.mainStatusBar, 2); }

  // Early in the wait the test spoils a patch of the window and asks for a
  // paint; later the patch must show the window's picture again.
  static void WatchThePaint(std::int64_t t) {
    static constexpr std::uint32_t kSpoiled = 0xFFFF00FFu;
    if (stage_ == 0 && t >= 1000) {
      stage_ = 1;
      before_ = PresentedPixel(watched_, px_, py_);
      std::vector<std::uint32_t> patch(8 * 8, kSpoiled);
      PresentPixels(watched_, PixelView{patch.data(), 8, 8, 8}, px_ - 4, py_ - 4, nullptr);
      if (PresentedPixel(watched_, px_, py_) != kSpoiled) ADD_FAILURE() << "patch not shown";
      InvalidateRect(watched_, nullptr, false);
    } else if (stage_ == 1 && t >= 50000) {
      stage_ = 2;
      repainted_ = PresentedPixel(watched_, px_, py_) == before_;
      statusWhileWaiting_ = StatusBarText(gShellWindows.mainStatusBar, 2);
    }
  }
};

TEST_F(SyncWait, APartnerStartedAMinuteLaterIsWaitedForInLockStepWhileTheWindowPaints) {
  StartSynchronised();
  static std::atomic<int> copyPassed{0}, partnerPassed{0}, worstGap{0};
  copyPassed = partnerPassed = worstGap = 0;
  static int (*realWait)() = nullptr;
  realWait = gRunSyncHooks.waitForSyncedInstances;
  ASSERT_TRUE(realWait);
  gRunSyncHooks.waitForSyncedInstances = [] {
    int r = realWait();
    if (r == kSyncGo) {
      int gap = std::abs(++copyPassed - partnerPassed.load());
      int w = worstGap.load();
      while (gap > w && !worstGap.compare_exchange_weak(w, gap)) {
      }
    }
    return r;
  };
  onWait_ = &WatchThePaint;
  std::atomic<int> partnerResult{-1};
  std::atomic<bool> runOver{false};
  std::uint8_t* bytes = RunSyncBarrier().bytes;
  std::int64_t startedAt = 0;
  std::thread partner([&] {
    // Copy 2 comes a minute after copy 1 began to wait (hang guard: a
    // minute of real time).
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (syncNow_ < 60000 && !runOver && std::chrono::steady_clock::now() < guard)
      std::this_thread::yield();
    startedAt = syncNow_;
    SyncBarrier b;
    b.bytes = bytes;
    b.count = 2;
    b.self = 1;
    for (;;) {
      int r = b.Wait();
      if (r != kSyncGo) {
        partnerResult = r;
        return;
      }
      ++partnerPassed;
    }
  });
  Run();
  runOver = true;
  partner.join();
  gRunSyncHooks.waitForSyncedInstances = realWait;
  EXPECT_GE(startedAt, 60000) << "the partner came a minute later";
  EXPECT_EQ(gCuttingMode, 0);
  EXPECT_EQ(gRunState.runErrorEnd, 0);
  EXPECT_TRUE(responder_->Boxes().empty()) << responder_->Boxes()[0].text;
  EXPECT_EQ(Height(50, 10), 28.0f) << "X30. was cut";
  EXPECT_EQ(Height(70, 40), 28.0f) << "X40. was cut";
  EXPECT_GE(copyPassed.load(), 5);
  EXPECT_LE(worstGap.load(), 1);
  EXPECT_GE(partnerPassed.load(), copyPassed.load() - 1);
  EXPECT_EQ(partnerResult.load(), kSyncEndedResult) << "the partner ends with the run";
  EXPECT_EQ(stage_, 2);
  EXPECT_TRUE(repainted_) << "the window was painted again while it waited";
  EXPECT_EQ(statusWhileWaiting_, kWaitingText);
  EXPECT_EQ(WaitStatus(), "") << "the status says nothing of a wait once it is over";
}

// Both ways the user aborts, long after the limit a display-less copy has.
TEST_F(SyncWait, TheAbortKeyAndThePanelsEscEndTheWait) {
  for (int way : {0, 1}) {
    SCOPED_TRACE(way == 0 ? "Escape" : "ESC field");
    ForgetTheWait();
    StartSynchronised();
    static int abortWay = 0;
    abortWay = way;
    onWait_ = [](std::int64_t t) {
      WatchThePaint(t);
      // Hang guard: a wait the abort did not end is ended here, late.
      if (t >= 600000) AbandonRunSyncWait();
      if (stage_ != 2 || t < 90000) return;
      stage_ = 3;
      if (abortWay == 0) {
        SimulateKeyPress(watched_, "Escape");
      } else {
        const PanelRect& r = panel::RunEscape();
        const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
        SimulateMouse(watched_, kWmLButtonDown, x, y);
        SimulateMouse(watched_, kWmLButtonUp, x, y);
      }
    };
    Run();
    EXPECT_EQ(stage_, 3);
    EXPECT_GE(syncNow_.load(), 90000);
    EXPECT_LT(syncNow_.load(), 120000) << "the abort ended the wait";
    EXPECT_EQ(gCuttingMode, 0);
    EXPECT_TRUE(responder_->Boxes().empty());
    EXPECT_EQ(statusWhileWaiting_, kWaitingText);
    EXPECT_EQ(WaitStatus(), "");
    // A partner that comes later learns that the run has ended.
    const SyncBarrier& b = RunSyncBarrier();
    EXPECT_EQ(b.Control(), kSyncControlEnded);
    EndStart();
  }
}

// Nobody could abort a wait without a display: the partner that does not
// come is given up after the limit, and the user learns why.
TEST_F(SyncWait, WithoutADisplayAPartnerThatNeverComesIsGivenUp) {
  StartSynchronised();
  gShellRunState.withoutDisplay = 1;
  responder_->Queue(1);
  Run();
  gShellRunState.withoutDisplay = 0;
  EXPECT_EQ(gCuttingMode, 0);
  EXPECT_GE(syncNow_.load(), 30000);
  EXPECT_LT(syncNow_.load(), 40000) << "the limit of a copy nobody attends";
  const std::vector<MessageBoxRecord> boxes = responder_->Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, kLostText);
  EXPECT_EQ(RunSyncBarrier().Control(), kSyncControlEnded);
}

}  // namespace
}  // namespace korvel::test
