/*
 * Exercises the check that notices when a tool, arbor, controller or machine definition file has
 * changed on disk, tells the user, reads it again and refreshes the display. The fixture writes
 * real files to a temporary folder, gives them fixed times and loads them with the real readers. A
 * test then changes a time, a text or the file's presence, calls ReloadChangedDefinitionFiles and
 * looks at the recorded boxes, events and read counts. gDefinitionFileState links the steps: it
 * holds each file's path, load state and last time, and reloadCheckState, which keeps checks from
 * nesting.
 */
#include "settings/files/definition_reload.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "settings/controller/controller_reader.h"
#include "settings/files/definition_files.h"
#include "settings/ini/define_settings.h"
#include "settings/ini/startup_settings.h"
#include "settings/machine/machine_reader.h"
#include "settings/plugins/plugin_host.h"
#include "settings/services/run_state.h"
#include "settings/services/settings_state.h"
#include "settings/services/shell_services.h"
#include "settings/tools/active_tool.h"
#include "settings/tools/tool_table.h"
#include "settings/tools/tool_table_reader.h"
#include "support/program_start.h"
#include "support/recorders.h"
#include "support/temp_dir.h"

namespace korvel {
namespace {

// A made-up handle. The tests only look at whether it arrives as the owner of the message box.
const auto kWindow = reinterpret_cast<WindowHandle>(0x300);
// File times are in nanoseconds, so 200 seconds is already 200000000000 and needs the 64-bit type.
constexpr std::int64_t kSecond = 1000000000;

// The real readers, counted.
int gToolReads = 0, gControllerReads = 0, gMachineReads = 0;

// Counts only the reads that go through gDefinitionReaders. Load calls the real readers directly,
// so preparing a file leaves the counters at 0.
void CountedReadToolTable() {
  ++gToolReads;
  ReadToolTable();
}
void CountedReadControllerTable() {
  ++gControllerReads;
  ReadControllerTable();
}
void CountedReadMachineTable() {
  ++gMachineReads;
  ReadMachineTable();
}

// The checks work on process-wide state: the current folder, the reader hooks and the settings
// globals. SetUp and the members below put all of these in place before a test body runs.
class ReloadTest : public test::ProgramStart {
 protected:
  // A test may also call this itself to start over between its cases, which is why the counters
  // are cleared here and not just where they are defined.
  void SetUp() override {
    ProgramStart::SetUp();
    gToolReads = gControllerReads = gMachineReads = 0;
    gDefinitionReaders.readToolTable = CountedReadToolTable;
    gDefinitionReaders.readControllerTable = CountedReadControllerTable;
    gDefinitionReaders.readMachineTable = CountedReadMachineTable;
    gShellShared.englishUi = 1;
    gDefineSettings.soundEnabled = 1;
    // The check looks at the files only while the current folder is this one. cwd_ has already
    // moved the process there.
    gProgramPaths.startFolder = dir_.path() + "/";
    // The slots must exist before Load runs, because ReadToolTable fills them.
    ASSERT_EQ(AllocToolTable(200), 1);
  }

