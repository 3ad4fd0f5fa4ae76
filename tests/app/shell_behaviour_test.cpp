/*
 * Starts the program on the offscreen platform, drives its main window with messages and checks
 * the shell's global state, the menus and the exit code. Start pumps the queue once before it
 * returns; later resizes and show commands are followed by ProcessPendingEvents before their
 * results are read. With the test clock installed, time stands still until a test changes gNow. A
 * test that needs the exit code or a second start calls Shutdown itself; otherwise the teardown
 * does.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/automation/batch_thread.h"
#include "app/automation/command_line.h"
#include "app/run/message_pump.h"
#include "app/shell/command_ids.h"
#include "app/shell/run_state.h"
#include "app/shell/shell_state.h"
#include "app/start/main_window.h"
#include "app/start/startup.h"
#include "platform/ui/menu.h"
#include "platform/ui/status_bar.h"
#include "settings/ini/define_settings.h"
#include "settings/ini/startup_settings.h"
#include "settings/services/shell_services.h"
#include "shell_fixture.h"
#include "work/run_shared.h"
#include "work/work_model.h"

namespace korvel {
namespace {

// In milliseconds, moved by the tests alone, so that a delay can be tested to the millisecond
// without waiting.
std::int64_t gNow = 0;
std::int64_t Clock() {
  return gNow;
}

class ShellBehaviour : public test::ShellStart {
 protected:
  void SetUp() override {
    ShellStart::SetUp();
    // Set anew for each test, since the global keeps what the last one added; far enough from 0
    // that gNow - 5000 is still a positive time.
    gNow = 5000000;
    SetShellClock(&Clock);
  }
  void TearDown() override {
    SetShellClock(nullptr);
    ShellStart::TearDown();
  }
};

TEST_F(ShellBehaviour, AResizeLaysOutTheViewAndTheStatusBarParts) {
  WindowHandle w = Start();
  ResizeClient(w, 990, 500);
  ProcessPendingEvents();
  Rect client;
  GetClientRect(w, &client);
  ASSERT_EQ(client.Width(), 990);
  const ShellLayout& l = gShellLayout;
  // The view starts 140 from the left and 15 from the top, so a client width of 990 leaves it 990
  // - 140 = 850.
  EXPECT_EQ(l.viewRect.left, 140);
  EXPECT_EQ(l.viewRect.top, 15);
  EXPECT_EQ(l.viewRect.right, 990);
  EXPECT_EQ(l.viewRect.bottom, client.bottom - l.statusBarHeight);
  EXPECT_EQ(l.viewWidth, 850);
  EXPECT_GT(l.statusBarHeight, 0);
  // The first part ends where the view begins, the next is 50 wide and the following seven 100
  // each: 190 + 7 * 100 = 890. The edge -1 lets the last part run to the bar's right end.
  const int edges[10] = {140, 190, 290, 390, 490, 590, 690, 790, 890, -1};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(l.statusBarPartEdges[i], edges[i]) << i;
  Rect bar;
  GetWindowRect(gShellWindows.mainStatusBar, &bar);
  EXPECT_EQ(bar.Width(), 990) << "the bar follows the window";
  EXPECT_EQ(gRunState.sliceLengthByWindow, 200);
}

TEST_F(ShellBehaviour, MinimisingLengthensTheSlicesAndRestoringShortensThem) {
  WindowHandle w = Start();
  ShowWindow(w, kSwMinimize);
  ProcessPendingEvents();
  EXPECT_TRUE(IsIconic(w));
  EXPECT_EQ(gCutRunState.mainWindowIconic, 1);
  // 500 is the slice length of a minimised window, 200 that of a restored one; the length in use,
  // runSliceLength, must follow.
  EXPECT_EQ(gRunState.sliceLengthByWindow, 500);
  EXPECT_EQ(gRunState.runSliceLength, 500);
  ShowWindow(w, kSwRestore);
  ProcessPendingEvents();
  EXPECT_EQ(gRunState.sliceLengthByWindow, 200);
  EXPECT_EQ(gShellLayout.previousViewWidth, 0);
}

TEST_F(ShellBehaviour, WithAWorkTheViewIsRenderedOnceTheSizeHasSettled) {
  WindowHandle w = Start();
  gWorkState = 1;
  ResizeClient(w, 700, 400);
  ProcessPendingEvents();
  EXPECT_EQ(gShellRunState.resizeSettlePending, 1);
  EXPECT_TRUE(TimerActive(w, kResizeSettleTimer));
  gShellRunState.viewRedrawRequest = 0;
  // The ticks are sent by hand. The first, 200 ms after the resize, must change nothing; the
  // second, at 200 + 151 = 351 ms, ends the wait and stops the timer, so the delay lies between
  // the two.
  gNow += 200;
  SendMessage(w, kWmTimer, kResizeSettleTimer, 0);
  EXPECT_EQ(gShellRunState.resizeSettlePending, 1) << "too early";
  gNow += 151;
  SendMessage(w, kWmTimer, kResizeSettleTimer, 0);
  EXPECT_EQ(gShellRunState.resizeSettlePending, 0);
  EXPECT_FALSE(TimerActive(w, kResizeSettleTimer));
  EXPECT_EQ(gShellRunState.infoPanelRedrawRequest, 1);
  gWorkState = 0;
}

TEST_F(ShellBehaviour, TheBackBufferGrowsWithAWindowLargerThanTheDesktop) {
  WindowHandle w = Start();
  Rect desktop = DesktopWorkArea();
  ResizeClient(w, desktop.Width() + 400, desktop.Height() + 300);
  ProcessPendingEvents();
  EXPECT_GE(gShellBackBuffer.width, gShellLayout.viewWidth);
  EXPECT_GE(gShellBackBuffer.height, gShellLayout.viewHeight);
  InvalidateRect(w, nullptr, true);
  UpdateWindow(w);
  const Rect& v = gShellLayout.viewRect;
  EXPECT_EQ(PresentedPixel(w, v.right - 1, v.bottom - 1), gShellBackBuffer.background)
      << "the far corner of the view is painted";
}

TEST_F(ShellBehaviour, ACloseInsideALongHandlerWaitsUntilItHasReturned) {
  WindowHandle w = Start();
  // Stands for a handler that has not returned yet; while the depth is above 0 a close must not
  // destroy the window.
  ++gShellRunState.handlerDepth;
  SendMessage(w, kWmClose, 0, 0);
  EXPECT_TRUE(IsWindow(w));
  // The pump of the long handler leaves the close queued as well.
  gShellRunState.lastPumpTime = gNow - 5000;
  // 5000 ms since the last pump is past the 3000 ms interval, so the pump is due and the handler
  // depth is what holds the close back.
  shell::PumpMessagesDuringWork();
  EXPECT_TRUE(IsWindow(w));
  --gShellRunState.handlerDepth;
  ProcessPendingEvents();
  EXPECT_FALSE(IsWindow(w));
  EXPECT_EQ(Shutdown(), 0);
}

TEST_F(ShellBehaviour, ThePumpTakesOneMessageEvery3000MsAndDropsTimerTicks) {
  WindowHandle w = Start();
  gShellRunState.lastPumpTime = gNow;
  PostMessage(w, kWmCommand, IDM_VIEW_MESH, 0);
  gNow += 2999;
  shell::PumpMessagesDuringWork();
  Message m;
  auto any = [](const Message&) { return true; };
  // PeekMessage takes the message out as well, so the queue is empty again for the second half of
  // the test.
  ASSERT_TRUE(PeekMessage(&m, any)) << "nothing taken 2999 ms after the last pump";
  EXPECT_EQ(m.message, kWmCommand);
  PostMessage(w, kWmTimer, 5, 0);
  PostMessage(w, kWmUser + 7, 0, 0);
  // 2999 + 2 = 3001 ms after lastPumpTime was set: the early call took nothing and must not have
  // moved it.
  gNow += 2;
  shell::PumpMessagesDuringWork();
  ASSERT_TRUE(PeekMessage(&m, any));
  EXPECT_EQ(m.message, kWmUser + 7) << "the timer tick was taken out and dropped";
  EXPECT_FALSE(PeekMessage(&m, any));
}

TEST_F(ShellBehaviour, ASilentBatchStartShowsNothingAndReleasesTheBatchThreadAtOnce) {
  std::string before = test::ReadWholeFile(StartFolder() + "korvel.ini");
  start_->Write("a.nc", "G0X0\n");
  WindowHandle w = Start("-X6 a.nc");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(gShellShared.noDisplayMode, 1);
  // The batch may already have cut the little program and closed the window.
  EXPECT_TRUE(!IsWindow(w) || IsIconic(w)) << "never shown but minimised";
  EXPECT_EQ(gShellWindows.mainStatusBar, nullptr);
  EXPECT_EQ(gShellWindows.viewPopupMenu, nullptr);
  EXPECT_EQ(gShellWindows.commandMenuWindow, nullptr);
  EXPECT_EQ(gShellLayout.panelFontHeight, 0) << "no font is measured for a window nobody sees";
  if (IsWindow(w)) {
    EXPECT_EQ(MenuBarShownItems(w), 0) << "nor its menus laid out";
  }
  EXPECT_TRUE(BatchThreadCreated());
  EXPECT_EQ(gCommandLineBatch.batchPending, 0) << "released at the first size message";
  EXPECT_EQ(gRunState.sliceLengthByWindow, 500);
  // Closed while the batch still runs: whether the run got to its end first
  // is a race, so the exit code is left to the batch tests.
  SendMessage(w, kWmClose, 0, 0);
  Shutdown();
  EXPECT_FALSE(BatchThreadCreated());
  EXPECT_EQ(test::ReadWholeFile(StartFolder() + "korvel.ini"), before)
      << "a run without display leaves the settings file alone";
}

TEST_F(ShellBehaviour, AnOperatorAbortOfASilentRunEndsWithMinusOne) {
  Start();
  // The code of an aborted batch is set by hand, with no batch run; Exit must carry it through the
  // quit code to Shutdown's result instead of 0.
  gShellRunState.batchExitCode = -1;
  SendMessage(window_, kWmCommand, IDM_EXIT, 0);
  EXPECT_EQ(Shutdown(), -1);
}

TEST_F(ShellBehaviour, TheCommandLinePlacementIsUsedAndAnUnreachableOneIsNot) {
  WindowHandle w = Start("-(20,30,500,400)");
  Rect frame;
  int state = 0;
  ASSERT_TRUE(GetNormalPlacement(w, &frame, &state));
  // The command line gives left, top, width and height, the frame holds edges: 20 + 500 = 520 and
  // 30 + 400 = 430.
  EXPECT_EQ(frame, (Rect{20, 30, 520, 430}));
  EXPECT_EQ(state, kSwShowNormal);
  // The settings write-back reads the same place back.
  WindowPlacement saved;
  ASSERT_EQ(GetWindowPlacement(w, &saved), 1);
  EXPECT_EQ(saved.left, 20);
  EXPECT_EQ(saved.bottom, 430);
  SendMessage(w, kWmClose, 0, 0);
  Shutdown();
  w = Start("-(5000,0,500,400)");
  GetNormalPlacement(w, &frame, &state);
  EXPECT_LT(frame.left, 800) << "placed where the screen shows it";
}

TEST_F(ShellBehaviour, TheSidePanelsWaitHiddenUntilAsked) {
  WindowHandle w = Start();
  ASSERT_NE(gShellWindows.commandMenuWindow, nullptr);
  EXPECT_FALSE(IsWindowVisible(gShellWindows.commandMenuWindow));
  EXPECT_GT(gShellLayout.commandMenuWidth, 0) << "measured even while hidden";
  EXPECT_EQ(gShellWindows.toolDisplayWindow, nullptr);
  EXPECT_EQ(GetMenuItemCount(gShellWindows.viewPopupMenu), 21);
  (void)w;
}

TEST_F(ShellBehaviour, PlugInItemsGoInByPositionAndTheCountsFromTheEndFollow) {
  WindowHandle w = Start();
  MenuHandle menu = GetMenu(w);
  MenuHandle cutting = GetSubMenu(menu, kMenuCutting);
  InsertMenuItemAt(w, menu, kMenuCutting, 6, IDM_PLUGIN_SIMULATION_1, "Sim", 1);
  EXPECT_EQ(GetMenuItemId(cutting, 6), IDM_PLUGIN_SIMULATION_1);
  EXPECT_EQ(GetMenuState(cutting, 6, kMfByPosition) & kMfGrayed, kMfGrayed);
  int n = GetMenuItemCount(cutting);
  // An item inserted ahead of these raises the count and their index by one each, so places
  // counted from the end stay valid while those counted from the front shift.
  EXPECT_EQ(GetMenuItemId(cutting, n - 14), IDM_RUN_TIP_PATH);
  EXPECT_EQ(GetMenuItemId(cutting, n - 1), IDM_RUN_OPTIMIZE_NC);
}

// Threads of ours by the name they give themselves (the toolkit, the audio
// output and the cut workers keep threads of their own once made).
int ThreadsNamed(const std::string& name) {
  int n = 0;
  // Linux lists one folder per thread here, whose comm file holds the thread's name cut to 15
  // bytes; a longer name would never match.
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(e.path() / "comm");
    std::string line;
    // A thread that ends between the listing and the read gives no line and is not counted.
    if (std::getline(comm, line) && line == name) ++n;
  }
  return n;
}

TEST_F(ShellBehaviour, StartAndShutdownLeaveNoThreadBehind) {
  start_->Write("a.nc", "G0X0\n");
  // Repeated in one process, so that a thread left by one round would still be there to be
  // counted, and each start must make its batch thread anew.
  for (int round = 0; round < 3; ++round) {
    Start("-X2 a.nc");
    EXPECT_TRUE(BatchThreadCreated());
    SendMessage(window_, kWmCommand, IDM_EXIT, 0);
    EXPECT_EQ(Shutdown(), 0);
    EXPECT_FALSE(BatchThreadCreated());
    EXPECT_EQ(ThreadsNamed(kBatchThreadName), 0) << "start " << round + 1;
  }
}

class EnglishShell : public test::ShellStart {
 protected:
  void SetUp() override {
    // Must come before the base SetUp, which reads it while copying the samples and leaves out
    // korvel.mes when it is false.
    english_ = true;
    ShellStart::SetUp();
  }
};

TEST_F(EnglishShell, TheMessageFileMakesMenusTitleAndStatusEnglish) {
  WindowHandle w = Start();
  MenuHandle menu = GetMenu(w);
  EXPECT_EQ(GetMenuText(menu, 0, kMfByPosition), "NC Data(&N)");
  EXPECT_EQ(GetMenuText(menu, IDM_EXIT, kMfByCommand), "Exit(&X)");
  EXPECT_EQ(GetWindowText(w), "OGUMA MB-46V - Not Selected(atc,hanuc,oguma)Check-YYNN");
  EXPECT_EQ(GetWindowText(gShellWindows.commandMenuWindow), "Menu");
}

}  // namespace
}  // namespace korvel

namespace korvel {
namespace {

// The command menu's close box (WM_CLOSE) hides it as the menu command
// does; Escape only gives the keys back to the view.
TEST_F(ShellBehaviour, TheCommandMenuClosesByItsCloseBox) {
  WindowHandle w = Start();
  WindowHandle menu = gShellWindows.commandMenuWindow;
  ASSERT_NE(menu, nullptr);
  // The same command hides a visible menu, so it is sent only when the menu is hidden.
  if (!IsWindowVisible(menu)) SendMessage(w, kWmCommand, IDM_VIEW_COMMAND_MENU, 0);
  ProcessPendingEvents();
  ASSERT_TRUE(IsWindowVisible(menu));
  ASSERT_EQ(gSavedWindowState.viewP, 1);
  SendMessage(menu, kWmCommand, kIdCancel, 0);
  ProcessPendingEvents();
  EXPECT_TRUE(IsWindowVisible(menu)) << "Escape";
  SendMessage(menu, kWmClose, 0, 0);
  ProcessPendingEvents();
  EXPECT_FALSE(IsWindowVisible(menu));
  EXPECT_EQ(gSavedWindowState.viewP, 0);
  EXPECT_TRUE(IsWindow(menu)) << "hidden, not destroyed";
}

}  // namespace
}  // namespace korvel
