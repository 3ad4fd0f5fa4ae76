// The pointer, the key states, the capture, the cursor clip and the
// clipboard as the window layer gives them to the shell.
#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/window.h"

namespace korvel {
namespace {

// Feeds simulated mouse and key input and direct capture, clip and clipboard calls through a live
// window, then checks both the messages it received and what the state queries report. SeeingProc
// appends each message to the vector behind gSeen, which is the running fixture's seen_, and hands
// it on to DefWindowProc. Simulated input is followed by ProcessPendingEvents before the results
// are read. The capture and the cursor clip are not members of the fixture, so TearDown gives them
// back before the next test.
std::vector<Message>* gSeen = nullptr;

LResult SeeingProc(WindowHandle w, unsigned msg, WParam wp, LParam lp) {
  if (gSeen) gSeen->push_back({w, msg, wp, lp});
  return DefWindowProc(w, msg, wp, lp);
}

class InputLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    gSeen = &seen_;
    MainWindowOptions o;
    o.proc = &SeeingProc;
    o.title = "input";
    o.width = 400;
    o.height = 300;
    window_ = CreateMainFrame(o);
    ASSERT_NE(window_, nullptr);
    ShowWindow(window_, kSwShowNormal);
    ProcessPendingEvents();
    // Creating and showing the window brings messages of its own; dropping them lets Count start
    // from zero for the test.
    seen_.clear();
  }
  void TearDown() override {
    ClipCursor(nullptr);
    ReleaseCapture();
    if (IsWindow(window_)) DestroyWindow(window_);
    ProcessPendingEvents();
    // Cleared last, because destroying the window can still call SeeingProc, and before seen_ goes
    // away with the fixture.
    gSeen = nullptr;
  }
  int Count(unsigned msg) const {
    int n = 0;
    for (const Message& m : seen_) n += m.message == msg;
    return n;
  }
  std::vector<Message> seen_;
  WindowHandle window_ = nullptr;
};

TEST_F(InputLayer, MouseMessagesCarryThePointAndTheButtonsFollowThem) {
  ASSERT_TRUE(SimulateMouse(window_, kWmLButtonDown, 30, 40));
  ProcessPendingEvents();
  EXPECT_LT(GetAsyncKeyState(kVkLButton), 0);
  EXPECT_EQ(GetAsyncKeyState(kVkRButton), 0);
  Point p;
  // GetCursorPos answers in screen coordinates, so the point is turned back to the client area
  // before it is compared.
  ASSERT_TRUE(GetCursorPos(&p));
  ASSERT_TRUE(ScreenToClient(window_, &p));
  EXPECT_EQ(p, (Point{30, 40}));
  ASSERT_TRUE(SimulateMouse(window_, kWmMouseMove, 35, 41));
  ASSERT_TRUE(SimulateMouse(window_, kWmLButtonUp, 35, 41));
  ASSERT_TRUE(SimulateMouse(window_, kWmMouseWheel, 35, 41, -240));
  ProcessPendingEvents();
  EXPECT_EQ(GetAsyncKeyState(kVkLButton), 0);
  ASSERT_EQ(Count(kWmLButtonDown), 1);
  const Message* wheel = nullptr;
  for (const Message& m : seen_) {
    if (m.message == kWmLButtonDown) {
      EXPECT_EQ(XFromLParam(m.lParam), 30);
      EXPECT_EQ(YFromLParam(m.lParam), 40);
      EXPECT_TRUE(m.wParam & kMkLButton);
    }
    if (m.message == kWmMouseWheel) wheel = &m;
  }
  ASSERT_NE(wheel, nullptr);
  // The high word carries the amount as 16 bits, -240 as 0xFF10; without the signed cast it would
  // compare as 65296.
  EXPECT_EQ(static_cast<std::int16_t>(HiWord(wheel->wParam)), -240);
  Point c{12, 13};
  ClientToScreen(window_, &c);
  ScreenToClient(window_, &c);
  EXPECT_EQ(c, (Point{12, 13}));
}

