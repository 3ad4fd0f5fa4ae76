// The tool image over the work as the window shows it: after a run that
// ends by an abort, an alarm or by itself, after a resize of the window, and
// under the tool-tip path.  The view is compared with a fresh render of the
// same view.  A partial redraw repaints the cells it reaches, pads and
// walls as a full render would only up to the rounding of cell edges, so
// where the work itself (the back buffer) differs from the fresh render's
// the window may differ too; everywhere else it must be the fresh picture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/shell/command_ids.h"
#include "app/start/main_window.h"
#include "run_fixture.h"
#include "settings/ini/color_settings.h"
#include "settings/services/view_services.h"
#include "view/display_grid.h"
#include "view/gdi_resources.h"
#include "view/main_dc.h"
#include "view/projection.h"
#include "view/shading.h"

namespace korvel::test {
namespace {

constexpr int kVkEscape = 27, kVkF6 = 0x75;

constexpr const char* kLines =
    "G90 G00 X5. Y5. Z35.\nG01 Z29. F800.\nX25.\nY15.\nX5.\nY25.\nX25.\nG00 Z35.\nM30\n";

std::vector<std::uint32_t> ViewOf(const Canvas& c) {
  const Rect& r = gShellLayout.viewRect;
  std::vector<std::uint32_t> out;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) out.push_back(c.ColourAt(x, y));
  return out;
}

bool ToolColour(std::uint32_t c) {
  const DisplayPens& p = gDisplayPens;
  return c == p.toolTop.colour || c == p.toolSide.colour || c == p.arbor.colour ||
         c == p.attachment.colour;
}

// The red shades of the cells an alarm step repainted, which stay until the
// work is rendered again.
bool AlarmColour(std::uint32_t c) {
  for (int i = kRampAlarm; i < kRampAlarm + 50; ++i)
    if (c == gShadeBrushes.colour[i]) return true;
  return false;
}

class ToolImageView : public RunFixture {
 protected:
  // A stock work seen from the side, fitted into the view by F.
  void StartLooking(int toolShown) {
    StartWithWork(61, 61, 0.5, 30);
    gWorkState = 1;
    gDefineSettings.toolDisplay = toolShown;
    gViewState.azimuth = 315;
    gViewState.elevation = 45;
    UpdateViewRotation();
    Key('F');
  }

  void Key(int vk) {
    SendMessage(window_, kWmKeyDown, static_cast<WParam>(vk), 0);
    ProcessPendingEvents();
  }

  // Carries the run through count slices and leaves it between two.
  void DriveSlices(int count) {
    int breaks = 0;
    for (int k = 0; k < 1000000 && gCuttingMode != 0; ++k) {
      if (!gRunState.runSliceBreak) {
        ProcessPendingEvents();
        continue;
      }
      if (++breaks > count) return;
      SendMessage(window_, kWmTimer, kRunTickTimer, 0);
    }
  }

  // The window against a fresh render of the same view.
  void ExpectAsFreshRender(const std::string& what) {
    const std::vector<std::uint32_t> shown = ViewOf(gMainDc.window), back = ViewOf(gViewBackBuffer);
    ProjectWorkToScreen();
    gViewRedrawRequest = 1;
    InvalidateRect(window_, &gShellLayout.viewRect, true);
    UpdateWindow(window_);
    ProcessPendingEvents();
    const std::vector<std::uint32_t> fresh = ViewOf(gMainDc.window),
                                     freshBack = ViewOf(gViewBackBuffer);
    ASSERT_EQ(shown.size(), fresh.size());
    std::size_t rounding = 0, ghosts = 0, tool = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) {
      tool += ToolColour(fresh[i]);
      if (back[i] != freshBack[i])
        rounding += !AlarmColour(back[i]);
      else if (shown[i] != fresh[i])
        ++ghosts;
    }
    EXPECT_EQ(ghosts, 0u) << what << ": the window is not the fresh picture";
    EXPECT_LT(rounding, shown.size() / 200) << what << ": the work is not the fresh render's";
    EXPECT_EQ(tool > 0, gDefineSettings.toolDisplay != 0) << what;
  }
};

struct EndCase {
  const char* name;
  int toolShown;
  int command;
  const char* program;
  int slicesBeforeAbort;  // -1: the run ends by itself
};

