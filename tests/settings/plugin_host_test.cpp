/*
 * Runs the plug-in host against real shared libraries, copied into a temporary folder under the
 * file names the host searches for. The libraries log their calls to a file named by an
 * environment variable. The tests compare that log with what the host keeps in gPluginTable and
 * with the focus and menu requests caught by ServiceRecorder. The usual order is Install,
 * LoadPlugins, InitPluginsAndMenus, then CallPluginFreeEntries and UnloadPlugins. Later tests
 * follow the editor and sync entries into the settings and machine readers, and the last one
 * checks extension matching on plain strings.
 */
#include "settings/plugins/plugin_host.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dynamic_library.h"
#include "platform/file_io.h"
#include "settings/files/definition_files.h"
#include "settings/ini/startup_settings.h"
#include "settings/machine/machine_reader.h"
#include "settings/services/settings_state.h"
#include "support/program_start.h"
#include "support/recorders.h"
#include "support/temp_dir.h"

namespace korvel {
namespace {

namespace fs = std::filesystem;

// Made-up handle values: the tests only compare them with what the recorder caught.
const auto kWindow = reinterpret_cast<WindowHandle>(0x100);
const auto kMenu = reinterpret_cast<MenuHandle>(0x200);

// Each test assembles its own plug-in folder from the built test libraries,
// under the names the host looks for.
class PluginHostTest : public test::ProgramStart {
 protected:
  // The log path must be in the environment before the first library is loaded, because loading
  // already writes a LOAD entry.
  void SetUp() override {
    ProgramStart::SetUp();
    logPath_ = dir_.File("plugin.log");
    setenv("KORVEL_TEST_PLUGIN_LOG", logPath_.c_str(), 1);
    folder_ = dir_.File("plugins");
    ASSERT_EQ(CreateFolder(folder_), 1);
  }
  void TearDown() override {
    ProgramStart::TearDown();
    // Cleared only after the base class has torn down, so a library that logs during that step
    // still has its path.
    unsetenv("KORVEL_TEST_PLUGIN_LOG");
  }

  // Copies the test library "testplug_<built>.so" in as the plug-in of the
  // given base name ("koread" becomes libkoread.so).
  void Install(const std::string& built, const std::string& baseName,
               const std::string& folder = "") {
    // The error_code form of copy_file does not throw, so a failed copy is reported with its
    // source path. ASSERT_FALSE leaves only this helper, not the calling test, which then goes on
    // without the library.
    fs::path from = fs::path(KORVEL_TEST_PLUGIN_DIR) / ("testplug_" + built + ".so");
    fs::path to = fs::path(folder.empty() ? folder_ : folder) / PluginFileName(baseName);
    std::error_code ec;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    ASSERT_FALSE(ec) << from << ": " << ec.message();
  }

  // Reads the file anew on each call, so the result holds what has been logged up to that moment.
  std::vector<std::string> Log() const {
    std::vector<std::string> lines;
    std::istringstream in(test::ReadWholeFile(logPath_));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // The logged entries of one library, in order ("LOAD", "SUFFIX", ...).
  std::vector<std::string> LogOf(const std::string& baseName) const {
    std::vector<std::string> entries;
    // The space is the separator after the file name and is cut off with it: "libkoread.so NAME 1"
    // gives "NAME 1". Only a match at the start of the line counts.
    std::string file = PluginFileName(baseName) + " ";
    for (const std::string& line : Log())
      if (line.rfind(file, 0) == 0) entries.push_back(line.substr(file.size()));
    return entries;
  }

  // True while the library at this path is mapped into the process.
  bool Resident(const std::string& baseName) const {
    std::string path = JoinDirAndName(folder_, PluginFileName(baseName));
    // With RTLD_NOLOAD dlopen gives a handle only if the library is already loaded. That handle
    // still raises the reference count, so it must be closed again, or the check itself would keep
    // the library in the process after the host has released it.
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!h) return false;
    dlclose(h);
    return true;
  }

