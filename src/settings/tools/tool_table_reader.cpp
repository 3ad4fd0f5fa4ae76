/*
 * Turns the text of a tool table file into filled slots of gToolTable and a list of problems.
 * ReadToolTable clears the slots and feeds the lines to ReadTableLine, where a MAGAZINE line picks
 * the current slot and SearchKeywords hands the rest to TypeKeyword and FieldKeyword. ReadState
 * carries the slot, the refusals and the line count between lines. A refused tool is only marked
 * while lines are read; a pass over the slots clears it afterwards. Base-point shifts and the
 * selection of the current tool come last, because they need finished slots. The table must be
 * allocated beforehand.
 */
#include "settings/tools/tool_table_reader.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <numbers>
#include <string_view>

#include "settings/files/definition_files.h"
#include "settings/files/line_scan.h"
#include "settings/geometry/geometry.h"
#include "settings/ini/color_settings.h"
#include "settings/ini/define_settings.h"
#include "settings/machine/machine_reader.h"
#include "settings/services/nc_shared.h"
#include "settings/services/shell_services.h"
#include "settings/services/view_services.h"
#include "settings/tools/active_tool.h"
#include "settings/tools/tool_profile_dxf.h"

namespace korvel {

// The hook in here is optional: ReadToolTable tests it before the call.
ToolTableReadHooks gToolTableReadHooks;

namespace {

// Holds the problems of the latest read; ReadToolTable empties it before it does anything else.
std::vector<ToolTableProblem> gProblems;

constexpr double kDegree = std::numbers::pi / 180.0;
// The newline belongs to the set so that a search for a number halts at the end of the line
// instead of running on to the terminating null.
constexpr const char* kNumberStarts = "1234567890-.\n";

// The cast matters for bytes above 127: isalpha is undefined for a negative value other than EOF,
// and char may be signed.
bool IsLetter(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) != 0;
}

// Values of one keyword, read by the scanning rules, remembering whether any
// of them was not in the line at all.
class Values {
 public:
  // The cursor is held by reference, so a caller may move it between two reads, as TypeKeyword
  // does with TakeSemicolonValue, and the next read goes on from there.
  Values(int& cursor, const char* line) : cursor_(cursor), line_(line) {}
  float First() {
    // Tested before the parse, since the parse may move the cursor. A missing value does not end
    // the reading: the flag stays set and TypeKeyword asks for it once, after the last value.
    if (!NumberFollows(cursor_)) missing_ = true;
    return ParseFirstNumberF(cursor_, line_);
  }
  float Next() {
    const char* comma = std::strchr(line_ + cursor_, ',');
    if (!comma || !NumberFollows(static_cast<int>(comma - line_))) missing_ = true;
    return ParseNextNumberF(cursor_, line_);
  }
  bool missing() const { return missing_; }

