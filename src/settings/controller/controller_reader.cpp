#include "settings/controller/controller_reader.h"

#include <cctype>
#include <cstring>
#include <initializer_list>
#include <set>
#include <string_view>

#include "platform/file_io.h"
#include "settings/files/definition_files.h"
#include "settings/files/line_scan.h"
#include "settings/services/nc_shared.h"

namespace korvel {

ControllerSettings gControllerSettings;

namespace {

// Wait files made by this program, by path; only these may be deleted.
std::set<std::string> gOwnWaitFiles;

constexpr const char* kNumberChars = "1234567890-.\n";

// The only keywords that begin as a short offset line does (a letter and a
// number character); they are tested before the short lines are.
constexpr std::string_view kDCodeValue = "D-CODE VALUE";
constexpr std::string_view kHCodeValue = "H-CODE VALUE";

// The first of "1234567890-.\n" from the cursor, or the end of the text.
int SkipToNumberChar(const char* line, int cursor) {
  const char* p = std::strpbrk(line + cursor, kNumberChars);
  return p ? static_cast<int>(p - line) : cursor + static_cast<int>(std::strlen(line + cursor));
}

// Index of the first word that the text at the cursor begins with, or -1.
int MatchWord(const char* line, int cursor, std::initializer_list<std::string_view> words) {
  int i = 0;
  for (std::string_view w : words) {
    if (MatchKeyword(line, cursor, w)) return i;
    ++i;
  }
  return -1;
}

// Sets field by the first matching word, or leaves it unchanged.
void SetByWord(std::int32_t& field, const char* line, int cursor,
               std::initializer_list<std::string_view> words,
               std::initializer_list<std::int32_t> values) {
  int i = MatchWord(line, cursor, words);
  if (i >= 0) field = values.begin()[i];
}

bool IsYes(const char* line, int cursor) {
  SkipBlanksAndEquals(cursor, line);
  return MatchKeyword(line, cursor, "YES");
}

// UNIT(SCALE) and UNIT(DEG): 1/100000 steps or 1/1000 steps.
void ReadFineUnit(std::int32_t& field, const char* line, int cursor) {
  cursor = SkipToNumberChar(line, cursor);
  if (MatchWord(line, cursor, {"1/100000", "0.00001", ".00001"}) >= 0) {
    field = 100000;
  } else if (MatchWord(line, cursor, {"1/1000", "0.001", ".001"}) >= 0) {
    field = 1000;
  }
}

void ReadUnit(const char* line, int cursor) {
  ControllerSettings& cs = gControllerSettings;
  cursor = SkipToNumberChar(line, cursor);
  if (MatchWord(line, cursor, {"1/10000", "0.0001", ".0001"}) >= 0) {
    cs.unitResolution = 10000;
    cs.moveLengthTolerance = 0.00005;
  } else if (MatchWord(line, cursor, {"1/1000", "0.001", ".001"}) >= 0) {
    cs.unitResolution = 1000;
    cs.moveLengthTolerance = 0.0005;
  } else if (MatchWord(line, cursor, {"1/100", "0.01", ".01"}) >= 0) {
    cs.unitResolution = 100;
    cs.moveLengthTolerance = 0.0005;
  }
}

// The text between the next two double quotes; false when there are not two.
bool TakeQuoted(const char* line, int cursor, std::string& out) {
  const char* open = std::strchr(line + cursor, '"');
  if (!open) return false;
  const char* close = std::strchr(open + 1, '"');
  if (!close) return false;
  out.assign(open + 1, close);
  return true;
}

void ReadCheckRadiusOffset(const char* line, int cursor) {
  ControllerSettings& cs = gControllerSettings;
  for (;;) {
    SkipBlanksAndEquals(cursor, line);
    bool found = false;
    for (; line[cursor] != '\0' && line[cursor] != '\n'; ++cursor) {
      int w = MatchWord(line, cursor, {"STOP", "LIST", "OPEN", "PENKI"});
      if (w < 0) continue;
      if (w == 0) cs.radiusOffsetStop = 1;
      if (w == 1) cs.radiusOffsetListMode = 1;
      if (w == 2) cs.radiusOffsetListMode = 2;
      if (w == 3) cs.radiusOffsetPaint = 1;
      found = true;
      break;
    }
    if (!found) break;
    const char* plus = std::strchr(line + cursor, '+');
    if (!plus) break;
    cursor = static_cast<int>(plus - line) + 1;
  }
  cs.radiusOffsetCheckOn =
      (cs.radiusOffsetStop || cs.radiusOffsetListMode || cs.radiusOffsetPaint) ? 1 : 0;
}

// Each number of the list turns on its switch.  Only numbers that are there
// count: a trailing comma or an empty line adds no switch.
void ReadOptionalBlockSkip(const char* line, int cursor) {
  ControllerSettings& cs = gControllerSettings;
  auto turnOn = [&](int n) {
    if (n < 1) n = 1;
    if (n < kBlockSkipSwitchCount) cs.blockSkipSwitches[n] = 1;
  };
  // The scan stops on a number character, on the line end or nowhere.
  auto isNumberAt = [&](int at) {
    return line[at] != '\0' && std::strchr("1234567890-.", line[at]) != nullptr;
  };
  int v = ParseFirstInt(cursor, line);
  if (isNumberAt(cursor)) turnOn(v);
  for (;;) {
    const char* comma = std::strchr(line + cursor, ',');
    if (!comma) break;
    int commaAt = static_cast<int>(comma - line);
    v = ParseNextInt(cursor, line);
    if (cursor > commaAt && isNumberAt(cursor)) turnOn(v);
    if (cursor <= commaAt) cursor = commaAt + 1;
  }
  cs.anyBlockSkipSwitch = 0;
  for (int i = 1; i < kBlockSkipSwitchCount; ++i) {
    if (cs.blockSkipSwitches[i]) cs.anyBlockSkipSwitch = 1;
  }
}

void ReadStopCharacters(const char* line, int cursor) {
  const char* eq = std::strchr(line + cursor, '=');
  if (!eq) return;
  std::vector<std::string>& words = gControllerSettings.stopWords;
  const char* p = eq + 1;
  for (;;) {
    while (*p == ' ' || *p == '\t' || *p == ',') ++p;
    if (*p == '\0' || *p == '\n') break;
    const char* start = p;
    while (*p != '\0' && *p != '\n' && *p != ' ' && *p != '\t' && *p != ',') ++p;
    // A longer word is kept by its first characters, so blocks holding the
    // whole word still stop; words beyond the table's room are dropped.
    if (static_cast<int>(words.size()) < kMaxStopWords) {
      std::size_t len = std::min<std::size_t>(p - start, kMaxStopWordLength);
      words.emplace_back(start, len);
    }
  }
}

bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

void ReadWaitMCodes(const char* line, int cursor) {
  std::vector<WaitMCodeEntry>& entries = gControllerSettings.waitMCodes;
  // Whether the last number item made an entry (a name then belongs to it).
  bool haveEntry = false;
  const char* p = line + cursor;
  for (;;) {
    while (*p != '\0' && *p != '\n' && !std::strchr("1234567890-.", *p) && !IsLetter(*p) &&
           *p != '(')
      ++p;
    if (*p == '\0' || *p == '\n') break;
    if (!IsLetter(*p) && *p != '(') {
      // A number item; an 11th entry is not kept, and names that follow it
      // are not given to the 10th.
      int mCode = TruncateToInt(ConvertDecimal(p));
      haveEntry = static_cast<int>(entries.size()) < kMaxWaitMCodes;
      if (haveEntry) {
        WaitMCodeEntry e;
        e.mCode = mCode;
        entries.push_back(e);
      }
    } else {
      const char* end = p;
      while (*end != '\0' && *end != '\n' && *end != ',') ++end;
      const char* last = end;
      while (last > p && (last[-1] == ' ' || last[-1] == '\t')) --last;
      std::string name(p, last);
      if (static_cast<int>(name.size()) > kMaxWaitFileNameLength)
        name.resize(kMaxWaitFileNameLength);
      // A name with a folder part could make a run create, and a later read
      // delete, any file; such an entry keeps the default name.
      if (haveEntry && IsPlainFileName(name)) entries.back().fileName = name;
    }
    const char* comma = std::strchr(p, ',');
    if (!comma) break;
    p = comma + 1;
  }
}

void ReadAxisCode(int k, const char* line, int cursor) {
  ControllerSettings& cs = gControllerSettings;
  static const char kCentre[3] = {'I', 'J', 'K'};
  cs.axisReversed[k] = 0;
  int w = MatchWord(line, cursor, {"X", "Y", "Z", "-X", "-Y", "-Z"});
  if (w < 0) return;
  int v = w % 3;
  cs.axisAddressLetters[v] = cs.axisNameLetters[k];
  cs.axisCentreLetters[v] = kCentre[k];
  if (w >= 3) cs.axisReversed[k] = 1;
}

void ReadCycleClearance(const char* line) {
  int cursor = MatchKeyword(line, 3, " CLEARANCE");
  if (!cursor) return;
  int n = TruncateToInt(ConvertDecimal(line + 1));
  double value = ParseFirstNumber(cursor, line);
  if (n >= 70 && n < 70 + kCycleClearanceCount) gControllerSettings.cycleClearances[n - 70] = value;
}

// One line: the keywords in their fixed order, the first match handles it.
void HandleControllerLine(const char* line) {
  ControllerSettings& cs = gControllerSettings;
  int c = 0;
  // Where the keyword last matched ends; end + 1 steps over the blank behind
  // it where the line's rule does.
  int end = 0;
  auto is = [&](std::string_view keyword) { return (end = MatchKeyword(line, 0, keyword)) != 0; };
  auto skip = [&](int from) {
    c = from;
    SkipBlanksAndEquals(c, line);
    return c;
  };
  if (is("NAME(MAX20)")) {
    std::string name = TakeTextValue(line, skip(end + 1));
    if (static_cast<int>(name.size()) > kMaxControllerNameLength)
      name.resize(kMaxControllerNameLength);
    cs.controllerName = name;
  } else if (is("REPLACE TYPE")) {
    HandleReplaceTypeLine(line, end + 1);
  } else if (gTextReplacementTable.Count() < kMaxReplacementPairs && is("REPLACE")) {
    HandleReplaceLine(line, end);
  } else if (is("NAME COLOR")) {
    c = end + 1;
    std::int32_t v[6];
    v[0] = ParseFirstInt(c, line);
    for (int i = 1; i < 6; ++i) v[i] = ParseNextInt(c, line);
    for (int i = 0; i < 3; ++i) {
      cs.nameTextColor[i] = v[i];
      cs.nameBackColor[i] = v[i + 3];
    }
  } else if (is("UNIT(SCALE)")) {
    ReadFineUnit(cs.scaleResolution, line, end + 1);
  } else if (is("UNIT(DEG)")) {
    ReadFineUnit(cs.angleResolution, line, end + 1);
  } else if (is("UNIT")) {
    if (line[end + 1] != '(') ReadUnit(line, end + 1);
  } else if (is("DECIMAL POINT")) {
    int w = MatchWord(line, skip(end + 1), {"NORMAL", "NO", "YES"});
    cs.decimalPointMode = (w == 0) ? 3 : (w == 1) ? 0 : (w == 2) ? 1 : 2;
  } else if (is("PRODUCT")) {
    int w = MatchWord(line, skip(end), {"OSP", "SIEMENS", "HEIDENHAIN"});
    if (w == 0) {
      cs.controllerFamily = kFamilyOsp;
      cs.ospDialect = 1;
      SetWorkCoordinateIndex(0);
    } else if (w == 1) {
      cs.siemensDialect = 1;
    } else if (w == 2) {
      cs.heidenhainDialect = 1;
      cs.controllerFamily = kFamilyHeidenhain;
    }
  } else if (is("ONLY G40")) {
    SetByWord(cs.onlyG40Mode, line, skip(end), {"OFFSET", "RESET"}, {1, 2});
  } else if (is("INITIAL PLANE")) {
    SetByWord(cs.initialPlane, line, skip(end), {"XY", "G17", "ZX", "G18", "YZ", "G19"},
              {17, 17, 18, 18, 19, 19});
  } else if (is("RETURN LEVEL")) {
    SetByWord(cs.returnLevelMode, line, skip(end), {"R", "G99", "INITIAL", "G98"}, {0, 0, 1, 1});
  } else if (is("CHECK F0")) {
    if (IsYes(line, end)) cs.checkZeroFeed = 1;
  } else if (is("R-TOLERANCE")) {
    c = end;
    cs.arcRadiusTolerance = ParseFirstNumberF(c, line);
  } else if (is("CODE CHECK")) {
    if (IsYes(line, end)) cs.codeCheck = 1;
  } else if (is("CHECK CHAR")) {
    TakeQuoted(line, end, cs.checkCharacters);
  } else if (is("CHECK RADIUS OFFSET")) {
    ReadCheckRadiusOffset(line, end);
  } else if (is("CHECK REVERSE ARC")) {
    if (IsYes(line, end)) cs.checkReverseArc = 1;
  } else if (is("SMOOTH ANGLE")) {
    c = end;
    cs.smoothAngle = ParseFirstNumberF(c, line);
  } else if (is("FEEDRATE")) {
    SetByWord(cs.feedrateMode, line, skip(end), {"DIRECT", "INDIRECT", "AUTO1", "AUTO2"},
              {0, 1, 2, 3});
  } else if (is("TOOL OFFSET MEMORY")) {
    char ch = line[skip(end)];
    if (ch >= 'A' && ch <= 'C') cs.toolOffsetMemoryType = ch - 'A' + 1;
  } else if (is("G10MODE")) {
    SetByWord(cs.toolOffsetMemoryType, line, skip(end), {"FANUC-A", "FANUC-B", "FANUC-C"},
              {1, 2, 3});
  } else if (is("G92MODE")) {
    SetByWord(cs.g92Mode, line, skip(end), {"NORMAL", "MOVE"}, {0, 1});
  } else if (is("G49MODE")) {
    SetByWord(cs.g49Mode, line, skip(end), {"NORMAL", "KEEP"}, {0, 1});
  } else if (is("G00MODE")) {
    SetByWord(cs.g00Mode, line, skip(end), {"LINE", "ASYNC1", "ASYNC2", "ASYNC", "UNKNOWN"},
              {0, 1, 2, 1, 9});
  } else if (is("G00PATH")) {
    if (MatchKeyword(line, skip(end), "LINE")) cs.g00PathLine = 1;
  } else if (is("OPTIONAL BLOCK SKIP")) {
    ReadOptionalBlockSkip(line, end);
  } else if (is("STOP CHARACTER")) {
    ReadStopCharacters(line, end);
  } else if (is("CONCAVE-ARC FEED")) {
    if (MatchKeyword(line, skip(end), "KEEP")) cs.concaveArcFeed = 0;
  } else if (is("STOP OPTION")) {
    SetByWord(cs.stopOption, line, skip(end), {"NONE", "NORMAL", "M01", "SINGLE", "DEFINE"},
              {0, 1, 2, 3, 4});
  } else if (is("WAIT M-CODE")) {
    ReadWaitMCodes(line, end);
  } else if (is("CYCLE(D)")) {
    c = end;
    double d = ParseFirstNumber(c, line);
    cs.g83RetractAmount = d;
    cs.g73RetractAmount = d;
  } else if (is("G73_D")) {
    c = end;
    cs.g73RetractAmount = ParseFirstNumber(c, line);
  } else if (is("G83_D")) {
    c = end;
    cs.g83RetractAmount = ParseFirstNumber(c, line);
  } else if (is("G83_OSP_D1")) {
    c = end;
    cs.g83RetractAmount = ParseFirstNumber(c, line);
  } else if (is("G83_OSP_D2")) {
    c = end;
    cs.g73RetractAmount = ParseFirstNumber(c, line);
  } else if (is("G7") || is("G8")) {
    ReadCycleClearance(line);
  } else if (is("CYCLE(L0)")) {
    if (MatchKeyword(line, skip(end), "IGNORE")) cs.ignoreCycleL0 = 1;
  } else if (is("CYCLE(K0)")) {
    if (MatchKeyword(line, skip(end), "IGNORE")) cs.ignoreCycleK0 = 1;
  } else if (is("SCALE EFFECT(")) {
    // The axis letter and the closing parenthesis follow the keyword.
    int axis = AxisOfLetter(line[end]);
    if (axis >= 0 && MatchKeyword(line, skip(end + 2), "OFF")) cs.scaleEffect[axis] = 0;
  } else if (is("SCALE(")) {
    int axis = AxisOfLetter(line[end]);
    if (axis >= 0 && line[end + 1] == ')') {
      c = end + 2;
      cs.axisScale[axis] = ParseFirstNumber(c, line);
    }
  } else if (is("ROTATION ANGLE")) {
    c = end;
    cs.rotationAngle = ParseFirstNumber(c, line);
  } else if (is("CHAR(")) {
    int axis = AxisOfLetter(line[end]);
    if (axis >= 0 && line[end + 1] == ')') {
      char ch = line[skip(end + 2)];
      // A line without a letter leaves the axis its letter: a line end is no
      // NC address.
      if (ch != '\0' && ch != '\n') {
        cs.axisNameLetters[axis] = ch;
        cs.axisAddressLetters[axis] = ch;
      }
    }
  } else if (is("X-CODE")) {
    ReadAxisCode(0, line, skip(end));
  } else if (is("Y-CODE")) {
    ReadAxisCode(1, line, skip(end));
  } else if (is("Z-CODE")) {
    ReadAxisCode(2, line, skip(end));
  } else if (is("MEMORY")) {
    HandleMemoryLine(line, end);
  } else if (is("EOR")) {
    const char* eq = std::strchr(line + end, '=');
    if (eq) {
      ++eq;
      while (*eq == ' ') ++eq;
      cs.endOfRecordChar = *eq;
    }
  } else if (is(kDCodeValue)) {
    if (MatchKeyword(line, skip(end), "AUTO")) cs.dCodeValueAuto = 1;
  } else if (is(kHCodeValue)) {
    if (MatchKeyword(line, skip(end), "AUTO")) cs.hCodeValueAuto = 1;
  } else if (is("RUN TYPE")) {
    if (MatchKeyword(line, skip(end), "MEMORY")) {
      cs.memoryRunMode = 1;
      AllocateProgramImageIndexArrays();
    }
  } else {
    HandleShortMemoryLine(line);
  }
}

// Every field back to its default except those a read keeps.
void ResetControllerSettingsForRead() {
  ControllerSettings& cs = gControllerSettings;
  std::string name = std::move(cs.controllerName);
  float tolerance = cs.arcRadiusTolerance;
  float smooth = cs.smoothAngle;
  cs = ControllerSettings{};
  cs.controllerName = std::move(name);
  cs.arcRadiusTolerance = tolerance;
  cs.smoothAngle = smooth;
}

// What follows the lines: labels, plane codes, the interpreter's plane and
// the active work offset.  Also done for a missing file, so that the
// interpreter never keeps the plane or origin of the file read before.
void FinishControllerRead(int workCoordinateIndex) {
  ControllerSettings& cs = gControllerSettings;
  for (int i = 0; i < 3; ++i) {
    cs.axisLabels[i][0] = '\t';
    cs.axisLabels[i][1] = cs.axisNameLetters[i];
    cs.axisLabels[i][2] = '\0';
  }
  SetAxisDirectionCodes();
  // The plane is set from InitialPlane on every read, not only when the file
  // names one: feeding the already mapped (signed) plane back through the new
  // plane table would drift XY to YZ across reads.
  ApplyInitialPlane(cs.initialPlane);
  const double* wcs = gWorkCoordinateTable.entry[workCoordinateIndex];
  for (int i = 0; i < 3; ++i) {
    gCurrentWorkOffset[i] = wcs[i] + gLocalCoordinateTable.entry[workCoordinateIndex][i];
    if (cs.controllerFamily == kFamilyDefault)
      gCurrentWorkOffset[i] += gWorkCoordinateTable.entry[0][i];
  }
  if (cs.memoryRunMode && cs.ospDialect) AllocateOspProgramNames();
  NotifyControllerDefinitionRead();
}

}  // namespace

int ShortOffsetLineEntry(const char* line, char* letter) {
  if (MatchKeyword(line, 0, kDCodeValue) || MatchKeyword(line, 0, kHCodeValue)) return -2;
  return ShortMemoryLineEntry(line, letter);
}

bool IsPlainFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find_first_of("/\\:") == std::string::npos;
}

