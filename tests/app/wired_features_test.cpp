// Features whose services the start wires, met as a user meets them through
// the main window: the progress of a long run and of its sub-programs, the
// path of a NURBS program, the difference lines, the hand tools' effects,
// the run log and the current tool's sizes.
#include <gtest/gtest.h>
#include <png.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/automation/log_file.h"
#include "app/automation/macro_file.h"
#include "app/shell/command_ids.h"
#include "app/shell/run_state.h"
#include "nc/nc_output_file.h"
#include "platform/replacing_file.h"
#include "platform/ui/dialog.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/status_bar.h"
#include "run_fixture.h"
#include "settings/controller/controller_reader.h"
#include "settings/controller/controller_tables.h"
#include "settings/ini/define_settings.h"
#include "settings/ini/startup_settings.h"
#include "settings/services/nc_shared.h"
#include "settings/services/view_services.h"
#include "view/display_grid.h"
#include "view/gdi_resources.h"
#include "view/main_dc.h"
#include "view/projection.h"
#include "work/dmf_file.h"
#include "work/reference_model.h"

namespace korvel::test {
namespace {

class WiredFeatures : public RunFixture {
 protected:
  std::string Part(int i) const { return StatusBarText(gShellWindows.mainStatusBar, i); }

  // Carries a run through its slices, calling look at every break.
  template <class Look>
  void RunLooking(int id, Look look) {
    advance_ = true;
    SendMessage(window_, kWmCommand, static_cast<WParam>(id), 0);
    for (int k = 0; k < 10000000 && gCuttingMode != 0; ++k) {
      ProcessPendingEvents();
      if (gCuttingMode == 0) break;
      if (gRunState.runSliceBreak) {
        look();
        SendMessage(window_, kWmTimer, kRunTickTimer, 0);
      }
    }
    advance_ = false;
  }

