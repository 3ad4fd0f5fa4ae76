// What a run leaves beside the work once its services are built in: the
// optimised NC program and the cut data of an optimising run, the
// tool-length report's tool line, the backup that undo brings back, and
// the path drawn in the colour of its run mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "nc/optimized_nc_writer.h"
#include "nc/reader_plugin_glue.h"
#include "platform/ui/canvas.h"
#include "run_fixture.h"
#include "settings/ini/color_settings.h"
#include "settings/ini/startup_settings.h"
#include "settings/plugins/plugin_host.h"
#include "view/display_grid.h"
#include "view/gdi_resources.h"
#include "view/main_dc.h"
#include "view/projection.h"
#include "view/view_state.h"
#include "work/work_backup.h"

namespace korvel::test {
namespace {

const char* kSlot =
    "G90 G00 X10. Y10. Z35.\n"
    "G01 Z29. F500.\n"
    "X30.\n"
    "G00 Z35.\n";

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool StartsWith(const std::string& s, const std::string& head) {
  return s.rfind(head, 0) == 0;
}

class RunOutputs : public RunFixture {
 protected:
  // The view's surfaces and pens as the main window has them once it is
  // shown, the work fitted into the view.
  void ShowTheView() {
    CreateGdiResources();
    ASSERT_EQ(CreateViewBackBuffer(1000, 700), 1);
    ASSERT_EQ(ResizeMainDcWindow(1000, 700), 1);
    SetViewRectangle(140, 15, 940, 615);
    UpdateViewRotation();
    ViewCenterOnWork();
    ZoomToFit();
    ProjectWorkToScreen();
  }
};

TEST_F(RunOutputs, AnOptimisingRunWritesTheProgramAndTheCutDataBesideTheNcProgram) {
  StartWithWork(81, 81, 0.5, 30);
  gOptimizeSettings.optNc = 1;
  gOptimizeSettings.optNcNameMode = 1;
  gOptimizeSettings.cutData = 1;
  gOptimizeSettings.cutDataNameMode = 1;
  gOptimizeSettings.optNcDir.clear();
  gOptimizeSettings.cutDataDir.clear();
  gOutputSettings.ncDir = StartFolder();
  Program("slot.nc", std::string("G92 X0. Y0. Z50.\n") + kSlot);
  responder_->dialogs.QueueOk(227);  // the optimise dialog, as it stands
  Run(IDM_RUN_OPTIMIZE_NC);
  ASSERT_EQ(gCuttingMode, 0);
  EXPECT_EQ(gNcOutputFiles.optNcOpen, 0);
  EXPECT_EQ(gNcOutputFiles.cutDataOpen, 0);

  const char start = gControllerSettings.endOfRecordChar;
  const std::string startLine = start == ' ' ? std::string() : std::string(1, start);
  auto skipStart = [&](const std::vector<std::string>& lines) {
    std::size_t k = 0;
    if (!startLine.empty()) {
      EXPECT_FALSE(lines.empty());
      if (!lines.empty()) {
        EXPECT_EQ(lines[0], startLine);
      }
      k = 1;
    }
    return k;
  };

  const std::vector<std::string> nc = Lines(ReadWholeFile(StartFolder() + "slot.ONC"));
  ASSERT_GE(nc.size(), 3u);
  std::size_t k = skipStart(nc);
  // The sample controller writes increments of a thousandth without a
  // decimal point.
  EXPECT_EQ(nc[k], "G92X0Y0Z50000");
  auto has = [](const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  EXPECT_TRUE(has(nc, "Z29000F500")) << ReadWholeFile(StartFolder() + "slot.ONC");
  EXPECT_TRUE(has(nc, "X30000")) << ReadWholeFile(StartFolder() + "slot.ONC");
  if (!startLine.empty()) {
    EXPECT_EQ(nc.back(), startLine);
  }

  const std::vector<std::string> cut = Lines(ReadWholeFile(StartFolder() + "slot.TXT"));
  ASSERT_GE(cut.size(), 4u);
  k = skipStart(cut);
  EXPECT_EQ(cut[k], "G92X0.000000Y0.000000Z50.000000");
  // One record per step: the rapid to the start in the air, then the cut
  // with the load its step measured: a 12 wide slot 1 deep removes 12.5
  // (on the half-millimetre grid) per unit of length, in both directions.
  EXPECT_EQ(cut[k + 1], "N2(0001)G00X10.000000Y10.000000Z35.000000(N)");
  EXPECT_TRUE(has(cut, "N4(0002)G01X11.000000Y10.000000Z29.000000F500(A12.500000F500)"))
      << ReadWholeFile(StartFolder() + "slot.TXT");
}

int gFakeLibrary = 0;

// Stands in for a reader plug-in: a rapid to (10, 10, 35), a plunge to 29
// and a cut to X 30, then nothing more.
struct SlotReader {
  static inline int position = 0;
  static void Open(char*) { position = 0; }
  static void Path(std::int32_t* line, std::int32_t* code, char* text, double* end, double*,
                   std::int32_t* plane, double* feed, void*, std::int32_t*, std::int32_t* result) {
    static const double kEnds[3][3] = {{10, 10, 35}, {10, 10, 29}, {30, 10, 29}};
    *result = 0;
    if (position >= 3) return;
    *line = position + 1;
    *code = position == 0 ? 0 : 1;
    for (int a = 0; a < 3; ++a) end[a] = kEnds[position][a];
    *plane = 17;
    *feed = 500;
    std::snprintf(text, 8, "B%d", position + 1);
    ++position;
    *result = 1;
  }
  static void Close() {}
};

TEST_F(RunOutputs, AnOptimisingRunThroughAReaderPluginBeginsWithTheOriginLine) {
  StartWithWork(81, 81, 0.5, 30);
  gOptimizeSettings.optNc = 1;
  gOptimizeSettings.optNcNameMode = 1;
  gOptimizeSettings.cutData = 0;
  gOptimizeSettings.optNcDir.clear();
  gOutputSettings.ncDir = StartFolder();
  PluginFamilySlots& f = gPluginTable.families[kPluginRead];
  f.count = 1;
  f.slots[0].handle = reinterpret_cast<LibraryHandle>(&gFakeLibrary);
  f.slots[0].entries[kReadOpen] = reinterpret_cast<PluginProc>(&SlotReader::Open);
  f.slots[0].entries[kReadPath] = reinterpret_cast<PluginProc>(&SlotReader::Path);
  f.slots[0].entries[kReadClose] = reinterpret_cast<PluginProc>(&SlotReader::Close);
  gReaderPlugin.readerIndex = 0;
  Program("slot.tnc", "read by the plug-in\n");
  responder_->dialogs.QueueOk(227);
  Run(IDM_RUN_OPTIMIZE_NC);
  // The fake plug-in is no library to unload.
  gPluginTable.families[kPluginRead] = PluginFamilySlots{};
  gReaderPlugin.readerIndex = -1;
  ASSERT_EQ(gCuttingMode, 0);
  EXPECT_EQ(gRunState.optimizeRun, 0);
  const std::string text = ReadWholeFile(StartFolder() + "slot.ONC");
  std::vector<std::string> nc = Lines(text);
  const char start = gControllerSettings.endOfRecordChar;
  if (start != ' ' && !nc.empty() && nc[0] == std::string(1, start)) nc.erase(nc.begin());
  ASSERT_GE(nc.size(), 2u) << text;
  // The first block read through the reader sets the origin where it
  // starts, at the tool; the block itself is cut and written like the rest.
  EXPECT_EQ(nc[0], "G92X0Y0Z50000") << text;
  EXPECT_EQ(std::count(nc.begin(), nc.end(), "G92X0Y0Z50000"), 1) << text;
  ASSERT_GE(nc.size(), 3u) << text;
  EXPECT_EQ(nc[1] + nc[2], "G00X10000Y10000") << text;  // the rapid over the air
  EXPECT_NE(std::find(nc.begin(), nc.end(), "X30000"), nc.end()) << text;
}

TEST_F(RunOutputs, ARealRunWritesTheToolLineOfItsToolWhenTheLengthIsAnOutput) {
  StartWithWork(41, 41, 0.5, 30);
  gOutputSettings.namingModeLength = 1;
  gDefineSettings.arborCheckMode = 1;
  gDefineSettings.heightCheckMode = 0;
  gDefineSettings.chipWidthCheckMode = 0;
  const std::string path = Program("report.nc", kSlot);
  Run(IDM_RUN_REAL);
  ASSERT_EQ(gCuttingMode, 0);
  const std::vector<std::string> report = Lines(ReadWholeFile(StartFolder() + "length.txt"));
  ASSERT_EQ(report.size(), 2u) << ReadWholeFile(StartFolder() + "length.txt");
  EXPECT_EQ(report[0], path);
  EXPECT_TRUE(StartsWith(report[1], "T02:")) << report[1];
  EXPECT_TRUE(report[1].find("=") != std::string::npos) << report[1];
  // The run's own file is the report: nothing is left pointing at it.
  EXPECT_EQ(gToolLengthReportFile.stream, nullptr);
}

TEST_F(RunOutputs, UndoAfterARunGivesTheWorkBeforeTheRun) {
  // The optimising run, with its dialog, goes first: once a start has shut
  // down, the toolkit runs no further modal loop in this process.
  for (int id : {IDM_RUN_OPTIMIZE_NC, IDM_RUN_RESULT}) {
    StartWithWork(41, 41, 0.5, 30);
    // A work that is not plain stock, so that the backup is the run's own.
    gWorkHeights.current[5] = 25.0f;
    const WorkSnapshot before = TakeWork();
    Program("undo.nc", kSlot);
    if (id == IDM_RUN_OPTIMIZE_NC) responder_->dialogs.QueueOk(227);
    Run(id);
    ASSERT_EQ(gCuttingMode, 0);
    const WorkSnapshot after = TakeWork();
    ASSERT_FALSE(after == before) << "the run cut nothing";
    SwapWorkBackup();
    EXPECT_TRUE(TakeWork() == before) << id;
    EndStart();
  }
}

// The colours a surface holds, pixel by pixel.
std::map<std::uint32_t, long> SurfaceColours(const Canvas& c) {
  std::map<std::uint32_t, long> n;
  const std::uint32_t* p = c.pixels();
  for (long i = 0, e = static_cast<long>(c.width()) * c.height(); i < e; ++i)
    ++n[ColourFromPixel(p[i])];
  return n;
}

TEST_F(RunOutputs, ThePathIsDrawnInTheColourOfItsRunMode) {
  struct Case {
    int id;
    const Pen* pen;
  };
  const DisplayPens& p = gDisplayPens;
  const Case cases[] = {
      {IDM_RUN_COMMAND_PATH, &p.controlPath[0]},
      {IDM_RUN_TIP_PATH, &p.topPath[0]},
  };
  for (const Case& c : cases) {
    StartWithWork(41, 41, 0.5, 30);
    ShowTheView();
    gColorModes.topPathColorMode = 1;
    Program("path.nc", kSlot);
    const std::uint32_t colour = c.pen->colour;
    const long had = SurfaceColours(gMainDc.window)[colour];
    Run(c.id);
    ASSERT_EQ(gCuttingMode, 0);
    EXPECT_GT(SurfaceColours(gMainDc.window)[colour], had + 10) << c.id;
    EndStart();
  }
}

}  // namespace
}  // namespace korvel::test