  // Writes a definition file with a known time and reads it in as kind.  An
  // arbor table comes with a tool table atc.ttl that names it.
  std::string Load(DefinitionKind kind, const char* name, const char* text = nullptr) {
    // Indexed by DefinitionKind, so the texts must stay in the order tool, arbor, controller,
    // machine.
    static const char* const kTexts[kDefKindCount] = {
        "MAGAZINE 1 BALL 10, 50\nLENGTH 100\n", "ARBOR 40, 30\n", "NAME COLOR 255,0,0,0,128,255\n",
        "TOOL CHANGE TIME = 3.5\n"};
    std::string path = dir_.Write(name, text ? text : kTexts[kind]);
    // A fixed time, set before the read, makes the reader store 100 seconds. The 200 that Touch
    // uses by default then differs for certain, with no waiting for the clock.
    EXPECT_EQ(SetFileLastWriteTime(path, FileTime{100 * kSecond}), 1);
    switch (kind) {
      // An arbor table is not read by itself: the ATL line of a tool table names it, and
      // ReadToolTable loads both. This writes atc.ttl anew, so a tool table loaded earlier under
      // that name is replaced by one with the same time.
      case kDefAtl: {
        std::string ttl = dir_.Write(
            "atc.ttl", "ATL " + std::string(name) + "\nMAGAZINE 1 BALL 10, 50\nLENGTH 100\n");
        EXPECT_EQ(SetFileLastWriteTime(ttl, FileTime{100 * kSecond}), 1);
        gDefinitionFileState.entries[kDefTtl].path = ttl;
        ReadToolTable();
        EXPECT_EQ(gDefinitionFileState.entries[kDefTtl].loadState, kDefLoaded);
        break;
      }
      case kDefTtl:
        gDefinitionFileState.entries[kind].path = path;
        ReadToolTable();
        break;
      case kDefCtl:
        gDefinitionFileState.entries[kind].path = path;
        ReadControllerTable();
        break;
      default:
        gDefinitionFileState.entries[kind].path = path;
        ReadMachineTable();
        break;
    }
    // For an arbor table this also proves that the reader followed the ATL line, since no path was
    // set for that entry here.
    EXPECT_EQ(gDefinitionFileState.entries[kind].loadState, kDefLoaded);
    return path;
  }
  // Writes new text (when given) and sets the file's time.
  void Touch(const std::string& path, std::int64_t seconds = 200, const char* text = nullptr) {
    // Writing gives the file the current time, so the text has to be written before the time is
    // set.
    if (text) dir_.Write(FileTitleOf(path), text);
    ASSERT_EQ(SetFileLastWriteTime(path, FileTime{seconds * kSecond}), 1);
  }
  // The arbor table has no counter of its own: reading it again shows up as a read of the tool
  // table.
  int Reads() const { return gToolReads + gControllerReads + gMachineReads; }

  test::TempDir dir_;
  // Must stay below dir_. It is built from the folder's path and destroyed first, so the process
  // has left the folder before dir_ goes away.
  test::ScopedCurrentDir cwd_{dir_.path()};
};

TEST_F(ReloadTest, NothingLoadedNothingHappens) {
  test::ServiceRecorder rec;
  ReloadChangedDefinitionFiles(kWindow);
  EXPECT_TRUE(rec.boxes.empty());
  EXPECT_EQ(Reads(), 0);
  // 1 is the resting value that a finished check leaves behind; while a check is showing a box it
  // is 2.
  EXPECT_EQ(gDefinitionFileState.reloadCheckState, 1);
}

// Only the time changes here and the text stays the same, so it is the time that decides. All four
// kinds are run in both languages.
TEST_F(ReloadTest, AChangedTimeGivesExactlyOneMessageAndOneRead) {
  struct Case {
    DefinitionKind kind;
    const char* file;
    const char* english;
    const char* japanese;
  } cases[] = {
      {kDefTtl, "atc.ttl", "Because the TTL-file has been update, it reads.",
       "工具設定ファイルが更新されているので読み込みます。"},
      {kDefAtl, "arbor.atl", "Because the ATL-file has been update, it reads.",
       "アーバー定義ファイルが更新されているので読み込みます。"},
      {kDefCtl, "hanuc.ctl", "Because the CTL-file has been update, it reads.",
       "コントローラー定義ファイルが更新されているので読み込みます。"},
      {kDefMtl, "oguma.mtl", "Because the MTL-file has been update, it reads.",
       "機械定義ファイルが更新されているので読み込みます。"},
  };
  for (int english : {1, 0}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.file);
      // The framework calls this once per test, not once per case. Without the extra call, files
      // and counts of the previous case would carry over.
      SetUp();
      // Must follow SetUp, which switches to English.
      gShellShared.englishUi = english;
      std::string path = Load(c.kind, c.file);
      test::ServiceRecorder rec;
      ReloadChangedDefinitionFiles(kWindow);  // unchanged
      EXPECT_TRUE(rec.boxes.empty());
      EXPECT_EQ(Reads(), 0);

      Touch(path);
      ReloadChangedDefinitionFiles(kWindow);
      ASSERT_EQ(rec.boxes.size(), 1u);
      EXPECT_EQ(rec.boxes[0].text, english ? c.english : c.japanese);
      EXPECT_EQ(rec.boxes[0].caption, "KORVELMK2");
      EXPECT_EQ(rec.boxes[0].owner, kWindow);
      EXPECT_EQ(rec.boxes[0].style, kMbOk | kMbTopmost);
      // This holds for the arbor case too, where the one read is that of the tool table.
      EXPECT_EQ(Reads(), 1);
      EXPECT_EQ(gDefinitionFileState.entries[c.kind].lastWriteTime.ns, 200 * kSecond);

      // The reader stored the new time: the next check is quiet.
      ReloadChangedDefinitionFiles(kWindow);
      EXPECT_EQ(rec.boxes.size(), 1u);
      EXPECT_EQ(Reads(), 1);
    }
  }
}