std::string WaitFilePath(const std::string& fileName) {
  if (!IsPlainFileName(fileName)) return {};
  return JoinDirAndName(kWaitFileFolder, fileName);
}

int CreateWaitFile(const WaitMCodeEntry& entry) {
  std::string path = WaitFilePath(entry.fileName);
  if (path.empty()) return 0;
  if (!CreateFolder(kWaitFileFolder)) return 0;
  // Made only when absent: a file of that name that is there already is
  // waited on as it is; it may hold someone's data and is not ours to delete.
  UniqueFile f = OpenFileStream(path, "wx");
  if (!f) return FileExists(path) ? 1 : 0;
  if (!CloseFileChecked(f)) return 0;
  try {
    gOwnWaitFiles.insert(path);
  } catch (const std::bad_alloc&) {
    // Not remembered: it will simply not be deleted by a later read.
  }
  return 1;
}

void DeleteOwnWaitFiles() {
  for (const WaitMCodeEntry& e : gControllerSettings.waitMCodes) {
    std::string path = WaitFilePath(e.fileName);
    auto it = gOwnWaitFiles.find(path);
    if (it == gOwnWaitFiles.end()) continue;
    if (FileExists(path)) RemoveFile(path);
    if (!FileExists(path)) gOwnWaitFiles.erase(it);
  }
}

