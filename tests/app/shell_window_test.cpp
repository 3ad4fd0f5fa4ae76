#include <gtest/gtest.h>

#include "app/automation/batch_thread.h"
#include "app/shell/command_ids.h"
#include "app/shell/shell_state.h"
#include "app/start/startup.h"
#include "platform/ui/menu.h"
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

  SendMessage(w, kWmCommand, IDM_EXIT, 0);
  EXPECT_FALSE(IsWindow(w));
  EXPECT_TRUE(QuitPosted());
  EXPECT_EQ(Shutdown(), 0);
}

// The menu's Exit, the window's close box and the system close all take
// the same teardown, without a question.
struct CloseWay {
  const char* name;
  unsigned message;
  WParam wParam;
  friend std::ostream& operator<<(std::ostream& os, const CloseWay& w) { return os << w.name; }
};

class ShellClose : public ShellStart, public ::testing::WithParamInterface<CloseWay> {};

TEST_P(ShellClose, ClosesWithoutAQuestion) {
  WindowHandle w = Start();
  ASSERT_NE(w, nullptr);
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
