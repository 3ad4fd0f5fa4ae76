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

// UNIT( begins a keyword of its own.
void ReadUnitLine(const char* line, int end) {
  if (line[end + 1] != '(') ReadUnit(line, end + 1);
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

ControllerSettings& Cs() {
  return gControllerSettings;
}

// The cursor after the blanks and equal signs from a position.
int ValueAt(const char* line, int from) {
  SkipBlanksAndEquals(from, line);
  return from;
}

// The first number from a position.
double NumberAfter(const char* line, int from) {
  return ParseFirstNumber(from, line);
}

float FloatAfter(const char* line, int from) {
  return ParseFirstNumberF(from, line);
}

void ReadControllerName(const char* line, int end) {
  std::string name = TakeTextValue(line, ValueAt(line, end + 1));
  if (static_cast<int>(name.size()) > kMaxControllerNameLength)
    name.resize(kMaxControllerNameLength);
  Cs().controllerName = name;
}

bool ReplacementTableHasRoom() {
  return gTextReplacementTable.Count() < kMaxReplacementPairs;
}

void ReadNameColours(const char* line, int end) {
  ControllerSettings& cs = Cs();
  int c = end + 1;
  std::int32_t v[6];
  v[0] = ParseFirstInt(c, line);
  for (int i = 1; i < 6; ++i) v[i] = ParseNextInt(c, line);
  for (int i = 0; i < 3; ++i) {
    cs.nameTextColor[i] = v[i];
    cs.nameBackColor[i] = v[i + 3];
  }
}

void ReadDecimalPoint(const char* line, int end) {
  const int w = MatchWord(line, ValueAt(line, end + 1), {"NORMAL", "NO", "YES"});
  Cs().decimalPointMode = (w == 0) ? 3 : (w == 1) ? 0 : (w == 2) ? 1 : 2;
}

void ReadProduct(const char* line, int end) {
  ControllerSettings& cs = Cs();
  const int w = MatchWord(line, ValueAt(line, end), {"OSP", "SIEMENS", "HEIDENHAIN"});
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
}

// A single upper-case letter A to C.
void ReadToolOffsetMemory(const char* line, int end) {
  const char ch = line[ValueAt(line, end)];
  if (ch >= 'A' && ch <= 'C') Cs().toolOffsetMemoryType = ch - 'A' + 1;
}

// The axis letter and the closing parenthesis follow the keyword.
void ReadScaleEffect(const char* line, int end) {
  const int axis = AxisOfLetter(line[end]);
  if (axis >= 0 && MatchKeyword(line, ValueAt(line, end + 2), "OFF")) Cs().scaleEffect[axis] = 0;
}

void ReadAxisScale(const char* line, int end) {
  const int axis = AxisOfLetter(line[end]);
  if (axis >= 0 && line[end + 1] == ')') Cs().axisScale[axis] = NumberAfter(line, end + 2);
}

void ReadAxisLetter(const char* line, int end) {
  const int axis = AxisOfLetter(line[end]);
  if (axis < 0 || line[end + 1] != ')') return;
  const char ch = line[ValueAt(line, end + 2)];
  // A line without a letter leaves the axis its letter: a line end is no NC
  // address.
  if (ch != '\0' && ch != '\n') {
    Cs().axisNameLetters[axis] = ch;
    Cs().axisAddressLetters[axis] = ch;
  }
}

void ReadEndOfRecord(const char* line, int end) {
  const char* eq = std::strchr(line + end, '=');
  if (!eq) return;
  ++eq;
  while (*eq == ' ') ++eq;
  Cs().endOfRecordChar = *eq;
}

void ReadRunType(const char* line, int end) {
  if (!MatchKeyword(line, ValueAt(line, end), "MEMORY")) return;
  Cs().memoryRunMode = 1;
  AllocateProgramImageIndexArrays();
}

// One retract amount for both G73 and G83.
void ReadCycleRetract(const char* line, int end) {
  const double d = NumberAfter(line, end);
  Cs().g83RetractAmount = d;
  Cs().g73RetractAmount = d;
}

// The word at the value sets the field (a flag on, unless told otherwise).
void SetOnWord(std::int32_t& field, const char* line, int end, std::string_view word,
               std::int32_t value = 1) {
  if (MatchKeyword(line, ValueAt(line, end), word)) field = value;
}

struct ControllerKey {
  std::string_view keyword;
  // The line and where its keyword ends.
  void (*read)(const char* line, int end);
  // nullptr: always tested; otherwise only while it holds.
  bool (*tested)() = nullptr;
};

using Line = const char*;

// The keywords in their fixed order: the first that the line begins with
// handles it.  A keyword that begins another comes after it.
const ControllerKey kControllerKeys[] = {
    {"NAME(MAX20)", ReadControllerName},
    {"REPLACE TYPE", [](Line l, int e) { HandleReplaceTypeLine(l, e + 1); }},
    {"REPLACE", HandleReplaceLine, ReplacementTableHasRoom},
    {"NAME COLOR", ReadNameColours},
    {"UNIT(SCALE)", [](Line l, int e) { ReadFineUnit(Cs().scaleResolution, l, e + 1); }},
    {"UNIT(DEG)", [](Line l, int e) { ReadFineUnit(Cs().angleResolution, l, e + 1); }},
    {"UNIT", ReadUnitLine},
    {"DECIMAL POINT", ReadDecimalPoint},
    {"PRODUCT", ReadProduct},
    {"ONLY G40",
     [](Line l, int e) {
       SetByWord(Cs().onlyG40Mode, l, ValueAt(l, e), {"OFFSET", "RESET"}, {1, 2});
     }},
    {"INITIAL PLANE",
     [](Line l, int e) {
       SetByWord(Cs().initialPlane, l, ValueAt(l, e), {"XY", "G17", "ZX", "G18", "YZ", "G19"},
                 {17, 17, 18, 18, 19, 19});
     }},
    {"RETURN LEVEL",
     [](Line l, int e) {
       SetByWord(Cs().returnLevelMode, l, ValueAt(l, e), {"R", "G99", "INITIAL", "G98"},
                 {0, 0, 1, 1});
     }},
    {"CHECK F0", [](Line l, int e) { SetOnWord(Cs().checkZeroFeed, l, e, "YES"); }},
    {"R-TOLERANCE", [](Line l, int e) { Cs().arcRadiusTolerance = FloatAfter(l, e); }},
    {"CODE CHECK", [](Line l, int e) { SetOnWord(Cs().codeCheck, l, e, "YES"); }},
    {"CHECK CHAR", [](Line l, int e) { TakeQuoted(l, e, Cs().checkCharacters); }},
    {"CHECK RADIUS OFFSET", ReadCheckRadiusOffset},
    {"CHECK REVERSE ARC", [](Line l, int e) { SetOnWord(Cs().checkReverseArc, l, e, "YES"); }},
    {"SMOOTH ANGLE", [](Line l, int e) { Cs().smoothAngle = FloatAfter(l, e); }},
    {"FEEDRATE",
     [](Line l, int e) {
       SetByWord(Cs().feedrateMode, l, ValueAt(l, e), {"DIRECT", "INDIRECT", "AUTO1", "AUTO2"},
                 {0, 1, 2, 3});
     }},
    {"TOOL OFFSET MEMORY", ReadToolOffsetMemory},
    {"G10MODE",
     [](Line l, int e) {
       SetByWord(Cs().toolOffsetMemoryType, l, ValueAt(l, e), {"FANUC-A", "FANUC-B", "FANUC-C"},
                 {1, 2, 3});
     }},
    {"G92MODE",
     [](Line l, int e) {
       SetByWord(Cs().g92Mode, l, ValueAt(l, e), {"NORMAL", "MOVE"}, {0, 1});
     }},
    {"G49MODE",
     [](Line l, int e) {
       SetByWord(Cs().g49Mode, l, ValueAt(l, e), {"NORMAL", "KEEP"}, {0, 1});
     }},
    {"G00MODE",
     [](Line l, int e) {
       SetByWord(Cs().g00Mode, l, ValueAt(l, e), {"LINE", "ASYNC1", "ASYNC2", "ASYNC", "UNKNOWN"},
                 {0, 1, 2, 1, 9});
     }},
    {"G00PATH", [](Line l, int e) { SetOnWord(Cs().g00PathLine, l, e, "LINE"); }},
    {"OPTIONAL BLOCK SKIP", ReadOptionalBlockSkip},
    {"STOP CHARACTER", ReadStopCharacters},
    {"CONCAVE-ARC FEED", [](Line l, int e) { SetOnWord(Cs().concaveArcFeed, l, e, "KEEP", 0); }},
    {"STOP OPTION",
     [](Line l, int e) {
       SetByWord(Cs().stopOption, l, ValueAt(l, e), {"NONE", "NORMAL", "M01", "SINGLE", "DEFINE"},
                 {0, 1, 2, 3, 4});
     }},
    {"WAIT M-CODE", ReadWaitMCodes},
    {"CYCLE(D)", ReadCycleRetract},
    {"G73_D", [](Line l, int e) { Cs().g73RetractAmount = NumberAfter(l, e); }},
    {"G83_D", [](Line l, int e) { Cs().g83RetractAmount = NumberAfter(l, e); }},
    {"G83_OSP_D1", [](Line l, int e) { Cs().g83RetractAmount = NumberAfter(l, e); }},
    {"G83_OSP_D2", [](Line l, int e) { Cs().g73RetractAmount = NumberAfter(l, e); }},
    {"G7", [](Line l, int) { ReadCycleClearance(l); }},
    {"G8", [](Line l, int) { ReadCycleClearance(l); }},
    {"CYCLE(L0)", [](Line l, int e) { SetOnWord(Cs().ignoreCycleL0, l, e, "IGNORE"); }},
    {"CYCLE(K0)", [](Line l, int e) { SetOnWord(Cs().ignoreCycleK0, l, e, "IGNORE"); }},
    {"SCALE EFFECT(", ReadScaleEffect},
    {"SCALE(", ReadAxisScale},
    {"ROTATION ANGLE", [](Line l, int e) { Cs().rotationAngle = NumberAfter(l, e); }},
    {"CHAR(", ReadAxisLetter},
    {"X-CODE", [](Line l, int e) { ReadAxisCode(0, l, ValueAt(l, e)); }},
    {"Y-CODE", [](Line l, int e) { ReadAxisCode(1, l, ValueAt(l, e)); }},
    {"Z-CODE", [](Line l, int e) { ReadAxisCode(2, l, ValueAt(l, e)); }},
    {"MEMORY", HandleMemoryLine},
    {"EOR", ReadEndOfRecord},
    {kDCodeValue, [](Line l, int e) { SetOnWord(Cs().dCodeValueAuto, l, e, "AUTO"); }},
    {kHCodeValue, [](Line l, int e) { SetOnWord(Cs().hCodeValueAuto, l, e, "AUTO"); }},
    {"RUN TYPE", ReadRunType},
};

// One line: the first keyword that matches handles it; a line of none may
// still be a short offset line.
void HandleControllerLine(const char* line) {
  for (const ControllerKey& k : kControllerKeys) {
    if (k.tested && !k.tested()) continue;
    if (const int end = MatchKeyword(line, 0, k.keyword)) return k.read(line, end);
  }
  HandleShortMemoryLine(line);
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