TEST_F(InputLayer, KeysHeldAreSeenUntilTheyAreReleased) {
  ASSERT_TRUE(SimulateKeyEvent(window_, "Ctrl", true));
  ProcessPendingEvents();
  EXPECT_LT(GetAsyncKeyState(kVkControl), 0);
  EXPECT_LT(GetKeyState(kVkControl), 0);
  ASSERT_TRUE(SimulateKeyEvent(window_, "Ctrl", false));
  ProcessPendingEvents();
  EXPECT_EQ(GetAsyncKeyState(kVkControl), 0);
  ASSERT_TRUE(SimulateKeyPress(window_, "@"));
  ProcessPendingEvents();
  bool at = false;
  // The message carries the code of the key, kVkOem3, and not the character '@'.
  for (const Message& m : seen_) at = at || (m.message == kWmKeyDown && m.wParam == kVkOem3);
  EXPECT_TRUE(at) << "the @ key arrives as a key";
}

TEST_F(InputLayer, TheCharacterOfAVirtualKey) {
  struct Case {
    int vk, ch;
  };
  // Two keys may give one character, as kVkAdd and kVkOemPlus both give '+'; keys without a
  // character give 0.
  for (Case c : {Case{'A', 'A'}, Case{'7', '7'}, Case{kVkNumpad0 + 3, '3'}, Case{kVkAdd, '+'},
                 Case{kVkOemPlus, '+'}, Case{kVkSubtract, '-'}, Case{kVkOemMinus, '-'},
                 Case{kVkOem3, '@'}, Case{kVkF1, 0}, Case{kVkControl, 0}})
    EXPECT_EQ(MapVirtualKeyToChar(c.vk), c.ch) << c.vk;
}

TEST_F(InputLayer, TheWindowLosingTheCaptureIsTold) {
  EXPECT_EQ(SetCapture(window_), nullptr);
  EXPECT_EQ(GetCapture(), window_);
  WindowHandle other = CreateToolWindow(window_, "other", 40, 40);
  SetCapture(other);
  EXPECT_EQ(Count(kWmCaptureChanged), 1);
  EXPECT_EQ(GetCapture(), other);
  ReleaseCapture();
  EXPECT_EQ(GetCapture(), nullptr);
  DestroyWindow(other);
  SetCapture(window_);
  ReleaseCapture();
  // One loss when the other window took the capture and one at the last release; the release while
  // the other window held it does not count here.
  EXPECT_EQ(Count(kWmCaptureChanged), 2);
}

TEST_F(InputLayer, AClippedCursorStaysInsideItsRectangle) {
  const Rect clip{100, 100, 200, 150};
  ClipCursor(&clip);
  SetCursorPos(500, 20);
  Point p;
  GetCursorPos(&p);
  // The right and bottom edges lie outside the clip: x 500 is held at 200 - 1 = 199, while y 20
  // rises to the top edge, 100.
  EXPECT_EQ(p, (Point{199, 100}));
  ClipCursor(nullptr);
  EXPECT_FALSE(GetClipCursor(nullptr));
  SetCursorPos(500, 20);
  GetCursorPos(&p);
  EXPECT_EQ(p, (Point{500, 20}));
}

TEST_F(InputLayer, AnImageOnTheClipboardComesBackPixelForPixel) {
  std::vector<std::uint32_t> buffer(20 * 10);
  for (std::size_t i = 0; i < buffer.size(); ++i)
    buffer[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 2654435761u & 0xFFFFFF);
  PixelView view{buffer.data(), 20, 10, 20};
  // The right and bottom edges are exclusive, so the part is 14 - 4 = 10 wide and 9 - 2 = 7 high.
  ASSERT_TRUE(SetClipboardImage(view, {4, 2, 14, 9}));
  std::vector<std::uint32_t> got;
  int w = 0, h = 0;
  ASSERT_TRUE(GetClipboardImage(&got, &w, &h));
  ASSERT_EQ(w, 10);
  ASSERT_EQ(h, 7);
  // The part starts at column 4 of row 2, so the first pixel back is buffer[2 * 20 + 4]. The top
  // byte is masked off and only the colour compared.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      EXPECT_EQ(got[y * w + x] & 0xFFFFFF, buffer[(y + 2) * 20 + x + 4] & 0xFFFFFF) << x << y;
}

}  // namespace
}  // namespace korvel
