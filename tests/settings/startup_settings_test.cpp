/*
 * Checks how the command line, the settings file and the files on disk at start end up in the
 * global settings structures. Each settings test first fills its inputs, such as
 * gCommandLineSettings and files in the start or program folder, then runs ReadStartupSettings or
 * ReadIni, and last compares the globals. The order matters because the read consumes those inputs
 * and overwrites the globals. A test that needs a second start calls Restart and sets its inputs
 * after that call. The tests at the end cover the system version and the processor count.
 */
#include "settings/ini/startup_settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "platform/system_info.h"
#include "settings/files/definition_files.h"
#include "settings/ini/color_settings.h"
#include "settings/ini/define_settings.h"
#include "settings/services/view_services.h"
#include "settings/tools/tool_table.h"
#include "settings_test_env.h"

namespace korvel {
namespace {

using test::SettingsStart;

// Neither folder holds a korvel.ini here. The expected structures are default-constructed and only
// fields that depend on a folder or on a default word are set by hand, so a new default that
// differs from its member initialiser has to be added here.
TEST_F(SettingsStart, MissingFileGivesEveryDefault) {
  ReadStartupSettings();
  EXPECT_EQ(gProgramPaths.startFolder, StartFolder());
  EXPECT_EQ(gProgramPaths.programFolder, ProgramFolder());
  // Nowhere to be found: the file will be created in the program folder.
  EXPECT_EQ(gProgramPaths.settingsFilePath, ProgramFolder() + "korvel.ini");
  // HELP/index.htm is not in the start folder, so the path falls back to the program folder. The
  // relative form has its own test below.
  EXPECT_EQ(gProgramPaths.helpPagePath, ProgramFolder() + "HELP/index.htm");
  EXPECT_EQ(gOsVersion.code, kCurrentOsVersionCode);

  TableSettings table;
  table.ttlDir = table.ctlDir = table.mtlDir = StartFolder();
  EXPECT_EQ(gTableSettings, table);
  // The table folders point at the start folder, yet none of the three files is there, so each
  // path ends in the program folder without a check that the file exists.
  EXPECT_EQ(gDefinitionFileState.entries[kDefTtl].path, ProgramFolder() + "atc.ttl");
  EXPECT_EQ(gDefinitionFileState.entries[kDefCtl].path, ProgramFolder() + "hanuc.ctl");
  EXPECT_EQ(gDefinitionFileState.entries[kDefMtl].path, ProgramFolder() + "oguma.mtl");

  DmfSettings dmf;
  dmf.dmfDir = dmf.startupDmfDir = StartFolder();
  EXPECT_EQ(gDmfSettings, dmf);
  EXPECT_EQ(gWorkDefinitionBox, WorkDefinitionBox{});
  EXPECT_EQ(gWorkAnchorSpec, WorkAnchorSpec{});
  EXPECT_EQ(gBasicModelAtStart, 0);

  OutputSettings out;
  out.ncDir = StartFolder();
  EXPECT_EQ(gOutputSettings, out);
  OptimizeSettings opt;
  opt.optAirCut = 1;  // the default word ESCAPE
  opt.cutData = 0;    // NO
  EXPECT_EQ(gOptimizeSettings, opt);

  EditorSettings editor;
  editor.ttlEditor = editor.ctlEditor = editor.mtlEditor = "notepad";
  editor.iniEditor = editor.defEditor = editor.monEditor = "notepad";
  EXPECT_EQ(gEditorSettings, editor);
  EXPECT_EQ(gEditorKind, 0);
  EXPECT_EQ(gSavedWindowState, SavedWindowState{});
  EXPECT_EQ(gMouseSettings, MouseSettings{});
  EXPECT_EQ(gSyncSettings, SyncSettings{});

  EXPECT_EQ(gToolTable.maxMagazine, 200);
  // One entry more than maxMagazine, so index 200 itself is a valid tool slot.
  EXPECT_EQ(gToolTable.tools.size(), 201u);
  EXPECT_EQ(gPitchSettings.gridPitch, 1.0);
  EXPECT_EQ(gPitchSettings.movePitch, 1.0);
  EXPECT_EQ(gViewState.perspective, 1);
  EXPECT_FLOAT_EQ(gViewState.azimuth, 315.0f);
  EXPECT_FLOAT_EQ(gViewState.initialElevation, 45.0f);
  EXPECT_EQ(gInfoPanelFields.ncLineLabel, (PanelRect{140, 0, 220, 15}));
  EXPECT_EQ(gInfoPanelFields.statusBarEdges[0], 140);
  EXPECT_EQ(gInfoPanelFields.statusBarEdges[1], 190);
  EXPECT_EQ(gInfoPanelFields.list1[0][0], (PanelRect{5, 150, 135, 165}));
  EXPECT_EQ(gInfoPanelFields.list2[6][1], (PanelRect{65, 423, 135, 438}));
  EXPECT_TRUE(recorder_->boxes.empty());
}

// One key line and the field it sets.  Each case reads a file of its own.
struct KeyCase {
  // Section name without brackets; the loop adds them.
  const char* section;
  // May hold several keys split by a line break, for fields whose value depends on two keys, such
  // as SYNC NO with SYNC TOTAL.
  const char* line;
  // A function and not a value, because the global has to be read after the file was. Returning
  // double lets one table cover int and floating-point fields, as small integers convert exactly.
  std::function<double()> field;
  double expected;
};

// The odd rows fix how values are read. SAVE_LEVEL=30 counts as 3, while 0 and 4 both give 1.
// DATA_LEVEL 2 keeps only the backup, 3 only the line numbers, 4 neither. ESCAPE-WIDTH=W 2.5 skips
// the letter and gives 2.5; a text without a number gives 0. An unknown OPT-AIRCUT word has its
// own code 3, while an unknown CUT-DATA word counts as OPEN, 2. BINARY and BINARY-OPEN must stay
// apart, although one begins with the other.
TEST_F(SettingsStart, KeyLinesToFields) {
  // SYNC NO counts from 1 in the file and from 0 in the field, so 3 becomes 2. It is then held
  // within the instance count: 9 with a total of 4 gives 3, and 0 or -3 gives 0. With a total of 0
  // the limit is the block's 8 copies, so 300 gives 7. SYNC DISPLAY=1 takes effect only together
  // with SHARE MODE=YES.
  const KeyCase cases[] = {
      {"DMFdata", "SAVE_LEVEL=3", [] { return gDmfSettings.workSaveLevel; }, 3},
      {"DMFdata", "SAVE_LEVEL=30", [] { return gDmfSettings.workSaveLevel; }, 3},
      {"DMFdata", "SAVE_LEVEL=2", [] { return gDmfSettings.workSaveLevel; }, 2},
      {"DMFdata", "SAVE_LEVEL=0", [] { return gDmfSettings.workSaveLevel; }, 1},
      {"DMFdata", "SAVE_LEVEL=4", [] { return gDmfSettings.workSaveLevel; }, 1},
      {"DMFdata", "DATA_LEVEL=2", [] { return gDmfSettings.workDataLevel.keepBackup; }, 1},
      {"DMFdata", "DATA_LEVEL=2", [] { return gDmfSettings.workDataLevel.keepLineNumbers; }, 0},
      {"DMFdata", "DATA_LEVEL=3", [] { return gDmfSettings.workDataLevel.keepBackup; }, 0},
      {"DMFdata", "DATA_LEVEL=3", [] { return gDmfSettings.workDataLevel.keepLineNumbers; }, 1},
      {"DMFdata", "DATA_LEVEL=4", [] { return gDmfSettings.workDataLevel.keepBackup; }, 0},
      {"DMFdata", "DATA_LEVEL=4", [] { return gDmfSettings.workDataLevel.keepLineNumbers; }, 0},
      {"DMFdata", "STL FILTER=on", [] { return gDmfSettings.stlFilter; }, 1},
      {"DMFdata", "BOTTOM FILTER=YES", [] { return gDmfSettings.bottomFilter; }, 2},
      {"DMFdata", "BOTTOM FILTER=ON", [] { return gDmfSettings.bottomFilter; }, 1},
      {"DMFdata", "BOTTOM FILTER=OFF", [] { return gDmfSettings.bottomFilter; }, 0},
      {"DMFdata", "STL CHECK=ON", [] { return gDmfSettings.stlCheck; }, 1},
      {"DMFdata", "VALUE TYPE=INTEGER", [] { return gDmfSettings.integerHeightMode; }, 1},
      {"DMFdata", "SHARE MODE=YES\nSYNC DISPLAY=1", [] { return gDmfSettings.syncDisplay; }, 1},
      {"DMFdata", "SHARE MODE=NO\nSYNC DISPLAY=1", [] { return gDmfSettings.syncDisplay; }, 0},
      {"OUTPUTdata", "CREATE MODE(VERIFY)=APPEN", [] { return gOutputSettings.createModeVerify; },
       1},
      {"OUTPUTdata", "CREATE MODE(LENGTH)=APP", [] { return gOutputSettings.createModeLength; }, 0},
      {"OUTPUTdata", "NAMING MODE(LENGTH)=FIXED", [] { return gOutputSettings.namingModeLength; },
       1},
      {"OUTPUTdata", "NAMING MODE(LENGTH)=auto", [] { return gOutputSettings.namingModeLength; },
       2},
      {"OUTPUTdata", "NAMING MODE(VERIFY)=AUTO", [] { return gOutputSettings.namingModeVerify; },
       2},
      {"OUTPUTdata", "MACHINE TYPE=LATHE", [] { return gOutputSettings.machineType; }, 2},
      {"Optimize", "V-VALUE=TORQUE", [] { return gOptimizeSettings.valueKind; }, 1},
      {"Optimize", "OPT-CUT=NO", [] { return gOptimizeSettings.optCut; }, 0},
      {"Optimize", "OPT-CUT=ESCAPE", [] { return gOptimizeSettings.optCut; }, 2},
      {"Optimize", "OPT-AIRCUT=MAXOPTF", [] { return gOptimizeSettings.optAirCut; }, 2},
      {"Optimize", "OPT-AIRCUT=WHATEVER", [] { return gOptimizeSettings.optAirCut; }, 3},
      {"Optimize", "CUT-DATA=OPEN", [] { return gOptimizeSettings.cutData; }, 2},
      {"Optimize", "CUT-DATA=SOMETHING", [] { return gOptimizeSettings.cutData; }, 2},
      {"Optimize", "CUT-DATA=YES", [] { return gOptimizeSettings.cutData; }, 1},
      {"Optimize", "CUT-DATA=BINARY-OPEN", [] { return gOptimizeSettings.cutData; }, 4},
      {"Optimize", "CUT-DATA=BINARY", [] { return gOptimizeSettings.cutData; }, 3},
      {"Optimize", "OPT-NC=YES", [] { return gOptimizeSettings.optNc; }, 1},
      {"Optimize", "OPT-NC=NO", [] { return gOptimizeSettings.optNc; }, 0},
      {"Optimize", "V-APPROACH=5.0", [] { return gOptimizeSettings.approachDistance; }, 0.0},
      {"Optimize", "ESCAPE-WIDTH=W 2.5", [] { return gOptimizeSettings.escapeWidth; }, 2.5},
      {"Optimize", "ESCAPE-HEIGHT=abc", [] { return gOptimizeSettings.escapeHeight; }, 0.0},
      {"Optimize", "PEAK FILTER=OFF", [] { return gOptimizeSettings.peakFilter; }, 0},
      {"ExecEditor", "EXEC_MACRO_NO=3", [] { return gEditorSettings.execMacroNo; }, 3},
      {"ExecEditor", "SELECT OPEN=YES", [] { return gEditorSettings.selectOpen; }, 1},
      {"ExecEditor", "CLOSE END=yes", [] { return gEditorSettings.closeEnd; }, 1},
      {"Mouse", "MOVE SWITCH=RBUTTONDOWN", [] { return gMouseSettings.moveSwitch; }, 1},
      {"Mouse", "MOVE SWITCH=RBUTTONCLICK", [] { return gMouseSettings.moveSwitch; }, 0},
      {"Mouse", "WHEEL ZOOM=REVERSE", [] { return gMouseSettings.wheelZoomReverse; }, 1},
      {"Save", "DISPLAY=1", [] { return gSavedWindowState.display; }, 1},
      {"Save", "X=-7", [] { return gSavedWindowState.x; }, -7},
      {"Save", "SCREENS=3", [] { return gSavedWindowState.screens; }, 3},
      {"Save", "SHOW=x", [] { return gSavedWindowState.show; }, 0},
      {"Sync", "SYNC MODE=SYNC", [] { return gSyncSettings.syncMode; }, 1},
      {"Sync", "SYNC MODE=MAPFILE", [] { return gSyncSettings.syncMode; }, 2},
      {"Sync", "SYNC TOTAL=8\nSYNC NO=0", [] { return gSyncSettings.syncInstanceIndex; }, 0},
      {"Sync", "SYNC TOTAL=8\nSYNC NO=-3", [] { return gSyncSettings.syncInstanceIndex; }, 0},
      {"Sync", "SYNC TOTAL=8\nSYNC NO=3", [] { return gSyncSettings.syncInstanceIndex; }, 2},
      // The shared block holds 8 copies and their control byte, no more.
      {"Sync", "SYNC TOTAL=20", [] { return gSyncSettings.syncInstanceCount; }, 8},
      {"Sync", "SYNC TOTAL=300", [] { return gSyncSettings.syncInstanceCount; }, 8},
      {"Sync", "SYNC TOTAL=-1", [] { return gSyncSettings.syncInstanceCount; }, 0},
      {"Sync", "SYNC TOTAL=4\nSYNC NO=9", [] { return gSyncSettings.syncInstanceIndex; }, 3},
      {"Sync", "SYNC TOTAL=0\nSYNC NO=300", [] { return gSyncSettings.syncInstanceIndex; }, 7},
  };
  for (const auto& c : cases) {
    // Neighbouring rows often expect the same value, such as 3 for both SAVE_LEVEL=3 and
    // SAVE_LEVEL=30, so a value left over from the row before would hide a failure.
    Restart();
    ReadIni(std::string("[") + c.section + "]\n" + c.line + "\n");
    EXPECT_DOUBLE_EQ(c.field(), c.expected) << "[" << c.section << "] " << c.line;
  }
}

// The texts are cut from the right to 9, 15 and 35 characters. The quotes around SHARE NAME keep
// its leading blanks, and these count towards the limit: two blanks and 33 digits remain.
TEST_F(SettingsStart, TextFieldsAreCutToTheirSize) {
  ReadIni(
      "[OUTPUTdata]\nVERIFY SUFFIX=abcdefghijklmnop\n"
      "[Optimize]\nOPT-NC SUFFIX=0123456789abcdefXYZ\n"
      "[Sync]\nSHARE NAME=\"  0123456789012345678901234567890123456789  \"\n");
  EXPECT_EQ(gOutputSettings.verifySuffix, "abcdefghi");
  EXPECT_EQ(gOptimizeSettings.optNcSuffix, "0123456789abcde");
  EXPECT_EQ(gSyncSettings.syncShareName, "  012345678901234567890123456789012");
}

// VIEW_P differs between the two files, so its value tells which one was really read, apart from
// the path that was recorded.
TEST_F(SettingsStart, TheProgramFoldersFileIsReadWhenTheStartFolderHasNone) {
  program_->Write("korvel.ini", "[Save]\nVIEW_P=1\n");
  ReadStartupSettings();
  EXPECT_EQ(gProgramPaths.settingsFilePath, ProgramFolder() + "korvel.ini");
  EXPECT_EQ(gSavedWindowState.viewP, 1);
  // The start folder's own file is preferred.
  start_->Write("korvel.ini", "[Save]\nVIEW_P=2\n");
  // The program folder's file is still in place, so both exist now and the result shows the order
  // of the search.
  Restart();
  ReadStartupSettings();
  EXPECT_EQ(gProgramPaths.settingsFilePath, StartFolder() + "korvel.ini");
  EXPECT_EQ(gSavedWindowState.viewP, 2);
}

// cfg/my.ini does not exist, while the program folder has a my.ini that a search would find. The
// given path must still be recorded and viewP must keep its default 0.
TEST_F(SettingsStart, ASettingsNameWithAFolderIsNeverMovedToTheProgramFolder) {
  program_->Write("my.ini", "[Save]\nVIEW_P=1\n");
  gCommandLineSettings.settingsFileGiven = 1;
  gCommandLineSettings.settingsFileName = start_->File("cfg/my.ini");
  ReadStartupSettings();
  EXPECT_EQ(gProgramPaths.settingsFilePath, start_->File("cfg/my.ini"));
  EXPECT_EQ(gSavedWindowState.viewP, 0);

  // A bare name goes the usual way.
  Restart();
  gCommandLineSettings.settingsFileName = "my.ini";
  ReadStartupSettings();
  EXPECT_EQ(gProgramPaths.settingsFilePath, ProgramFolder() + "my.ini");
  EXPECT_EQ(gSavedWindowState.viewP, 1);
}

// The path is kept relative, so it leads to the page only while the start folder is the current
// one.
TEST_F(SettingsStart, HelpPageRelativeToTheStartFolderWhenItExists) {
  start_->Write("HELP/index.htm", "<html/>");
  ReadStartupSettings();
  EXPECT_EQ(gProgramPaths.helpPagePath, "HELP/index.htm");
}

// The folder keeps its trailing slash, which lets callers append a file name directly. A relative
// program name is joined to the start folder and its dot parts are resolved: bin/../korvel leaves
// the start folder itself, though this test creates no bin folder.
TEST_F(SettingsStart, ProgramPathAndFolder) {
  gCommandLineSettings.programName = "/opt/korvel/bin/korvel";
  ReadStartupSettings();
  EXPECT_EQ(gProgramPaths.programPath, "/opt/korvel/bin/korvel");
  EXPECT_EQ(gProgramPaths.programFolder, "/opt/korvel/bin/");
  Restart();
  gCommandLineSettings.programName = "bin/../korvel";
  ReadStartupSettings();
  EXPECT_EQ(gProgramPaths.programFolder, StartFolder());
}

TEST_F(SettingsStart, DefinitionFilePathRule) {
  start_->Write("ttl/a.ttl", "");
  start_->Write("b.ctl", "");
  // Has no slash at its end; ResolveTableFilePath puts one in before the name.
  std::string ttlDir = start_->File("ttl");
  // In its folder; in the current folder; else the program folder, unchecked.
  EXPECT_EQ(ResolveTableFilePath(ttlDir, "a.ttl"), ttlDir + "/a.ttl");
  EXPECT_EQ(ResolveTableFilePath(ttlDir, "b.ctl"), StartFolder() + "b.ctl");
  // The last fallback uses the program folder, which the read stores in gProgramPaths. The two
  // lookups above find their files before it is needed.
  ReadStartupSettings();
  EXPECT_EQ(ResolveTableFilePath(ttlDir, "c.mtl"), ProgramFolder() + "c.mtl");
  // A name with a folder is used as given; the folder of its kind is ignored.
  EXPECT_EQ(ResolveTableFilePath(ttlDir, "/d/t/a.ttl"), "/d/t/a.ttl");
  // Nothing checks that this file exists. The name has a folder part, so it is only made absolute
  // against the start folder, with sub/.. resolved away.
  EXPECT_EQ(ResolveTableFilePath(ttlDir, "sub/../x.ttl"), StartFolder() + "x.ttl");
}

// The machine table from the command line wins over MACHINE_TABLE, both in the stored name and in
// the path. Folder values with and without a closing slash must give the same single slash, and a
// relative folder gives a relative path.
TEST_F(SettingsStart, TableKeysAndTheCommandLine) {
  start_->Write("tables/mine.ttl", "");
  start_->Write("tables/mine.ctl", "");
  gCommandLineSettings.machineTableGiven = 1;
  gCommandLineSettings.machineTablePath = "given.mtl";
  ReadIni(
      "[Table]\nTarget_TTLdir=tables\nTarget_CTLdir=tables/\nTarget_MTLdir=tables\n"
      "TOOL_TABLE=mine.ttl\nCONTROLLER_TABLE=mine.ctl\nMACHINE_TABLE=ignored.mtl\n");
  EXPECT_EQ(gDefinitionFileState.entries[kDefTtl].path, "tables/mine.ttl");
  EXPECT_EQ(gDefinitionFileState.entries[kDefCtl].path, "tables/mine.ctl");
  EXPECT_EQ(gTableSettings.machineTableName, "given.mtl");
  // given.mtl is neither in tables nor in the start folder, so the program folder is taken.
  EXPECT_EQ(gDefinitionFileState.entries[kDefMtl].path, ProgramFolder() + "given.mtl");
}

// Four starts show the order of choice: a path from the command line, then BASIC MODEL, then BASIC
// DMF, then none. An empty BASIC MODEL counts as not given, which lets BASIC DMF through, and the
// file is then found in the folder named by Target_DMFdir.
TEST_F(SettingsStart, BasicModelAtStart) {
  start_->Write("works/model.dmf", "");
  ReadIni("[DMFdata]\nTarget_DMFdir=works\nBASIC MODEL=\nBASIC DMF=model.dmf\n");
  EXPECT_EQ(gBasicModelAtStart, 1);
  EXPECT_EQ(gCommandLineSettings.basicModelPath, "works/model.dmf");

  Restart();
  ReadIni("[DMFdata]\nBASIC MODEL=new.stl\nBASIC DMF=old.dmf\n");
  EXPECT_EQ(gCommandLineSettings.basicModelPath, ProgramFolder() + "new.stl");
  // Once BASIC MODEL has been taken, the other key is not even stored.
  EXPECT_TRUE(gDmfSettings.basicDmf.empty());

  Restart();
  gCommandLineSettings.basicModelPath = "/models/given.dmf";
  ReadIni("[DMFdata]\nBASIC MODEL=new.stl\n");
  EXPECT_EQ(gCommandLineSettings.basicModelPath, "/models/given.dmf");
  // The same holds for the key that loses to the command line.
  EXPECT_TRUE(gDmfSettings.basicModel.empty());

  Restart();
  ReadIni("[DMFdata]\n");
  EXPECT_EQ(gBasicModelAtStart, 0);
  EXPECT_TRUE(gCommandLineSettings.basicModelPath.empty());
}

// Blanks around the numbers are allowed, and the side words are read without regard to case.
TEST_F(SettingsStart, InitialSizes) {
  ReadIni(
      "[DMFdata]\nINITIAL SIZE=( -1.5, 2,-30 ,201.25,100,0)\n"
      "INITIAL SIZE2=(center,10,1,2,back,20,3,4,Top,30,5,6)\n");
  EXPECT_EQ(gWorkDefinitionBox, (WorkDefinitionBox{-1.5, 2, -30, 201.25, 100, 0}));
  WorkAnchorSpec anchors;
  // The first number is the code of the side word: center gives 0, while back, Top and RIGHT give
  // 1 on their axes. The three numbers from the file follow it.
  anchors.axis[0] = {0, 10, 1, 2};
  anchors.axis[1] = {1, 20, 3, 4};
  anchors.axis[2] = {1, 30, 5, 6};
  EXPECT_EQ(gWorkAnchorSpec, anchors);

  // Incomplete values keep what was there from the first gap on.
  ParseInitialSize("(1,2,3)");
  // Three numbers replace the first three fields; 201.25, 100 and 0 remain from the read above.
  EXPECT_EQ(gWorkDefinitionBox, (WorkDefinitionBox{1, 2, 3, 201.25, 100, 0}));
  ParseInitialSize("no parenthesis");
  EXPECT_EQ(gWorkDefinitionBox, (WorkDefinitionBox{1, 2, 3, 201.25, 100, 0}));
  ParseInitialSize2("(RIGHT,7,8");
  // The closing parenthesis and the third number are absent. The word, 7 and 8 are taken, and the
  // 2 stays from the earlier axis value. The next axis is not touched.
  EXPECT_EQ(gWorkAnchorSpec.axis[0], (WorkAnchorAxis{1, 7, 8, 2}));
  EXPECT_EQ(gWorkAnchorSpec.axis[1], anchors.axis[1]);

  // A work box from the command line stands.
  Restart();
  // The command line's box lives in the same global that INITIAL SIZE writes, so this flag is what
  // keeps the key from replacing it.
  gCommandLineSettings.workBoxGiven = 1;
  gWorkDefinitionBox = {5, 5, 5, 6, 6, 6};
  ReadIni("[DMFdata]\nINITIAL SIZE=(0,0,0,1,1,1)\n");
  EXPECT_EQ(gWorkDefinitionBox, (WorkDefinitionBox{5, 5, 5, 6, 6, 6}));
}

// Text that ReplaceProgram hands over. It is a global because an entry function receives only the
// buffer and has no other way to get the test's text.
char gPluginProgram[600];
// Drops what the buffer held and copies the text whatever its length, which the overlong case
// below depends on.
void ReplaceProgram(char* buffer) {
  std::strcpy(buffer, gPluginProgram);
}
// Keeps what is already in the buffer, so the result shows that the value from the settings file
// was put there before the call.
void AppendOption(char* buffer) {
  std::strcat(buffer, " -n%2");
}

// Plug-in entries must be set before the read, since they are called on the values it takes from
// the file. Here vi is replaced as a whole and %1 gets the option appended.
TEST_F(SettingsStart, EditorPluginEntries) {
  std::strcpy(gPluginProgram, "plug-editor");
  gEditorPluginEntries.execProgram = ReplaceProgram;
  gEditorPluginEntries.execOption = AppendOption;
  ReadIni("[ExecEditor]\nEXEC_PROGRAM=vi\nEXEC_OPTION=%1\nEXEC_CTL_EDITOR=ctl-editor\n");
  // With plug-in entries present the kind is 99, against 0 in a plain start.
  EXPECT_EQ(gEditorKind, 99);
  EXPECT_EQ(gEditorSettings.execProgram, "plug-editor");
  EXPECT_EQ(gEditorSettings.execOption, "%1 -n%2");
  // The per-kind editors default to what the plug-in made of the program.
  EXPECT_EQ(gEditorSettings.ttlEditor, "plug-editor");
  // A key of its own beats the default taken from the program.
  EXPECT_EQ(gEditorSettings.ctlEditor, "ctl-editor");

  // An entry that writes more than its buffer holds is cut, not trusted.
  Restart();
  std::memset(gPluginProgram, 'x', 599);
  // 599 letters and the terminator fill the array exactly.
  gPluginProgram[599] = '\0';
  gEditorPluginEntries.execProgram = ReplaceProgram;
  ReadIni("[ExecEditor]\n");
  // One character less than the buffer size, as the terminator needs the last place.
  EXPECT_EQ(gEditorSettings.execProgram, std::string(kEditorPluginBufferSize - 1, 'x'));
}

// The colour file wins over the [Define] section of the settings file: the background is 0 and not
// white. Its lines are accepted with or without an equals sign.
TEST_F(SettingsStart, ColourFileFromTheCommandLine) {
  start_->Write("night.ctc", "BACKGROUND COLOR (0,0,0)\nWORK COLOR=(1,2,3)\n");
  gCommandLineSettings.colorFileGiven = 1;
  gCommandLineSettings.colorFilePath = "night.ctc";
  ReadIni("[Define]\nBACKGROUND=WHITE\n");
  EXPECT_EQ(gActiveColors.slots[kColorBackground], 0u);
  EXPECT_EQ(gActiveColors.slots[kColorWork], MakeColor(1, 2, 3));
  // The request is used up by the read, also when the file is missing, as the second half shows.
  EXPECT_EQ(gCommandLineSettings.colorFileGiven, 0);

  // A colour file that is not there changes nothing.
  Restart();
  gCommandLineSettings.colorFileGiven = 1;
  gCommandLineSettings.colorFilePath = "none.ctc";
  ReadIni("[Define]\nBACKGROUND=WHITE\n");
  EXPECT_EQ(gActiveColors.slots[kColorBackground], 0xFFFFFFu);
  EXPECT_EQ(gCommandLineSettings.colorFileGiven, 0);
}

// Each key asks for the opposite of what is expected, so a result cannot come from the file.
// Without a display the three drawing switches end at 0, and the progress bar ends at 1 in spite
// of NO.
TEST_F(SettingsStart, NoDisplayRunsSwitchDrawingOff) {
  gShellShared.noDisplayMode = 1;
  ReadIni("[Save]\nVIEW_T=1\n[Define]\nPROGRESS BAR=NO\nTOOL DISPLAY=ON\nPATH(RESULT)=YES\n");
  EXPECT_EQ(gSavedWindowState.viewT, 0);
  EXPECT_EQ(gDefineSettings.toolDisplay, 0);
  EXPECT_EQ(gDefineSettings.pathResult, 0);
  EXPECT_EQ(gDefineSettings.progressBar, 1);
}

// Position and screen count keep their defaults -1 and 0, but SHOW is still taken from the file.
TEST_F(SettingsStart, CommandLinePlacementSkipsTheSavedOne) {
  gCommandLineSettings.windowPlacementGiven = 1;
  ReadIni("[Save]\nX=5\nY=6\nWIDE=7\nHEIGHT=8\nSCREENS=2\nSHOW=3\n");
  EXPECT_EQ(gSavedWindowState.x, -1);
  EXPECT_EQ(gSavedWindowState.screens, 0);
  EXPECT_EQ(gSavedWindowState.show, 3);
}

// Compares two starts, one without a settings file and one with the sample. If a default changes
// in the code, the sample file has to change with it, or this test fails.
TEST_F(SettingsStart, SampleSettingsFileHoldsTheDefaults) {
  ReadStartupSettings();
  // Copies are needed because the second read writes to the same globals.
  DmfSettings dmf = gDmfSettings;
  OutputSettings out = gOutputSettings;
  OptimizeSettings opt = gOptimizeSettings;
  EditorSettings editor = gEditorSettings;
  DefineSettings define = gDefineSettings;
  ActiveColors colours = gActiveColors;
  SavedWindowState saved = gSavedWindowState;
  SyncSettings sync = gSyncSettings;
  MouseSettings mouse = gMouseSettings;
  DifferenceSettings difference = gDifferenceSettings;
  WorkAnchorSpec anchors = gWorkAnchorSpec;

  Restart();
  // The name contains a folder, so this file is used as given and no other korvel.ini is searched
  // for.
  gCommandLineSettings.settingsFileName = KORVEL_SAMPLES_DIR "/korvel.ini";
  {
    test::ScopedCurrentDir inSamples(KORVEL_SAMPLES_DIR);
    ReadStartupSettings();
    // Its definition files are looked for in the samples folder itself.
    EXPECT_EQ(gTableSettings.ttlDir, ".");
    EXPECT_EQ(gTableSettings.ctlDir, ".");
    EXPECT_EQ(gTableSettings.mtlDir, ".");
    // Indexed by the kDef constants, so the order must match them. The empty slot is not used by
    // the three kinds in the loop.
    const char* names[] = {"atc.ttl", "", "hanuc.ctl", "oguma.mtl"};
    for (int kind : {kDefTtl, kDefCtl, kDefMtl}) {
      // A definition file that is absent from the samples resolves to the program folder instead,
      // so the path is checked only for files that are there.
      if (FileExists(names[kind])) {
        EXPECT_EQ(gDefinitionFileState.entries[kind].path, std::string("./") + names[kind]);
      }
    }
  }
  EXPECT_EQ(gTableSettings.toolTableName, "atc.ttl");
  EXPECT_EQ(gTableSettings.controllerTableName, "hanuc.ctl");
  EXPECT_EQ(gTableSettings.machineTableName, "oguma.mtl");
  // Folders are relative in the sample; everything else is the default.
  gDmfSettings.dmfDir = dmf.dmfDir;
  // Putting the first start's folders back lets whole structures be compared, so a field added to
  // their comparison is covered here too.
  gDmfSettings.startupDmfDir = dmf.startupDmfDir;
  gOutputSettings.ncDir = out.ncDir;
  EXPECT_EQ(gDmfSettings, dmf);
  EXPECT_EQ(gOutputSettings, out);
  EXPECT_EQ(gOptimizeSettings, opt);
  EXPECT_EQ(gEditorSettings, editor);
  EXPECT_EQ(gDefineSettings, define);
  EXPECT_EQ(gActiveColors, colours);
  EXPECT_EQ(gSavedWindowState, saved);
  EXPECT_EQ(gSyncSettings, sync);
  EXPECT_EQ(gMouseSettings, mouse);
  EXPECT_EQ(gDifferenceSettings, difference);
  EXPECT_EQ(gWorkAnchorSpec, anchors);
  EXPECT_EQ(gWorkDefinitionBox, WorkDefinitionBox{});
}

}  // namespace
}  // namespace korvel

