/*
 * Gathers all that the program needs to know at start: its folders, the settings file and the
 * values of its sections, stored in globals. ReadStartupSettings is the driver; it settles the
 * paths, loads the file once and passes it to one reader per group, and the [Define] readers live
 * in define_settings.cpp. The command line must have been taken in before, because its values win
 * over the file's. Folders are read before the names resolved in them, and the overrides for a
 * colour file and for running without display come last. MatchesWord and ConvertValueNumber set
 * the matching rules for the other settings readers too.
 */
#include "settings/ini/startup_settings.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "platform/file_io.h"
#include "platform/system_info.h"
#include "settings/files/definition_files.h"
#include "settings/files/line_scan.h"
#include "settings/ini/color_settings.h"
#include "settings/ini/define_settings.h"
#include "settings/services/shell_services.h"
#include "settings/services/view_services.h"

namespace korvel {

ProgramPaths gProgramPaths;
OsVersion gOsVersion;
TableSettings gTableSettings;
DmfSettings gDmfSettings;
WorkDefinitionBox gWorkDefinitionBox;
WorkAnchorSpec gWorkAnchorSpec;
// Becomes 1 once ReadBasicModel has found a name in any of its sources.
int gBasicModelAtStart = 0;
OutputSettings gOutputSettings;
OptimizeSettings gOptimizeSettings;
EditorSettings gEditorSettings;
// Set to 99 when a plug-in entry has supplied the editor program.
int gEditorKind = 0;
// Read by ReadEditorSettings, so the entries have to be in place before it runs.
// ResetStartupSettings leaves them alone.
EditorPluginEntries gEditorPluginEntries;
SavedWindowState gSavedWindowState;
MouseSettings gMouseSettings;
SyncSettings gSyncSettings;

namespace {

constexpr const char* kHelpPage = "HELP/index.htm";

// Decides throughout whether a name is taken as a path or searched for in the known folders.
bool HasFolder(std::string_view name) {
  return name.find(kPathSeparator) != std::string_view::npos;
}

// Lets callers append a file name with a plain +. The test for an empty folder has to come first
// because back() needs at least one character.
std::string WithSeparator(std::string folder) {
  if (folder.empty() || !IsPathSeparator(folder.back())) folder += kPathSeparator;
  return folder;
}

// Tests by opening, so a file that exists but may not be read counts as missing.
bool CanOpenForReading(std::string_view path) {
  return OpenFileStream(path, "r") != nullptr;
}

// The full path of a name, a relative one taken against the current folder.
std::string FullPath(std::string_view name) {
  namespace fs = std::filesystem;
  // The error code form does not throw for a failed lookup; the name then comes back unchanged.
  // Otherwise "." and ".." are resolved by text alone, without following links.
  std::error_code ec;
  fs::path p = fs::absolute(fs::path(name), ec);
  if (ec) return std::string(name);
  return p.lexically_normal().string();
}

// The number right at pos (blanks first); *end receives where it stops.  A
// number beyond the double range gives 0 and sets *outOfRange when given.
double NumberAt(std::string_view text, std::size_t pos, std::size_t* end,
                bool* outOfRange = nullptr) {
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
  // Limiting the position keeps substr from throwing when pos lies behind the end, and the copy
  // gives the converter a terminated string.
  std::string rest(text.substr(std::min(pos, text.size())));
  int used = 0;
  bool over = false;
  double v = ConvertDecimal(rest.c_str(), &used, &over);
  // The end counts from behind the skipped blanks: in "(10, 20)" from position 4 the number starts
  // at 5 and the end is 7.
  if (end) *end = pos + static_cast<std::size_t>(used);
  // The flag is raised but never cleared here, so one flag can collect the result of several
  // calls.
  if (outOfRange && over) *outOfRange = true;
  return FiniteOrZero(v);
}

// The text is raised to upper case but the letters are not, so they must be passed in upper case.
std::size_t FindAnyNoCase(std::string_view text, std::size_t from, std::string_view letters) {
  for (std::size_t i = from; i < text.size(); ++i) {
    char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
    if (letters.find(c) != std::string_view::npos) return i;
  }
  return std::string_view::npos;
}

// Three numbers, each right behind the next comma from pos; false when a
// comma is missing (the values after it stay).
bool ThreeNumbersBehindCommas(std::string_view text, std::size_t* pos, double* a, double* b,
                              double* c, bool* outOfRange) {
  // pos moves to the end of each number read. From the start of "LEFT,100,0,0,FRONT" this gives
  // 100, 0 and 0 and leaves pos at the comma before FRONT.
  double* out[3] = {a, b, c};
  for (double* o : out) {
    std::size_t comma = text.find(',', *pos);
    if (comma == std::string_view::npos) return false;
    *o = NumberAt(text, comma + 1, pos, outOfRange);
  }
  return true;
}

// Hands a value to an editor plug-in entry in a zero-filled buffer wider
// than the entry was promised, and takes back at most the promised size, so
// that an entry writing too far cannot reach our memory.
void CallEditorEntry(void (*entry)(char*), std::string* value) {
  char buffer[kEditorPluginBufferSize * 4] = {};
  // One byte is kept for the terminator, which the zero fill supplies because copy() adds none. A
  // longer value is cut before the entry sees it.
  std::size_t n = std::min(value->size(), static_cast<std::size_t>(kEditorPluginBufferSize - 1));
  value->copy(buffer, n);
  entry(buffer);
  // Ends the text at the promised size, whatever the entry wrote behind it.
  buffer[kEditorPluginBufferSize - 1] = '\0';
  *value = buffer;
}

// The start folder is the default for all three, so it must be known by now. ReadTableNames later
// resolves the table names in these folders.
void ReadTableFolders(const ProfileFile& p) {
  const std::string& start = gProgramPaths.startFolder;
  gTableSettings.ttlDir = p.GetString("Table", "Target_TTLdir", start, kFolderFieldSize);
  gTableSettings.ctlDir = p.GetString("Table", "Target_CTLdir", start, kFolderFieldSize);
  gTableSettings.mtlDir = p.GetString("Table", "Target_MTLdir", start, kFolderFieldSize);
}

// Takes the first name found, in the order command line, BASIC MODEL, BASIC DMF. Whatever the
// source, the resolved path ends up in the command line's field, so that field holds the answer
// afterwards. The DMF folder must have been read before.
void ReadBasicModel(const ProfileFile& p) {
  DmfSettings& d = gDmfSettings;
  std::string name = gCommandLineSettings.basicModelPath;
  if (name.empty()) {
    d.basicModel = p.GetString("DMFdata", "BASIC MODEL", "", kFileNameFieldSize);
    name = d.basicModel;
  }
  if (name.empty()) {
    d.basicDmf = p.GetString("DMFdata", "BASIC DMF", "", kFileNameFieldSize);
    name = d.basicDmf;
  }
  // Without a name the start flag stays as it is and no path is built.
  if (name.empty()) return;
  gBasicModelAtStart = 1;
  gCommandLineSettings.basicModelPath = ResolveTableFilePath(d.dmfDir, name);
}

void ReadDmfSettings(const ProfileFile& p) {
  DmfSettings& d = gDmfSettings;
  d.dmfDir = p.GetString("DMFdata", "Target_DMFdir", gProgramPaths.startFolder, kFolderFieldSize);
  d.startupDmfDir = d.dmfDir;
  std::string v = p.GetString("DMFdata", "SAVE_LEVEL", "1");
  // Only the first character counts, and anything but 2 or 3 means level 1.
  d.workSaveLevel = (!v.empty() && (v[0] == '2' || v[0] == '3')) ? v[0] - '0' : 1;
  v = p.GetString("DMFdata", "DATA_LEVEL", "1");
  char level = v.empty() ? '1' : v[0];
  // The level packs two switches: 1 keeps backup and line numbers, 2 the backup alone, 3 the line
  // numbers alone, and 4 neither.
  d.workDataLevel.keepBackup = (level == '3' || level == '4') ? 0 : 1;
  d.workDataLevel.keepLineNumbers = (level == '2' || level == '4') ? 0 : 1;
  d.stlFilter = MatchesWord(p.GetString("DMFdata", "STL FILTER", "OFF"), "ON") ? 1 : 0;
  v = p.GetString("DMFdata", "BOTTOM FILTER", "OFF");
  // ON and YES are different settings here, 1 and 2.
  d.bottomFilter = MatchesWord(v, "ON") ? 1 : MatchesWord(v, "YES") ? 2 : 0;
  d.stlCheck = MatchesWord(p.GetString("DMFdata", "STL CHECK", "OFF"), "ON") ? 1 : 0;
  // Switched on here but not off; the starting value comes from DmfSettings.
  if (MatchesWord(p.GetString("DMFdata", "VALUE TYPE", "REAL"), "INT")) d.integerHeightMode = 1;
  // A box from the command line keeps INITIAL SIZE from being parsed. The anchors below have no
  // such exception.
  if (!gCommandLineSettings.workBoxGiven)
    ParseInitialSize(p.GetString("DMFdata", "INITIAL SIZE", "(0,0,0,100,100,30)"));
  ParseInitialSize2(
      p.GetString("DMFdata", "INITIAL SIZE2", "(LEFT,100,0,0,FRONT,200,0,0,BOTTOM,50,0,0)"));
  ReadBasicModel(p);
  d.workShareMode = MatchesWord(p.GetString("DMFdata", "SHARE MODE", "NO"), "YES") ? 1 : 0;
  d.shareName = p.GetString("DMFdata", "SHARE NAME", "KORVELDMF", kShareNameFieldSize);
  int syncDisplay = p.GetInt("DMFdata", "SYNC DISPLAY", 0);
  // Without share mode the display value is forced to 0, whatever the file says.
  d.syncDisplay = d.workShareMode == 1 ? syncDisplay : 0;
}

void ReadOutputSettings(const ProfileFile& p) {
  OutputSettings& o = gOutputSettings;
  // The NC folder falls back to the start folder, while the output folders below stay empty when
  // not given.
  o.ncDir = p.GetString("NCdata", "Target_NCdir", gProgramPaths.startFolder, kFolderFieldSize);
  o.logDir = p.GetString("OUTPUTdata", "Target_LOGdir", "", kFolderFieldSize);
  o.lengthDir = p.GetString("OUTPUTdata", "Target_LENGTHdir", "", kFolderFieldSize);
  o.verifyDir = p.GetString("OUTPUTdata", "Target_VERIFYdir", "", kFolderFieldSize);
  o.verifySuffix = p.GetString("OUTPUTdata", "VERIFY SUFFIX", "txt", 10);
  // Five letters are compared, so "APPEN" is already enough.
  o.createModeLength =
      MatchesWord(p.GetString("OUTPUTdata", "CREATE MODE(LENGTH)", "NEW"), "APPEND", 5) ? 1 : 0;
  o.createModeVerify =
      MatchesWord(p.GetString("OUTPUTdata", "CREATE MODE(VERIFY)", "NEW"), "APPEND", 5) ? 1 : 0;
  std::string v = p.GetString("OUTPUTdata", "NAMING MODE(LENGTH)", "NO");
  o.namingModeLength = MatchesWord(v, "FIXED") ? 1 : MatchesWord(v, "AUTO") ? 2 : 0;
  // Verify has no mode 0 as length does: whatever is not AUTO counts as FIXED.
  o.namingModeVerify =
      MatchesWord(p.GetString("OUTPUTdata", "NAMING MODE(VERIFY)", "FIXED"), "AUTO") ? 2 : 1;
  o.machineType = MatchesWord(p.GetString("OUTPUTdata", "MACHINE TYPE", "MC"), "LATHE") ? 2 : 1;
}

void ReadOptimizeSettings(const ProfileFile& p) {
  OptimizeSettings& o = gOptimizeSettings;
  auto get = [&](const char* key, const char* def, int capacity = kProfileValueSize) {
    return p.GetString("Optimize", key, def, capacity);
  };
  o.valueKind = MatchesWord(get("V-VALUE", "VOLUME"), "TORQUE") ? 1 : 0;
  std::string v = get("OPT-CUT", "OPTIMIZE");
  // The default word OPTIMIZE has no test of its own and gets 1 along with any unknown word.
  o.optCut = MatchesWord(v, "NO") ? 0 : MatchesWord(v, "ESCAPE") ? 2 : 1;
  v = get("OPT-AIRCUT", "ESCAPE");
  o.optAirCut = MatchesWord(v, "NO")        ? 0
                : MatchesWord(v, "ESCAPE")  ? 1
                : MatchesWord(v, "MAXOPTF") ? 2
                                            : 3;
  v = get("CUT-DATA", "NO");
  // BINARY-OPEN stands before BINARY because the shorter word would match it as well. A word
  // outside this list gives 2.
  o.cutData = MatchesWord(v, "NO")            ? 0
              : MatchesWord(v, "YES")         ? 1
              : MatchesWord(v, "BINARY-OPEN") ? 4
              : MatchesWord(v, "BINARY")      ? 3
                                              : 2;
  o.cutDataNameMode = MatchesWord(get("CUT-DATA NAME MODE", "FIXED"), "AUTO") ? 1 : 0;
  o.cutDataSuffixTxt = get("CUT-DATA SUFFIX(TXT)", "TXT", 16);
  o.cutDataSuffixBin = get("CUT-DATA SUFFIX(BIN)", "BIN", 16);
  v = get("OPT-NC", "OPEN");
  o.optNc = MatchesWord(v, "NO") ? 0 : MatchesWord(v, "YES") ? 1 : 2;
  o.optNcNameMode = MatchesWord(get("OPT-NC NAME MODE", "FIXED"), "AUTO") ? 1 : 0;
  o.optNcSuffix = get("OPT-NC SUFFIX", "ONC", 16);
  (void)get("V-APPROACH", "0.1");  // accepted; the optimised-NC writer approaches by 0
  o.approachDistance = 0.0;
  int cursor = 0;
  std::string w = get("ESCAPE-WIDTH", "0.0");
  o.escapeWidth = ParseFirstNumberF(cursor, w.c_str());
  // The cursor still points into the previous text and has to go back to 0 for the new one.
  cursor = 0;
  std::string h = get("ESCAPE-HEIGHT", "3.0");
  o.escapeHeight = ParseFirstNumberF(cursor, h.c_str());
  o.optNcDir = get("Target_OPT-NCdir", "", kFolderFieldSize);
  o.cutDataDir = get("Target_CUT-DATAdir", "", kFolderFieldSize);
  o.peakFilter = MatchesWord(get("PEAK FILTER", "ON"), "OFF") ? 0 : 1;
}

// A definition-file name from the command line, else from [Table], resolved
// in the folder of its kind.
std::string ReadTableName(const ProfileFile& p, int given, const std::string& givenPath,
                          const char* key, const char* defaultName, const std::string& folder,
                          std::string* name) {
  *name = given ? givenPath : p.GetString("Table", key, defaultName, kFileNameFieldSize);
  // The name is kept as it was given, for the caller to store, while the returned path is the
  // resolved one.
  return ResolveTableFilePath(folder, *name);
}

// Fills the paths of the tool, controller and machine tables in the shared definition file state;
// opening them for their contents is left to others.
void ReadTableNames(const ProfileFile& p) {
  TableSettings& t = gTableSettings;
  CommandLineSettings& c = gCommandLineSettings;
  DefinitionFileState& s = gDefinitionFileState;
  s.entries[kDefTtl].path = ReadTableName(p, c.toolTableGiven, c.toolTablePath, "TOOL_TABLE",
                                          "atc.ttl", t.ttlDir, &t.toolTableName);
  s.entries[kDefCtl].path =
      ReadTableName(p, c.controllerTableGiven, c.controllerTablePath, "CONTROLLER_TABLE",
                    "hanuc.ctl", t.ctlDir, &t.controllerTableName);
  s.entries[kDefMtl].path =
      ReadTableName(p, c.machineTableGiven, c.machineTablePath, "MACHINE_TABLE", "oguma.mtl",
                    t.mtlDir, &t.machineTableName);
}

// The general program is settled first, including the change a plug-in may make, because it is the
// default for the six special editors below. Moving those reads up would give them the value from
// before the plug-in.
void ReadEditorSettings(const ProfileFile& p) {
  EditorSettings& e = gEditorSettings;
  e.execProgram = p.GetString("ExecEditor", "EXEC_PROGRAM", "notepad", 256);
  if (gEditorPluginEntries.execProgram) {
    CallEditorEntry(gEditorPluginEntries.execProgram, &e.execProgram);
    gEditorKind = 99;
  }
  e.execOption = p.GetString("ExecEditor", "EXEC_OPTION", "%1", 256);
  if (gEditorPluginEntries.execOption)
    CallEditorEntry(gEditorPluginEntries.execOption, &e.execOption);
  e.execMacroNo = p.GetInt("ExecEditor", "EXEC_MACRO_NO", -1);
  e.execMacroName = p.GetString("ExecEditor", "EXEC_MACRO_NAME", "KORVELJUMP.MAC", 256);
  // This switch and the next are turned on here but not off; ReadStartupSettings clears both
  // beforehand.
  if (MatchesWord(p.GetString("ExecEditor", "SELECT OPEN", "NO"), "YES")) e.selectOpen = 1;
  if (MatchesWord(p.GetString("ExecEditor", "CLOSE END", "NO"), "YES")) e.closeEnd = 1;
  e.ttlEditor = p.GetString("ExecEditor", "EXEC_TTL_EDITOR", e.execProgram, 256);
  e.ctlEditor = p.GetString("ExecEditor", "EXEC_CTL_EDITOR", e.execProgram, 256);
  e.mtlEditor = p.GetString("ExecEditor", "EXEC_MTL_EDITOR", e.execProgram, 256);
  e.iniEditor = p.GetString("ExecEditor", "EXEC_INI_EDITOR", e.execProgram, 256);
  e.defEditor = p.GetString("ExecEditor", "EXEC_DEF_EDITOR", e.execProgram, 256);
  e.monEditor = p.GetString("ExecEditor", "EXEC_MON_EDITOR", e.execProgram, 256);
  e.selfExecOption = p.GetString("ExecSelf", "EXEC_OPTION", "/X2 PLOVA!.NC", 256);
}

void ReadMouseSaveSync(const ProfileFile& p) {
  std::string v = p.GetString("Mouse", "MOVE SWITCH", "RBUTTONCLICK");
  gMouseSettings.moveSwitch = MatchesWord(v, "RBUTTONDOWN") ? 1 : 0;
  gMouseSettings.wheelZoomReverse =
      MatchesWord(p.GetString("Mouse", "WHEEL ZOOM", "NO"), "REVERSE") ? 1 : 0;

  SavedWindowState& s = gSavedWindowState;
  s.display = p.GetInt("Save", "DISPLAY", 0);
  s.workColor = p.GetInt("Save", "WORK COLOR", 0);
  s.toolColor = p.GetInt("Save", "TOOL COLOR", 0);
  s.lineColor = p.GetInt("Save", "LINE COLOR", 0);
  s.background = p.GetInt("Save", "BACKGROUND", 0);
  // A placement from the command line keeps its position, size and screen count; SHOW is still
  // taken from the file.
  if (!gCommandLineSettings.windowPlacementGiven) {
    s.x = p.GetInt("Save", "X", -1);
    s.y = p.GetInt("Save", "Y", -1);
    s.wide = p.GetInt("Save", "WIDE", -1);
    s.height = p.GetInt("Save", "HEIGHT", -1);
    s.screens = p.GetInt("Save", "SCREENS", 0);
  }
  s.show = p.GetInt("Save", "SHOW", 1);
  s.viewP = p.GetInt("Save", "VIEW_P", 0);
  s.viewT = p.GetInt("Save", "VIEW_T", 0);

  SyncSettings& y = gSyncSettings;
  v = p.GetString("Sync", "SYNC MODE", "NO");
  y.syncMode = MatchesWord(v, "SYNC") ? 1 : MatchesWord(v, "MAPFILE") ? 2 : 0;
  y.syncShareName = p.GetString("Sync", "SHARE NAME", "KORVELSYNC", kShareNameFieldSize);
  // Every copy has a status byte in the shared 9-byte block, with the control
  // byte behind the last: the numbers must stay inside it.
  int total = std::clamp(p.GetInt("Sync", "SYNC TOTAL", 0), 0, kMaxSyncInstances);
  int number = p.GetInt("Sync", "SYNC NO", 0);
  // The file counts copies from 1 and the index from 0. Numbers below 1 give index 0, which also
  // avoids subtracting from the smallest int.
  int index = number < 1 ? 0 : number - 1;
  // With a total of 3, number 5 becomes index 4 and is lowered to 2. With a total of 0 the limit
  // is the last possible copy.
  index = std::min(index, total > 0 ? total - 1 : kMaxSyncInstances - 1);
  // The limits above come before the narrowing to one byte, where a larger number would wrap
  // round.
  y.syncInstanceCount = static_cast<std::uint8_t>(total);
  y.syncInstanceIndex = static_cast<std::uint8_t>(index);
}

// Needs startFolder, which is its fallback. A program name with a folder is made absolute; a bare
// one is looked up beside the running program, and an empty one becomes "korvel".
void FindProgramPaths() {
  ProgramPaths& pp = gProgramPaths;
  const std::string& given = gCommandLineSettings.programName;
  if (HasFolder(given))
    pp.programPath = FullPath(given);
  else
    pp.programPath = JoinDirAndName(ProgramDirectory(), given.empty() ? "korvel" : given);
  std::string_view folder = DirectoryOf(pp.programPath);
  pp.programFolder = folder.empty() ? pp.startFolder : WithSeparator(std::string(folder));
}

}  // namespace

// Compares without regard to case and only as far as the keyword goes, so text behind it is
// ignored: "YES,100" matches YES, and NO_OLD matches NO. Callers therefore test the longer of two
// such words first. A negative n means the whole keyword, and an n beyond its length is cut to it.
bool MatchesWord(std::string_view value, std::string_view keyword, int n) {
  std::size_t len = n < 0 ? keyword.size() : static_cast<std::size_t>(n);
  if (len > keyword.size()) len = keyword.size();
  if (value.size() < len) return false;
  for (std::size_t i = 0; i < len; ++i) {
    if (std::toupper(static_cast<unsigned char>(value[i])) !=
        std::toupper(static_cast<unsigned char>(keyword[i])))
      return false;
  }
  return true;
}

// The number has to stand at the start, blanks aside; unlike ParseFirstNumber this does not search
// further into the text.
double ConvertValueNumber(std::string_view text) {
  return NumberAt(text, 0, nullptr);
}

// A name with a folder is not searched for. A bare one is tried in the folder of its kind, then in
// the current folder; the program folder is the last choice and is returned untested, so the
// result may name a file that does not exist.
std::string ResolveTableFilePath(std::string_view folder, std::string_view name) {
  if (HasFolder(name)) return FullPath(name);
  std::string joined = JoinDirAndName(folder, name);
  if (CanOpenForReading(joined)) return joined;
  std::string full = FullPath(name);
  if (CanOpenForReading(full)) return full;
  return JoinDirAndName(gProgramPaths.programFolder, name);
}

void ParseInitialSize(std::string_view text) {
  std::size_t pos = text.find('(');
  if (pos == std::string_view::npos) return;
  // Works on a copy of the present box, so numbers missing at the end keep their old values:
  // "(0,0,0,50)" changes the minimums and maxX and leaves maxY and maxZ. Text without an opening
  // bracket changes nothing.
  WorkDefinitionBox b = gWorkDefinitionBox;
  double* fields[6] = {&b.minX, &b.minY, &b.minZ, &b.maxX, &b.maxY, &b.maxZ};
  bool outOfRange = false;
  *fields[0] = NumberAt(text, pos + 1, &pos, &outOfRange);
  for (int i = 1; i < 6; ++i) {
    std::size_t comma = text.find(',', pos);
    if (comma == std::string_view::npos) break;
    *fields[i] = NumberAt(text, comma + 1, &pos, &outOfRange);
  }
  // A box with a number no box can have is no box: the key's default.
  gWorkDefinitionBox = outOfRange ? WorkDefinitionBox{} : b;
}

// Reads a side word and three numbers per axis. In "(LEFT,100,0,0,FRONT,200,0,0,BOTTOM,50,0,0)"
// the L gives anchor -1 and the size 100, and the search for the next axis goes on behind the
// third number.
void ParseInitialSize2(std::string_view text) {
  struct AxisWords {
    const char* letters;
    const char* low;
    const char* high;
  };
  static constexpr AxisWords kWords[3] = {
      {"LRC", "LEFT", "RIGHT"}, {"FBC", "FRONT", "BACK"}, {"BTC", "BOTTOM", "TOP"}};
  std::size_t pos = 0;
  WorkAnchorSpec spec = gWorkAnchorSpec;
  bool outOfRange = false;
  for (int a = 0; a < 3; ++a) {
    // Starting behind the previous axis is essential, because the letters overlap: T for the third
    // axis also occurs in LEFT and FRONT, and C belongs to all three.
    std::size_t at = FindAnyNoCase(text, pos, kWords[a].letters);
    if (at == std::string_view::npos) break;
    std::string_view word = text.substr(at);
    WorkAnchorAxis& axis = spec.axis[a];
    // Neither the low nor the high word means the centre, 0.
    axis.anchor = MatchesWord(word, kWords[a].low) ? -1 : MatchesWord(word, kWords[a].high) ? 1 : 0;
    pos = at;
    // A missing comma ends the parsing; the axes before it and the values already read for this
    // one are kept.
    if (!ThreeNumbersBehindCommas(text, &pos, &axis.size, &axis.lowMargin, &axis.highMargin,
                                  &outOfRange))
      break;
  }
  // One number out of range discards all three axes in favour of the defaults.
  gWorkAnchorSpec = outOfRange ? WorkAnchorSpec{} : spec;
}

void ReadStartupSettings() {
  ProgramPaths& pp = gProgramPaths;
  GetOsVersionName(&gOsVersion.code, &gOsVersion.build, &gOsVersion.name, &gOsVersion.servicePack);

  // Comes first because FindProgramPaths and the folder readers fall back on it.
  pp.startFolder = WithSeparator(CurrentDirectory());
  const std::string& given = gCommandLineSettings.settingsFileName;
  pp.settingsFileName = given.empty() ? std::string(kDefaultSettingsFileName) : given;
  bool nameHasFolder = HasFolder(pp.settingsFileName);
  pp.settingsFilePath = nameHasFolder ? pp.settingsFileName : pp.startFolder + pp.settingsFileName;
  // Must run before the two fallbacks below, which build on programFolder.
  FindProgramPaths();
  // Only a bare name is looked for in the program folder too: a name with a
  // folder stays where the user put it, and is created there at exit.
  if (!nameHasFolder && !CanOpenForReading(pp.settingsFilePath))
    pp.settingsFilePath = pp.programFolder + pp.settingsFileName;
  // The page is tried relative to the current folder first and keeps that relative form if it
  // opens.
  pp.helpPagePath = CanOpenForReading(kHelpPage) ? kHelpPage : pp.programFolder + kHelpPage;

  LayOutInfoPanelFields();
  // These three are set here because the readers only change them in one direction; without this a
  // second read would keep the old choice.
  gEditorSettings.selectOpen = 0;
  gEditorSettings.closeEnd = 0;
  gViewState.perspective = 1;

  ProfileFile profile;
  // The result is not tested: with no file loaded the readers go by the defaults they pass for
  // absent keys.
  profile.Load(pp.settingsFilePath);
  ReadTableFolders(profile);
  // The DMF reader also resolves the basic model, and the later ReadTableNames needs the folders
  // read just before.
  ReadDmfSettings(profile);
  ReadOutputSettings(profile);
  ReadOptimizeSettings(profile);
  ReadDefineDisplaySettings(profile);
  ReadTableNames(profile);
  ReadEditorSettings(profile);
  ReadDefineGeneralSettings(profile);
  ReadMouseSaveSync(profile);

  CommandLineSettings& c = gCommandLineSettings;
  // Runs after the settings file so that these colours win. The file fills the edit colours, which
  // are copied to the active ones only if it was read; the flag is then cleared, so the file is
  // applied once.
  if (c.colorFileGiven) {
    std::string path =
        HasFolder(c.colorFilePath) ? c.colorFilePath : pp.startFolder + c.colorFilePath;
    if (ReadColorFile(path) == 1) CopyEditColorsToActive();
    c.colorFileGiven = 0;
  }
  // Has to stay behind the readers, which set these same fields and would undo it. The progress
  // bar is forced on while tool, path and viewT are turned off.
  if (gShellShared.noDisplayMode) {
    gSavedWindowState.viewT = 0;
    gDefineSettings.toolDisplay = 0;
    gDefineSettings.pathResult = 0;
    gDefineSettings.progressBar = 1;
  }
}

// Restores the globals defined here except the plug-in entries. The command line settings and the
// [Define] settings are not included; the latter have ResetDefineSettings.
void ResetStartupSettings() {
  gProgramPaths = ProgramPaths{};
  gOsVersion = OsVersion{};
  gTableSettings = TableSettings{};
  gDmfSettings = DmfSettings{};
  gWorkDefinitionBox = WorkDefinitionBox{};
  gWorkAnchorSpec = WorkAnchorSpec{};
  gBasicModelAtStart = 0;
  gOutputSettings = OutputSettings{};
  gOptimizeSettings = OptimizeSettings{};
  gEditorSettings = EditorSettings{};
  gEditorKind = 0;
  gSavedWindowState = SavedWindowState{};
  gMouseSettings = MouseSettings{};
  gSyncSettings = SyncSettings{};
}

}  // namespace korvel
