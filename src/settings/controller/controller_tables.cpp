/*
 * Holds the controller's initial memory as global tables and fills them from single lines of the
 * controller definition. Clearing comes first, then the line handlers each store at most one
 * entry, so for offsets, feeds, coordinates and reference points a later line overwrites an
 * earlier one, while replacement pairs are appended in file order. Lines with an entry number
 * outside its table or with incomplete quotes are dropped without a report. The program image is
 * only allocated and released here, and an empty vector is the sign that an array still has to be
 * allocated.
 */
#include "settings/controller/controller_tables.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

#include "settings/files/line_scan.h"
#include "settings/services/nc_shared.h"

namespace korvel {

ToolOffsetTables gToolOffsetTables;
FeedTable gFeedTable;
WorkCoordinateTable gWorkCoordinateTable;
LocalCoordinateTable gLocalCoordinateTable;
ReferencePoints gReferencePoints;
TextReplacementTable gTextReplacementTable;
std::int32_t gReplaceMode = 0;
NcProgramImage gNcProgramImage;

void FreeCtlReplaceTable() {
  // Swap with an empty table so the texts' memory is really given back.
  std::vector<TextReplacementPair>().swap(gTextReplacementTable.pairs);
}

// Swapping with empty vectors gives the memory back, and leaves the arrays empty so that the two
// allocation functions fill them again.
void FreeNcProgramImage() {
  NcProgramImage& img = gNcProgramImage;
  std::vector<char>().swap(img.text);
  std::vector<std::int32_t>().swap(img.programNumbers);
  std::vector<std::int32_t>().swap(img.startOffsets);
  std::vector<std::int32_t>().swap(img.startLines);
  std::vector<std::int32_t>().swap(img.sizes);
  std::vector<std::array<char, kOspProgramNameSize>>().swap(img.programNames);
  std::vector<NcProgramImage::LineFault>().swap(img.lineFaults);
  img.programCount = 0;
  img.mainPartSize = 0;
  img.loadedFileTime = FileTime{};
  ClearSubprogramNesting();
}

void ClearControllerMemoryForRead() {
  FreeCtlReplaceTable();
  FreeNcProgramImage();
  gToolOffsetTables = ToolOffsetTables{};
  gWorkCoordinateTable = WorkCoordinateTable{};
  gLocalCoordinateTable = LocalCoordinateTable{};
  // Only the flags are cleared; assigning a fresh ReferencePoints would also lose the coordinates,
  // which must survive a re-read.
  for (auto& g : gReferencePoints.given) g = 0;
  gReplaceMode = 0;
}

// Arrays that already exist keep their contents. After -9 those allocated so far stay, and a later
// call adds just the missing ones.
int AllocateProgramImageIndexArrays() {
  NcProgramImage& img = gNcProgramImage;
  try {
    for (auto* v : {&img.programNumbers, &img.startOffsets, &img.startLines, &img.sizes}) {
      if (v->empty()) v->assign(kProgramImageCapacity, 0);
    }
  } catch (const std::bad_alloc&) {
    return -9;
  }
  return 1;
}

int AllocateOspProgramNames() {
  NcProgramImage& img = gNcProgramImage;
  if (!img.programNames.empty()) return 1;
  try {
    img.programNames.assign(kProgramImageCapacity, std::array<char, kOspProgramNameSize>{});
  } catch (const std::bad_alloc&) {
    return -9;
  }
  return 1;
}

namespace {

enum class OffsetKind { kD, kH, kF };

// Where the entry number n stands, the value follows 2 characters on (3 for
// n above 99, except for F).  The wear is the number behind the first comma,
// blank or TAB after the value's first character.
void HandleOffsetEntry(OffsetKind kind, const char* line, int cursor) {
  int n = ParseFirstInt(cursor, line);
  if (n < 0 || n >= kToolOffsetEntries) return;
  cursor += (kind != OffsetKind::kF && n > 99) ? 3 : 2;
  float value = ParseFirstNumberF(cursor, line);
  if (kind == OffsetKind::kF) {
    gFeedTable.feed[n] = value;
    return;
  }
  // A line without a second number sets the wear to 0, replacing an earlier wear. In "D12 7.5,0.2"
  // the value is 7.5 and the comma leads to the wear 0.2.
  float wear = 0;
  const char* sep = std::strpbrk(line + cursor, ", \t");
  if (sep) {
    int c = static_cast<int>(sep - line);
    wear = ParseFirstNumberF(c, line);
  }
  if (kind == OffsetKind::kD) {
    gToolOffsetTables.dValue[n] = value;
    gToolOffsetTables.dWear[n] = wear;
  } else {
    gToolOffsetTables.hValue[n] = value;
    gToolOffsetTables.hWear[n] = wear;
  }
}

// The calls share one cursor and each continues where the last one stopped, so their order decides
// which number becomes X, Y and Z.
void ReadThreeNumbers(const char* line, int cursor, double out[3]) {
  out[0] = ParseFirstNumber(cursor, line);
  out[1] = ParseNextNumber(cursor, line);
  out[2] = ParseNextNumber(cursor, line);
}

void SetWorkCoordinateEntry(int n, const char* line, int cursor) {
  if (n < 0 || n >= kWorkCoordinateEntries) return;
  ReadThreeNumbers(line, cursor, gWorkCoordinateTable.entry[n]);
}

// The position of the next quote character at or after from, or -1.
int FindQuote(const char* line, int from, char quote) {
  const char* p = std::strchr(line + from, quote);
  return p ? static_cast<int>(p - line) : -1;
}

}  // namespace

void HandleMemoryLine(const char* line, int cursor) {
  SkipBlanksAndEquals(cursor, line);
  int end = 0;
  // Leaves the position behind the matched keyword in end, which the branch taken then uses as its
  // start.
  auto is = [&](std::string_view keyword) {
    return (end = MatchKeyword(line, cursor, keyword)) != 0;
  };
  if (is("D")) {
    HandleOffsetEntry(OffsetKind::kD, line, end);
  } else if (is("H")) {
    HandleOffsetEntry(OffsetKind::kH, line, end);
  } else if (is("F")) {
    HandleOffsetEntry(OffsetKind::kF, line, end);
  } else if (is("EXOFS")) {
    SetWorkCoordinateEntry(0, line, end);
  } else if (is("WK")) {
    cursor = end;
    int n = ParseFirstInt(cursor, line);
    // Steps over the entry number so that its digits are not read as X: in "WK7 1 2 3" the cursor
    // goes from the 7 to the 1.
    cursor += n > 99 ? 3 : 2;
    SetWorkCoordinateEntry(n, line, cursor);
  } else if (is("G5")) {
    // G54 gives digit 4 and entry 1, G59 gives digit 9 and entry 6.
    cursor = end;
    int digit = ParseFirstInt(cursor, line);
    cursor += 2;
    // digit - 3 without overflow for any digit the file holds
    SetWorkCoordinateEntry(digit < -1000000 ? -1 : digit - 3, line, cursor);
  } else if (is("REF-PT")) {
    cursor = end;
    // Without a digit from 1 to 4 the line sets the first point. A digit that is found is skipped,
    // so X is read from behind it.
    int point = 0;
    if (line[cursor] >= '1' && line[cursor] <= '4') {
      point = line[cursor] - '1';
      ++cursor;
    }
    gReferencePoints.given[point] = 1;
    float* xyz = gReferencePoints.point[point];
    xyz[0] = ParseFirstNumberF(cursor, line);
    xyz[1] = ParseNextNumberF(cursor, line);
    xyz[2] = ParseNextNumberF(cursor, line);
  }
}

// The letter is written as soon as it matches, even if the line is then refused, so callers may
// use it only when the result is not -2.
int ShortMemoryLineEntry(const char* line, char* letter) {
  static constexpr char kLetters[] = {'D', 'H', 'F'};
  int end = 0;
  for (char l : kLetters) {
    if ((end = MatchKeyword(line, 0, std::string_view(&l, 1)))) {
      *letter = l;
      break;
    }
  }
  if (!end) return -2;
  // The number must follow the letter at once.
  int cursor = 0;
  ParseFirstNumber(cursor, line);
  // The newline test refuses a letter with nothing behind it.
  if (cursor != end || line[end] == '\n') return -2;
  const int n = ParseFirstInt(cursor, line);
  return (n >= 0 && n < kToolOffsetEntries) ? n : -1;
}

// An entry outside the table (-1) still returns true: the line counts as handled, and
// HandleOffsetEntry drops it by its own range check.
bool HandleShortMemoryLine(const char* line) {
  char letter = 0;
  if (ShortMemoryLineEntry(line, &letter) == -2) return false;
  const OffsetKind kind = letter == 'D'   ? OffsetKind::kD
                          : letter == 'H' ? OffsetKind::kH
                                          : OffsetKind::kF;
  HandleOffsetEntry(kind, line, 1);
  return true;
}

// Looks only at the first digit, sign, point or line end. It can switch the mode to 1 but not back
// to 0; that is left to ClearControllerMemoryForRead.
void HandleReplaceTypeLine(const char* line, int cursor) {
  const char* p = std::strpbrk(line + cursor, "1234567890-.\n");
  if (p && *p == '2') gReplaceMode = 1;
}

void HandleReplaceLine(const char* line, int cursor) {
  if (gTextReplacementTable.Count() >= kMaxReplacementPairs) return;
  int dq = FindQuote(line, cursor, '"');
  int sq = FindQuote(line, cursor, '\'');
  if (dq < 0 && sq < 0) return;
  // The quote that comes first delimits both texts, so the other kind may stand inside them. For
  // "G0" "G00" starting at 0, the quotes lie at 0, 3, 5 and 9, giving pattern G0 and replacement
  // G00.
  int open = (dq < 0) ? sq : (sq < 0) ? dq : std::min(dq, sq);
  char quote = line[open];
  int close = FindQuote(line, open + 1, quote);
  // An empty pattern is refused, which keeps the table's rule; an empty replacement is accepted
  // and deletes the pattern's text.
  if (close < 0 || close == open + 1) return;
  int open2 = FindQuote(line, close + 1, quote);
  if (open2 < 0) return;
  int close2 = FindQuote(line, open2 + 1, quote);
  if (close2 < 0) return;
  try {
    gTextReplacementTable.pairs.push_back(TextReplacementPair{
        std::string(line + open + 1, line + close), std::string(line + open2 + 1, line + close2)});
  } catch (const std::bad_alloc&) {
    // The table stays as it was; a line that cannot be stored is one more
    // unusable line.
  }
}

void ResetControllerTables() {
  // Clears what a read clears; the two assignments below add what a read keeps, the feeds and the
  // reference-point coordinates.
  ClearControllerMemoryForRead();
  gFeedTable = FeedTable{};
  gReferencePoints = ReferencePoints{};
}

}  // namespace korvel
