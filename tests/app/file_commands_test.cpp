// The NC-select, definition-file and work file commands as the window sees
// them: sent as the menu sends them, with the file dialogs and boxes answered
// by the layer's scripted responders.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/automation/command_line.h"
#include "app/automation/log_file.h"
#include "app/commands/nc_commands.h"
#include "app/commands/work_commands.h"
#include "app/dialogs/file_dialogs.h"
#include "app/shell/panel_texts.h"
#include "app/shell/command_ids.h"
#include "nc/nc_errors.h"
#include "nc/run_statistics.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/menu.h"
#include "run_fixture.h"
#include "settings/controller/controller_tables.h"
#include "settings/files/definition_files.h"
#include "settings/ini/startup_settings.h"
#include "settings/plugins/plugin_host.h"
#include "view/view_state.h"
#include "work/dmf_file.h"
#include "work/reference_model.h"
#include "work/work_save.h"

namespace korvel::test {
namespace {

namespace fs = std::filesystem;

// In program coordinates the G01 moves span X 10 to 60, Y 10 to 40 and Z 25 to 50. "X60." occurs
// once, which the memory mode test relies on when it replaces it.
const char* kPart =
    "%\nO0001\nG90 G54 G00 X0. Y0. Z50.\nT2 M06\nG00 X10. Y10.\nG01 Z25. F500.\n"
    "G01 X60. Y40.\nG01 Z50.\nM30\n%\n";

// Plays the user for the file commands: a test queues the answers to dialogs and boxes first, then
// sends the menu command, which takes them in the order they were queued.
class FileCommands : public RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    dialogs_ = std::make_unique<ScriptedFileDialogResponder>();
    // A dialog no test prepared for is reported as a failure with its title, so a command that
    // asks when it should not is caught.
    dialogs_->onUnexpected = [](const FileDialogRequest& r) {
      ADD_FAILURE() << "unexpected file dialog \"" << r.title << "\"";
    };
  }
  void TearDown() override {
    // The dialog responder outlives the base class's TearDown, so a dialog raised while that runs
    // still meets it instead of a real one.
    RunFixture::TearDown();
    dialogs_.reset();
  }

  // Returns the command's own result, taken before the pending events are processed. Draining
  // those events lets the checks that follow see what the command posted for later.
  LResult Send(int id, LParam lParam = 0) {
    LResult r = SendMessage(window_, kWmCommand, static_cast<WParam>(id), lParam);
    ProcessPendingEvents();
    return r;
  }

  // Must be called before Send. The filter index counts from 1, as in the dialog, so 3 means
  // filters[2].
  void Pick(const std::string& path, int filterIndex = 1) {
    dialogs_->Queue({true, path, filterIndex});
  }