 private:
  bool NumberFollows(int from) const {
    const char* p = line_ + from;
    p += std::strcspn(p, kNumberStarts);
    return *p != '\0' && *p != '\n';
  }
  int& cursor_;
  const char* line_;
  bool missing_ = false;
};

// The ";" value behind an angle: taken only when its number comes before the
// next comma (or no comma follows); the cursor then stands on that number.
bool TakeSemicolonValue(int& cursor, const char* line, float& value) {
  const char* semi = std::strchr(line + cursor, ';');
  if (!semi) return false;
  const char* newline = std::strchr(line + cursor, '\n');
  if (newline && semi > newline) return false;
  const char* num = semi + 1 + std::strcspn(semi + 1, kNumberStarts);
  if (*num == '\0' || *num == '\n') return false;
  // With "30;12,50" the 12 is taken, as its comma comes behind it. With "30;,12" the comma comes
  // first, so the 12 belongs to the next value and the cursor stays where it was.
  const char* comma = std::strchr(line + cursor, ',');
  if (comma && comma < num) return false;
  int at = static_cast<int>(num - line);
  value = NarrowToFloat(ConvertDecimal(line + at));
  cursor = at;
  return true;
}

// Blanks, tabs, equal signs and full-width blanks (CP932 and UTF-8 forms).
int SkipNameLead(const char* line, int cursor) {
  for (;;) {
    // A following byte is looked at only when the one before it matched and so was not the
    // terminating null; the test cannot run past the end of the text.
    unsigned char c = static_cast<unsigned char>(line[cursor]);
    if (c == ' ' || c == '\t' || c == '=') {
      ++cursor;
    } else if (c == 0x81 && static_cast<unsigned char>(line[cursor + 1]) == 0x40) {
      cursor += 2;
    } else if (c == 0xE3 && static_cast<unsigned char>(line[cursor + 1]) == 0x80 &&
               static_cast<unsigned char>(line[cursor + 2]) == 0x80) {
      cursor += 3;
    } else {
      return cursor;
    }
  }
}

// The arbor grammar shared by tool tables and arbor files; the cursor stands
// where the values start.
void ReadArborValues(int keyword, int cursor, const char* line, ArborRecord& arbor) {
  // The record is not cleared first. Entries behind the new stepCount may still hold values of an
  // earlier arbor, for example the copied default one, so readers of the record have to go by
  // stepCount.
  Values v(cursor, line);
  arbor.defined = 1;
  if (keyword == 3) {
    arbor.form = 2;
    arbor.diameters[0] = v.First();
    int steps = 0;
    while (steps < kArborMaxSteps) {
      float height = v.Next();
      int kind = TruncateToInt(v.Next());
      float next = v.Next();
      // A step ends the list only when height and next diameter are both 0; height 0 with a
      // diameter is a plain change of width and is kept. The tenth step writes diameters[10],
      // which is why that array has one element more than heights.
      if (height == 0 && next == 0) break;
      arbor.heights[steps] = height;
      arbor.kinds[steps] = kind;
      arbor.diameters[steps + 1] = next;
      ++steps;
    }
    arbor.stepCount = steps;
  } else if (keyword == 2) {
    arbor.form = 1;
    int count = kArborMaxSteps;
    for (int i = 0; i < kArborMaxSteps; ++i) {
      float d = i == 0 ? v.First() : v.Next();
      float previousHeight = i == 0 ? 0.0f : arbor.heights[i - 1];
      if (d == 0 && previousHeight == 0) {
        // The point before the end mark is itself the closing 0, 0 pair and is not counted. For
        // 50, 0, 50, 30, 0, 0, 0 the loop stores three points and stops at i = 3, where the
        // diameter and the height before it are 0; stepCount becomes 2.
        count = std::max(0, i - 1);
        break;
      }
      arbor.diameters[i] = d;
      arbor.heights[i] = v.Next();
    }
    arbor.stepCount = count;
  } else {
    arbor.form = 0;
    int count = 0;
    for (int i = 0; i < kArborMaxSteps; ++i) {
      float d = i == 0 ? v.First() : v.Next();
      // Here the values are pairs of diameter and height, and a diameter of 0 alone ends the list.
      if (d == 0) break;
      arbor.diameters[i] = d;
      arbor.heights[i] = v.Next();
      ++count;
    }
    arbor.stepCount = count;
  }
}

// Which arbor keyword begins the text at the cursor: 3, 2, 1 or 0.  *values
// receives where its values start, one past the blank behind the keyword.
int ArborKeywordAt(const char* line, int cursor, int* values) {
  // ARBOR is the beginning of the other two words, so it has to be tried last.
  static constexpr std::string_view kWords[] = {"ARBOR3", "ARBOR2", "ARBOR"};
  for (int i = 0; i < 3; ++i) {
    if (int end = MatchKeyword(line, cursor, kWords[i])) {
      *values = end + 1;
      // Index 0, 1, 2 becomes keyword number 3, 2, 1, the numbers ReadArborValues branches on.
      return 3 - i;
    }
  }
  return 0;
}

// MAGAZINE's slot number: white space, an optional sign, digits.  A number
// written with an exponent is taken whole: 1e9 is no slot 1.
int MagazineNumber(const char* p) {
  while (*p == ' ' || *p == '\t') ++p;
  int used = 0;
  const double whole = ConvertDecimal(p, &used);
  if (std::string_view(p, static_cast<std::size_t>(used)).find_first_of("eE") !=
      std::string_view::npos)
    return TruncateToInt(whole);
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  long long v = 0;
  while (*p >= '0' && *p <= '9') {
    // Digits stop counting once v has reached 100000000, so v is at most 999999999 and fits an
    // int. Such a number is far above kMaxMagazineLimit and is still seen as no slot.
    if (v < 100000000) v = v * 10 + (*p - '0');
    ++p;
  }
  return static_cast<int>(negative ? -v : v);
}

// The number of a MAGAZINE line as written, for a problem report.
std::string MagazineText(const char* p) {
  while (*p == ' ' || *p == '\t' || *p == '=') ++p;
  // The cut at 24 characters keeps an overlong word from crowding the rest of the message out of
  // the caller's fixed buffer.
  std::size_t n = std::strcspn(p, " \t\r\n,");
  return std::string(p, std::min<std::size_t>(n, 24));
}

// One object lives for one ReadToolTable call. scratch is allocated at the first imported tool and
// used again by later ones; typeLock is dropped at each new piece of text.
struct ReadState {
  int slot = -1;  // the current slot; none before the first MAGAZINE
  bool magazineSeen = false;
  bool typeLock = false;
  std::vector<char> refused;  // per slot: refused by this read
  std::string stopText;       // the MAGAZINE line that ended the read
  std::unique_ptr<ToolProfileSegment[]> scratch;
  int lineNumber = 0;      // of the file, for problem reports
  bool lineStarts = true;  // the next piece read begins a line of the file
};

// Marks the tool as unusable but leaves its values in place until ReadToolTable clears the slot.
// Only the first reason is reported, because a later call finds refused already set.
void Refuse(ReadState& st, const char* ja, const char* en) {
  int slot = st.slot;
  if (!gToolTable.IsSlot(slot)) return;
  if (!st.refused[slot]) gProblems.push_back({slot, UiText(ja, en)});
  st.refused[slot] = 1;
  gToolTable.tools[slot].defined = 0;
}

// The bottom rises from the horizontal at alpha; from 90 degrees on it would
// rise above the tip, so the tip would no longer be the tool's lowest point.
void RefuseSteepBottom(ReadState& st, const ToolRecord& t) {
  // alpha is measured from the horizontal: a drill with a 118-degree point has (180 - 118) / 2 =
  // 31. A slot refused for another reason gets no second message.
  if (!(t.alpha >= 90)) return;
  int slot = st.slot;
  if (!gToolTable.IsSlot(slot) || st.refused[slot]) return;
  char text[200];
  std::snprintf(text, sizeof text,
                UiText("%d 行目 (MAGAZINE %d): 底角 %g 度は 90 度以上です (底角は水平面からの"
                       "角度です。先端角 118 度のドリルは 31 度)",
                       "line %d (MAGAZINE %d): the bottom angle %g is 90 degrees or more (it "
                       "rises from the horizontal: a drill with a 118-degree point has 31)"),
                st.lineNumber, slot, static_cast<double>(t.alpha));
  gProblems.push_back({slot, text});
  st.refused[slot] = 1;
  gToolTable.tools[slot].defined = 0;
}

void RefuseUnreadableProfile(ReadState& st) {
  Refuse(st, "工具形状ファイルを読めません", "The tool profile cannot be read");
}

// D, h and upperDiameter are not touched. Values such as R, e, f and beta have to be stored after
// this call, which is why the type branches read them into locals first.
void ZeroShape(ToolRecord& t) {
  t.R = t.e = t.f = t.alpha = t.flatCentreDiameter = t.beta = t.v = 0;
}

// The diameter at which the cone, touching the ball and prolonged downwards, meets the height of
// the tip. The bracket equals 1/cos - tan: R 5 with beta 30 gives 10 * (1.1547 - 0.5774) = 5.7735,
// and beta 0 gives 2 * R.
double TaperBallDiameter(double R, double betaDeg) {
  double b = betaDeg * kDegree;
  double tb = TanDegrees(betaDeg);
  return 2 * R * (std::sin(b) * tb - tb + std::cos(b));
}

int CutterType(const ToolRecord& t) {
  // The ball test precedes the bull test, which D 10 with R 5 would pass as well. The comparison
  // is exact, so the R written must be half of D.
  if (t.D == 2 * t.R && t.alpha == 0 && t.beta == 0) return kToolBall;
  if (t.D > 0 && t.R == 0 && t.alpha == 0 && t.beta == 0) return kToolFlat;
  if (t.D > 0 && t.R > 0 && t.alpha == 0 && t.beta == 0) return kToolBull;
  if (t.D > 0 && !(t.R > 0)) return kToolGeneral;
  // A CUTTER line counts as a taper ball only when its D fits R and beta to within 0.00001. For R
  // 5, f 5 and beta 30, D 5.7735 passes, while 5.77 leaves the tool general.
  if (t.R > 0 && t.f == t.R && t.e == 0 && t.alpha == 0 && t.beta > 0 &&
      std::fabs(t.D - TaperBallDiameter(t.R, t.beta)) < 0.00001)
    return kToolTaperBall;
  return kToolGeneral;
}

void ReadImportTool(ReadState& st, int& cursor, const char* line) {
  const int slot = st.slot;
  ToolRecord& t = gToolTable.tools[slot];
  // Provisional sizes, replaced by those of the drawing at the end. Each early return from here on
  // refuses the tool, so the 10 mm values do not survive the read.
  t.D = 10;
  t.h = 10;
  ZeroShape(t);
  t.upperDiameter = 0;
  ParseQuotedToken(cursor, line, t.profilePath);
  if (!st.scratch) {
    try {
      // Room for the longest chain ReadDxfToolProfile may write. The tool later receives its own
      // copy of just the segments used, so this buffer is free for the next import.
      st.scratch.reset(new ToolProfileSegment[kMaxProfileSegments]);
    } catch (const std::bad_alloc&) {
      RefuseUnreadableProfile(st);
      return;
    }
  }
  int count = 0;
  double extent[2] = {0, 0};
  int leftOut = 0;
  int rc = t.profilePath.empty()
               ? -1
               : ReadDxfToolProfile(t.profilePath, count, st.scratch.get(), extent, &leftOut);
  // Only a file that could not be opened is looked for elsewhere. One that opened without yielding
  // a chain (0) is refused as it is, and so is a path that names a folder.
  if (rc == -1 && !t.profilePath.empty() &&
      t.profilePath.find(kPathSeparator) == std::string::npos) {
    // A bare file name not found in the current folder is looked for beside
    // the tool table, as arbor files are.
    std::string beside(DirectoryOf(gDefinitionFileState.entries[kDefTtl].path));
    if (!beside.empty()) {
      rc = ReadDxfToolProfile(JoinDirAndName(beside, t.profilePath), count, st.scratch.get(),
                              extent, &leftOut);
    }
  }
  if (rc != 1 || count <= 0) {
    // A tool without its profile would cut as a made-up 10 mm cutter.
    RefuseUnreadableProfile(st);
    return;
  }
  if (leftOut > 0) {
    // A broken outline would lose its shank and holder without a word.
    Refuse(st, "工具形状の線がつながっていません", "The lines of the tool profile do not join up");
    return;
  }
  // Fills firstClassSegment, which the derivation of the dimensions needs next and which
  // FieldKeyword uses later for a LENGTH word.
  ClassifyProfileSegments(count, t.firstClassSegment, st.scratch.get());
  ImportedToolDimensions dim;
  DeriveImportedToolDimensions(count, t.firstClassSegment, st.scratch.get(), dim);
  try {
    t.profile = std::make_shared<const ToolProfile>(st.scratch.get(), st.scratch.get() + count);
  } catch (const std::bad_alloc&) {
    RefuseUnreadableProfile(st);
    return;
  }
  t.type = kToolImportDxf;
  t.profileSegmentCount = count;
  // At first the whole chain counts as cutting; a LENGTH word behind the tool reduces this to the
  // segments before the shank.
  t.cuttingSegmentCount = count;
  t.profileExtent[0] = extent[0];
  t.profileExtent[1] = extent[1];
  t.D = dim.D;
  t.R = dim.R;
  t.h = dim.h;
  ToolLengthRecord& len = gToolTable.lengths[slot];
  // Only numbers are stored here. The length kind and the arbor's defined flag stay as they are,
  // so without a LENGTH word the end of ReadToolTable still switches the arbor off, and with one
  // the written lengths replace these.
  len.L[5] = dim.L6;
  len.L[0] = dim.L1;
  ArborRecord& arbor = gToolTable.arbors[slot];
  arbor.diameters[0] = dim.arborDiameter0;
  arbor.heights[0] = dim.arborHeight0;
  t.name = std::string(FileTitleOf(t.profilePath)).substr(0, 255);
}

// Tries the type keywords at the cursor; true when one matched.
bool TypeKeyword(ReadState& st, int& cursor, const char* line) {
  // The first match wins, so OVALR has to stand before OVAL, which is its beginning.
  static constexpr std::string_view kTypes[] = {
      "CUTTER",   "DRILL", "BALL", "FLAT",    "BULL",   "KEGAKI",     "TAPERBALL",
      "VERTICAL", "OVALR", "OVAL", "T-THROW", "RADIUS", "IMPORT-TOOL"};
  int which = -1, end = 0;
  for (int i = 0; i < static_cast<int>(std::size(kTypes)); ++i) {
    if ((end = MatchKeyword(line, cursor, kTypes[i]))) {
      which = i;
      break;
    }
  }
  if (which < 0) return false;
  const std::string_view word = kTypes[which];
  ToolRecord& t = gToolTable.tools[st.slot];
  // The values are the numbers after the keyword; they may follow it directly.
  cursor = end;
  if (word == "IMPORT-TOOL") {
    ReadImportTool(st, cursor, line);
    // For the rest of this line only field words are tried, so a type word further on cannot
    // replace the imported tool.
    st.typeLock = true;
    return true;
  }
  SkipBlanksAndEquals(cursor, line);
  Values v(cursor, line);
  bool noSize = false;
  if (word == "CUTTER") {
    t.D = v.First();
    t.R = v.Next();
    t.e = v.Next();
    t.f = v.Next();
    t.alpha = v.Next();
    t.flatCentreDiameter = 0;
    // The value behind ";" is optional and does not count as missing. If it is taken, the cursor
    // stands on it and the read of beta goes on from the comma behind.
    if (t.alpha > 0) TakeSemicolonValue(cursor, line, t.flatCentreDiameter);
    t.beta = v.Next();
    t.upperDiameter = 0;
    if (t.beta > 0) TakeSemicolonValue(cursor, line, t.upperDiameter);
    t.h = v.Next();
    t.v = 0;
    if (t.upperDiameter > 0) {
      LimitTaperToolDiameter(t.D, t.R, t.alpha, t.beta, t.h, t.upperDiameter);
    }
    t.type = CutterType(t);
  } else if (word == "DRILL") {
    t.D = v.First();
    t.alpha = v.Next();
    t.h = v.Next();
    t.R = 0;
    // The sizes are laid out as a sharp cone: DRILL 10, 31, 50 gives D 10, alpha 31, h 50, e 5 and
    // no corner radius.
    t.e = t.D / 2;
    t.f = 0;
    t.beta = 0;
    t.v = 0;
    t.type = kToolGeneral;
    st.typeLock = true;
  } else if (word == "BALL") {
    t.D = v.First();
    t.h = v.Next();
    ZeroShape(t);
    t.R = t.D / 2;
    t.f = t.D / 2;
    t.type = kToolBall;
  } else if (word == "FLAT" || word == "KEGAKI") {
    t.D = v.First();
    t.h = v.Next();
    ZeroShape(t);
    t.type = word == "FLAT" ? kToolFlat : kToolKegaki;
  } else if (word == "BULL") {
    t.D = v.First();
    float R = v.Next();
    t.h = v.Next();
    ZeroShape(t);
    t.R = R;
    if (R > 0) {
      // D 20 with R 3 puts the corner centre at e = 10 - 3 = 7 and f = 3. R 0 is a flat tool, and
      // a negative R is kept in t.R, with its magnitude in f and the general type.
      t.e = t.D / 2 - R;
      t.f = R;
      t.type = kToolBull;
    } else if (R == 0) {
      t.type = kToolFlat;
    } else {
      t.f = -R;
      t.type = kToolGeneral;
    }
  } else if (word == "TAPERBALL") {
    float R = v.First();
    float beta = v.Next();
    float upper = 0;
    if (beta > 0) TakeSemicolonValue(cursor, line, upper);
    t.h = v.Next();
    ZeroShape(t);
    t.R = R;
    t.beta = beta;
    t.D = static_cast<float>(TaperBallDiameter(R, beta));
    t.upperDiameter = upper;
    if (upper > 0) LimitTaperToolDiameter(t.D, t.R, t.alpha, t.beta, t.h, t.upperDiameter);
    t.type = kToolTaperBall;
  } else if (word == "VERTICAL") {
    t.D = v.First();
    float chip = v.Next();
    t.h = v.Next();
    ZeroShape(t);
    t.v = chip;
    t.type = kToolVertical;
  } else if (word == "OVALR" || word == "OVAL") {
    t.D = v.First();
    float f = v.Next();
    float e = v.Next();
    // OVALR has its corner radius between e and h, so this read must stay ahead of that of h: the
    // values are D, f, e, R, h, against D, f, e, h for OVAL.
    float R = word == "OVALR" ? v.Next() : 0.0f;
    t.h = v.Next();
    ZeroShape(t);
    t.f = f;
    t.e = e;
    t.R = R;
    t.type = kToolOval;
    // The ellipse's semi-axes divide the oval's shape equations.
    noSize = !(e > 0) || !(f > 0);
  } else if (word == "T-THROW") {
    t.D = v.First();
    t.h = v.Next();
    float R = v.Next();
    // Two values are passed over. They are read without v, so a line that lacks them is not
    // refused.
    ParseNextNumberF(cursor, line);
    ParseNextNumberF(cursor, line);
    ZeroShape(t);
    t.R = R;
    // The cutting length may not end below the top of the corner arc: h 3 with R 5 becomes h 5.
    if (R > t.h) t.h = R;
    t.e = t.D / 2 - R;
    t.f = R;
    // D 20 with R 10 is a ball, since e then becomes 0; a smaller R above 0 makes a bull and R 0 a
    // flat tool.
    t.type = R == 0 ? kToolFlat : (t.D == 2 * R ? kToolBall : kToolBull);
  } else if (word == "RADIUS") {
    t.D = v.First();
    float R = v.Next();
    float f = v.Next();
    ZeroShape(t);
    t.R = R;
    t.f = f;
    t.e = static_cast<float>(RadiusMillRecessRadius(t.D, R, f));
    t.h = R;
    t.type = kToolRadius;
  }
  // Looked for behind the numbers, where a quoted text is the tool's name. Without one the name
  // becomes empty, so the tests below see no name left from before.
  ParseQuotedToken(cursor, line, t.name);
  if (word == "DRILL" && t.name.empty()) t.name = UiText("ドリル", "Drill");
  if (word == "FLAT" && MatchKeyword(t.name.c_str(), 0, "KEGAKI")) t.type = kToolKegaki;
  // The check comes after the values are stored. That does no harm, since a refused slot is
  // cleared at the end of the read.
  if (v.missing()) {
    Refuse(st, "工具の寸法が足りません", "Numbers of the tool are missing");
  } else if (noSize) {
    Refuse(st, "楕円の寸法が 0 です", "The oval has no size");
  }
  if (word == "CUTTER" || word == "DRILL") RefuseSteepBottom(st, t);
  return true;
}

enum FieldResult { kNoField, kField, kEndOfLine };

FieldResult FieldKeyword(ReadState& st, int& cursor, const char* line) {
  const int slot = st.slot;
  ToolRecord& t = gToolTable.tools[slot];
  ToolLengthRecord& len = gToolTable.lengths[slot];
  // A tool of this type gets neither a length kind nor an arbor of its own, yet the values are
  // still read so that the cursor moves past them. The type word must come before those fields for
  // this to take effect.
  const bool kegaki = t.type == kToolKegaki;
  // Types 5, 7, 8 and 9 keep the plain length kinds for the A forms.
  const bool plainA = t.type == 5 || t.type == 7 || t.type == 8 || t.type == 9;

  struct LengthWord {
    std::string_view word;
    int values;  // 1 L1; 4 L1..L3 and L6; 6 L1..L6
    int kind;
  };
  // Longer words come first, because LENGTH begins all of them and LENGTH2 begins LENGTH2A. The
  // count decides the layout: with 4 the fourth value is L6, not L4.
  static constexpr LengthWord kLengths[] = {{"LENGTH2A", 4, kLength2A},
                                            {"LENGTH2", 4, kLength2},
                                            {"LENGTH3A", 6, kLength3A},
                                            {"LENGTH3", 6, kLength3},
                                            {"LENGTH", 1, kLength1}};
  for (const LengthWord& w : kLengths) {
    const int end = MatchKeyword(line, cursor, w.word);
    if (!end) continue;
    cursor = end;
    SkipBlanksAndEquals(cursor, line);
    Values v(cursor, line);
    len.L[0] = v.First();
    if (w.values >= 4) {
      len.L[1] = v.Next();
      len.L[2] = v.Next();
      if (w.values == 4) {
        len.L[5] = v.Next();
      } else {
        len.L[3] = v.Next();
        len.L[4] = v.Next();
        len.L[5] = v.Next();
      }
    }
    int kind = w.kind;
    if (plainA && kind == kLength2A) kind = kLength2;
    if (plainA && kind == kLength3A) kind = kLength3;
    if (!kegaki) len.kind = kind;
    // The index of the first shank segment is also the number of segments before it: 8 leaves
    // segments 0 to 7 as cutting. At -1 or 0 there is nothing to split off and the whole chain
    // stays.
    if (t.type == kToolImportDxf && t.firstClassSegment[1] > 0) {
      t.cuttingSegmentCount = t.firstClassSegment[1];
    }
    return kField;
  }
  int values = 0;
  if (int arborWord = ArborKeywordAt(line, cursor, &values)) {
    ArborRecord& arbor = gToolTable.arbors[slot];
    int keptDefined = arbor.defined;
    cursor = values;
    ReadArborValues(arborWord, values, line, arbor);
    if (kegaki) arbor.defined = keptDefined;
    return kField;
  }
  int end = 0;
  auto is = [&](std::string_view keyword) {
    return (end = MatchKeyword(line, cursor, keyword)) != 0;
  };
  if (is("ATL")) {
    int from = SkipNameLead(line, end);
    std::string name = TakeTextValue(line, from);
    ArborRecord& arbor = gToolTable.arbors[slot];
    int keptDefined = arbor.defined;
    // A name that is too long also drops the default arbor copied at MAGAZINE, as an unreadable
    // file does, so the tool does not go on with a holder it did not ask for.
    if (name.size() > kMaxToolArborName) {
      arbor = ArborRecord{};
    } else {
      ReadArborTable(name, arbor);
    }
    if (kegaki) arbor.defined = keptDefined;
    // The file name takes up the rest of the line; letters in it must not be searched for
    // keywords.
    return kEndOfLine;
  }
  if (is("SHIFT")) {
    cursor = end;
    SkipBlanksAndEquals(cursor, line);
    gToolTable.shift[slot] = ParseFirstNumberF(cursor, line);
    return kField;
  }
  if (is("PEN")) {
    cursor = end;
    SkipBlanksAndEquals(cursor, line);
    int pen = ParseFirstInt(cursor, line);
    gToolTable.pen[slot] = std::clamp(pen, 0, 15);
    return kField;
  }
  // LIMITS is tested before its beginning LIMIT. The short circuit in the next line matters too: a
  // second call of is() would overwrite the end found here.
  const bool limits = is("LIMITS");
  if (limits || is("LIMIT")) {
    const bool percentForm = std::toupper(static_cast<unsigned char>(line[end])) == 'P';
    ToolLimitRecord& lim = gToolTable.limits[slot];
    lim.kind = limits ? (percentForm ? kLimitSP : kLimitS) : (percentForm ? kLimitP : kLimit);
    cursor = end;
    SkipBlanksAndEquals(cursor, line);
    // The circle area of D divided by 100, so a percentage can be multiplied in directly: D 10
    // gives 0.7854, and 50% becomes 39.27. D is taken as it stands now, so the type word must come
    // before the limit.
    const double area = static_cast<double>(t.D) * t.D / 400 * std::numbers::pi;
    float first = ParseFirstNumberF(cursor, line);
    // A single value without a comma holds for all four limits.
    if (!std::strchr(line + cursor, ',')) {
      float value = std::strchr(line + cursor, '%') ? static_cast<float>(first * area) : first;
      for (float& l : lim.limits) l = value;
      return kField;
    }
    for (int i = 0; i < 4; ++i) {
      float value = i == 0 ? first : ParseNextNumberF(cursor, line);
      std::string_view rest(line + cursor);
      // Each of the first three values owns the "%" before its next comma. The fourth has no comma
      // to end it, so a "%" anywhere in the rest counts.
      bool percent = i < 3 ? HasPercentBeforeComma(rest) : rest.find('%') != std::string_view::npos;
      lim.limits[i] = percent ? static_cast<float>(value * area) : value;
    }
    return kField;
  }
  if (is("OPT-F")) {
    // The criterion letter stands one separator behind the keyword.
    char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(line[end + 1])));
    int c = letter == 'D' ? 3 : letter == 'U' ? 2 : letter == 'V' ? 1 : 0;
    ToolFeedOptRecord& opt = gToolTable.feedOpt[slot];
    opt.given[c] = 1;
    cursor = end + 1;
    opt.yValues[c][0] = ParseFirstNumberF(cursor, line);
    int pairs = 0;
    while (pairs < kFeedOptPairs) {
      float x = ParseNextNumberF(cursor, line);
      float y = ParseNextNumberF(cursor, line);
      // A 0 in either place ends the list. With V and 100, 1, 80, 2, 60, 0, 0 the base value 100
      // goes to yValues[1][0], the pairs (1, 80) and (2, 60) follow, and pairCount is 2; x_k and
      // y_k lie one index apart.
      if (x == 0 || y == 0) break;
      opt.xValues[c][pairs] = x;
      opt.yValues[c][pairs + 1] = y;
      ++pairs;
    }
    opt.pairCount[c] = pairs;
    return kField;
  }
  // The text behind this word is free, so the search of the line ends and nothing in it is taken
  // for a keyword.
  if (is("NAME=")) return kEndOfLine;
  return kNoField;
}