// The file goes from 100 back to 50 seconds. A test for a later time would miss it; the check
// reacts to any difference.
TEST_F(ReloadTest, AnOlderCopyCountsAsAChange) {
  std::string path = Load(kDefCtl, "hanuc.ctl");
  test::ServiceRecorder rec;
  Touch(path, 50);
  ReloadChangedDefinitionFiles(kWindow);
  EXPECT_EQ(rec.boxes.size(), 1u);
  EXPECT_EQ(gControllerReads, 1);
}

TEST_F(ReloadTest, ToolAndArborTableBothChangedGiveOneMessageAndOneRead) {
  std::string ttl = Load(kDefTtl, "atc.ttl");
  // Loading the arbor table rewrites atc.ttl so that it names arbor.atl, which makes ttl and atl a
  // linked pair.
  std::string atl = Load(kDefAtl, "arbor.atl");
  test::ServiceRecorder rec;
  Touch(ttl);
  Touch(atl);
  ReloadChangedDefinitionFiles(kWindow);
  ASSERT_EQ(rec.boxes.size(), 1u);
  EXPECT_EQ(rec.boxes[0].text, "Because the TTL-file has been update, it reads.");
  // One read of the tool table brings in the arbor table as well, so a second message and a second
  // read would be wasted.
  EXPECT_EQ(gToolReads, 1);
}

TEST_F(ReloadTest, AFileMissingAtItsReadIsReportedOnce) {
  const char* names[] = {"atc.ttl", "arbor.atl", "hanuc.ctl", "oguma.mtl"};
  for (int kind = 0; kind < kDefKindCount; ++kind) {
    // The path points into the temporary folder, where no such file was written, and the state is
    // set by hand to what a failed read leaves.
    gDefinitionFileState.entries[kind].path = dir_.File(names[kind]);
    gDefinitionFileState.entries[kind].loadState = kDefNotFound;
  }
  test::ServiceRecorder rec;
  ReloadChangedDefinitionFiles(kWindow);
  ASSERT_EQ(rec.boxes.size(), 3u);  // never for the arbor table
  EXPECT_EQ(rec.boxes[0].text, "The TTL-file is not found.");
  EXPECT_EQ(rec.boxes[1].text, "The CTL-file is not found.");
  EXPECT_EQ(rec.boxes[2].text, "The MTL-file is not found.");
  // The report itself moves the entry on to kDefNothingToWatch, and that keeps the next check
  // quiet. The arbor entry is passed over and keeps its state.
  EXPECT_EQ(gDefinitionFileState.entries[kDefTtl].loadState, kDefNothingToWatch);
  EXPECT_EQ(gDefinitionFileState.entries[kDefAtl].loadState, kDefNotFound);
  ReloadChangedDefinitionFiles(kWindow);
  EXPECT_EQ(rec.boxes.size(), 3u);
  EXPECT_EQ(Reads(), 0);

  gShellShared.englishUi = 0;
  // Setting the state back stands for another failed read, which is reported anew, this time in
  // Japanese.
  gDefinitionFileState.entries[kDefMtl].loadState = kDefNotFound;
  ReloadChangedDefinitionFiles(kWindow);
  ASSERT_EQ(rec.boxes.size(), 4u);
  EXPECT_EQ(rec.boxes[3].text, "機械定義ファイルが見つかりません。");
}