const EndCase kEndCases[] = {
    {"AbortWithTheTool", 1, IDM_RUN_REAL, kLines, 110},
    {"AbortWithoutTheTool", 0, IDM_RUN_REAL, kLines, 110},
    {"AbortOfTheSkipRunInsideAMove", 1, IDM_RUN_SKIP, kLines, 130},
    {"Alarm", 1, IDM_RUN_REAL, "G90 G00 X15. Y15. Z35.\nG00 Z25.\nX20.\nM30\n", -1},
    {"AlarmOfTheSkipRun", 1, IDM_RUN_SKIP, "G90 G00 X15. Y15. Z35.\nG00 Z25.\nX20.\nM30\n", -1},
    {"End", 1, IDM_RUN_REAL, kLines, -1},
    {"EndWithoutTheTool", 0, IDM_RUN_REAL, kLines, -1},
};

class RunEndView : public ToolImageView, public ::testing::WithParamInterface<EndCase> {};

// Wherever the run ends, the view shows the work and one tool image where
// the tool stands, as a fresh render does: none left where it was.
TEST_P(RunEndView, TheViewIsTheFreshRenderWithTheToolWhereItStands) {
  const EndCase& c = GetParam();
  StartLooking(c.toolShown);
  Program("end.nc", c.program);
  SliceEverything();
  responder_->Queue(kIdOk);
  SendMessage(window_, kWmCommand, static_cast<WParam>(c.command), 0);
  if (c.slicesBeforeAbort >= 0) {
    DriveSlices(c.slicesBeforeAbort);
    ASSERT_GT(gCuttingMode, 0) << "the run ended before the abort";
    ASSERT_EQ(gRunState.runSliceBreak, 1);
    ASSERT_LT(gToolPosition.controlPoint[2], 30.0) << "the tool is not in the work";
    Key(kVkEscape);
  } else {
    Drive();
  }
  ASSERT_EQ(gCuttingMode, 0);
  EXPECT_EQ(responder_->Boxes().size(), std::string(c.name).find("Alarm") == 0 ? 1u : 0u);
  ExpectAsFreshRender(c.name);
}

INSTANTIATE_TEST_SUITE_P(Ends, RunEndView, ::testing::ValuesIn(kEndCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Once a resize has settled, the work is drawn about the new centre of the
// view with the tool on it where it stands.
TEST_F(ToolImageView, AResizedViewIsTheFreshRenderWithTheToolWhereItStands) {
  for (int toolShown : {1, 0}) {
    StartLooking(toolShown);
    Program("cut.nc", kLines);
    SendMessage(window_, kWmCommand, IDM_RUN_REAL, 0);
    Drive();
    ASSERT_EQ(gCuttingMode, 0);
    Rect client;
    GetClientRect(window_, &client);
    ResizeClient(window_, client.Width() + 160, client.Height() + 90);
    ProcessPendingEvents();
    ASSERT_EQ(gShellRunState.resizeSettlePending, 1);
    now_ += 400;
    SendMessage(window_, kWmTimer, kResizeSettleTimer, 0);
    ProcessPendingEvents();
    ASSERT_EQ(gShellRunState.resizeSettlePending, 0);
    ExpectAsFreshRender(toolShown ? "with the tool" : "without the tool");
    EndStart();
  }
}

// The pixels of the tool-tip path of F6 with the tool shown or not, and
// those of the tool image.
struct PathPicture {
  std::vector<bool> path, tool;
};

// F6 draws with the tool image shown every piece of the path that it draws
// without: the image hides the path only under its own lines.
TEST_F(ToolImageView, TheToolTipPathIsWholeUnderTheToolImage) {
  PathPicture seen[2];
  for (int toolShown : {0, 1}) {
    StartLooking(toolShown);
    gColorModes.topPathColorMode = 1;
    Program("path.nc", kLines);
    gShellFiles.ncSelectedState = 1;
    Key(kVkF6);
    Drive();
    ASSERT_EQ(gCuttingMode, 0);
    const Pen* pens = gDisplayPens.topPath;
    for (std::uint32_t c : ViewOf(gMainDc.window)) {
      seen[toolShown].path.push_back(c == pens[0].colour || c == pens[1].colour ||
                                     c == pens[2].colour);
      seen[toolShown].tool.push_back(ToolColour(c));
    }
    EndStart();
  }
  std::size_t drawn = 0, missing = 0, underTool = 0;
  for (std::size_t i = 0; i < seen[0].path.size(); ++i) {
    if (!seen[0].path[i]) continue;
    ++drawn;
    if (seen[1].tool[i])
      ++underTool;
    else if (!seen[1].path[i])
      ++missing;
  }
  ASSERT_GT(drawn, 300u) << "no path was drawn";
  EXPECT_GT(underTool, 0u) << "the path does not start under the tool image";
  EXPECT_EQ(missing, 0u) << "pixels of the path are missing with the tool image shown";
}

}  // namespace
}  // namespace korvel::test