// Searches a line of the current slot for keywords from the cursor on.
void SearchKeywords(ReadState& st, int cursor, const char* line, int length) {
  auto nextStop = [&](int from) {
    int i = from;
    while (line[i] != '\0' && !IsLetter(line[i]) && line[i] != '(' && line[i] != '\n') ++i;
    return i;
  };
  cursor = nextStop(cursor);
  while (cursor < length - 1) {
    const int start = cursor;
    bool matched = false;
    // Type words go first, since several fields depend on the type or D already stored.
    if (!st.typeLock && TypeKeyword(st, cursor, line)) {
      matched = true;
    } else {
      FieldResult r = FieldKeyword(st, cursor, line);
      if (r == kEndOfLine) return;
      matched = r == kField;
    }
    // At least one character is passed in each round. Without this an unknown word, or a match
    // that leaves the cursor in place, would repeat forever.
    if (!matched || cursor <= start) cursor = start + 1;
    cursor = nextStop(cursor);
  }
}

void ReadTableLine(ReadState& st, const char* line, int length, bool& stop) {
  // A line longer than the buffer arrives in pieces; it is still one line.
  if (st.lineStarts) ++st.lineNumber;
  // Only a piece that ends in a newline lets the next one count as a new line, so the numbers in
  // the messages agree with the file.
  st.lineStarts = length > 0 && line[length - 1] == '\n';
  st.typeLock = false;
  if (line[0] == 'I') {
    int cursor = 1;
    int n = ParseFirstInt(cursor, line);
    // The initial tool indexes the table when it is selected.
    if (gToolTable.IsSlot(n)) gCurrentToolNumber = gPreparedToolNumber = n;
    return;
  }
  if (line[0] == '#') return;
  // Ahead of the first MAGAZINE the arbor words describe the default for all tools; behind it
  // FieldKeyword takes the same words for the current slot alone.
  if (!st.magazineSeen) {
    if (int end = MatchKeyword(line, 0, "ATL")) {
      std::string& path = gDefinitionFileState.entries[kDefAtl].path;
      path = TakeTextValue(line, SkipNameLead(line, end));
      // The stored path itself is passed, so a bare file name is completed with its folder inside
      // the definition file entry.
      ReadArborTable(path, gDefaultArbor);
      return;
    }
    int values = 0;
    if (int arborWord = ArborKeywordAt(line, 0, &values)) {
      ReadArborValues(arborWord, values, line, gDefaultArbor);
      return;
    }
  }
  if (int end = MatchKeyword(line, 0, "MAGAZINE")) {
    int n = MagazineNumber(line + end);
    if (n < 1 || n > gToolTable.maxMagazine) {
      // The read ends here, as MAGAZINE 0 ends it; a number that is no
      // slot says so, and every tool not read is named after the read.
      stop = true;
      st.stopText = "MAGAZINE " + MagazineText(line + end);
      if (n != 0) {
        char text[160];
        std::snprintf(text, sizeof text,
                      UiText("%s: 工具番号が工具表の範囲 (1～%d) の外です。ここから後は読まれて"
                             "いません",
                             "%s: the number lies outside the table (1 to %d); nothing from "
                             "here on was read"),
                      st.stopText.c_str(), gToolTable.maxMagazine);
        gProblems.push_back({n, text});
      }
      return;
    }
    st.magazineSeen = true;
    st.slot = n;
    // A number that appears again gets a fresh chance: its earlier refusal is lifted, although the
    // message already recorded stays in the list.
    st.refused[n] = 0;
    gHighestMagazineNumber = std::max(gHighestMagazineNumber, n);
    gToolTable.tools[n].defined = 1;
    gToolTable.lengths[n].kind = kLengthNone;
    // The slot receives a copy, so an arbor word of the tool can change it without touching the
    // default.
    if (gDefaultArbor.defined) {
      gToolTable.arbors[n] = gDefaultArbor;
    } else {
      gToolTable.arbors[n].defined = 0;
    }
    gToolTable.shift[n] = 0;
    gToolTable.pen[n] = 0;
    for (int& g : gToolTable.feedOpt[n].given) g = 0;
    // The keywords are looked for past the blank and a one-digit number.
    int cursor = std::min(end + 2, length);
    SkipBlanksAndEquals(cursor, line);
    SearchKeywords(st, cursor, line, length);
    return;
  }
  // Before the first MAGAZINE there is no slot to write to, so other lines are passed over.
  if (!st.magazineSeen || st.slot < 0) return;
  int cursor = 0;
  SkipBlanksAndEquals(cursor, line);
  SearchKeywords(st, cursor, line, length);
}