// A file that was loaded and then vanished is treated differently from one never found: its entry
// stays kDefLoaded, so the check goes on watching the path.
TEST_F(ReloadTest, AFileRemovedAndRestoredKeepsItsTablesAndIsReadWhenBack) {
  std::string path = Load(kDefTtl, "atc.ttl");
  test::ServiceRecorder rec;
  ASSERT_EQ(RemoveFile(path), 1);
  ReloadChangedDefinitionFiles(kWindow);
  ASSERT_EQ(rec.boxes.size(), 1u);
  EXPECT_EQ(rec.boxes[0].text, "The TTL-file is not found.");
  EXPECT_EQ(gToolReads, 0);  // what was read stays
  EXPECT_EQ(gToolTable.tools[1].defined, 1);
  EXPECT_EQ(gDefinitionFileState.entries[kDefTtl].loadState, kDefLoaded);
  ReloadChangedDefinitionFiles(kWindow);
  EXPECT_EQ(rec.boxes.size(), 1u);

  // Both the time and the diameter change, so tools[1].D going from 10 to 12 shows that the new
  // text was really read.
  Touch(path, 300, "MAGAZINE 1 BALL 12, 50\n");
  ReloadChangedDefinitionFiles(kWindow);
  ASSERT_EQ(rec.boxes.size(), 2u);
  EXPECT_EQ(rec.boxes[1].text, "Because the TTL-file has been update, it reads.");
  EXPECT_EQ(gToolReads, 1);
  EXPECT_EQ(gToolTable.tools[1].D, 12.0f);
  ReloadChangedDefinitionFiles(kWindow);
  EXPECT_EQ(rec.boxes.size(), 2u);

  // Put back as it was (same time): nothing to read, but a later removal is
  // reported again.
  ASSERT_EQ(RenameFile(path, path + ".moved"), 1);
  ReloadChangedDefinitionFiles(kWindow);
  ASSERT_EQ(RenameFile(path + ".moved", path), 1);
  // This check sees the file back with its time of 300 seconds, because renaming keeps it, and so
  // it reads nothing. It also ends the reported absence, without which the removal below would go
  // unmentioned.
  ReloadChangedDefinitionFiles(kWindow);
  EXPECT_EQ(rec.boxes.size(), 3u);
  EXPECT_EQ(gToolReads, 1);
  ASSERT_EQ(RemoveFile(path), 1);
  ReloadChangedDefinitionFiles(kWindow);
  EXPECT_EQ(rec.boxes.size(), 4u);
}

// Reading in the middle of a run would swap the tables the run is using. The check has to leave
// everything alone and still find the changes afterwards.
TEST_F(ReloadTest, AChangeDuringARunIsReadAtTheFirstCheckAfterIt) {
  std::string ttl = Load(kDefTtl, "atc.ttl");
  std::string ctl = Load(kDefCtl, "hanuc.ctl");
  gDefinitionFileState.entries[kDefMtl].loadState = kDefNotFound;
  test::ServiceRecorder rec;
  rec.runActive = 1;
  Touch(ttl, 200, "MAGAZINE 1 BALL 12, 50\n");
  Touch(ctl, 200, "NAME COLOR 255,0,0,1,2,3\n");
  // Repeated to show that a skipped check does not use up the change, for instance by storing the
  // new time.
  for (int i = 0; i < 3; ++i) ReloadChangedDefinitionFiles(kWindow);
  EXPECT_TRUE(rec.boxes.empty());
  EXPECT_EQ(Reads(), 0);
  // What the run works with stays as it was.
  EXPECT_EQ(gControllerSettings.nameBackColor[2], 255);
  EXPECT_EQ(gToolTable.tools[1].D, 10.0f);
  EXPECT_EQ(gDefinitionFileState.reloadCheckState, 1);

  rec.runActive = 0;
  ReloadChangedDefinitionFiles(kWindow);
  // Two boxes are for the changed tool and controller files, and the third is for the machine file
  // marked as not found.
  EXPECT_EQ(rec.boxes.size(), 3u);
  EXPECT_EQ(gControllerSettings.nameBackColor[2], 3);
  EXPECT_EQ(gToolTable.tools[1].D, 12.0f);
  EXPECT_EQ(gToolReads, 1);
  EXPECT_EQ(gControllerReads, 1);
  ReloadChangedDefinitionFiles(kWindow);
  EXPECT_EQ(rec.boxes.size(), 3u);
}