  // Short moves above the work, one per line.
  static std::string LongProgram(int lines) {
    std::ostringstream p;
    p << "G90 G00 X10. Y10. Z45.\n";
    for (int i = 0; i < lines; ++i) p << "G01 X" << (i % 2 ? 11 : 10) << ". F1000.\n";
    p << "M30\n";
    return p.str();
  }
};

// A long run from a file moves the status bar's bar and percentage, or the
// title while the window is minimised; nothing stays at 0.0 %.
TEST_F(WiredFeatures, ALongRunShowsItsProgressInTheStatusBarAndInTheMinimisedTitle) {
  StartWithWork(41, 41, 0.5, 30);
  Program("long.nc", LongProgram(50000));
  gDefineSettings.progressBar = 1;
  std::vector<std::string> percents;
  std::vector<int> positions;
  RunLooking(IDM_RUN_RESULT, [&] {
    percents.push_back(Part(1));
    positions.push_back(ProgressBarPos(gShellWindows.mainProgressBar));
  });
  ASSERT_GT(percents.size(), 3u) << "the run was not sliced";
  std::set<std::string> distinct(percents.begin(), percents.end());
  EXPECT_GT(distinct.size(), 3u) << "the percentage did not move";
  for (std::size_t i = 1; i < positions.size(); ++i) EXPECT_GE(positions[i], positions[i - 1]);
  EXPECT_GT(positions.back(), 500);
  // The text and the bar say the same.
  char expected[16];
  std::snprintf(expected, sizeof expected, "%5.1f%%", positions.back() / 10.0);
  EXPECT_EQ(percents.back(), expected);

  ShowWindow(window_, kSwMinimize);
  ProcessPendingEvents();
  ASSERT_EQ(gCutRunState.mainWindowIconic, 1);
  std::vector<std::string> titles;
  RunLooking(IDM_RUN_RESULT, [&] { titles.push_back(GetWindowText(window_)); });
  ShowWindow(window_, kSwRestore);
  ProcessPendingEvents();
  std::set<std::string> shown;
  for (const std::string& t : titles) {
    double value = -1;
    char percent = 0;
    ASSERT_EQ(std::sscanf(t.c_str(), "加工中:%lf%c", &value, &percent), 2) << t;
    EXPECT_EQ(percent, '%');
    char again[64];
    std::snprintf(again, sizeof again, "%s:%5.1f%c", "加工中", value, '%');
    EXPECT_EQ(t, again);
    shown.insert(t);
  }
  EXPECT_GT(shown.size(), 2u) << "the title did not follow the run";
}

// A program that calls a sub-program shows the sub progress while the
// sub-program runs and hides it when the main program resumes.
TEST_F(WiredFeatures, ASubProgramShowsItsOwnProgressWhileItRuns) {
  StartWithWork(41, 41, 0.5, 30);
  // A file sub-program: the sample controller's replacement would make the
  // call one of its memory.
  gTextReplacementTable.pairs.clear();
  std::ostringstream sub;
  for (int i = 0; i < 3000; ++i) sub << "G01 Y" << (i % 2 ? 11 : 10) << ". F1000.\n";
  sub << "M99\n";
  std::ofstream(StartFolder() + "O7", std::ios::binary) << sub.str();
  Program("main.nc", "G90 G00 X10. Y10. Z45.\nM198 P7\nG01 X12. F1000.\nM30\n");
  gDefineSettings.progressBar = 1;
  SliceEverything();
  std::vector<int> inside;
  bool hiddenAfter = true;
  RunLooking(IDM_RUN_RESULT, [&] {
    if (gNcReadState.SubDepth == 1) {
      EXPECT_TRUE(IsWindowVisible(gShellWindows.subProgressBar));
      inside.push_back(ProgressBarPos(gShellWindows.subProgressBar));
    } else if (!inside.empty()) {
      hiddenAfter = hiddenAfter && !IsWindowVisible(gShellWindows.subProgressBar);
    }
  });
  ASSERT_GT(inside.size(), 2u) << "the sub-program was not sliced";
  EXPECT_GT(inside.back(), inside.front()) << "the sub progress did not move";
  EXPECT_GT(inside.back(), 500);
  EXPECT_TRUE(hiddenAfter);
  EXPECT_FALSE(IsWindowVisible(gShellWindows.subProgressBar));
}

// A cubic curve over four control points at Z35, above the work.
constexpr double kCurve[4][2] = {{10, 10}, {20, 30}, {40, 30}, {50, 10}};

// The curve's point at t (one span, so the Bezier form).
void CurvePoint(double t, double out[2]) {
  const double u = 1 - t;
  const double w[4] = {u * u * u, 3 * u * u * t, 3 * u * t * t, t * t * t};
  out[0] = out[1] = 0;
  for (int i = 0; i < 4; ++i) {
    out[0] += w[i] * kCurve[i][0];
    out[1] += w[i] * kCurve[i][1];
  }
}

// True when the window shows the pen's colour within two pixels of the
// curve's point at t.
bool CurveDrawnAt(double t, std::uint32_t colour) {
  double p[2];
  CurvePoint(t, p);
  std::int16_t sx, sy;
  ViewProjectToScreen(p[0] + gCurrentWorkOffset[0] - gWorkBox.originX,
                      p[1] + gCurrentWorkOffset[1] - gWorkBox.originY,
                      35 + gCurrentWorkOffset[2] - gActiveTool.activeShift, &sx, &sy);
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx)
      if (gMainDc.window.ColourAt(sx + dx, sy + dy) == colour) return true;
  return false;
}

struct NurbsPathCase {
  const char* name;
  int command;
  int pathStart, pathResult;
  const Pen* (*pen)();
};

const Pen* TopPathPen() {
  return &gDisplayPens.topPath[0];
}
const Pen* ControlPathPen() {
  return &gDisplayPens.controlPath[0];
}
const Pen* CutPathPen() {
  return &gDisplayPens.cutPath[0];
}

class NurbsPath : public WiredFeatures, public ::testing::WithParamInterface<NurbsPathCase> {};

// The path of a NURBS program is drawn along the curve in both path modes
// and in the cutting modes the PATH settings ask for.
TEST_P(NurbsPath, TheCurveIsDrawnWhereItRuns) {
  const NurbsPathCase& c = GetParam();
  StartWithWork(121, 121, 0.5, 30);
  gDefineSettings.pathStart = c.pathStart;
  gDefineSettings.pathResult = c.pathResult;
  Program("curve.nc",
          "G90 G00 X10. Y10. Z35.\n"
          "G06.2 P4 K0. X10. Y10. Z35.\n"
          "K0. X20. Y30.\n"
          "K0. X40. Y30.\n"
          "K0. X50. Y10.\n"
          "K1.\nK1.\nK1.\nK1.\n"
          "G00 X10. Y10. Z45.\n"
          "M30\n");
  const std::uint32_t colour = c.pen()->colour;
  // Nothing of the pen's colour lies there before the run.
  ASSERT_FALSE(CurveDrawnAt(0.5, colour));
  bool drawn = false;
  auto look = [&] {
    drawn = drawn ||
            (CurveDrawnAt(0.25, colour) && CurveDrawnAt(0.5, colour) && CurveDrawnAt(0.75, colour));
  };
  // The screen is looked at whenever the run has drawn a move, before
  // anything else can cover it.
  static std::function<void()> afterDrawing;
  static void (*drawMove)(int) = nullptr;
  drawMove = gRunViewHooks.drawNcMotion;
  ASSERT_TRUE(drawMove);
  afterDrawing = look;
  gRunViewHooks.drawNcMotion = [](int mode) {
    drawMove(mode);
    afterDrawing();
  };
  Run(c.command);
  gRunViewHooks.drawNcMotion = drawMove;
  afterDrawing = nullptr;
  EXPECT_EQ(gNcErrorCode, 0);
  EXPECT_TRUE(drawn) << "the curve was not drawn";
}

INSTANTIATE_TEST_SUITE_P(
    Modes, NurbsPath,
    ::testing::Values(NurbsPathCase{"TipPath", IDM_RUN_TIP_PATH, 0, 0, &TopPathPen},
                      NurbsPathCase{"CommandPath", IDM_RUN_COMMAND_PATH, 0, 0, &ControlPathPen},
                      NurbsPathCase{"RealWithPathStart", IDM_RUN_REAL, 1, 0, &CutPathPen},
                      NurbsPathCase{"SkipWithPathStart", IDM_RUN_SKIP, 1, 0, &CutPathPen},
                      NurbsPathCase{"ResultWithPathResult", IDM_RUN_RESULT, 0, 1, &CutPathPen}),
    [](const ::testing::TestParamInfo<NurbsPathCase>& i) { return std::string(i.param.name); });

struct DifferenceCase {
  const char* name;
  int displayCommand;  // temporary or always
  int vk;
  bool plus, minus;  // which lines the key shows
};

// With the file dialogs answered by a script.
class WithFileDialogs : public WiredFeatures {
 protected:
  void SetUp() override {
    WiredFeatures::SetUp();
    dialogs_ = std::make_unique<ScriptedFileDialogResponder>();
    dialogs_->onUnexpected = [](const FileDialogRequest& r) {
      ADD_FAILURE() << "unexpected file dialog \"" << r.title << "\"";
    };
  }
  void TearDown() override {
    WiredFeatures::TearDown();
    dialogs_.reset();
  }
  void Key(int vk) {
    SendMessage(window_, kWmKeyDown, static_cast<WParam>(vk), 0);
    ProcessPendingEvents();
  }
  // Whether the pen's colour lies within a pixel of the middle of node
  // (ix, iy)'s line from the model height to the work height.
  static bool LineAt(int ix, int iy, float model, float work, std::uint32_t colour) {
    const double p = gWorkGrid.gridPitch;
    std::int16_t x0, y0, x1, y1;
    ViewProjectToScreen(ix * p, iy * p, model, &x0, &y0);
    ViewProjectToScreen(ix * p, iy * p, work, &x1, &y1);
    const int mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (gMainDc.window.ColourAt(mx + dx, my + dy) == colour) return true;
    return false;
  }
  std::unique_ptr<ScriptedFileDialogResponder> dialogs_;
};

class DifferenceLines : public WithFileDialogs,
                        public ::testing::WithParamInterface<DifferenceCase> {};

// With a basic model chosen from the menu, the keys draw a line from the
// model to the work at the shown nodes: in the plus colour where the work
// stands above the model, in the minus colour where below, as the key asks.
TEST_P(DifferenceLines, TheKeysDrawTheLinesOfTheModelChosenFromTheMenu) {
  const DifferenceCase& c = GetParam();
  StartWithWork(41, 41, 0.5, 30);
  // The model lies 2 below the work on the left half; the work was cut 4
  // below the model on the right half.
  float* h = gWorkHeights.current;
  for (int i = 0; i < 41 * 41; ++i) h[i] = i % 41 < 20 ? 28.0f : 30.0f;
  const std::string model = StartFolder() + "model.dmf";
  ASSERT_EQ(WriteDmfFile(model), 1);
  for (int i = 0; i < 41 * 41; ++i) h[i] = i % 41 < 20 ? 30.0f : 26.0f;
  gWorkState = 2;
  const std::string work = StartFolder() + "work.dmf";
  ASSERT_EQ(WriteDmfFile(work), 1);
  dialogs_->Queue({true, work, 1});
  SendMessage(window_, kWmCommand, IDM_WORK_LOAD, 0);
  ProcessPendingEvents();
  dialogs_->Queue({true, model, 1});
  SendMessage(window_, kWmCommand, IDM_WORK_BASIC_MODEL, 0);
  ProcessPendingEvents();
  ASSERT_EQ(gBasicModelPath, model);
  SendMessage(window_, kWmCommand, static_cast<WParam>(c.displayCommand), 0);
  ProcessPendingEvents();
  const std::uint32_t plus = gDisplayPens.plus.colour, minus = gDisplayPens.minus.colour;
  ASSERT_FALSE(LineAt(10, 20, 28, 30, plus));
  ASSERT_FALSE(LineAt(30, 20, 30, 26, minus));
  Key(c.vk);
  EXPECT_EQ(LineAt(10, 20, 28, 30, plus), c.plus);
  EXPECT_EQ(LineAt(30, 20, 30, 26, minus), c.minus);
  EXPECT_NE(Part(7).find(c.vk == 'L' ? "model.dmf + -"
                         : c.plus    ? "model.dmf +"
                                     : "model.dmf -"),
            std::string::npos)
      << Part(7);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, DifferenceLines,
    ::testing::Values(
        DifferenceCase{"TemporaryBoth", IDM_VIEW_DIFFERENCE_TEMPORARY, 'L', true, true},
        DifferenceCase{"TemporaryPlus", IDM_VIEW_DIFFERENCE_TEMPORARY, kVkAdd, true, false},
        DifferenceCase{"TemporaryMinus", IDM_VIEW_DIFFERENCE_TEMPORARY, kVkSubtract, false, true},
        DifferenceCase{"AlwaysBoth", IDM_VIEW_DIFFERENCE_ALWAYS, 'L', true, true},
        DifferenceCase{"AlwaysPlus", IDM_VIEW_DIFFERENCE_ALWAYS, kVkOemPlus, true, false},
        DifferenceCase{"AlwaysMinus", IDM_VIEW_DIFFERENCE_ALWAYS, kVkOemMinus, false, true}),
    [](const ::testing::TestParamInfo<DifferenceCase>& i) { return std::string(i.param.name); });

// A tool that lives only as the current tool (a plug-in's or the program's)
// gives its own sizes to the D- and H-CODE VALUE AUTO rules.
TEST_F(WiredFeatures, TheAutomaticOffsetsTakeTheCurrentToolsSizes) {
  StartWithWork(41, 41, 0.5, 30);
  gControllerSettings.hCodeValueAuto = 1;
  gControllerSettings.dCodeValueAuto = 1;
  gActiveTool.tool.D = 7.5f;
  gActiveTool.tool.h = 77.0f;
  gActiveTool.temporaryToolActive = 1;
  Program("offsets.nc", "G90 G00 X10. Y10. Z45.\nG43 H5 Z45.\nG41 D6 X12.\nG40 G49 X10.\nM30\n");
  Run();
  EXPECT_EQ(gNcErrorCode, 0);
  EXPECT_FLOAT_EQ(gToolOffsetTables.hValue[5], 77.0f);
  EXPECT_FLOAT_EQ(gToolOffsetTables.dValue[6], 3.75f);
}

// In a silent run a file that may not be written is a line of the run's
// log, not a box nobody answers.
TEST_F(WiredFeatures, ARefusedOutputOfASilentRunIsALineOfTheLog) {
  StartWithWork(41, 41, 0.5, 30);
  gShellShared.noDisplayMode = 1;
  OpenLogFile();
  ASSERT_TRUE(LogFile());
  ReplacingFileWriter writer;
  const std::string settings = gProgramPaths.settingsFilePath;
  EXPECT_EQ(OpenOutputTarget(writer, settings, {}, false), kOutputIsRunInput);
  CloseLogFile();
  gShellShared.noDisplayMode = 0;
  EXPECT_TRUE(responder_->Boxes().empty());
  const std::string log = ReadWholeFile(StartFolder() + "korvel.log");
  EXPECT_NE(log.find("：" + settings + " - "), std::string::npos) << log;
}

// The view as the window shows it.
std::vector<std::uint32_t> ShownView() {
  const Rect& r = gShellLayout.viewRect;
  std::vector<std::uint32_t> out;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) out.push_back(gMainDc.window.ColourAt(x, y));
  return out;
}