void ApplyToolBasePoint() {
  const int mode = gDefineSettings.toolBasePoint;
  // Shifts count from the tool's bottom in this mode and need no correction.
  if (mode == kBaseBottom) return;
  for (int slot = 0; slot <= gToolTable.maxMagazine; ++slot) {
    const ToolRecord& t = gToolTable.tools[slot];
    // An undefined slot has no point to refer to.
    if (!t.defined) continue;
    float add = 0;
    switch (mode) {
      case kBaseBallCenter:
        if (t.type == kToolBall || t.type == kToolTaperBall) add = t.R;
        break;
      case kBaseFCenter:
        // This overwrites the active tool to obtain the geometry of the slot; ReadToolTable saves
        // the active state before the loop and puts it back afterwards.
        SelectCurrentTool(slot, 0, 0);
        add = static_cast<float>(gActiveTool.geometry.cornerCentreHeight);
        break;
      case kBaseRHeight:
        if (t.alpha == 0) add = t.R;
        break;
      case kBaseLengthTop:
        add = gToolTable.lengths[slot].L[0];
        break;
      case kBaseArborTop:
        SelectCurrentTool(slot, 0, 0);
        add = static_cast<float>(gActiveTool.geometry.assemblyTop);
        break;
      default:
        break;
    }
    // Added to the tool's own SHIFT, not put in its place: SHIFT 2 on a ball with R 5 gives 7 when
    // the ball centre is the base point. A second run over the same slots would add it twice.
    gToolTable.shift[slot] += add;
  }
}

}  // namespace