TEST_F(ReloadTest, NothingIsLookedAtOutsideTheStartFolder) {
  std::string ctl = Load(kDefCtl, "hanuc.ctl");
  test::TempDir elsewhere;
  test::ServiceRecorder rec;
  Touch(ctl);
  {
    // Lasts until the closing brace. The next check runs in the start folder again and must still
    // find the change that this one passed over.
    test::ScopedCurrentDir away(elsewhere.path());
    ReloadChangedDefinitionFiles(kWindow);
  }
  EXPECT_TRUE(rec.boxes.empty());
  EXPECT_EQ(gDefinitionFileState.reloadCheckState, 1);
  ReloadChangedDefinitionFiles(kWindow);
  EXPECT_EQ(rec.boxes.size(), 1u);
  EXPECT_EQ(gControllerReads, 1);
}

// A box whose message loop lets the main window paint: the paint's check must
// not start a second one.
int gNestedBoxes = 0;
// Holds the reloadCheckState seen by the latest box.
int gStateInBox = 0;
// Plays the part of a box during which the window paints: it starts another check while the outer
// one is still waiting for the answer.
int NestingBox(WindowHandle owner, const char*, const char*, unsigned) {
  ++gNestedBoxes;
  gStateInBox = gDefinitionFileState.reloadCheckState;
  ReloadChangedDefinitionFiles(owner);
  return kIdOk;
}

TEST_F(ReloadTest, ChecksNeverNestFromTheMessageLoopOfTheirBoxes) {
  std::string ttl = Load(kDefTtl, "atc.ttl");
  std::string mtl = Load(kDefMtl, "oguma.mtl");
  test::ServiceRecorder rec;
  gShellHooks.messageBox = NestingBox;
  gNestedBoxes = 0;
  Touch(ttl);
  Touch(mtl);
  ReloadChangedDefinitionFiles(kWindow);
  // One box for each changed file. Had an inner check gone ahead, the machine file would have been
  // handled inside the first box.
  EXPECT_EQ(gNestedBoxes, 2);
  EXPECT_EQ(gStateInBox, 2);
  EXPECT_EQ(gToolReads, 1);
  EXPECT_EQ(gMachineReads, 1);
  EXPECT_EQ(gDefinitionFileState.reloadCheckState, 1);
}