namespace korvel {
namespace {

TEST_F(SettingsStart, OsVersionFromTheSystem) {
  ReadStartupSettings();
  EXPECT_EQ(gOsVersion.code, kCurrentOsVersionCode);
  EXPECT_FALSE(gOsVersion.name.empty());
  EXPECT_GT(gOsVersion.build, 0);
  struct Case {
    const char* release;
    int build;
  };
  // The build number is major * 10000 + minor * 100 + patch, with minor and patch held to 99 so
  // that they cannot run into the next place. 5.15.153 gives 50000 + 1500 + 99 = 51599, and
  // 10.250.7 gives 100000 + 9900 + 7 = 109907. A missing part counts as 0, and so does text
  // without a number.
  const Case cases[] = {
      {"6.1.0-18-amd64", 60100}, {"5.15.153.1-custom", 51599}, {"4.19", 41900}, {"", 0}, {"x", 0},
      {"10.250.7", 109907}};
  for (const auto& c : cases) EXPECT_EQ(BuildNumberFromRelease(c.release), c.build) << c.release;
  int processors = 0;
  // A caller passes null for the values it does not want.
  GetProcessorInfo(&processors, nullptr, nullptr, nullptr);
  EXPECT_GE(processors, 1);
}

}  // namespace
}  // namespace korvel