int ParseQuotedToken(int& cursor, const char* line, std::string& slot) {
  // Cleared first, so a line without a pair of quotes yields an empty text. The cursor then moves
  // to the next blank or tab, or to the end.
  slot.clear();
  const char* open = std::strchr(line + cursor, '"');
  const char* close = open ? std::strchr(open + 1, '"') : nullptr;
  if (!open || !close) {
    int i = cursor;
    while (line[i] != '\0' && line[i] != ' ' && line[i] != '\t') ++i;
    cursor = i;
    return 0;
  }
  slot.assign(open + 1, close);
  // The cursor stops on the closing quote, not behind it. Another call from the same place would
  // take that quote for an opening one; SearchKeywords steps over it, as it is no letter.
  cursor = static_cast<int>(close - line);
  return 1;
}

void LimitTaperToolDiameter(float D, float R, float alpha, float beta, float h,
                            float& upperDiameter) {
  double r0 = D / 2.0;
  // Half the angle between bottom and flank. It gives the distance from their meeting point to the
  // end of the corner arc, so lower is the diameter where the arc runs into the cone.
  double m = (alpha + beta) / 2.0 + 45.0;
  double lower = 2 * (r0 + R * std::sin(beta * kDegree) / TanDegrees(m));
  // The cone's diameter at height h, counted from the edge of the bottom at tan(alpha) * r0. With
  // D 10, R 0, alpha 0, beta 10 and h 50 the range is 10 to 27.63: 40 is cut to 27.63 and 5 raised
  // to 10. Should the bounds cross, the upper one wins.
  double upper = 2 * (r0 + (h - TanDegrees(alpha) * r0) * TanDegrees(beta));
  double v = std::max<double>(upperDiameter, lower);
  upperDiameter = static_cast<float>(std::min(v, upper));
}