// How much of the view is not background: the work is in the picture.
std::size_t WorkPixels(const std::vector<std::uint32_t>& view) {
  std::size_t n = 0;
  for (std::uint32_t c : view) n += c != gBackgroundBrush.colour;
  return n;
}

class ViewAfterWork : public WithFileDialogs {
 protected:
  std::vector<std::uint32_t> AfterF() {
    Key('F');
    return ShownView();
  }
  // A work of 61 x 31 nodes with a pocket in one corner, so that a turned
  // or misplaced picture differs.
  void PocketedWork() {
    StartWithWork(61, 31, 0.5, 30);
    for (int iy = 0; iy < 10; ++iy)
      for (int ix = 0; ix < 20; ++ix) gWorkHeights.current[iy * 61 + ix] = 20.0f;
    gWorkState = 2;
  }
};

struct LoadCase {
  const char* name;
  int command;
  bool turnOver;
};

class LoadedView : public ViewAfterWork, public ::testing::WithParamInterface<LoadCase> {};

// A work saved by this run and loaded again, as it is or turned over, is
// shown whole, where it lies: the first picture is the one F (and R, which
// also turns the view afresh) gives.
TEST_P(LoadedView, ALoadedWorkIsPaintedAsAfterFAndR) {
  const LoadCase& c = GetParam();
  PocketedWork();
  const std::string saved = StartFolder() + "pocket.dmf";
  dialogs_->Queue({true, saved, 1});
  SendMessage(window_, kWmCommand, IDM_WORK_SAVE, 0);
  ProcessPendingEvents();
  ASSERT_TRUE(std::filesystem::exists(saved));
  // Close by, on a part of the work.
  Key('W');
  Key('W');
  Key('W');
  dialogs_->Queue({true, saved, 1});
  if (c.turnOver) {
    responder_->dialogs.Queue(159, [](WindowHandle d) {
      ClickDlgButton(d, 161);
      ClickDlgButton(d, kIdOk);
    });
  }
  SendMessage(window_, kWmCommand, static_cast<WParam>(c.command), 0);
  ProcessPendingEvents();
  // The pocket lay at the first node.
  EXPECT_EQ(gWorkHeights.current[0] != 20.0f, c.turnOver);
  const std::vector<std::uint32_t> loaded = ShownView();
  EXPECT_GT(WorkPixels(loaded), loaded.size() / 4) << "the work is not in the picture";
  EXPECT_TRUE(loaded == AfterF()) << "the first picture is not the work where it lies";
  Key('R');
  EXPECT_TRUE(loaded == ShownView()) << "the first picture is not the one R gives";
}

