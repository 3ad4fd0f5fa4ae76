/*
 * Exercises the platform window layer from the outside: it makes real windows, acts on them and
 * checks what they send back. The fixture points a file-wide pointer at its own recorder before it
 * creates the window, so the window procedure, a plain function, can store each message it
 * receives. Tests then run the queue on their own thread and compare the record with what they
 * expect. A send from a worker to a live window needs that thread to keep pumping until the answer
 * is in, and only then may the worker be joined. The locale and message box tests at the end need
 * no window.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "app/shell/embedded_resources.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_box.h"
#include "platform/ui/status_bar.h"
#include "platform/ui/window.h"
#include "support/ui_responder.h"

namespace korvel {
namespace {

// A window procedure that keeps what it receives.
struct Recorded {
  // Has no lock. The worker threads of these tests read only the two atomics below, and this list
  // is read on the thread that runs the queue.
  std::vector<Message> messages;
  std::atomic<int> userCalls{0};
  std::atomic<bool> inHandler{false};
  // When false, a close is recorded but answered with 0, so the default handling that destroys the
  // window is not reached.
  bool closeDestroys = true;
  std::vector<std::string> dropped;
};
// RecordingProc uses this without a null check, so it must be set for as long as a window with
// that procedure can receive messages.
Recorded* gRec = nullptr;

LResult RecordingProc(WindowHandle w, unsigned msg, WParam wp, LParam lp) {
  // Recorded before any branch, so a message counts even when it is answered early.
  gRec->messages.push_back({w, msg, wp, lp});
  if (msg == kWmUser + 1) {
    gRec->inHandler = true;
    // Holds the handler open long enough that a send returning too early would find inHandler
    // still true or the count not yet raised.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ++gRec->userCalls;
    gRec->inHandler = false;
    // The doubled value proves that the answer came from here: 21 gives 42, while a send that
    // never reached the handler gives 0.
    return static_cast<LResult>(wp * 2);
  }
  if (msg == kWmClose && !gRec->closeDestroys) return 0;
  // The paths are copied now because the drop no longer lists its files once the message has been
  // handled.
  if (msg == kWmDropFiles)
    for (int i = 0; i < DroppedFileCount(wp); ++i) gRec->dropped.push_back(DroppedFilePath(wp, i));
  return DefWindowProc(w, msg, wp, lp);
}

class WindowLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come before the window is created, since kWmCreate reaches the procedure during
    // creation.
    gRec = &rec_;
    MainWindowOptions o;
    o.proc = &RecordingProc;
    o.title = "test";
    o.acceptFiles = true;
    o.width = 400;
    o.height = 300;
    window_ = CreateMainFrame(o);
    ASSERT_NE(window_, nullptr);
  }
  void TearDown() override {
    // Some tests destroy the window themselves.
    if (IsWindow(window_)) DestroyWindow(window_);
    // Whatever is still queued is delivered while gRec points at the recorder; clearing it first
    // would leave the procedure with a null pointer.
    ProcessPendingEvents();
    gRec = nullptr;
  }
  int Count(unsigned msg) const {
    int n = 0;
    for (const Message& m : rec_.messages) n += m.message == msg;
    return n;
  }
  // Runs the user-interface thread's queue until done() or a second passed.
  template <class F>
  void PumpUntil(F done) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Running out of time is not reported here, so callers check the condition again after the
    // call.
    while (!done() && std::chrono::steady_clock::now() < end) {
      ProcessPendingEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  Recorded rec_;
  WindowHandle window_ = nullptr;
};

TEST_F(WindowLayer, CreateShowAndCloseReachTheProcedureInOrder) {
  ASSERT_FALSE(rec_.messages.empty());
  EXPECT_EQ(rec_.messages.front().message, kWmCreate);
  ShowWindow(window_, kSwShowNormal);
  ProcessPendingEvents();
  EXPECT_GE(Count(kWmSize), 1);
  Rect client;
  ASSERT_TRUE(GetClientRect(window_, &client));
  EXPECT_GT(client.Width(), 0);

  EXPECT_TRUE(PostMessage(window_, kWmClose, 0, 0));
  EXPECT_EQ(Count(kWmClose), 0) << "a posted message waits for the loop";
  ProcessPendingEvents();
  EXPECT_EQ(Count(kWmClose), 1);
  EXPECT_EQ(Count(kWmDestroy), 1);
  EXPECT_FALSE(IsWindow(window_));
  EXPECT_FALSE(PostMessage(window_, kWmUser, 0, 0));
  // A live window would have answered 2, so 0 shows that the handler did not run.
  EXPECT_EQ(SendMessage(window_, kWmUser + 1, 1, 0), 0);
}

TEST_F(WindowLayer, AMenuBarIsLaidOutOnlyOnceItsWindowIsSeenAndThenFollowsTheMenus) {
  MenuHandle menu = CreateMenu();
  MenuHandle file = CreatePopupMenu();
  AppendMenu(file, kMfString, 101, "Open");
  // For a popup entry the id argument carries the submenu's handle.
  AppendMenu(menu, kMfPopup, reinterpret_cast<std::uintptr_t>(file), "File");
  AppendMenu(menu, kMfString, 102, "Run");
  MainWindowOptions o;
  o.proc = &RecordingProc;
  o.menu = menu;
  o.width = 400;
  o.height = 300;
  WindowHandle frame = CreateMainFrame(o);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(MenuBarShownItems(frame), 0) << "not yet shown";
  ShowWindow(frame, kSwMinimize);
  AppendMenu(menu, kMfString, 103, "Stop");
  DrawMenuBar(frame);
  ProcessPendingEvents();
  EXPECT_EQ(MenuBarShownItems(frame), 0) << "an icon only";
  ShowWindow(frame, kSwRestore);
  ProcessPendingEvents();
  // The three are File, Run and Stop; Open sits inside the popup and is not counted.
  EXPECT_EQ(MenuBarShownItems(frame), 3) << "made with the change that came while minimised";
  AppendMenu(menu, kMfString, 104, "Help");
  // No events are processed before the next check, so the bar has to be laid out within this call.
  DrawMenuBar(frame);
  EXPECT_EQ(MenuBarShownItems(frame), 4) << "a window that is seen follows at once";
  // This frame shares RecordingProc, so it has to be gone before TearDown clears gRec.
  DestroyWindow(frame);
  ProcessPendingEvents();
}

TEST_F(WindowLayer, SendFromAnotherThreadWaitsUntilTheHandlerHasReturned) {
  // -1 stands for no answer yet; neither 42 nor 0 can be mistaken for it.
  std::atomic<LResult> result{-1};
  std::atomic<bool> sawHandlerDone{false};
  std::thread batch([&] {
    result = SendMessage(window_, kWmUser + 1, 21, 0);
    // The send returned: the handler has finished, not merely started.
    sawHandlerDone = rec_.userCalls.load() == 1 && !rec_.inHandler.load();
  });
  // The handler runs on this thread, so joining before pumping would leave both threads waiting
  // for each other.
  PumpUntil([&] { return result.load() != -1; });
  batch.join();
  EXPECT_EQ(result.load(), 42);
  EXPECT_TRUE(sawHandlerDone.load());
}

TEST_F(WindowLayer, PostedMessagesFromManyThreadsAllArriveInEachThreadsOrder) {
  constexpr int kThreads = 4, kEach = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      // wParam names the posting thread and lParam numbers its messages, which lets the order be
      // checked for each thread on its own.
      for (int i = 0; i < kEach; ++i) PostMessage(window_, kWmUser + 2, t, i);
    });
  // Joining before pumping works here because a post, unlike a send, does not wait for its
  // handler.
  for (auto& t : threads) t.join();
  PumpUntil([&] { return Count(kWmUser + 2) == kThreads * kEach; });
  // Starts at -1 so that the first number expected from each thread is 0. A gap, a repeat or a
  // swap within one thread fails; how the threads interleave is left open.
  std::vector<int> last(kThreads, -1);
  for (const Message& m : rec_.messages) {
    if (m.message != kWmUser + 2) continue;
    EXPECT_EQ(m.lParam, last[m.wParam] + 1);
    last[m.wParam] = static_cast<int>(m.lParam);
  }
  EXPECT_EQ(Count(kWmUser + 2), kThreads * kEach);
}

TEST_F(WindowLayer, ASendToAWindowDestroyedMeanwhileAnswersZero) {
  std::atomic<LResult> result{-1};
  rec_.closeDestroys = true;
  // The window goes before the user-interface thread looks at the queue.
  DestroyWindow(window_);
  std::thread batch([&] { result = SendMessage(window_, kWmUser + 1, 5, 0); });
  // Nothing pumps the queue here, so this join returns only if the send gives up on the dead
  // window by itself.
  batch.join();
  EXPECT_EQ(result.load(), 0);
  EXPECT_EQ(rec_.userCalls.load(), 0);
}

TEST_F(WindowLayer, TimersTickByIdUntilKilled) {
  ASSERT_TRUE(SetTimer(window_, 5, 5));
  PumpUntil([&] { return Count(kWmTimer) >= 2; });
  ASSERT_GE(Count(kWmTimer), 2);
  for (const Message& m : rec_.messages)
    if (m.message == kWmTimer) {
      EXPECT_EQ(m.wParam, 5u);
    }
  EXPECT_TRUE(TimerActive(window_, 5));
  EXPECT_TRUE(KillTimer(window_, 5));
  EXPECT_FALSE(TimerActive(window_, 5));
  // Counted after the kill, so a tick that was still queued and got delivered below would show up
  // as well.
  int ticks = Count(kWmTimer);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  ProcessPendingEvents();
  EXPECT_EQ(Count(kWmTimer), ticks);
  EXPECT_FALSE(KillTimer(window_, 5));
}

TEST_F(WindowLayer, PeekLeavesWhatTheFilterRefusesQueuedInOrder) {
  PostMessage(window_, kWmClose, 0, 0);
  PostMessage(window_, kWmUser + 3, 1, 0);
  PostMessage(window_, kWmUser + 3, 2, 0);
  Message m;
  auto notClose = [](const Message& x) { return x.message != kWmClose; };
  // The close is first in the queue, yet the peek passes over it. A peek removes the message it
  // returns without calling the procedure, so the next one finds the message with 2.
  ASSERT_TRUE(PeekMessage(&m, notClose));
  EXPECT_EQ(m.message, kWmUser + 3);
  EXPECT_EQ(m.wParam, 1u);
  ASSERT_TRUE(PeekMessage(&m, notClose));
  EXPECT_EQ(m.wParam, 2u);
  EXPECT_FALSE(PeekMessage(&m, notClose));
  EXPECT_EQ(Count(kWmClose), 0);
  ProcessPendingEvents();
  EXPECT_EQ(Count(kWmClose), 1) << "the refused close is still delivered afterwards";
}

TEST_F(WindowLayer, PresentedPixelsLandAtTheirPlaceAndOutsideOnesAreSkipped) {
  ShowWindow(window_, kSwShowNormal);
  ProcessPendingEvents();
  std::vector<std::uint32_t> buf(8 * 4, 0xFFFF0000u);
  // Row 1, column 2 of the buffer, which lands at 10 + 2, 20 + 1, that is (12, 21).
  buf[1 * 8 + 2] = 0xFF00FF00u;
  PixelView view{buf.data(), 4, 4, 8};  // rows 8 pixels apart, 4 used
  PresentPixels(window_, view, 10, 20, nullptr);
  EXPECT_EQ(PresentedPixel(window_, 10, 20) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(PresentedPixel(window_, 12, 21) & 0xFFFFFF, 0x00FF00u);
  // Column 4 exists in the buffer and is red, so it would appear here if the row distance were
  // taken for the width.
  EXPECT_NE(PresentedPixel(window_, 14, 20) & 0xFFFFFF, 0xFF0000u) << "only 4 columns are used";
  // The part is in the buffer's coordinates: its corner (1, 1) lands at (11, 21), while pixel (0,
  // 0) lies outside it and stays red.
  Rect part{1, 1, 3, 3};
  std::vector<std::uint32_t> blue(16, 0xFF0000FFu);
  PresentPixels(window_, {blue.data(), 4, 4, 4}, 10, 20, &part);
  EXPECT_EQ(PresentedPixel(window_, 10, 20) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(PresentedPixel(window_, 11, 21) & 0xFFFFFF, 0x0000FFu);
  // Far outside the client area: nothing is written and nothing breaks.
  PresentPixels(window_, {blue.data(), 4, 4, 4}, -100, 100000, nullptr);
}

TEST_F(WindowLayer, StatusBarPartsTextsAndProgressBars) {
  WindowHandle bar = CreateStatusBar(window_);
  ASSERT_NE(bar, nullptr);
  int edges[3] = {100, 150, -1};
  StatusBarSetParts(bar, 3, edges);
  EXPECT_EQ(StatusBarPartCount(bar), 3);
  StatusBarSetText(bar, 1, "37.5%", 0);
  StatusBarSetText(bar, 2, "", kSbtNoBorders);
  // There are only parts 0 to 2, so this call has to pass without effect.
  StatusBarSetText(bar, 7, "outside", 0);
  EXPECT_EQ(StatusBarText(bar, 1), "37.5%");
  EXPECT_EQ(StatusBarTextFlags(bar, 2), kSbtNoBorders);
  Rect r;
  ASSERT_TRUE(StatusBarPartRect(bar, 1, &r));
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.right, 150);
  EXPECT_FALSE(StatusBarPartRect(bar, 3, &r));
  WindowHandle progress = CreateProgressBar(bar, r, "ProgressBar");
  ProgressBarSetRange(progress, 0, 1001);
  ProgressBarSetPos(progress, 375);
  EXPECT_EQ(ProgressBarPos(progress), 375);
  ProgressBarSetPos(progress, 5000);
  // A position past the range is held at its upper end.
  EXPECT_EQ(ProgressBarPos(progress), 1001);
  EXPECT_FALSE(IsWindowVisible(progress));
  // The bar is a child of the window and the progress bar a child of the bar, so both go with it.
  DestroyWindow(window_);
  EXPECT_FALSE(IsWindow(bar));
  EXPECT_FALSE(IsWindow(progress));
}

TEST_F(WindowLayer, KeysArriveAsVirtualKeysWithTheirCharactersAndAcceleratorsAsCommands) {
  ShowWindow(window_, kSwShowNormal);
  ProcessPendingEvents();
  AcceleratorTable table;
  std::string error;
  ASSERT_TRUE(LoadAcceleratorsFromText(FindEmbeddedResource("accel109")->Text(), &table, &error));
  SetActiveAccelerators(&table);
  // Drops what creating and showing the window recorded, leaving only what the keys cause.
  rec_.messages.clear();
  for (const char* key : {"F5", "a", "Escape", "Alt+?", "Ctrl+Z"})
    ASSERT_TRUE(SimulateKeyPress(window_, key));
  ProcessPendingEvents();
  // The table is a local, so the layer must let go of its address before the test ends.
  SetActiveAccelerators(nullptr);
  std::vector<std::pair<unsigned, WParam>> got;
  for (const Message& m : rec_.messages)
    if (m.message != kWmPaint && m.message != kWmSetFocus && m.message != kWmKillFocus)
      got.push_back({m.message, m.wParam});
  // F5 brings no character. Alt+? is taken by the table: command 104 with 1 in the high word
  // replaces its key down, and only the key up follows. Ctrl+Z brings a plain 'z', not a control
  // character.
  const std::vector<std::pair<unsigned, WParam>> expected = {
      {kWmKeyDown, 0x74},  {kWmKeyUp, 0x74},      {kWmKeyDown, 'A'},
      {kWmChar, 'a'},      {kWmKeyUp, 'A'},       {kWmKeyDown, kVkEscape},
      {kWmChar, 0x1B},     {kWmKeyUp, kVkEscape}, {kWmCommand, MakeWParam(104, 1)},
      {kWmSysKeyUp, 0xBF}, {kWmKeyDown, 'Z'},     {kWmChar, 'z'},
      {kWmKeyUp, 'Z'}};
  EXPECT_EQ(got, expected);
}

TEST_F(WindowLayer, DroppedFilesAreReadableWhileTheirMessageIsHandled) {
  ShowWindow(window_, kSwShowNormal);
  ProcessPendingEvents();
  // The space in the second name shows that a path is not split at blanks.
  ASSERT_TRUE(SimulateFileDrop(window_, {"/tmp/a.nc", "/tmp/b c.mac"}, 10, 10));
  ProcessPendingEvents();
  EXPECT_EQ(rec_.dropped, (std::vector<std::string>{"/tmp/a.nc", "/tmp/b c.mac"}));
  WParam drop = 0;
  for (const Message& m : rec_.messages)
    if (m.message == kWmDropFiles) drop = m.wParam;
  EXPECT_EQ(DroppedFileCount(drop), 0) << "gone once handled";
}

TEST(WindowLayerLocale, NumbersKeepTheirPointUnderTheDesktopsLocale) {
  // With a null locale this only asks for the current setting. Under a locale with a decimal comma
  // the text below would be "0,500", and strtod would stop at the point and return 0.
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
  char text[16];
  std::snprintf(text, sizeof text, "%.3f", 0.5);
  EXPECT_STREQ(text, "0.500");
  EXPECT_DOUBLE_EQ(std::strtod("0.25", nullptr), 0.25);
}

TEST(MessageBoxes, TheResponderAnswersInOrderAndAnUnexpectedBoxIsReported) {
  ScriptedResponder responder;
  std::vector<std::string> unexpected;
  responder.onUnexpected = [&](const MessageBoxRecord& r) { unexpected.push_back(r.text); };
  // One answer for three boxes: the first takes it, the other two get the default for their
  // buttons and are reported as unexpected.
  responder.Queue(kIdYes);
  EXPECT_EQ(MessageBox(nullptr, "Reload?", "atc.ttl", kMbYesNo | kMbIconQuestion), kIdYes);
  EXPECT_EQ(MessageBox(nullptr, "again?", "x", kMbYesNo), kIdNo);
  EXPECT_EQ(MessageBox(nullptr, "done", "x", kMbOk), kIdOk);
  auto boxes = responder.Boxes();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].caption, "atc.ttl");
  EXPECT_EQ(boxes[0].style, kMbYesNo | kMbIconQuestion);
  EXPECT_EQ(unexpected, (std::vector<std::string>{"again?", "done"}));
}

TEST(MessageBoxes, ABoxFromTheBatchThreadIsAnsweredToo) {
  test::TestResponder responder;
  responder.Queue(kIdOk);
  int answer = 0;
  std::thread batch([&] { answer = MessageBox(nullptr, "from the batch", "korvel", kMbOk); });
  // The box is answered without this thread running its queue. The join also makes the plain int
  // readable here.
  batch.join();
  EXPECT_EQ(answer, kIdOk);
  EXPECT_EQ(responder.Boxes().at(0).text, "from the batch");
}

TEST(MessageBoxes, DefaultAnswersAreTheCautiousButton) {
  EXPECT_EQ(DefaultMessageBoxAnswer(kMbOk), kIdOk);
  // The icon bits do not affect the choice.
  EXPECT_EQ(DefaultMessageBoxAnswer(kMbYesNo | kMbIconQuestion), kIdNo);
  EXPECT_EQ(DefaultMessageBoxAnswer(kMbOkCancel), kIdCancel);
  // Where both No and Cancel exist, Cancel wins.
  EXPECT_EQ(DefaultMessageBoxAnswer(kMbYesNoCancel), kIdCancel);
}

}  // namespace
}  // namespace korvel