double RadiusMillRecessRadius(double D, double R, double f) {
  // Both formulas agree at f = R, so the result has no jump there. For D 30, R 5 and f 2 the
  // second gives 15 - 5 - sqrt(25 - 9) = 6. The max keeps a negative f from putting a negative
  // number under the root.
  if (f >= R) return D / 2 - 2 * R;
  return D / 2 - R - std::sqrt(std::max(0.0, R * R - (R - f) * (R - f)));
}

int ReadArborTable(std::string& name, ArborRecord& record) {
  // The address tells the two uses apart: only the default arbor updates the file entry's path
  // limit, time and load state; a tool's own arbor file leaves them alone.
  const bool isDefault = &record == &gDefaultArbor;
  // Cleared before anything can fail, so each return without an arbor line leaves an undefined
  // arbor.
  record = ArborRecord{};
  if (name.find(kPathSeparator) == std::string::npos) {
    const std::string& table = gDefinitionFileState.entries[kDefTtl].path;
    std::size_t last = table.rfind(kPathSeparator);
    // The completed path is written back to the caller's string. If the tool table's own path has
    // no folder, the name stays bare.
    if (last != std::string::npos) name = table.substr(0, last + 1) + name;
  }
  DefinitionFileEntry& entry = gDefinitionFileState.entries[kDefAtl];
  // A name beyond its buffer is refused rather than cut to another file.
  const bool tooLong = name.size() > (isDefault ? kMaxArborTableName : kMaxToolArborName);
  if (isDefault && !tooLong) TakeDefinitionFileTime(kDefAtl);
  DefinitionFileReader reader;
  if (tooLong || !reader.Open(name)) {
    if (isDefault) entry.loadState = kDefNotFound;
    return -1;
  }
  if (isDefault) entry.loadState = kDefLoaded;
  while (reader.Next()) {
    const char* line = reader.text();
    if (line[0] == '#') continue;
    int values = 0;
    if (int word = ArborKeywordAt(line, 0, &values)) {
      ReadArborValues(word, values, line, record);
      // The first arbor line decides; later ones are not read. A file without one still returns 1,
      // with the record undefined.
      break;
    }
  }
  return 1;
}