  // Binary mode keeps the line ends exactly as given. The stream is a temporary that closes at the
  // end of its statement, so the file is complete when the path is returned.
  std::string Write(const std::string& name, const std::string& text) {
    std::string path = StartFolder() + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  std::unique_ptr<ScriptedFileDialogResponder> dialogs_;
};

TEST_F(FileCommands, SelectingAProgramWithNoWorkOffersTheOptimalWork) {
  Start();
  gDefineSettings.soundEnabled = 0;
  std::string nc = Write("part.nc", kPart);
  Pick(nc);
  // Accepts the offer of an optimal work, the one box this select is expected to raise.
  responder_->Queue(kIdYes);
  EXPECT_EQ(Send(IDM_NC_SELECT), 1);
  ASSERT_EQ(dialogs_->Requests().size(), 1u);
  EXPECT_EQ(gShellFiles.ncFilePath, nc);
  ASSERT_EQ(responder_->Boxes().size(), 1u);
  EXPECT_EQ(responder_->Boxes()[0].caption, "最適な被切削材をセットしますか？");
  // The box encloses the check pass's feed envelope and ends on a node.
  const RunStatistics& s = gRunStatistics;
  const double pitch = gWorkGrid.gridPitch;
  ASSERT_GT(pitch, 0);
  EXPECT_EQ(gWorkBox.originX, s.MIN2[0]);
  EXPECT_EQ(gWorkBox.originY, s.MIN2[1]);
  // A grid of nx nodes has nx - 1 steps between them, so the far edge lies on the last node: 11
  // nodes at pitch 1.0 would reach 10 from the origin.
  EXPECT_NEAR(gWorkBox.maxX, gWorkBox.originX + (gWorkGrid.nx - 1) * pitch, 1e-9);
  EXPECT_NEAR(gWorkBox.maxY, gWorkBox.originY + (gWorkGrid.ny - 1) * pitch, 1e-9);
  // Fitting the size to whole steps may leave the far edge up to half a pitch short of the
  // envelope, but no more.
  EXPECT_GE(gWorkBox.maxX, s.MAX2[0] - pitch / 2);
  EXPECT_GE(gWorkBox.maxY, s.MAX2[1] - pitch / 2);
  EXPECT_EQ(gWorkBox.topZ, s.MAX2[2]);
  // The bottom lies 10 below the lowest feed point, while the top is flush with the highest.
  EXPECT_EQ(gWorkBox.bottomZ, s.MIN2[2] - 10.0);
  EXPECT_EQ(gWorkArraysAllocated, 1);
  EXPECT_EQ(gShellFiles.ncSelectedState, 1);
}

TEST_F(FileCommands, ACancelledProgramDialogSelectsNothing) {
  Start();
  // The path is compared with what it was before and not with an empty string, since the start
  // itself may have set one.
  const std::string before = gShellFiles.ncFilePath;
  dialogs_->QueueCancel();
  EXPECT_EQ(Send(IDM_NC_SELECT), 0);
  ASSERT_EQ(dialogs_->Requests().size(), 1u);
  const FileDialogRequest r = dialogs_->Requests()[0];
  EXPECT_EQ(r.title, "NCデータファイル");
  EXPECT_TRUE(r.fileMustExist);
  // The user's pattern of the settings file leads the filters.
  ASSERT_EQ(r.filters.size(), 3u);
  EXPECT_EQ(r.filters[0].label, "ユーザー指定(*.NC)");
  EXPECT_EQ(r.filters[0].pattern, "*.NC");
  EXPECT_EQ(r.filters[2].pattern, "*.*");
  EXPECT_EQ(gShellFiles.ncFilePath, before);
  EXPECT_EQ(gShellFiles.ncSelectedState, 0);
  EXPECT_TRUE(responder_->Boxes().empty());
}

TEST_F(FileCommands, AProgramWithAnErrorLeavesTheWorkAsItWas) {
  StartWithWork(21, 21, 1.0, 30);
  // One node is set off from the flat stock. A work that was rebuilt with the same size would lose
  // it, and the snapshot comparison would show that.
  gWorkHeights.current[5] = 12.5f;
  const WorkSnapshot before = TakeWork();
  const WorkBox box = gWorkBox;
  // Taken from X0 Y0, the arc's centre is at X3, which is 3 from the start but 7 from the end at
  // X10. No circle fits both.
  Pick(Write("bad.nc", "%\nG02 X10. Y0. I3. J0. F100.\nM30\n%\n"));
  responder_->Queue(kIdYes);  // replace the work
  responder_->Queue(kIdOk);   // the check pass's error
  // The user agreed to replace the work, yet the failed check pass must stop the command before
  // the grid, box or heights change.
  EXPECT_EQ(Send(IDM_NC_SELECT_OPTIMAL_WORK), 0);
  ASSERT_EQ(responder_->Boxes().size(), 2u);
  EXPECT_EQ(responder_->Boxes()[0].caption, "被切削材を更新してよいですね？");
  EXPECT_GT(gNcErrorCode.load(), 0);
  EXPECT_EQ(gWorkGrid.nx, 21);
  EXPECT_EQ(gWorkGrid.ny, 21);
  EXPECT_EQ(gWorkGrid.gridPitch, 1.0);
  EXPECT_EQ(gWorkBox.originX, box.originX);
  EXPECT_EQ(gWorkBox.maxX, box.maxX);
  EXPECT_EQ(gWorkBox.topZ, box.topZ);
  EXPECT_TRUE(TakeWork() == before);
}

TEST_F(FileCommands, AToolTableChosenInTheDialogIsRead) {
  Start();
  const std::string ttl = StartFolder() + "atc.ttl";
  Pick(ttl);
  EXPECT_EQ(Send(IDM_FILE_TOOL_TABLE), 1);
  ASSERT_EQ(dialogs_->Requests().size(), 1u);
  const FileDialogRequest r = dialogs_->Requests()[0];
  EXPECT_EQ(r.title, "工具設定ファイル");
  ASSERT_EQ(r.filters.size(), 1u);
  EXPECT_EQ(r.filters[0].pattern, "*.TTL");
  EXPECT_EQ(gDefinitionFileState.entries[kDefTtl].path, ttl);
  // The chosen file's folder is remembered separately from its path.
  EXPECT_EQ(gTableSettings.ttlDir, start_->path());

  // A cancelled dialog keeps the table.
  dialogs_->QueueCancel();
  // The cancelled dialog belongs to another definition file, the machine's. The tool table read
  // before must survive it.
  EXPECT_EQ(Send(IDM_FILE_MACHINE), 0);
  EXPECT_EQ(dialogs_->Requests().back().title, "機械定義ファイル");
  EXPECT_EQ(gDefinitionFileState.entries[kDefTtl].path, ttl);
  EXPECT_TRUE(responder_->Boxes().empty());
}

TEST_F(FileCommands, AWorkSavedWithoutAnExtensionIsADmfThatLoadsBack) {
  StartWithWork(31, 21, 0.5, 30);
  // Forty nodes, seven apart, take heights from 20.0 to 29.75 in steps of 0.25. The last index is
  // 273, well inside the 31 x 21 = 651 nodes.
  for (int k = 0; k < 40; ++k) gWorkHeights.current[k * 7] = 20.0f + k * 0.25f;
  gWorkState = 2;
  const WorkSnapshot before = TakeWork();
  // The name has no extension, so the first filter has to supply ".DMF". The checks below also
  // make sure that no bare "part" is left behind.
  Pick(StartFolder() + "part", 1);
  EXPECT_EQ(Send(IDM_WORK_SAVE), 1);
  ASSERT_EQ(dialogs_->Requests().size(), 1u);
  const FileDialogRequest save = dialogs_->Requests()[0];
  EXPECT_TRUE(save.save);
  EXPECT_TRUE(save.overwritePrompt);
  EXPECT_EQ(save.title, "形状データを保存");
  ASSERT_EQ(save.filters.size(), 6u);
  EXPECT_EQ(save.filters[5].pattern, "*.WRL");
  ASSERT_TRUE(fs::exists(StartFolder() + "part.DMF"));
  EXPECT_FALSE(fs::exists(StartFolder() + "part"));

  // Spoil the work, then read the file back through the load dialog.
  for (int k = 0; k < 50; ++k) gWorkHeights.current[k] = 1.0f;
  Pick(StartFolder() + "part.DMF", 1);
  EXPECT_EQ(Send(IDM_WORK_LOAD), 1);
  const FileDialogRequest load = dialogs_->Requests()[1];
  EXPECT_FALSE(load.save);
  EXPECT_EQ(load.title, "被切削材定義ファイル");
  ASSERT_EQ(load.filters.size(), 3u);
  EXPECT_EQ(load.filterIndex, 3);  // "*.DMF;*.STL" the first time
  EXPECT_EQ(gWorkGrid.nx, 31);
  EXPECT_EQ(gWorkGrid.ny, 21);
  EXPECT_EQ(gWorkGrid.gridPitch, 0.5);
  EXPECT_EQ(TakeWork().heights, before.heights);
  EXPECT_EQ(gShellFiles.workFilePath, StartFolder() + "part.DMF");
  EXPECT_TRUE(responder_->Boxes().empty());
}

TEST_F(FileCommands, ASaveInTheChosenFormatTakesItsExtension) {
  StartWithWork(11, 11, 1.0, 30);
  // Both 5 and 6 write a ".WRL" file, so the extension alone does not tell the format; the content
  // checks after the loop tell the two apart.
  struct Case {
    int filter;
    const char* file;
    const char* starts;
  } cases[] = {
      {2, "text.STL", "solid"}, {5, "facets.WRL", "#VRML V2.0"}, {6, "grid.WRL", "#VRML V2.0"}};
  for (const Case& c : cases) {
    std::string name = c.file;
    // The extension is cut off before the pick, as in "text" for "text.STL", so the chosen filter
    // alone decides format and extension.
    Pick(StartFolder() + name.substr(0, name.find('.')), c.filter);
    EXPECT_EQ(Send(IDM_WORK_SAVE), 1) << c.file;
    std::string text = ReadWholeFile(StartFolder() + c.file);
    EXPECT_EQ(text.compare(0, std::strlen(c.starts), c.starts), 0)
        << c.file << ": " << text.substr(0, 40);
    // The format picked last is remembered.
    EXPECT_EQ(gFileDialogState.saveFormatIndex, c.filter);
  }
  // The grid form holds an elevation grid, the facet form none.
  EXPECT_NE(ReadWholeFile(StartFolder() + "grid.WRL").find("ElevationGrid"), std::string::npos);
  EXPECT_EQ(ReadWholeFile(StartFolder() + "facets.WRL").find("ElevationGrid"), std::string::npos);
}

TEST_F(FileCommands, ABrokenOrMissingWorkFileLeavesTheWorkUntouched) {
  StartWithWork(21, 21, 1.0, 30);
  // A single changed height makes the work distinguishable from fresh stock, so a reset to the
  // same size does not pass as untouched.
  gWorkHeights.current[3] = 17.0f;
  const WorkSnapshot before = TakeWork();
  struct Case {
    const char* file;
    const char* content;  // nullptr: no such file
    const char* caption;
  } cases[] = {
      {"broken.dmf", "KORVEL    and nothing more", nullptr},
      {"broken.stl", "this is no stl", "Data error"},
      {"plain.dmfz", "KORVEL          ", "Warning"},
      {"gone.dmf", nullptr, "The Work data does not exist."},
  };
  // The expected captions are the English ones, so the English interface is switched on first.
  english_ = true;
  gShellShared.englishUi = 1;
  for (const Case& c : cases) {
    // Boxes pile up over the cases, so the count before the command is kept and exactly one more
    // is expected after it.
    const std::size_t boxes = responder_->Boxes().size();
    std::string path = StartFolder() + c.file;
    if (c.content) {
      Write(c.file, c.content);
      Pick(path);
    } else {
      // A name the dialog cannot give: handed over as a macro does.
      gMacroState.macroFileGiven = 1;
      gShellFiles.workFilePath = path;
    }
    responder_->Queue(kIdOk);
    // The code returned differs by kind of failure, so the test asks just that it isn't 1, the
    // value for a loaded work.
    EXPECT_NE(Send(IDM_WORK_LOAD), 1) << c.file;
    ASSERT_EQ(responder_->Boxes().size(), boxes + 1) << c.file;
    if (c.caption) {
      EXPECT_EQ(responder_->Boxes().back().caption, c.caption) << c.file;
    }
    EXPECT_EQ(gWorkGrid.nx, 21) << c.file;
    EXPECT_EQ(gWorkGrid.gridPitch, 1.0) << c.file;
    // Compared after each file, so damage is pinned to the case that did it.
    EXPECT_TRUE(TakeWork() == before) << c.file;
  }
}

TEST_F(FileCommands, DataLevelsSetTheLayersTheRemovedVolumeAndTheMouse) {
  StartWithWork(11, 11, 1.0, 30);
  MenuHandle menu = gShellWindows.mainMenu;
  auto grayed = [menu](int id) {
    return (GetMenuState(menu, static_cast<unsigned>(id), kMfByCommand) & kMfGrayed) != 0;
  };
  // Level 1 keeps both layers, 2 the backup, 3 the line numbers and 4 neither. The order ends with
  // level 1 on purpose to the check after the loop: both layers must come back after having been
  // given up.
  struct Case {
    int id;
    int backup, lines;
    bool mouseToRotation;
  } cases[] = {{IDM_DATA_LEVEL_3, 0, 1, false},
               {IDM_DATA_LEVEL_4, 0, 0, true},
               {IDM_DATA_LEVEL_2, 1, 0, true},
               {IDM_DATA_LEVEL_1, 1, 1, false}};
  for (const Case& c : cases) {
    // Set afresh for each case, since the one before may have left 11. Mode 3 survives only at the
    // levels that keep line numbers; the others move it to 11.
    gMouseMode = 3;
    Send(c.id);
    const WorkDataLevel& l = gDmfSettings.workDataLevel;
    EXPECT_EQ(l.keepBackup, c.backup) << c.id;
    EXPECT_EQ(l.keepLineNumbers, c.lines) << c.id;
    // The removed volume needs the backup, so its menu entry is gray exactly when no backup is
    // kept.
    EXPECT_EQ(grayed(IDM_WORK_REMOVED_VOLUME), c.backup == 0) << c.id;
    EXPECT_EQ(gMouseMode, c.mouseToRotation ? 11 : 3) << c.id;
    // The four entries act as a radio group: the chosen level carries the check mark and the other
    // three must have lost it.
    for (int level = IDM_DATA_LEVEL_1; level <= IDM_DATA_LEVEL_4; ++level)
      EXPECT_EQ((GetMenuState(menu, static_cast<unsigned>(level), kMfByCommand) & kMfChecked) != 0,
                level == c.id);
  }
  // The stock work got back the layers it keeps again.
  EXPECT_TRUE(gWorkHeights.bufferB.exists());
  EXPECT_TRUE(gCutLineNumbers.buffer.exists());
  EXPECT_TRUE(responder_->Boxes().empty());
}

TEST_F(FileCommands, ABasicModelChosenInTheDialogLiesOnTheWorkGrid) {
  StartWithWork(11, 11, 1.0, 30);
  // Node 12 is lowered for the saved file and raised again afterwards, so model and work differ at
  // that one node and can't be mistaken for each other.
  gWorkHeights.current[12] = 22.0f;
  gWorkState = 2;
  ASSERT_EQ(SaveWorkFile(1, StartFolder() + "model.dmf"), 1);
  gWorkHeights.current[12] = 30.0f;
  Pick(StartFolder() + "model.dmf", 1);
  EXPECT_EQ(Send(IDM_WORK_BASIC_MODEL), 1);
  const FileDialogRequest r = dialogs_->Requests().at(0);
  EXPECT_EQ(r.title, "基準形状ファイル");
  EXPECT_EQ(r.acceptLabel, "これを基準に");
  EXPECT_EQ(r.filterIndex, 3);
  // The marker that the dialog is choosing a model must be cleared again, as the same state serves
  // the ordinary work load.
  EXPECT_EQ(gFileDialogState.selectingBasicModel, 0);
  EXPECT_EQ(gBasicModelPath, StartFolder() + "model.dmf");
  EXPECT_EQ(gShellFiles.basicModelTitle, "model.dmf");
  ASSERT_NE(gBasicModelGrid.heights.data.get(), nullptr);
  EXPECT_EQ(gBasicModelGrid.heights.data.get()[12], 22.0f);
  // The neighbouring node has the stock height of 30, which shows that the heights fall on the
  // right nodes and are not shifted.
  EXPECT_EQ(gBasicModelGrid.heights.data.get()[13], 30.0f);
  EXPECT_EQ(gWorkHeights.current[12], 30.0f);  // the work is not the model

  // A cancelled second choice leaves the model chosen before in place.
  dialogs_->QueueCancel();
  EXPECT_EQ(Send(IDM_WORK_BASIC_MODEL), 0);
  EXPECT_EQ(gBasicModelPath, StartFolder() + "model.dmf");
  EXPECT_TRUE(responder_->Boxes().empty());
}

TEST(FileDialogFilters, PluginEntriesFollowTheFixedOnesWithoutGaps) {
  ResetFileDialogState();
  // Slot 1 is filled and slot 0 is not, yet the entry must come directly after the three fixed
  // filters, at index 3.
  PluginSlot& slot = gPluginTable.families[kPluginLoad].slots[1];
  static int tag;
  // The address of a static stands in for a loaded library. The filter list needs just a non-null
  // handle to count the slot as occupied.
  slot.handle = reinterpret_cast<LibraryHandle>(&tag);
  std::snprintf(slot.name, sizeof slot.name, "%s", "XYZ Model");
  std::snprintf(slot.suffix, sizeof slot.suffix, "%s", ".xyz;.abc");
  std::vector<FileFilter> f = OpenDialogFilters(2);
  // The list is already built, so the slot is cleared before the checks. A failing ASSERT_EQ then
  // leaves no fake handle in the shared table.
  slot = PluginSlot{};
  ASSERT_EQ(f.size(), 4u);
  EXPECT_EQ(f[3].label, "XYZ Model");
  EXPECT_EQ(f[3].pattern, "*.xyz;*.abc");
  EXPECT_EQ(PluginPattern(".xyz"), "*.xyz");
  // An empty entry would claim every name: it is left out.
  EXPECT_EQ(PluginPattern(".abc;"), "*.abc");
  EXPECT_EQ(OpenDialogFilters(2).size(), 3u);
}

TEST(FileDialogFilters, MatchesPluginExtensionComparesTheEndOfTheName) {
  static int tag;
  LibraryHandle h = reinterpret_cast<LibraryHandle>(&tag);
  // The comparison ignores case and accepts any entry of the list. A null handle matches nothing,
  // nor does an empty entry after a trailing semicolon, and a name shorter than the suffix, like
  // "Z", is simply no match.
  struct Case {
    LibraryHandle handle;
    const char* name;
    const char* list;
    int want;
  } cases[] = {
      {h, "PART.XYZ", ".xyz", 1},       {h, "PART.XYZ", ".abc;.xyz", 1}, {h, "PART.XYZ", ".ab", 0},
      {nullptr, "PART.XYZ", ".xyz", 0}, {h, "PART.NC", ".abc;", 0},      {h, "Z", ".xyz", 0},
      {h, "part.Xyz", ".XYZ;.q", 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MatchesPluginExtension(c.handle, c.name, c.list), c.want) << c.name << " " << c.list;
}

TEST(FileDialogFilters, ANameWithoutExtensionTakesTheFilters) {
  EXPECT_EQ(WithFilterExtension("/d/part", {"DMF", "*.DMF"}), "/d/part.DMF");
  EXPECT_EQ(WithFilterExtension("/d/part.stl", {"DMF", "*.DMF"}), "/d/part.stl");
  // The dot in the folder "d.x" is not taken for an extension, and from a list of patterns the
  // first supplies the one that is added.
  EXPECT_EQ(WithFilterExtension("/d.x/part", {"M", "*.DMF;*.STL"}), "/d.x/part.DMF");
  // "*.*" names no extension, so the name stays bare.
  EXPECT_EQ(WithFilterExtension("/d/part", {"All", "*.*"}), "/d/part");
  EXPECT_EQ(DirectoryOfPath("/data/a.DMF"), "/data");
  EXPECT_EQ(DirectoryOfPath("a.DMF"), "");
}

TEST(LogFile, ARecordIsTheLocalTimeAFullWidthColonAndTheTextOnly) {
  TempDir dir;
  const std::string saved = gOutputSettings.logDir;
  CloseLogFile();                             // an earlier start may have left one open
  gOutputSettings.logDir = dir.File("logs");  // one missing level is made
  // The clock is read before and after the writes, because the record's second lies somewhere
  // between the two.
  std::time_t before = std::time(nullptr);
  OpenLogFile();
  ASSERT_NE(LogFile(), nullptr);
  // The "%d" must reach the file as written, which shows that the text is not used as a format
  // string.
  WriteLogLine("a.nc %d");
  AppendLogText("(7) - done\n");
  CloseLogFile();
  std::time_t after = std::time(nullptr);
  WriteLogLine("not written: the log is closed");
  gOutputSettings.logDir = saved;

  std::string text = ReadWholeFile(dir.File("logs/korvel.log"));
  // The stamp takes 19 bytes, the full-width colon 3 in UTF-8. The exact size also proves that the
  // appended text got no stamp of its own and that the line written after closing is absent.
  ASSERT_EQ(text.size(), 19u + 3u + std::strlen("a.nc %d(7) - done\n")) << text;
  EXPECT_EQ(text.substr(19, 3), "：");
  EXPECT_EQ(text.substr(22), "a.nc %d(7) - done\n");
  std::tm t{};
  // Six numbers must be found; their values are not used, since the loop below compares the stamp
  // as text.
  ASSERT_EQ(std::sscanf(text.c_str(), "%4d/%2d/%2d %2d:%2d:%2d", &t.tm_year, &t.tm_mon, &t.tm_mday,
                        &t.tm_hour, &t.tm_min, &t.tm_sec),
            6);
  char stamp[32];
  bool matches = false;
  // Tries the seconds from before to after, so a clock that ticks over during the test does not
  // make it fail.
  for (std::time_t s = before; s <= after && !matches; ++s) {
    std::tm local{};
    localtime_r(&s, &local);
    std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S", &local);
    matches = text.compare(0, 19, stamp) == 0;
  }
  EXPECT_TRUE(matches) << text;
}

TEST(LogFile, ALogFolderThatCannotBeMadeLeavesTheLogClosed) {
  TempDir dir;
  // A plain file stands where a parent folder is needed, so "blocker/logs" can't be created.
  dir.Write("blocker", "a file where the folder should be");
  const std::string saved = gOutputSettings.logDir;
  CloseLogFile();
  gOutputSettings.logDir = dir.File("blocker/logs");
  OpenLogFile();
  EXPECT_EQ(LogFile(), nullptr);
  // With the log closed, writing, appending and closing must all pass without effect.
  WriteLogLine("nothing");
  AppendLogText("nothing\n");
  CloseLogFile();
  gOutputSettings.logDir = saved;
  EXPECT_EQ(ReadWholeFile(dir.File("blocker")), "a file where the folder should be");
}

}  // namespace
}  // namespace korvel::test

