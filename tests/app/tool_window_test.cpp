// The tool display window as a user works it: opened and closed by its
// command, paged by slot clicks, the arrows and the wheel, the first-tool
// button, the centre slot, the picture's height mode, the enlargement, and
// the run's repaint.
#include "app/panels/tool_window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "app/panels/panel_hooks.h"
#include "app/run/run_services.h"
#include "app/shell/command_ids.h"
#include "app/shell/shell_state.h"
#include "nc/interpreter_state.h"
#include "settings/files/definition_files.h"
#include "settings/ini/define_settings.h"
#include "settings/ini/startup_settings.h"
#include "settings/tools/active_tool.h"
#include "settings/tools/tool_table.h"
#include "shell_fixture.h"
#include "view/tool_display.h"
#include "work/run_shared.h"

namespace korvel::test {
namespace {

std::vector<int> gPreparedAtPauses;

void RecordPrepared(int) {
  gPreparedAtPauses.push_back(gPreparedToolNumber);
}

class ToolWindow : public ShellStart {
 protected:
  void SetUp() override {
    ShellStart::SetUp();
    Start();
    ASSERT_TRUE(window_);
    SetPanelPause(&RecordPrepared);
    gPreparedAtPauses.clear();
    SendMessage(window_, kWmCommand, IDM_VIEW_TOOL_WINDOW, 0);
    tool_ = gShellWindows.toolDisplayWindow;
    ASSERT_TRUE(IsWindow(tool_));
    gHighestMagazineNumber = 20;
    gPreparedToolNumber = 2;
  }

  void ClickAt(int x, int y) {
    SendMessage(tool_, kWmLButtonDown, kMkLButton, MakeLParam(x, y));
    SendMessage(tool_, kWmLButtonUp, 0, MakeLParam(x, y));
  }
  void Click(const CanvasRect& r) { ClickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2); }
  void Wheel(int delta) { SendMessage(tool_, kWmMouseWheel, MakeWParam(0, delta), 0); }
  const ToolDisplayLayout& Layout() const { return gToolDisplay.layout; }