int ReadToolTable() {
  gProblems.clear();
  const int maxMagazine = gToolTable.maxMagazine;
  for (int slot = 0; gToolTable.IsSlot(slot); ++slot) ClearToolSlot(slot);
  // Set ahead of the read, so a watch on an arbor file from the last table does not live on; a
  // table-wide ATL line sets the state anew.
  gDefinitionFileState.entries[kDefAtl].loadState = kDefNothingToWatch;
  if (gToolTableReadHooks.forgetInterferenceTool) gToolTableReadHooks.forgetInterferenceTool();
  // The highest number starts at 11 and can only rise, so it stays 11 for a table with fewer
  // tools.
  gHighestMagazineNumber = 11;
  gPreparedToolNumber = gCurrentToolNumber = 1;

  DefinitionFileEntry& entry = gDefinitionFileState.entries[kDefTtl];
  TakeDefinitionFileTime(kDefTtl);
  DefinitionFileReader reader;
  if (!reader.Open(entry.path)) {
    entry.loadState = kDefNotFound;
    return -1;
  }
  entry.loadState = kDefLoaded;
  // An arbor from the table read before must not be handed to the tools of this one.
  gDefaultArbor.defined = 0;

  ReadState st;
  st.refused.assign(static_cast<std::size_t>(std::max(maxMagazine, 0)) + 1, 0);
  bool stop = false;
  while (!stop && reader.Next()) ReadTableLine(st, reader.text(), reader.length(), stop);
  // Tools behind the end of the read are dropped; none of them silently.
  while (stop && reader.Next()) {
    const char* line = reader.text();
    if (int end = MatchKeyword(line, 0, "MAGAZINE")) {
      char text[160];
      std::snprintf(text, sizeof text,
                    UiText("MAGAZINE %s: 読まれていません (%s で読み込みが終わりました)",
                           "MAGAZINE %s: not read (the read ended at %s)"),
                    MagazineText(line + end).c_str(), st.stopText.c_str());
      gProblems.push_back({MagazineNumber(line + end), text});
    }
  }

  for (int slot = 0; gToolTable.IsSlot(slot); ++slot) {
    // A refused tool is left out whole, not half-filled.
    if (st.refused[slot]) ClearToolSlot(slot);
    // The order of these steps counts. Clearing a refused slot and this line both leave
    // kLengthNone, and the next line then switches off the arbor of any slot without a length
    // kind, even one that has its own arbor line.
    if (gToolTable.tools[slot].type == kToolKegaki) gToolTable.lengths[slot].kind = kLengthNone;
    if (gToolTable.lengths[slot].kind == kLengthNone) gToolTable.arbors[slot].defined = 0;
  }

  if (!gShellShared.noDisplayMode) AllocToolMesh();
  {
    // The base-point selections must not leave another slot current when the
    // current slot turns out to be undefined.
    ActiveTool keptTool = gActiveTool;
    AttachmentRecord keptAttachment = gActiveAttachment;
    ColorRef keptPenColour = gActiveColors.slots[kColorActivePen];
    ApplyToolBasePoint();
    gActiveTool = keptTool;
    gActiveAttachment = keptAttachment;
    gActiveColors.slots[kColorActivePen] = keptPenColour;
  }
  int given = gShellShared.commandLineToolNumber;
  // Applied after the file, so a valid number from the command line overrules the file's initial
  // tool.
  if (given > 0 && gToolTable.IsSlot(given)) gCurrentToolNumber = gPreparedToolNumber = given;
  // The selection waits until refused slots are cleared, shifts are final and the tool number is
  // settled.
  SelectCurrentTool(gCurrentToolNumber, 1, 0);
  SelectCurrentTool(gCurrentToolNumber, 0, gPitchSettings.gridPitch);
  SetToolDisplayViewMode(0);
  gWholeFileToolsDefined = 0;
  return 1;
}

const std::vector<ToolTableProblem>& ToolTableReadProblems() {
  // The reference points to the live list, which the next read empties; a caller who needs the
  // problems longer has to copy them.
  return gProblems;
}

void ResetToolTableReader() {
  gProblems.clear();
}

}  // namespace korvel