// The event lists are compared whole, so they fix the order of the steps and also that nothing
// else happens.
TEST_F(ReloadTest, EachKindRefreshesWhatShowsIt) {
  std::string ttl = Load(kDefTtl, "atc.ttl");
  std::string ctl = Load(kDefCtl, "hanuc.ctl");
  std::string mtl = Load(kDefMtl, "oguma.mtl");
  test::ServiceRecorder rec;
  // The tool is drawn over the picture only when there is a work, so this has to be set for the
  // overlay events to appear.
  rec.workState = 1;
  gToolPosition.controlPoint[0] = 1.5;
  gToolPosition.controlPoint[2] = -4;

  Touch(ttl);
  ReloadChangedDefinitionFiles(kWindow);
  EXPECT_EQ(rec.events, (std::vector<std::string>{"title", "sound:toolchg", "toolDisplayPaint",
                                                  "acquireDc", "overlay", "triad", "releaseDc"}));
  ASSERT_EQ(rec.overlays.size(), 1u);
  EXPECT_EQ(rec.overlays[0].x, 1.5);
  EXPECT_EQ(rec.overlays[0].z, -4);

  // The controller-name field gets the new background: low 8 bits of each
  // part, as 0x00BBGGRR.
  rec.events.clear();
  // The last three numbers are the background. 286 is 0x11E and its low 8 bits are 0x1E; 20 is
  // 0x14 and 10 is 0x0A. With blue highest this gives 0x1E140A.
  Touch(ctl, 200, "NAME COLOR 255,0,0,10,20,286\n");
  ReloadChangedDefinitionFiles(kWindow);
  EXPECT_EQ(rec.events, (std::vector<std::string>{"controllerBrush", "sound:workset", "repaint"}));
  ASSERT_EQ(rec.controllerBrushes.size(), 1u);
  EXPECT_EQ(rec.controllerBrushes[0], 0x1E140Au);

  rec.events.clear();
  // INI ATTACHMENT picks number 2, whose first width is 30. That value must reach
  // gActiveAttachment, not just the machine table.
  Touch(mtl, 300, "TOOL CHANGE TIME = 9\nATTACHMENT 2 SQUARE 30,20\nINI ATTACHMENT 2\n");
  ReloadChangedDefinitionFiles(kWindow);
  EXPECT_EQ(rec.events, (std::vector<std::string>{"title", "sound:workset", "toolDisplayPaint",
                                                  "acquireDc", "overlay", "triad", "releaseDc"}));
  EXPECT_EQ(gMachineSettings.toolChangeTime, 9.0f);
  // The current tool was made current again and carries the new
  // machine's attachment.
  EXPECT_EQ(gActiveAttachment.defined, 1);
  EXPECT_EQ(gActiveAttachment.widths[0], 30.0f);

  // Without a work, or with TOOL DISPLAY off, the tool is not drawn; without
  // sound there is none.
  rec.events.clear();
  rec.workState = 0;
  gDefineSettings.soundEnabled = 0;
  // Every further change needs a time other than the one stored last, hence 200, 300, 400 and 500.
  Touch(mtl, 400);
  ReloadChangedDefinitionFiles(kWindow);
  EXPECT_EQ(rec.events, (std::vector<std::string>{"title", "toolDisplayPaint"}));
  rec.events.clear();
  rec.workState = 1;
  gDefineSettings.toolDisplay = 0;
  Touch(ttl, 500);
  ReloadChangedDefinitionFiles(kWindow);
  EXPECT_EQ(rec.events, (std::vector<std::string>{"title", "toolDisplayPaint"}));
}

TEST_F(ReloadTest, WithTheSyncPluginTheInfoPanelIsRedrawnBeforeTheTitle) {
  std::string folder = dir_.File("plugins");
  ASSERT_EQ(CreateFolder(folder), 1);
  // The plugin is copied under the file name that belongs to kosync, so that LoadPlugins finds it
  // in the new folder.
  std::filesystem::copy_file(
      std::filesystem::path(KORVEL_TEST_PLUGIN_DIR) / "testplug_sync_underscore.so",
      std::filesystem::path(folder) / PluginFileName("kosync"));
  ASSERT_EQ(LoadPlugins(folder), 1);
  std::string mtl = Load(kDefMtl, "oguma.mtl");
  test::ServiceRecorder rec;
  // With no sound and no work set, the one acquireDc and releaseDc pair in the list belongs to the
  // info panel.
  gDefineSettings.soundEnabled = 0;
  Touch(mtl);
  ReloadChangedDefinitionFiles(kWindow);
  EXPECT_EQ(rec.events, (std::vector<std::string>{"acquireDc", "infoPanel", "releaseDc", "title",
                                                  "toolDisplayPaint"}));
}

// Needs no fixture, as both folders are passed in as text.
TEST(ReloadFolderGuard, TheCurrentFolderMustBeTheStartFolder) {
  struct Case {
    const char* current;
    const char* start;
    bool expected;
  } cases[] = {
      {"/home/cam/jobs", "/home/cam/jobs/", true},
      {"/home/cam/jobs", "/home/cam/jobs", true},
      {"/home/CAM/Jobs", "/home/cam/jobs/", true},  // letter case does not count
      {"/home/cam/jobs/sub", "/home/cam/jobs/", false},
      {"/home/cam/job", "/home/cam/jobs/", false},
      {"/home/cam/jobs2", "/home/cam/jobs/", false},
      {"/", "/", true},  // a start at the root is checked like any other
      {"", "/", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsInStartFolder(c.current, c.start), c.expected) << c.current << " / " << c.start;
}

}  // namespace
}  // namespace korvel