  // Parent of both paths below. The log lies beside the plug-in folder, so that folder holds
  // libraries only.
  test::TempDir dir_;
  std::string logPath_;
  std::string folder_;
};

using Entries = std::vector<std::string>;

// Follows one library of each family through its whole life. Five families have slots and three
// plug-ins stand alone, which makes the eight that LoadPlugins counts.
TEST_F(PluginHostTest, EveryFamilyIsLoadedResolvedNamedAndReleased) {
  Install("read", "koread");
  Install("sim", "kosim");
  Install("load", "koload");
  Install("mod", "komod");
  Install("save", "kosave");
  Install("nccom", "konccom");
  Install("editor", "koeditor");
  Install("sync_underscore", "kosync");
  test::ServiceRecorder rec;

  EXPECT_EQ(LoadPlugins(folder_), 8);
  // A reference to the live table, as is "read" below, so the checks after UnloadPlugins see the
  // cleared slots and not an earlier copy.
  const PluginTable& t = gPluginTable;
  for (int f = 0; f < kMultiPluginFamilies; ++f) EXPECT_EQ(t.families[f].count, 1) << f;
  const PluginSlot& read = t.families[kPluginRead].slots[0];
  ASSERT_NE(read.handle, nullptr);
  EXPECT_NE(read.entries[kReadOpen], nullptr);
  EXPECT_NE(read.entries[kReadPath], nullptr);
  EXPECT_EQ(read.entries[kReadTool], nullptr);  // optional and absent
  EXPECT_STREQ(read.suffix, ".tnc;.TAP");
  ASSERT_EQ(read.pathColorCount, 3);
  EXPECT_EQ(read.pathColors[0], 0x0000FFu);
  EXPECT_EQ(read.pathColors[2], 0xFF0000u);
  EXPECT_STREQ(t.families[kPluginLoad].slots[0].suffix, ".tlw");
  EXPECT_STREQ(t.families[kPluginSave].slots[0].suffix, ".tsw");
  EXPECT_STREQ(t.families[kPluginSim].slots[0].suffix, "");
  // Holds the slot number plus one, so that 0 can mean that no library of that name is loaded.
  EXPECT_EQ(t.modSlotByName[0], 1);
  // This library has one of the two tool entries. The other stays null and does not keep the
  // library from being accepted.
  EXPECT_NE(t.ncCom.entries[kNcComToolF], nullptr);
  EXPECT_EQ(t.ncCom.entries[kNcComTool], nullptr);
  EXPECT_NE(t.editor.entries[kEditorJump], nullptr);
  EXPECT_NE(t.sync.entries[kSyncPut], nullptr);  // found as "_KOSYNCPUT"
  EXPECT_NE(t.sync.entries[kSyncInit], nullptr);
  // Before the main window exists only SUFFIX and PATHCOLOR have been called.
  EXPECT_EQ(LogOf("koread"), (Entries{"LOAD", "SUFFIX", "PATHCOLOR"}));
  // A simulation library has no suffix list to ask for, so its log stops at LOAD until the main
  // window exists.
  EXPECT_EQ(LogOf("kosim"), (Entries{"LOAD"}));

  // The last argument is the language value: 1 gives English names and 0 Japanese ones. It reaches
  // the libraries as the number in their NAME entry.
  InitPluginsAndMenus(kWindow, kMenu, 1);
  ASSERT_EQ(rec.focusCalls.size(), 1u);
  EXPECT_EQ(rec.focusCalls[0], kWindow);
  EXPECT_STREQ(read.name, "Test reader");
  EXPECT_STREQ(t.families[kPluginSim].slots[0].name, "Test simulation or F8");
  EXPECT_STREQ(t.families[kPluginMod].slots[0].name, "Test modify");
  // Only the simulation, modify and konccom libraries get a menu item. The read library is named
  // too, but has none.
  ASSERT_EQ(rec.menuInserts.size(), 3u);
  const auto& sim = rec.menuInserts[0];
  EXPECT_EQ(sim.text, "Test simulation or F8");
  EXPECT_EQ(sim.menu, static_cast<void*>(kMenu));
  EXPECT_EQ(sim.topMenuIndex, 2);
  EXPECT_EQ(sim.position, 6);
  EXPECT_EQ(sim.commandId, 32951);
  // The simulation and modify items start out grayed, while the konccom item can be used at once.
  EXPECT_EQ(sim.grayed, 1);
  const auto& mod = rec.menuInserts[1];
  EXPECT_EQ(mod.text, "Test modify");
  EXPECT_EQ(mod.topMenuIndex, 1);
  EXPECT_EQ(mod.position, 13);
  EXPECT_EQ(mod.commandId, 32911);
  EXPECT_EQ(mod.grayed, 1);
  const auto& ncCom = rec.menuInserts[2];
  EXPECT_EQ(ncCom.text, "Disable konccom.dll(&N)");
  EXPECT_EQ(ncCom.topMenuIndex, 3);
  EXPECT_EQ(ncCom.position, 0);
  EXPECT_EQ(ncCom.commandId, 32931);
  EXPECT_EQ(ncCom.grayed, 0);
  // The slot keeps the command number of its menu item as well.
  EXPECT_EQ(t.families[kPluginSim].slots[0].menuItem.commandId, 32951);
  EXPECT_EQ(LogOf("koread"), (Entries{"LOAD", "SUFFIX", "PATHCOLOR", "INIT", "NAME 1"}));
  // The sync library is initialised but not asked for a name.
  EXPECT_EQ(LogOf("kosync"), (Entries{"LOAD", "INIT"}));
  EXPECT_EQ(LogOf("koeditor"), (Entries{"LOAD"}));  // no INIT, no naming

  // FREE goes to the libraries that were given INIT, so the editor is passed over. They all stay
  // loaded until UnloadPlugins.
  CallPluginFreeEntries();
  for (const char* name : {"koread", "kosim", "koload", "komod", "kosave", "konccom", "kosync"})
    EXPECT_EQ(LogOf(name).back(), "FREE") << name;
  EXPECT_EQ(LogOf("koeditor"), (Entries{"LOAD"}));

  UnloadPlugins();
  for (const char* name :
       {"koread", "kosim", "koload", "komod", "kosave", "konccom", "koeditor", "kosync"}) {
    // The UNLOAD entry shows that the library was told to end, and Resident that no reference to
    // it is left behind.
    EXPECT_EQ(LogOf(name).back(), "UNLOAD") << name;
    EXPECT_FALSE(Resident(name)) << name;
  }
  EXPECT_EQ(read.handle, nullptr);
  EXPECT_EQ(read.entries[kReadOpen], nullptr);
  EXPECT_EQ(t.editor.entries[kEditorJump], nullptr);
  EXPECT_EQ(t.families[kPluginRead].count, 1);  // counts never change
}

TEST_F(PluginHostTest, JapaneseInterfaceNamesAndMenuTexts) {
  Install("read", "koread");
  Install("sim", "kosim");
  Install("nccom", "konccom");
  test::ServiceRecorder rec;
  LoadPlugins(folder_);
  InitPluginsAndMenus(kWindow, kMenu, 0);
  EXPECT_STREQ(gPluginTable.families[kPluginRead].slots[0].name, "テスト読込");
  // Three libraries but two items, since the reader gets a name and no menu entry. The key text
  // and the konccom text follow the language as well.
  ASSERT_EQ(rec.menuInserts.size(), 2u);
  EXPECT_EQ(rec.menuInserts[0].text, "テスト加工 or F8キー");
  EXPECT_EQ(rec.menuInserts[1].text, "konccom.dllの無効化(&N)");
}

TEST_F(PluginHostTest, LibrariesFillSlotsInTheOrderTried) {
  // Only the third name present: it still takes slot 0.
  Install("read", "koread2");
  LoadPlugins(folder_);
  EXPECT_EQ(gPluginTable.families[kPluginRead].count, 1);
  EXPECT_NE(gPluginTable.families[kPluginRead].slots[0].handle, nullptr);
  EXPECT_EQ(LogOf("koread2"), (Entries{"LOAD", "SUFFIX", "PATHCOLOR"}));

  // komod and komod2: slots 0 and 1, and the by-name table says so.
  Install("mod", "komod");
  Install("mod", "komod2");
  LoadPlugins(folder_);
  EXPECT_EQ(gPluginTable.families[kPluginMod].count, 2);
  // One entry per name in the order tried, each slot plus one: komod in slot 0 gives 1, komod2 in
  // slot 1 gives 2, and the two absent names give 0.
  EXPECT_EQ(std::vector<int>(gPluginTable.modSlotByName, gPluginTable.modSlotByName + 4),
            (std::vector<int>{1, 0, 2, 0}));
}

TEST_F(PluginHostTest, AFourthLibraryIsNeverLoadedOnceThreeAreKept) {
  for (const char* name : {"kosim", "kosim1", "kosim2", "kosim3"}) Install("sim", name);
  test::ServiceRecorder rec;
  LoadPlugins(folder_);
  EXPECT_EQ(gPluginTable.families[kPluginSim].count, 3);
  // Opening a library writes LOAD, so an empty log proves that the fourth was not even opened to
  // be looked at.
  EXPECT_TRUE(LogOf("kosim3").empty());

  // Slot 0 and 1 are named for their F8 and F9 keys, slot 2 is not.
  InitPluginsAndMenus(kWindow, kMenu, 1);
  ASSERT_EQ(rec.menuInserts.size(), 3u);
  EXPECT_EQ(rec.menuInserts[0].text, "Test simulation or F8");
  EXPECT_EQ(rec.menuInserts[1].text, "Test simulation or F9");
  EXPECT_EQ(rec.menuInserts[2].text, "Test simulation");
  for (int s = 0; s < 3; ++s) {
    // Position and command number both count up with the slot: slot 2 is at position 8 with
    // command 32953.
    EXPECT_EQ(rec.menuInserts[s].position, 6 + s);
    EXPECT_EQ(rec.menuInserts[s].commandId, 32951 + s);
  }
}

TEST_F(PluginHostTest, LibrariesWithoutWhatTheFamilyNeedsAreDroppedAtOnce) {
  // Lacks PATH; then the key entry in "_" form with the rest plain; then no
  // plug-in at all.  A following good library takes the free slot.
  Install("read_lack", "koread");
  // The form of the key entry is expected of the other names too, so a library that mixes both
  // forms counts as incomplete.
  Install("read_mixed", "koread1");
  Install("none", "koread2");
  Install("read", "koread3");
  LoadPlugins(folder_);
  const PluginFamilySlots& read = gPluginTable.families[kPluginRead];
  EXPECT_EQ(read.count, 1);
  // The dropped libraries used up no slot: koread3, tried last, is in slot 0 and slot 1 is still
  // free.
  EXPECT_EQ(read.slots[1].handle, nullptr);
  for (const char* name : {"koread", "koread1", "koread2"}) {
    // No SUFFIX between the two entries: the host checks that the needed entries are there before
    // it calls any of them.
    EXPECT_EQ(LogOf(name), (Entries{"LOAD", "UNLOAD"})) << name;
    EXPECT_FALSE(Resident(name)) << name;
  }
  EXPECT_EQ(LogOf("koread3"), (Entries{"LOAD", "SUFFIX", "PATHCOLOR"}));
  EXPECT_TRUE(Resident("koread3"));
}

TEST_F(PluginHostTest, ALanguageValueChangedByOnePluginIsWhatTheNextOnesSee) {
  Install("sim_ja", "kosim");
  Install("mod", "komod");
  test::ServiceRecorder rec;
  LoadPlugins(folder_);
  InitPluginsAndMenus(kWindow, kMenu, 1);
  EXPECT_EQ(LogOf("kosim"), (Entries{"LOAD", "INIT", "NAME 1"}));
  // The simulation library was asked with 1 and left the value at 0, which is then what the modify
  // library is given.
  EXPECT_EQ(LogOf("komod"), (Entries{"LOAD", "INIT", "NAME 0"}));
  ASSERT_EQ(rec.menuInserts.size(), 2u);
  // The name itself is English because it was asked for with 1. The key text is chosen after that
  // call, from the value the plug-in left, and so is Japanese.
  EXPECT_EQ(rec.menuInserts[0].text, "Test simulation or F8キー");
  EXPECT_EQ(rec.menuInserts[1].text, "テスト修正");
}

TEST_F(PluginHostTest, ARefusedLibraryIsUnloadedAndItsEntriesForgotten) {
  // The refusing library comes first, so that the test also shows that the slot after it is still
  // initialised and named.
  Install("save_refuse", "kosave");
  Install("save", "kosave1");
  Install("nccom_refuse", "konccom");
  test::ServiceRecorder rec;
  LoadPlugins(folder_);
  const PluginFamilySlots& save = gPluginTable.families[kPluginSave];
  ASSERT_EQ(save.count, 2);
  InitPluginsAndMenus(kWindow, kMenu, 1);
  EXPECT_EQ(save.count, 2);  // the slot keeps its place
  EXPECT_EQ(save.slots[0].handle, nullptr);
  for (PluginProc e : save.slots[0].entries) EXPECT_EQ(e, nullptr);
  EXPECT_FALSE(Resident("kosave"));
  EXPECT_NE(save.slots[1].handle, nullptr);
  EXPECT_EQ(gPluginTable.ncCom.handle, nullptr);
  for (PluginProc e : gPluginTable.ncCom.entries) EXPECT_EQ(e, nullptr);
  // The konccom item would be the only one here, as save libraries get none, and it is left out
  // once konccom has refused.
  EXPECT_TRUE(rec.menuInserts.empty());

  CallPluginFreeEntries();
  UnloadPlugins();
  // After its refusal the library gets neither NAME nor FREE, and the later UnloadPlugins does not
  // unload it a second time.
  EXPECT_EQ(LogOf("kosave"), (Entries{"LOAD", "SUFFIX", "INIT", "UNLOAD"}));
  EXPECT_EQ(LogOf("kosave1"), (Entries{"LOAD", "SUFFIX", "INIT", "NAME 1", "FREE", "UNLOAD"}));
  EXPECT_EQ(LogOf("konccom"), (Entries{"LOAD", "INIT", "UNLOAD"}));
}

TEST_F(PluginHostTest, TextsWrittenPastTheirSizeAreCutAndTerminated) {
  Install("read_long", "koread");
  Install("sim_long", "kosim");
  Install("sim_long", "kosim1");
  test::ServiceRecorder rec;
  LoadPlugins(folder_);
  const PluginSlot& read = gPluginTable.families[kPluginRead].slots[0];
  // Nine characters are kept, with the terminator after them.
  EXPECT_EQ(std::string(read.suffix), std::string(9, 'x'));
  // The colour count is held at ten, and the last colour kept is the one with index 9.
  EXPECT_EQ(read.pathColorCount, 10);
  EXPECT_EQ(read.pathColors[9], 0x090909u);

  InitPluginsAndMenus(kWindow, kMenu, 1);
  EXPECT_EQ(std::string(read.name), std::string(49, 'x'));
  // The key suffix always shows whole; the name gives way.
  const PluginSlot* sim = gPluginTable.families[kPluginSim].slots;
  // A name holds 49 bytes. " or F8" takes 6 of them, which leaves 43 for the plug-in's own text.
  EXPECT_EQ(std::string(sim[0].name), std::string(43, 'x') + " or F8");
  EXPECT_EQ(std::string(sim[1].name), std::string(43, 'x') + " or F9");
  ASSERT_EQ(rec.menuInserts.size(), 2u);
  // The menu shows the cut name from the slot, not the longer text the library wrote.
  EXPECT_EQ(rec.menuInserts[0].text, sim[0].name);

  // Starts over from a fresh state, so that the same libraries can be named with the longer
  // Japanese key text. That leaves 49 - 12 = 37 bytes for the name.
  ResetSettingsState();
  setenv("KORVEL_TEST_PLUGIN_LOG", logPath_.c_str(), 1);
  LoadPlugins(folder_);
  InitPluginsAndMenus(kWindow, kMenu, 0);
  const std::string ja = " or F8キー";  // 12 bytes
  EXPECT_EQ(std::string(gPluginTable.families[kPluginSim].slots[0].name),
            std::string(49 - ja.size(), 'x') + ja);
}

TEST_F(PluginHostTest, AMenuNameCutForItsKeyKeepsWholeCharacters) {
  Install("sim_long_utf8", "kosim");
  LoadPlugins(folder_);
  InitPluginsAndMenus(kWindow, kMenu, 1);
  std::string expected;
  // The key text leaves room for 43 bytes and each character takes 3, so 14 whole ones fit. The
  // finished name is 48 bytes long, one less than the limit.
  for (int i = 0; i < 14; ++i) expected += "工";  // 42 bytes; 43 would split one
  EXPECT_EQ(std::string(gPluginTable.families[kPluginSim].slots[0].name), expected + " or F8");
}

TEST_F(PluginHostTest, OnlyAbsoluteFoldersAreSearchedAndNeverTheCurrentOne) {
  Install("read", "koread");
  // The library lies in the current folder during the whole test, so any search that fell back to
  // that folder would find it.
  test::ScopedCurrentDir cwd(folder_);
  // A relative folder names nothing, even the current folder that holds it.
  EXPECT_EQ(LoadPlugins("."), 0);
  EXPECT_EQ(LoadPlugins("plugins/.."), 0);
  EXPECT_EQ(LoadPlugins(""), 0);
  // Another folder: the library in the current folder is not looked at.
  std::string empty = dir_.File("empty");
  ASSERT_EQ(CreateFolder(empty), 1);
  EXPECT_EQ(LoadPlugins(empty), 0);
  EXPECT_TRUE(LogOf("koread").empty());
  // A bare name would make dlopen search the system's library folders, and "./" would resolve
  // against the current folder. The loader turns both away and the log stays empty.
  EXPECT_EQ(LoadDynamicLibrary("libkoread.so"), nullptr);
  EXPECT_EQ(LoadDynamicLibrary("./libkoread.so"), nullptr);
  EXPECT_TRUE(LogOf("koread").empty());

  // The same folder given as an absolute path does load, so the zeros above come from the form of
  // the path and not from a bad library.
  EXPECT_EQ(LoadPlugins(folder_), 1);
}

TEST_F(PluginHostTest, TheProgramFolderHoldsNoTestPlugins) {
  // The default folder is the program's own; the test libraries are built
  // elsewhere and under other names, so nothing is found there.
  EXPECT_EQ(LoadPlugins(), 0);
  // canonical resolves links and dots, so two spellings of one folder cannot pass as different. It
  // throws if either folder is missing.
  EXPECT_NE(fs::canonical(KORVEL_TEST_PLUGIN_DIR), fs::canonical(ProgramDirectory()));
}

TEST_F(PluginHostTest, EditorTextEntriesAreBoundedAndTheEditorCanBeDropped) {
  Install("editor", "koeditor");
  LoadPlugins(folder_);
  SinglePlugin& editor = gPluginTable.editor;
  ASSERT_NE(editor.handle, nullptr);

  char program[kPluginExecTextSize] = "notepad";
  // The entry gets the buffer with the present value in it and may replace or extend it. Here the
  // program is replaced, while the option below is extended.
  CallPluginTextEntry(editor.entries[kEditorExecProgram], program, kPluginExecTextSize);
  EXPECT_STREQ(program, "/opt/editor/bin/edit");
  char option[kPluginExecTextSize] = "%1";
  CallPluginTextEntry(editor.entries[kEditorExecOption], option, kPluginExecTextSize);
  EXPECT_STREQ(option, "%1 -line %2");
  // The plug-in appends to a value that already fills the buffer: the
  // result is cut at the size, not written over what lies behind it.
  char full[kPluginExecTextSize];
  std::memset(full, 'o', sizeof full - 1);
  full[sizeof full - 1] = '\0';
  CallPluginTextEntry(editor.entries[kEditorExecOption], full, kPluginExecTextSize);
  // The 255 letters already there are kept, and nothing of the appended text fits before the
  // terminator.
  EXPECT_EQ(std::strlen(full), 255u);
  // No entry: the value stays.
  CallPluginTextEntry(nullptr, option, kPluginExecTextSize);
  EXPECT_STREQ(option, "%1 -line %2");

  ResetEditorPluginAndExecOption();
  EXPECT_EQ(editor.handle, nullptr);
  for (PluginProc e : editor.entries) EXPECT_EQ(e, nullptr);
  EXPECT_FALSE(Resident("koeditor"));
  EXPECT_EQ(LogOf("koeditor").back(), "UNLOAD");
}

TEST_F(PluginHostTest, TheSettingsReaderAsksTheEditorPluginAndLosesItWhenDropped) {
  Install("editor", "koeditor");
  test::TempDir start;
  test::TempDir program;
  test::ScopedCurrentDir cwd(start.path());
  // The start folder holds the ini file. Its EXEC_OPTION is the value the plug-in later appends
  // to, while its EXEC_PROGRAM is replaced.
  start.Write("korvel.ini", "[ExecEditor]\nEXEC_PROGRAM=notepad\nEXEC_OPTION=%1 +%2\n");
  gCommandLineSettings.programName = program.File("korvel");
  LoadPlugins(folder_);
  // LoadPlugins hands the two text entries over to the settings reader, so it must run before
  // ReadStartupSettings.
  ASSERT_NE(gEditorPluginEntries.execProgram, nullptr);
  ASSERT_NE(gEditorPluginEntries.execOption, nullptr);
  ReadStartupSettings();
  EXPECT_EQ(gEditorSettings.execProgram, "/opt/editor/bin/edit");
  EXPECT_EQ(gEditorSettings.execOption, "%1 +%2 -line %2");

  // Dropped by the editor link: the option is read again, without it.
  ResetEditorPluginAndExecOption();
  EXPECT_EQ(gEditorPluginEntries.execProgram, nullptr);
  EXPECT_EQ(gEditorPluginEntries.execOption, nullptr);
  // What the plug-in had added is gone, because the option comes fresh from the ini file and is
  // not cut back from the old value.
  EXPECT_EQ(gEditorSettings.execOption, "%1 +%2");
  start.Write("korvel.ini", "[ExecEditor]\nEXEC_PROGRAM=notepad\n");
  ResetEditorPluginAndExecOption();
  // With no EXEC_OPTION in the file the default "%1" applies. The call also works when the editor
  // plug-in is already gone.
  EXPECT_EQ(gEditorSettings.execOption, "%1");
}

TEST_F(PluginHostTest, TheMachineReaderGivesTheSyncPluginTheMachineName) {
  Install("sync_underscore", "kosync");
  LoadPlugins(folder_);
  // The machine reader reaches the plug-in only through this hook, which the test sets itself.
  gMachineSyncHooks.syncGetName = &SyncPluginGetName;
  std::string mtl = dir_.Write("oguma.mtl", "NAME TEST MACHINE\n");
  gDefinitionFileState.entries[kDefMtl].path = mtl;
  ReadMachineTable();
  EXPECT_EQ(gMachineSettings.syncGetPutEnabled, 1);
  // "TEST MACHINE" from the NAME line is 12 characters long.
  EXPECT_EQ(LogOf("kosync").back(), "GETNAME 12");

  // Once the library is gone nothing is called.
  UnloadPlugins();
  // Counted after the unload, so that the UNLOAD entry is already included.
  const std::size_t calls = LogOf("kosync").size();
  // Cleared so that a 1 left from the first reading cannot pass for a new one. The hook is still
  // set, yet no call may reach the library.
  gMachineSettings.syncGetPutEnabled = 0;
  ReadMachineTable();
  EXPECT_EQ(gMachineSettings.syncGetPutEnabled, 0);
  EXPECT_EQ(LogOf("kosync").size(), calls);
}

TEST(PluginExtension, MatchesTheListIgnoringCase) {
  // Any value but null will do: the function only needs to know whether the slot has a library.
  const auto lib = reinterpret_cast<LibraryHandle>(0x1);
  struct Case {
    LibraryHandle library;
    const char* name;
    const char* list;
    int expected;
  } cases[] = {
      {lib, "part.TNC", ".tnc;.TAP", 1},
      {lib, "PART.tap", ".tnc;.TAP", 1},
      {lib, "part.nc", ".tnc;.TAP", 0},
      {lib, "part.tapx", ".tnc;.TAP", 0},
      {nullptr, "part.tnc", ".tnc;.TAP", 0},  // no library in the slot
      {lib, "part.tnc", "", 0},
      {lib, "part.tnc", ";;", 0},  // empty entries name nothing
      {lib, "part.tnc", ".tnc;", 1},
      {lib, "c", ".tnc", 0},
  };
  // The whole extension must match: ".tapx" is not ".TAP", and the name "c" is not enough for
  // ".tnc" although it ends the same way.
  for (const Case& c : cases)
    EXPECT_EQ(MatchesPluginExtension(c.library, c.name, c.list), c.expected)
        << c.name << " / " << c.list;
}

}  // namespace
}  // namespace korvel
