/*
 * Checks the main window from start to end: what a plain start shows, how the -F option reaches
 * the panel's drawn text, and that three ways of closing have one outcome. Each test starts the
 * program through the fixture, acts on the window and ends with Shutdown. The panel test watches
 * the canvas through an observer that reports into a global.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

#include "app/automation/batch_thread.h"
#include "app/shell/command_ids.h"
#include "app/shell/shell_state.h"
#include "app/start/startup.h"
#include "platform/ui/canvas.h"
#include "platform/ui/menu.h"
#include "platform/ui/window.h"
#include "platform/ui/status_bar.h"
#include "settings/services/shell_services.h"
#include "shell_fixture.h"
#include "work/run_shared.h"

namespace korvel {
namespace {

using test::ShellStart;

class ShellWindow : public ShellStart {};

TEST_F(ShellWindow, StartsWithTitleMenusAndStatusBarAndEndsWithCodeZero) {
  WindowHandle w = Start();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(IsWindowVisible(w));
  EXPECT_EQ(GetWindowClassName(w), "KORVEL");
  EXPECT_EQ(GetWindowText(w), "OGUMA MB-46V - NCデータ未選択(atc,hanuc,oguma) 干渉チェック-YYNN");
  MenuHandle menu = GetMenu(w);
  ASSERT_EQ(GetMenuItemCount(menu), 8);
  EXPECT_EQ(MenuBarShownItems(w), 8);
  EXPECT_GE(gShellLayout.panelFontHeight, 13) << "a window measures its panel font";
  EXPECT_EQ(GetMenuText(menu, IDM_EXIT, kMfByCommand), "終了（&X）");
  EXPECT_EQ(GetMenuText(menu, 0, kMfByPosition), "NCデータ(&N)");
  ASSERT_NE(gShellWindows.mainStatusBar, nullptr);
  EXPECT_EQ(StatusBarPartCount(gShellWindows.mainStatusBar), kStatusBarParts);
  EXPECT_NE(gShellWindows.mainProgressBar, nullptr);
  EXPECT_NE(gShellWindows.subProgressBar, nullptr);
  EXPECT_FALSE(BatchThreadCreated());

  // The window is gone when SendMessage returns, so no events are pumped before the checks; the
  // quit code then waits for Shutdown to pick it up.
  SendMessage(w, kWmCommand, IDM_EXIT, 0);
  EXPECT_FALSE(IsWindow(w));
  EXPECT_TRUE(QuitPosted());
  EXPECT_EQ(Shutdown(), 0);
}

// The tallest text cell the panels drew while observed.
int gTallestCell = 0;
void NoteCell(const CanvasTextPlacement& p) {
  gTallestCell = std::max(gTallestCell, p.box.bottom - p.box.top);
}

// -F sets the panel font: the panel's texts are drawn in cells of that
// height; without it they keep the cells the panel is laid out for.
TEST_F(ShellWindow, ThePanelFontHeightGivenWithFIsThePanelsTextHeight) {
  for (const auto& [commandLine, tallest] :
       {std::pair<std::string, int>{"", 13}, {"-F 11", 11}, {"-F 9", 9}}) {
    SCOPED_TRACE(commandLine);
    WindowHandle w = Start(commandLine);
    ASSERT_NE(w, nullptr);
    // Cleared for each pass, or the 13 left by the first would fail the passes with smaller fonts.
    gTallestCell = 0;
    SetCanvasTextObserver(&NoteCell);
    InvalidateRect(w, nullptr, true);
    UpdateWindow(w);
    ProcessPendingEvents();
    SetCanvasTextObserver(nullptr);
    EXPECT_GT(gTallestCell, 0) << "the panel drew its texts";
    EXPECT_LE(gTallestCell, tallest);
    // The tallest cell may be up to 3 lower than the font height: with -F 9 it must be 6 to 9.
    EXPECT_GE(gTallestCell, tallest - 3);
    Shutdown();
  }
}

// The menu's Exit, the window's close box and the system close all take
// the same teardown, without a question.
struct CloseWay {
  // Also the end of the test's name, so it must consist of letters and digits.
  const char* name;
  unsigned message;
  WParam wParam;
  friend std::ostream& operator<<(std::ostream& os, const CloseWay& w) { return os << w.name; }
};

// ShellStart is already a test class, so just the parameter interface is added; TestWithParam
// would bring in a second Test base.
class ShellClose : public ShellStart, public ::testing::WithParamInterface<CloseWay> {};

TEST_P(ShellClose, ClosesWithoutAQuestion) {
  WindowHandle w = Start();
  ASSERT_NE(w, nullptr);
  // Posted, so that the close comes through the event loop and not from inside the test's own
  // call.
  PostMessage(w, GetParam().message, GetParam().wParam, 0);
  ProcessPendingEvents();
  EXPECT_FALSE(IsWindow(w));
  EXPECT_TRUE(responder_->Boxes().empty());
  EXPECT_EQ(Shutdown(), 0);
}

INSTANTIATE_TEST_SUITE_P(Ways, ShellClose,
                         ::testing::Values(CloseWay{"Exit", kWmCommand, IDM_EXIT},
                                           CloseWay{"CloseBox", kWmClose, 0},
                                           CloseWay{"SystemClose", kWmSysCommand, kScClose}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvel
