// The NC line search on a work cut by a real run: the line of a cut cell,
// "Not Cut", the dash, the editor's jump, the blink, the reader plug-in
// form, and a search during a paused run after which GO goes on with the
// block after the stop.
#include "app/input/line_search.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "app/panels/panel_hooks.h"
#include "app/run/run_control.h"
#include "app/shell/command_ids.h"
#include "nc/reader_plugin_glue.h"
#include "run_fixture.h"
#include "settings/ini/startup_settings.h"
#include "settings/plugins/plugin_host.h"
#include "settings/services/view_services.h"
#include "support/temp_dir.h"
#include "view/info_panel.h"

namespace korvel::test {
namespace {

// The node the test's pick finds under the cursor; -1 off the work.
std::int64_t gPickNode = -1;
std::vector<int> gPauses;
struct Jump {
  int kind, line;
  long offset;
};
std::vector<Jump> gJumps;
int gFakeLibrary = 0;

void RecordPause(int ms) {
  gPauses.push_back(ms);
}

void PickNode(WindowHandle) {
  gNcReadState.LocatedLine =
      gPickNode < 0 ? -99999999 : gCutLineNumbers.data()[static_cast<std::size_t>(gPickNode)];
}

// Stands in for a reader plug-in: blocks of lines 1 to 50, block n moving
// to (n, 2n, 3) with code n mod 4.
struct FakeReader {
  static inline int position = 0, opens = 0, closes = 0;
  static inline std::string openedPath;
  static void Open(char* path) {
    ++opens;
    openedPath = path;
    position = 0;
  }
  static void Path(std::int32_t* line, std::int32_t* code, char*, double* end, double*,
                   std::int32_t*, double*, void*, std::int32_t*, std::int32_t* result) {
    if (position >= 50) {
      *result = 0;
      return;
    }
    ++position;
    *line = position;
    *code = position % 4;
    end[0] = position;
    end[1] = 2.0 * position;
    end[2] = 3;
    *result = 1;
  }
  static void Close() { ++closes; }
};

// Lines 3-36 change nothing; 37 cuts along Y5, 38 stops, 39 and 40 cut on.
std::string Program40(const char* lineEnd = "\n") {
  std::string p = std::string("G90 G00 X5. Y5. Z35.") + lineEnd + "G01 Z28. F800." + lineEnd;
  for (int line = 3; line <= 36; ++line) p += std::string("G90") + lineEnd;
  p += std::string("X30.") + lineEnd + "M00" + lineEnd + "Y20." + lineEnd + "X40." + lineEnd +
       "G00 Z35." + lineEnd;
  return p;
}

std::int64_t Node(int ix, int iy) {
  return static_cast<std::int64_t>(iy) * gWorkGrid.nx + ix;
}

class LineSearch : public RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    gPauses.clear();
    gJumps.clear();
    gPickNode = -1;
    SetPanelPause(&RecordPause);
  }
  // After the start, which fills the hooks with the real picking and editor.
  void RecordPickAndJumps() {
    gPanelHooks.pickPointOnWork = &PickNode;
    gPanelHooks.editorJumpToLine = [](int kind, int line, long offset) {
      gJumps.push_back({kind, line, offset});
    };
  }
  void TearDown() override {
    gPanelHooks.pickPointOnWork = nullptr;
    gPanelHooks.editorJumpToLine = nullptr;
    // The fake plug-ins are no libraries to unload.
    gPluginTable.families[kPluginRead] = PluginFamilySlots{};
    gPluginTable.editor = SinglePlugin{};
    gReaderPlugin.readerIndex = -1;
    RunFixture::TearDown();
  }

  void StartAndCut(const std::string& program, int stopMode) {
    StartWithWork(121, 121, 0.5, 30);
    RecordPickAndJumps();
    gShellFiles.ncSelectedState = 1;
    Program("search.nc", program);
    gStopMode = stopMode;
    Run();
  }

  void SearchAt(std::int64_t node) {
    gPickNode = node;
    gPauses.clear();
    SetPanelPause(&RecordPause);  // every start resets it
    SearchNcLineFromWork(window_);
  }

  void InstallFakeReader() {
    PluginFamilySlots& f = gPluginTable.families[kPluginRead];
    f.count = 1;
    f.slots[0].handle = reinterpret_cast<LibraryHandle>(&gFakeLibrary);
    f.slots[0].entries[kReadOpen] = reinterpret_cast<PluginProc>(&FakeReader::Open);
    f.slots[0].entries[kReadPath] = reinterpret_cast<PluginProc>(&FakeReader::Path);
    f.slots[0].entries[kReadClose] = reinterpret_cast<PluginProc>(&FakeReader::Close);
    gReaderPlugin.readerIndex = 0;
    FakeReader::opens = FakeReader::closes = FakeReader::position = 0;
  }
};

TEST_F(LineSearch, ACutCellShowsItsLineANeverCutCellNotCutAndOffTheWorkADash) {
  StartAndCut(Program40(), 0);
  ASSERT_EQ(gCuttingMode, 0);
  SearchAt(Node(30, 10));  // (15, 5), on line 37's path
  EXPECT_EQ(gNcReadState.LocatedLine, 37);
  EXPECT_EQ(gInfoPanelFields.ncLineDisplayState, 6);
  EXPECT_EQ(gInfoPanelState.locatedBlockText, "X30.");
  ASSERT_EQ(gJumps.size(), 1u);
  EXPECT_EQ(gJumps[0].line, 37);
  EXPECT_EQ(gJumps[0].offset, 0) << "only the editor plug-in's JUMP2 takes an offset";
  // A main-program line blinks twice: four pauses without sound.
  EXPECT_EQ(gPauses, (std::vector<int>{100, 100, 100, 100}));

  SearchAt(Node(110, 110));
  EXPECT_EQ(gInfoPanelFields.ncLineDisplayState, 3);
  SearchAt(-1);
  EXPECT_EQ(gInfoPanelFields.ncLineDisplayState, 4);
  EXPECT_EQ(gJumps.size(), 1u) << "nothing to jump to";
}

TEST_F(LineSearch, ASubProgramCellShowsTheCallingLineWithTheLongerPauseAndOneBlink) {
  StartAndCut(Program40(), 0);
  gCutLineNumbers.data()[Node(30, 10)] = -37;
  SearchAt(Node(30, 10));
  EXPECT_EQ(gNcReadState.LocatedLine, -37);
  EXPECT_EQ(gInfoPanelState.locatedBlockText, "X30.");
  EXPECT_EQ(gPauses, (std::vector<int>{100, 100, 100}));
  ASSERT_EQ(gJumps.size(), 1u);
  EXPECT_EQ(gJumps[0].line, 37);
}

TEST_F(LineSearch, CrlfLinesKeepEveryCharacterAndJump2GetsTheLinesByteOffset) {
  StartAndCut(Program40("\r\n"), 0);
  gPluginTable.editor.handle = reinterpret_cast<LibraryHandle>(&gFakeLibrary);
  gPluginTable.editor.entries[kEditorJump2] = reinterpret_cast<PluginProc>(&RecordPause);
  SearchAt(Node(30, 10));
  EXPECT_EQ(gInfoPanelState.locatedBlockText, "X30.");
  ASSERT_EQ(gJumps.size(), 1u);
  const long before = static_cast<long>(std::string("G90 G00 X5. Y5. Z35.\r\n").size() +
                                        std::string("G01 Z28. F800.\r\n").size() + 34 * 5);
  EXPECT_EQ(gJumps[0].offset, before);
}

TEST_F(LineSearch, ASearchDuringAPausedRunLeavesTheRunWhereItStood) {
  // The same program without the stop, for comparison.
  StartAndCut(Program40(), 0);
  ASSERT_EQ(gCuttingMode, 0);
  const WorkSnapshot nonStop = TakeWork();
  EndStart();

  StartAndCut(Program40(), 1);
  ASSERT_GT(gCuttingMode, 0) << "stopped at M00";
  ASSERT_EQ(gRunPaused, 1);
  ASSERT_EQ(gNcReadState.MainLine, 38);
  SearchAt(Node(30, 10));
  EXPECT_EQ(gInfoPanelState.locatedBlockText, "X30.");
  SearchAt(Node(10, 10));  // the plunge of line 2
  EXPECT_EQ(gNcReadState.LocatedLine, 2);
  EXPECT_EQ(gInfoPanelState.locatedBlockText, "G01 Z28. F800.");
  EXPECT_EQ(gNcReadState.MainLine, 38);

  ResumeCuttingRun(window_);
  Drive();
  EXPECT_EQ(gCuttingMode, 0);
  EXPECT_EQ(gCutLineNumbers.data()[Node(60, 30)], 39);
  EXPECT_EQ(gCutLineNumbers.data()[Node(76, 40)], 40);
  EXPECT_TRUE(TakeWork() == nonStop);
}

TEST_F(LineSearch, ThroughAReaderPlugInTheBlockOfTheLineIsFoundAndARunIsPutBack) {
  StartWithWork(21, 21, 1.0, 10);
  RecordPickAndJumps();
  gShellFiles.ncSelectedState = 1;
  Program("read.xyz", "");
  SetPanelPause(&RecordPause);
  InstallFakeReader();
  gNcReadState.LocatedLine = 37;
  ShowLocatedNcLine(window_);
  EXPECT_EQ(FakeReader::opens, 1);
  EXPECT_EQ(FakeReader::closes, 1);
  EXPECT_EQ(FakeReader::openedPath, gShellFiles.ncFilePath);
  EXPECT_EQ(gInfoPanelState.locatedMoveKind, 1);
  EXPECT_DOUBLE_EQ(gInfoPanelState.locatedMovePoint[0], 37);
  EXPECT_DOUBLE_EQ(gInfoPanelState.locatedMovePoint[1], 74);

  // A run reading through the plug-in, paused or between its blocks, is put
  // back at its main line.
  for (int paused : {1, 0}) {
    InstallFakeReader();
    gCuttingMode = 1;
    gRunPaused = paused;
    gNcReadState.MainLine = 20;
    gNcReadState.LocatedLine = 44;
    ShowLocatedNcLine(window_);
    EXPECT_EQ(FakeReader::closes, 2) << paused;
    EXPECT_EQ(FakeReader::opens, 2) << paused;
    EXPECT_EQ(FakeReader::position, 20) << paused;
    EXPECT_EQ(gInfoPanelState.locatedMoveKind, 0) << paused;  // 44 mod 4
    gCuttingMode = 0;
    gRunPaused = 0;
  }
  // A line beyond the plug-in's blocks reads at most n blocks.
  InstallFakeReader();
  gNcReadState.LocatedLine = 80;
  ShowLocatedNcLine(window_);
  EXPECT_EQ(FakeReader::position, 50);
}

TEST(LocatedFileLine, LinesAreCutBoundedAndTheLastOneStandsBeyondTheEnd) {
  TempDir dir;
  const std::string path = dir.File("long.nc");
  std::ofstream(path, std::ios::binary) << "G90\r\n" << std::string(300, 'X') << "\nLAST";
  std::string text;
  long offset = -1;
  ASSERT_EQ(ReadLocatedFileLine(path, 2, &text, &offset), 1);
  EXPECT_EQ(text, std::string(255, 'X'));
  EXPECT_EQ(offset, 5);
  ASSERT_EQ(ReadLocatedFileLine(path, 3, &text, &offset), 1);
  EXPECT_EQ(text, "LAST") << "a last line without a line end keeps its last character";
  EXPECT_EQ(offset, 306);
  ASSERT_EQ(ReadLocatedFileLine(path, 9, &text, &offset), 1);
  EXPECT_EQ(text, "LAST");
  EXPECT_EQ(ReadLocatedFileLine(dir.File("missing.nc"), 1, &text, &offset), 0);
}

}  // namespace
}  // namespace korvel::test