namespace korvel::test {
namespace {

// A program named on the command line with a folder that only the program
// folder holds is taken after the user agreed (a bare name is looked for
// there silently, as the tables are); nobody is asked in an unattended
// run, where it is missing, and logged so.
TEST_F(FileCommands, AProgramOnlyInTheProgramFolderIsTakenAfterTheQuestion) {
  Start();
  gDefineSettings.soundEnabled = 0;
  fs::create_directories(program_->File("sub"));
  const std::string there = program_->File("sub/only.nc");
  std::ofstream(there, std::ios::binary) << kPart;
  // Sets the state that a program named on the command line leaves. It is called again before each
  // Send, because a declined question resets runMode and a successful select fills in the path.
  auto given = [](int runMode) {
    gCommandLineBatch.ncGiven = 1;
    gCommandLineBatch.ncArgument = "sub/only.nc";
    gCommandLineBatch.runMode = runMode;
    gShellFiles.ncFilePath.clear();
  };

  given(2);
  responder_->Queue(kIdNo);
  // No file dialog is queued: the given argument takes its place. Declining has a result of its
  // own and sets no error code, but it ends the batch by putting runMode at -1.
  EXPECT_EQ(Send(IDM_NC_SELECT), kNcSelectDeclined);
  ASSERT_EQ(responder_->Boxes().size(), 1u);
  // The box shows the full path that was found, not the relative name that was given.
  EXPECT_EQ(responder_->Boxes()[0].text, there);
  EXPECT_EQ(responder_->Boxes()[0].caption, "プログラム側ディレクトリのものでもよいですか？");
  EXPECT_EQ(gCommandLineBatch.runMode, -1);
  EXPECT_EQ(gShellFiles.ncSelectedState, 0);
  EXPECT_EQ(gNcErrorCode.load(), 0);

  given(2);
  responder_->Queue(kIdYes);
  EXPECT_EQ(Send(IDM_NC_SELECT), 1);
  EXPECT_EQ(responder_->Boxes().size(), 2u);
  EXPECT_EQ(gShellFiles.ncFilePath, there);
  EXPECT_EQ(gShellFiles.ncSelectedState, 1);
  // A batch run defines the work the program needs.
  EXPECT_EQ(gWorkArraysAllocated, 1);

  // Run mode 5 is unattended. The file is still in the program folder, but no answer is queued and
  // the box count must stay at 2, so the select fails with error 101 instead of asking.
  given(5);
  EXPECT_EQ(Send(IDM_NC_SELECT), 0);
  EXPECT_EQ(responder_->Boxes().size(), 2u);
  EXPECT_EQ(gNcErrorCode.load(), 101);
  std::string log = ReadWholeFile(StartFolder() + "korvel.log");
  const std::string tail = "：sub/only.nc - NCデータが存在しません\n";
  // Guards the subtraction in the next line, which would wrap around for a log shorter than the
  // expected end. Only the end is compared, as the time stamp in front varies.
  ASSERT_GE(log.size(), tail.size());
  EXPECT_EQ(log.substr(log.size() - tail.size()), tail);
}

// In memory mode a select builds the program image afresh, also when the
// file changed without its time showing it.
TEST_F(FileCommands, ASelectInMemoryModeBuildsTheProgramImageAgain) {
  StartWithWork(11, 11, 1.0, 30);
  gControllerSettings.memoryRunMode = 1;
  const std::string nc = Write("part.nc", kPart);
  Pick(nc);
  EXPECT_EQ(Send(IDM_NC_SELECT), 1);
  // Copies the image anew at each call, so the checks after the second select don't look at the
  // first one's text.
  auto image = [] { return std::string(gNcProgramImage.text.begin(), gNcProgramImage.text.end()); };
  EXPECT_NE(image().find("X60."), std::string::npos);
  const auto time = fs::last_write_time(nc);
  std::string changed = kPart;
  // "X70." is as long as "X60.", so the file keeps its size as well as, further down, its time.
  // Neither can give the change away.
  changed.replace(changed.find("X60."), 4, "X70.");
  Write("part.nc", changed);
  // Writing the file moved its time, so the old one is put back.
  fs::last_write_time(nc, time);
  Pick(nc);
  EXPECT_EQ(Send(IDM_NC_SELECT), 1);
  EXPECT_EQ(image().find("X60."), std::string::npos);
  EXPECT_NE(image().find("X70."), std::string::npos);
}

// A work loaded through the dialog becomes the basic model, unless one was
// named at start-up.
TEST_F(FileCommands, ALoadedWorkIsTheBasicModelUnlessOneWasNamed) {
  StartWithWork(11, 11, 1.0, 30);
  const std::string dmf = StartFolder() + "w.dmf";
  ASSERT_EQ(WriteDmfFile(dmf), 1);
  // The name is a marker and no such file is written. It must survive the first load, because the
  // flag says that a model was named at start-up.
  gBasicModelPath = "earlier.dmf";
  gBasicModelAtStart = 1;
  Pick(dmf, 3);
  EXPECT_EQ(Send(IDM_WORK_LOAD), 1);
  EXPECT_EQ(gBasicModelPath, "earlier.dmf");
  // The third filter was picked, yet the remembered index after the load is 1.
  EXPECT_EQ(gFileDialogState.workOpenFilterIndex, 1);
  gBasicModelAtStart = 0;
  Pick(dmf, 3);
  EXPECT_EQ(Send(IDM_WORK_LOAD), 1);
  EXPECT_EQ(gBasicModelPath, dmf);
  EXPECT_EQ(gShellFiles.basicModelTitle, "w.dmf");
  // The load takes over the path and the title; the model's own heights are not filled yet.
  EXPECT_FALSE(gBasicModelGrid.heights.data);
}

}  // namespace
}  // namespace korvel::test

