// The settings file korvel.ini as the program reads it once at start-up: where
// the file and the program live, the folders and names of the definition
// files, the work-file, output, optimisation, editor, window, mouse and
// synchronisation settings.  The [Define] section is in define_settings.h,
// its colour keys in color_settings.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/profile.h"

namespace korvel {

inline constexpr const char* kDefaultSettingsFileName = "korvel.ini";
// Field sizes of the settings (a value is cut to the size less one).
inline constexpr int kFolderFieldSize = 256;
inline constexpr int kFileNameFieldSize = 258;
inline constexpr int kShareNameFieldSize = 36;

struct ProgramPaths {
  std::string startFolder;  // the current folder at start-up, ending in "/"
  std::string settingsFileName = kDefaultSettingsFileName;
  std::string settingsFilePath;  // every settings key is read and written here
  std::string helpPagePath;
  std::string programFolder;  // ending in "/"
  std::string programPath;
  friend bool operator==(const ProgramPaths&, const ProgramPaths&) = default;
};
extern ProgramPaths gProgramPaths;

struct OsVersion {
  int code = 0;
  int build = 0;
  std::string name;
  std::string servicePack;
  friend bool operator==(const OsVersion&, const OsVersion&) = default;
};
extern OsVersion gOsVersion;

// [Table]
struct TableSettings {
  std::string ttlDir, ctlDir, mtlDir;
  std::string toolTableName = "atc.ttl";
  std::string controllerTableName = "hanuc.ctl";
  std::string machineTableName = "oguma.mtl";
  friend bool operator==(const TableSettings&, const TableSettings&) = default;
};
extern TableSettings gTableSettings;

// The DATA_LEVEL switches: which of the work's optional layers are kept.
struct WorkDataLevel {
  int keepBackup = 1;
  int keepLineNumbers = 1;
  friend bool operator==(const WorkDataLevel&, const WorkDataLevel&) = default;
};

// [DMFdata]
struct DmfSettings {
  std::string dmfDir;
  std::string startupDmfDir;  // the work folder as it was at start-up
  int workSaveLevel = 1;      // 1 heights, 2 with attributes, 3 with line numbers
  WorkDataLevel workDataLevel;
  int stlFilter = 0;
  int bottomFilter = 0;  // 1 after a DMF load, 2 after every run
  int stlCheck = 0;
  int integerHeightMode = 0;
  std::string basicModel;
  std::string basicDmf;
  int workShareMode = 0;
  std::string shareName = "KORVELDMF";
  int syncDisplay = 0;
  friend bool operator==(const DmfSettings&, const DmfSettings&) = default;
};
extern DmfSettings gDmfSettings;

// The box the next stock work is made from.
struct WorkDefinitionBox {
  double minX = 0, minY = 0, minZ = 0;
  double maxX = 100, maxY = 100, maxZ = 30;
  friend bool operator==(const WorkDefinitionBox&, const WorkDefinitionBox&) = default;
};
extern WorkDefinitionBox gWorkDefinitionBox;

// Per axis X, Y, Z: anchor (-1 left/front/bottom, 1 right/back/top, 0
// centre), size, and the margins on the low and the high side.
struct WorkAnchorAxis {
  std::int32_t anchor = -1;
  double size = 0;
  double lowMargin = 0;
  double highMargin = 0;
  friend bool operator==(const WorkAnchorAxis&, const WorkAnchorAxis&) = default;
};
struct WorkAnchorSpec {
  WorkAnchorAxis axis[3] = {{-1, 100, 0, 0}, {-1, 200, 0, 0}, {-1, 50, 0, 0}};
  friend bool operator==(const WorkAnchorSpec&, const WorkAnchorSpec&) = default;
};
extern WorkAnchorSpec gWorkAnchorSpec;

// 1 when a basic model is to be loaded at start-up.
extern int gBasicModelAtStart;

// [NCdata] and [OUTPUTdata]
struct OutputSettings {
  std::string ncDir;
  std::string logDir, lengthDir, verifyDir;
  std::string verifySuffix = "txt";
  int createModeLength = 0;  // 1 append
  int createModeVerify = 0;
  int namingModeLength = 0;  // 1 FIXED, 2 AUTO
  int namingModeVerify = 1;  // 2 AUTO
  int machineType = 1;       // 2 lathe
  friend bool operator==(const OutputSettings&, const OutputSettings&) = default;
};
extern OutputSettings gOutputSettings;

// [Optimize]
struct OptimizeSettings {
  int valueKind = 0;  // 1 torque, 0 removed volume
  int optCut = 1;
  int optAirCut = 3;
  int cutData = 2;
  int cutDataNameMode = 0;
  std::string cutDataSuffixTxt = "TXT";
  std::string cutDataSuffixBin = "BIN";
  int optNc = 2;
  int optNcNameMode = 0;
  std::string optNcSuffix = "ONC";
  double approachDistance = 0.0;  // V-APPROACH is read but the writer always uses 0
  float escapeWidth = 0.0f;
  float escapeHeight = 3.0f;
  std::string optNcDir;
  std::string cutDataDir;
  int peakFilter = 1;
  friend bool operator==(const OptimizeSettings&, const OptimizeSettings&) = default;
};
extern OptimizeSettings gOptimizeSettings;

// [ExecEditor] and [ExecSelf]
struct EditorSettings {
  std::string execProgram = "notepad";
  std::string execOption = "%1";
  int execMacroNo = -1;
  std::string execMacroName = "KORVELJUMP.MAC";
  int selectOpen = 0;
  int closeEnd = 0;
  std::string ttlEditor, ctlEditor, mtlEditor, iniEditor, defEditor, monEditor;
  std::string selfExecOption = "/X2 PLOVA!.NC";
  friend bool operator==(const EditorSettings&, const EditorSettings&) = default;
};
extern EditorSettings gEditorSettings;
// The external editor the link talks to; 99 the editor plug-in.
extern int gEditorKind;

// What the editor plug-in offers the settings reader: each entry receives the
// value read from the settings file in a zero-filled buffer of
// kEditorPluginBufferSize bytes and may replace it.  The plug-in host fills
// these when it loads the editor plug-in; none means no plug-in.
inline constexpr int kEditorPluginBufferSize = 256;
struct EditorPluginEntries {
  void (*execProgram)(char* program) = nullptr;
  void (*execOption)(char* option) = nullptr;
};
extern EditorPluginEntries gEditorPluginEntries;

// [Save]
struct SavedWindowState {
  int display = 0;
  int workColor = 0;
  int toolColor = 0;
  int lineColor = 0;
  int background = 0;
  int x = -1, y = -1, wide = -1, height = -1;
  int screens = 0;
  int show = 1;
  int viewP = 0;
  int viewT = 0;
  friend bool operator==(const SavedWindowState&, const SavedWindowState&) = default;
};
extern SavedWindowState gSavedWindowState;

// [Mouse]
struct MouseSettings {
  int moveSwitch = 0;  // 1 view moves start on the right-button press
  int wheelZoomReverse = 0;
  friend bool operator==(const MouseSettings&, const MouseSettings&) = default;
};
extern MouseSettings gMouseSettings;

// The run-state block of synchronised copies holds one status byte per copy
// and a control byte behind them, in 9 bytes: at most 8 copies.
inline constexpr int kSyncStatusBlockSize = 9;
inline constexpr int kMaxSyncInstances = kSyncStatusBlockSize - 1;

// [Sync]
struct SyncSettings {
  int syncMode = 0;  // 1 SYNC, 2 MAPFILE
  std::string syncShareName = "KORVELSYNC";
  std::uint8_t syncInstanceCount = 0;
  std::uint8_t syncInstanceIndex = 0;
  friend bool operator==(const SyncSettings&, const SyncSettings&) = default;
};
extern SyncSettings gSyncSettings;

// Reads the settings file into every settings group (see the .cpp for the
// order), sizes the tool table and resolves the definition-file paths.
void ReadStartupSettings();

// The definition-file path rule: a name with a folder is taken as it is
// (made absolute against the current folder); a bare name is looked for in
// the folder, then in the current folder, and otherwise placed in the
// program folder whether it exists or not.
std::string ResolveTableFilePath(std::string_view folder, std::string_view name);

// The readers of the INITIAL SIZE and INITIAL SIZE2 values.  A part that is
// missing (no parenthesis, comma or anchor letter) leaves the values it would
// have set, and those after it, as they were.
void ParseInitialSize(std::string_view text);
void ParseInitialSize2(std::string_view text);

// True when the value's first n characters equal the keyword without regard
// to case; n is the keyword's length unless given.
bool MatchesWord(std::string_view value, std::string_view keyword, int n = -1);

// The standard decimal conversion of a whole value (leading blanks allowed).
double ConvertValueNumber(std::string_view text);

void ResetStartupSettings();

}  // namespace korvel