void SetAxisDirectionCodes() {
  ControllerSettings& cs = gControllerSettings;
  struct Plane {
    int first, second;
    int axes[3];
  };
  static const Plane kPlanes[3] = {{0, 1, {0, 1, 2}}, {2, 0, {2, 0, 1}}, {1, 2, {1, 2, 0}}};
  auto axisNamed = [&](char letter) {
    for (int a = 0; a < 3; ++a) {
      if (cs.axisNameLetters[a] == letter) return a;
    }
    return -1;
  };
  for (int i = 0; i < 3; ++i) {
    const Plane& pl = kPlanes[i];
    int p = axisNamed(cs.axisAddressLetters[pl.first]);
    int q = axisNamed(cs.axisAddressLetters[pl.second]);
    int s = ((cs.axisReversed[pl.first] != 0) != (cs.axisReversed[pl.second] != 0)) ? -1 : 1;
    int code;
    bool workPlane = false;
    if (p == 0 && q == 1) {
      code = 17 * s;
      workPlane = true;
    } else if (p == 1 && q == 0) {
      code = -17 * s;
      workPlane = true;
    } else if (p == 2 && q == 0) {
      code = 18 * s;
    } else if (p == 0 && q == 2) {
      code = -18 * s;
    } else if (p == 1 && q == 2) {
      code = 19 * s;
    } else {
      code = -19 * s;
    }
    cs.planeCodeTable[i] = code;
    if (workPlane) {
      for (int k = 0; k < 3; ++k) cs.workAxisIndices[k] = pl.axes[k];
    }
  }
}

void ReadControllerTable() {
  ResetControllerSettingsForRead();
  SetWorkCoordinateIndex(1);
  int workCoordinateIndex = 1;
  gRadiusOffsetAlarmActive = 0;
  ClearControllerMemoryForRead();

  TakeDefinitionFileTime(kDefCtl);
  DefinitionFileEntry& entry = gDefinitionFileState.entries[kDefCtl];
  DefinitionFileReader reader;
  if (!reader.Open(entry.path)) {
    entry.loadState = kDefNotFound;
    FinishControllerRead(workCoordinateIndex);
    return;
  }
  entry.loadState = kDefLoaded;
  while (reader.Next()) HandleControllerLine(reader.text());
  if (gControllerSettings.ospDialect) workCoordinateIndex = 0;
  DeleteOwnWaitFiles();
  FinishControllerRead(workCoordinateIndex);
}

void ResetControllerState() {
  gControllerSettings = ControllerSettings{};
  ResetControllerTables();
  gOwnWaitFiles.clear();
}

}  // namespace korvel