namespace korvel::test {
namespace {

// The NC line strip names the program once it is selected, and a run that
// shows no blocks (no stop mode) names it too instead of keeping the line
// an earlier run ended at.
TEST_F(FileCommands, TheNcLineStripNamesTheSelectedProgramAndForgetsAnEarlierRunsLine) {
  StartWithWork(121, 121, 0.5, 30);
  const PanelRect& text = gInfoPanelFields.ncLineText;
  EXPECT_EQ(PanelFieldText(text), "- 未選択 -");
  const std::string nc =
      Write("strip.nc", "G90 G00 X5. Y5. Z35.\nG01 Z28. F800.\nM00\nX30.\nG00 Z35.\n");
  Pick(nc);
  // Answering No to the select's question doesn't undo the selection: the command still returns 1
  // and the strip gets the name.
  responder_->Queue(kIdNo);
  ASSERT_EQ(Send(IDM_NC_SELECT), 1);
  // State 1 goes with the program's name. The end of the last run below checks for 2, which goes
  // with the line the run ended at.
  EXPECT_EQ(gInfoPanelFields.ncLineDisplayState, 1);
  EXPECT_EQ(PanelFieldText(text), nc);
  // Whole-view repaints draw the strip as it stands.
  InvalidateRect(window_, nullptr, false);
  // Forces the repaint at once, so the strip is read after the drawing.
  UpdateWindow(window_);
  EXPECT_EQ(PanelFieldText(text), nc);

  // A run in stop mode shows its blocks, without their line end.
  gStopMode = 1;
  Run();
  ASSERT_EQ(gRunPaused, 1);
  EXPECT_EQ(PanelFieldText(text), "M00");
  // Takes the paused run on to its end. Its last line is then what the strip would wrongly keep in
  // the next run.
  SendMessage(window_, kWmCommand, IDM_RUN_RESULT, 0);
  Drive();
  ASSERT_EQ(gCuttingMode, 0);

  gStopMode = 0;
  // Makes the run return between slices, so the strip can be checked midway. The check of
  // runSliceBreak confirms that the run really is interrupted and not finished.
  SliceEverything();
  SendMessage(window_, kWmCommand, IDM_RUN_RESULT, 0);
  ASSERT_EQ(gRunState.runSliceBreak, 1);
  EXPECT_EQ(PanelFieldText(text), nc) << "during the run";
  Drive();
  ASSERT_EQ(gCuttingMode, 0);
  EXPECT_EQ(gInfoPanelFields.ncLineDisplayState, 2) << "its end shows where it ended";
}

}  // namespace
}  // namespace korvel::test