INSTANTIATE_TEST_SUITE_P(Loads, LoadedView,
                         ::testing::Values(LoadCase{"Plain", IDM_WORK_LOAD, false},
                                           LoadCase{"TurnedOver", IDM_WORK_LOAD_TURN_OVER, true}),
                         [](const ::testing::TestParamInfo<LoadCase>& i) {
                           return std::string(i.param.name);
                         });

// A macro's LOAD_WORK shows the work whole where it lies, and its
// SAVE_IMAGE saves a picture of it.
TEST_F(ViewAfterWork, AMacrosLoadedWorkIsInItsPictureAndOnTheScreen) {
  PocketedWork();
  const std::string saved = StartFolder() + "pocket.dmf";
  ASSERT_EQ(WriteDmfFile(saved), 1);
  gDefineSettings.soundEnabled = 0;
  const std::string macro = StartFolder() + "load.mac";
  std::ofstream(macro, std::ios::binary)
      << "LOAD_WORK " << saved << "\nSAVE_IMAGE " << StartFolder() << "shot\n";
  ASSERT_TRUE(SimulateFileDrop(window_, {macro}, 20, 20));
  ProcessPendingEvents();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(400);
  while (DropMacroThreadActive()) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the macro did not end";
    ProcessPendingEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ProcessPendingEvents();
  const std::vector<std::uint32_t> loaded = ShownView();
  EXPECT_TRUE(loaded == AfterF()) << "the loaded work is not shown where it lies";

  std::FILE* f = std::fopen((StartFolder() + "shot.PNG").c_str(), "rb");
  ASSERT_TRUE(f) << "no picture";
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  const int w = static_cast<int>(png_get_image_width(png, info));
  const int h = static_cast<int>(png_get_image_height(png, info));
  png_bytepp rows = png_get_rows(png, info);
  const std::uint32_t b = gBackgroundBrush.colour;
  std::size_t work = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const png_bytep q = rows[y] + 3 * x;
      work += !(q[0] == (b & 0xFF) && q[1] == ((b >> 8) & 0xFF) && q[2] == ((b >> 16) & 0xFF));
    }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  EXPECT_GT(work, static_cast<std::size_t>(w) * h / 4) << "the picture shows no work";
}

// A rotation changes the work's box and its undo brings the old box back;
// after each the picture is the one F gives.
TEST_F(ViewAfterWork, ARotatedWorkAndItsUndoArePaintedAsAfterF) {
  PocketedWork();
  ProjectWorkToScreen();
  Key('F');
  responder_->dialogs.Queue(223, [](WindowHandle d) {
    ClickDlgButton(d, 1040);
    ClickDlgButton(d, kIdOk);
  });
  SendMessage(window_, kWmCommand, IDM_WORK_ROTATE_MIRROR, 0);
  ProcessPendingEvents();
  ASSERT_EQ(gWorkGrid.nx, 31) << "not turned";
  const std::vector<std::uint32_t> turned = ShownView();
  EXPECT_GT(WorkPixels(turned), turned.size() / 4);
  EXPECT_TRUE(turned == AfterF()) << "after the rotation";
  Key('C');
  ASSERT_EQ(gWorkGrid.nx, 61) << "not undone";
  const std::vector<std::uint32_t> undone = ShownView();
  EXPECT_TRUE(undone == AfterF()) << "after the undo";
}

}  // namespace
}  // namespace korvel::test
