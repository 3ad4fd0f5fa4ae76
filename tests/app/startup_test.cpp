/*
 * Checks start-up decisions that depend mostly on plain arguments: whether a saved window
 * placement is usable, the exit code, drawing offscreen, and panel font and status bar sizes. Most
 * cases need no window or fixture.
 */
#include "app/start/startup.h"

#include <gtest/gtest.h>

#include "app/start/main_window.h"
#include "settings/services/view_services.h"

namespace korvel {
namespace {

TEST(Startup, ASavedPlacementMustLieOnAScreen) {
  const std::vector<Rect> one = {{0, 0, 1920, 1080}};
  const std::vector<Rect> two = {{0, 0, 1920, 1080}, {1920, 0, 3840, 1080}};
  struct Row {
    const std::vector<Rect>* screens;
    int x, y, w, h;
    bool ok;
  };
  // Partial overlap is enough: x -100 with width 800 still shows 700 pixels, while x -900 ends at
  // -100 and is refused. A width of 2000 on a 1920 screen is refused even at the origin.
  const Row rows[] = {
      {&one, 100, 50, 800, 600, true},   {&one, 5000, 0, 800, 600, false},
      {&one, 0, 0, 2000, 600, false},    {&one, 0, 0, 0, 600, false},
      {&one, -900, 0, 800, 600, false},  {&one, -100, -20, 800, 600, true},
      {&two, 2500, 100, 800, 600, true}, {&two, 5000, 0, 800, 600, false},
      {&two, -5000, 0, 800, 600, false}, {&two, 100, 2000, 800, 600, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.x << "," << r.y << " " << r.w << "x" << r.h);
    EXPECT_EQ(PlacementAccepted(*r.screens, r.x, r.y, r.w, r.h), r.ok);
  }
}

TEST(Startup, OnlyAnOperatorAbortOfASilentRunGivesMinusOne) {
  EXPECT_EQ(ProcessExitCode(0, 0), 0);
  EXPECT_EQ(ProcessExitCode(-1, 0), -1);
  EXPECT_EQ(ProcessExitCode(0, 3), 3);
  EXPECT_EQ(ProcessExitCode(1, 0), 0) << "an alarm leaves the code alone";
}

TEST(Startup, OffscreenWithoutADisplayOrForASilentRun) {
  EXPECT_TRUE(ChooseOffscreen(false, false));
  EXPECT_TRUE(ChooseOffscreen(true, true));
  EXPECT_FALSE(ChooseOffscreen(true, false));
}

TEST(Startup, PanelFontHeightAndStatusBarEdges) {
  // A non-zero first argument is used as the height itself and overrides the second.
  EXPECT_EQ(PanelFontHeightFor(0, 0), 13);
  EXPECT_EQ(PanelFontHeightFor(0, 5), 15);
  EXPECT_EQ(PanelFontHeightFor(20, 5), 20);
  LayOutInfoPanelFields();
  int edges[10];
  StatusBarEdgesForWidth(990, edges);
  const int wide[10] = {140, 190, 290, 390, 490, 590, 690, 790, 890, -1};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(edges[i], wide[i]) << i;
  // At 990 field 8 ends 100 before the width, at 890. At 110 that would give 10, but the edge
  // stays at 120.
  StatusBarEdgesForWidth(110, edges);
  EXPECT_EQ(edges[2], 180);
  EXPECT_EQ(edges[8], 120);
}

}  // namespace
}  // namespace korvel