  WindowHandle tool_ = nullptr;
};

TEST_F(ToolWindow, TheCommandOpensAndClosesTheWindowWhateverTheSavedFlagSays) {
  EXPECT_TRUE(IsWindowVisible(tool_));
  EXPECT_EQ(gSavedWindowState.viewT, 1);
  // The initial-condition dialog may clear the flag of an open window: the
  // command still closes it, and no second window is made.
  gSavedWindowState.viewT = 0;
  SendMessage(window_, kWmCommand, IDM_VIEW_TOOL_WINDOW, 0);
  EXPECT_FALSE(IsWindow(tool_));
  EXPECT_EQ(gShellWindows.toolDisplayWindow, nullptr);
  EXPECT_EQ(gSavedWindowState.viewT, 0);
  // And set it for a closed one: the command opens it.
  gSavedWindowState.viewT = 1;
  SendMessage(window_, kWmCommand, IDM_VIEW_TOOL_WINDOW, 0);
  EXPECT_TRUE(IsWindow(gShellWindows.toolDisplayWindow));
  // The close box closes it and clears the flag.
  SendMessage(gShellWindows.toolDisplayWindow, kWmClose, 0, 0);
  EXPECT_EQ(gShellWindows.toolDisplayWindow, nullptr);
  EXPECT_EQ(gSavedWindowState.viewT, 0);
}

TEST_F(ToolWindow, SlotClicksStepBackAndForwardOneAtATime) {
  Click(Layout().slots[2]);  // the third upper slot from the centre
  EXPECT_EQ(gPreparedToolNumber, 19);
  EXPECT_EQ(gPreparedAtPauses, (std::vector<int>{1, 20}));
  EXPECT_EQ(gInterpreterModalState.SelectedTool, 19);
  gPreparedToolNumber = 2;
  Click(Layout().slots[7]);  // the second lower slot
  EXPECT_EQ(gPreparedToolNumber, 4);
  // The gap between the slots of a row does nothing.
  ClickAt(Layout().slots[1].right, 10);
  EXPECT_EQ(gPreparedToolNumber, 4);
}

TEST_F(ToolWindow, TheWheelStepsAndSetsToTheOtherEndPastTheTable) {
  struct Case {
    int from, delta, to;
  };
  const Case cases[] = {{19, 360, 1}, {2, -360, 20}, {5, 120, 6},
                        {5, -120, 4}, {5, 0, 4},     {5, 240, 7}};
  for (const Case& c : cases) {
    gPreparedToolNumber = c.from;
    Wheel(c.delta);
    EXPECT_EQ(gPreparedToolNumber, c.to) << c.from << " " << c.delta;
  }
  gActiveTool.temporaryToolActive = 1;
  Wheel(120);
  EXPECT_EQ(gPreparedToolNumber, 7) << "a temporary tool holds the strip";
  gActiveTool.temporaryToolActive = 0;
}

TEST_F(ToolWindow, FirstGoesToToolOneTheShorterWay) {
  gPreparedToolNumber = 18;
  SendMessage(tool_, kWmCommand, kToolButtonFirst, 0);
  EXPECT_EQ(gPreparedAtPauses, (std::vector<int>{19, 20}));
  EXPECT_EQ(gPreparedToolNumber, 1);
  EXPECT_EQ(gInterpreterModalState.SelectedTool, 1);
  gPreparedAtPauses.clear();
  gPreparedToolNumber = 5;
  SendMessage(tool_, kWmCommand, kToolButtonFirst, 0);
  EXPECT_EQ(gPreparedAtPauses, (std::vector<int>{4, 3, 2}));
  EXPECT_EQ(gPreparedToolNumber, 1);
}

TEST_F(ToolWindow, TheForwardArrowStepsAtOnceThenAfterSixTicksAtEveryTick) {
  const CanvasRect& arrow = Layout().forwardArrow;
  SendMessage(tool_, kWmLButtonDown, kMkLButton,
              MakeLParam((arrow.left + arrow.right) / 2, (arrow.top + arrow.bottom) / 2));
  EXPECT_EQ(gPreparedToolNumber, 3);
  EXPECT_TRUE(TimerActive(tool_, 5));
  for (int k = 0; k < 6; ++k) SendMessage(tool_, kWmTimer, 5, 0);
  EXPECT_EQ(gPreparedToolNumber, 3);
  SendMessage(tool_, kWmTimer, 5, 0);
  SendMessage(tool_, kWmTimer, 5, 0);
  EXPECT_EQ(gPreparedToolNumber, 5);
  // Leaving the arrow lets it go.
  SendMessage(tool_, kWmMouseMove, kMkLButton, MakeLParam(arrow.left - 20, arrow.top));
  EXPECT_FALSE(TimerActive(tool_, 5));
  SendMessage(tool_, kWmTimer, 5, 0);
  EXPECT_EQ(gPreparedToolNumber, 5);
}

TEST_F(ToolWindow, TheCentreSlotMountsTheShownToolUnlessItCannot) {
  gHighestMagazineNumber = 5;
  const int current = gCurrentToolNumber;
  ASSERT_TRUE(gToolTable.tools[3].defined);
  ASSERT_NE(current, 3);
  // While a run is paused nothing changes.
  gRunPaused = 1;
  gPreparedToolNumber = 3;
  Click(Layout().slots[5]);
  EXPECT_EQ(gCurrentToolNumber, current);
  gRunPaused = 0;
  // Nor while a run cuts (a click the run's message pump dispatched).
  gCuttingMode = 1;
  Click(Layout().slots[5]);
  EXPECT_EQ(gCurrentToolNumber, current);
  gCuttingMode = 0;
  // An undefined tool is not mounted.
  gToolTable.tools[4].defined = 0;
  gPreparedToolNumber = 4;
  Click(Layout().slots[5]);
  EXPECT_EQ(gCurrentToolNumber, current);
  // A defined one is.
  gPreparedToolNumber = 3;
  Click(Layout().slots[5]);
  EXPECT_EQ(gCurrentToolNumber, 3);
  EXPECT_FLOAT_EQ(gActiveTool.tool.D, gToolTable.tools[3].D);
}

TEST_F(ToolWindow, ThePictureCyclesItsHeightMode) {
  for (int want : {1, 2, 0}) {
    Click(Layout().picture);
    EXPECT_EQ(gToolDisplay.pictureHeightMode, want);
  }
}

TEST_F(ToolWindow, TheTitleBarsDoubleClickEnlargesToTheScreenAndBack) {
  Rect client;
  ASSERT_TRUE(GetClientRect(tool_, &client));
  ASSERT_EQ(client.Width(), kToolDisplayClientWidth);
  gDefineSettings.toolDialogZoomRate = 9999;
  SendMessage(tool_, kWmNcLButtonDblClk, kHtCaption, 0);
  ASSERT_EQ(gToolDisplayDialog.enlarged, 1);
  Rect frame;
  ASSERT_TRUE(GetWindowRect(tool_, &frame));
  const Rect screen = ScreenRectOfWindow(tool_);
  EXPECT_GT(gToolDisplay.textScale, 1.0);
  EXPECT_NEAR(gToolDisplay.canvas.width(), kToolDisplayClientWidth * gToolDisplay.textScale, 1);
  EXPECT_LE(gToolDisplay.canvas.width(), screen.Width());
  EXPECT_EQ(gToolDisplay.rowHeight, static_cast<int>(std::lround(15 * gToolDisplay.textScale)));
  // The layout and the buttons follow the new size.
  EXPECT_EQ(gToolDisplay.layout.width, gToolDisplay.canvas.width());
  EXPECT_EQ(gToolDisplayDialog.buttons[0].left, gToolDisplay.layout.slots[2].left);
  // Not while a run is active.
  gCuttingMode = 1;
  SendMessage(tool_, kWmNcLButtonDblClk, kHtCaption, 0);
  EXPECT_EQ(gToolDisplayDialog.enlarged, 1);
  gCuttingMode = 0;
  SendMessage(tool_, kWmNcLButtonDblClk, kHtCaption, 0);
  EXPECT_EQ(gToolDisplayDialog.enlarged, 0);
  EXPECT_EQ(gToolDisplay.textScale, 1.0);
  EXPECT_EQ(gToolDisplay.canvas.width(), kToolDisplayClientWidth);
  EXPECT_EQ(gToolDisplayDialog.buttons[0], gToolDisplayDialog.normalButtons[0]);
}

TEST_F(ToolWindow, TheZoomRateLimitsTheEnlargement) {
  gDefineSettings.toolDialogZoomRate = 1.1;
  SendMessage(tool_, kWmNcLButtonDblClk, kHtCaption, 0);
  EXPECT_LE(gToolDisplay.textScale, 1.1);
}

TEST_F(ToolWindow, TheRunsRepaintUsesItsModeOnceAndShowsTheSurface) {
  gCurrentToolNumber = 1;
  ASSERT_EQ(SelectCurrentTool(1, 1, 0.0), 1);
  gPreparedToolNumber = 2;
  ASSERT_TRUE(gRunViewHooks.repaintToolPanel);
  gRunViewHooks.repaintToolPanel(2);
  EXPECT_EQ(gToolDisplayDialog.panelLabel, 0);
  EXPECT_EQ(gToolDisplay.shownMagazine, 2);
  // What the panel drew is what the window shows.
  const CanvasRect& s = gToolDisplay.layout.slots[5];
  const int x = s.left + 1, y = (s.top + s.bottom) / 2;
  EXPECT_EQ(PresentedPixel(tool_, x, y) & 0xFFFFFF,
            PixelFromColour(gToolDisplay.canvas.ColourAt(x, y)) & 0xFFFFFF);
  EXPECT_FALSE(GetWindowText(tool_).empty()) << "the caption names the tool";
}

TEST_F(ToolWindow, EditorButtonOpensTheArborTableFirstWhenOneIsLoaded) {
  static std::vector<std::string> paths;
  paths.clear();
  gPanelHooks.launchEditor = [](WindowHandle, const char*, const char* path) {
    paths.push_back(path);
  };
  SendMessage(tool_, kWmCommand, kToolButtonEditor, 0);
  gPanelHooks.launchEditor = nullptr;
  ASSERT_FALSE(paths.empty());
  EXPECT_EQ(paths.back(), gDefinitionFileState.entries[kDefTtl].path);
  if (gDefinitionFileState.entries[kDefAtl].loadState == kDefLoaded) {
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(paths[0], gDefinitionFileState.entries[kDefAtl].path);
  }
}

}  // namespace
}  // namespace korvel::test

namespace korvel::test {
namespace {

// The desktop turns the title bar's double click into a maximise request.
TEST_F(ToolWindow, TheDesktopsMaximiseRequestEnlargesInstead) {
  ShowWindow(tool_, kSwMaximize);
  // The toolkit answers the request in its own time, slower under load.
  int state = 0;
  for (int k = 0; k < 500; ++k) {
    ProcessPendingEvents();
    if (gToolDisplayDialog.enlarged == 1 && GetNormalPlacement(tool_, nullptr, &state) &&
        state == kSwShowNormal)
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(gToolDisplayDialog.enlarged, 1);
  Rect frame;
  ASSERT_TRUE(GetWindowRect(tool_, &frame));
  ASSERT_TRUE(GetNormalPlacement(tool_, nullptr, &state));
  EXPECT_EQ(state, kSwShowNormal) << "the window is enlarged, not maximised";
}

}  // namespace
}  // namespace korvel::test
