/*
 * Supplies the interpreter with one block at a time in gNcReadState.BlockText, taken from the main
 * file, a sub-program file or the program image in memory. SubDepth selects the source: at 0 it is
 * the main file, above that the topmost entry of Levels, which the Enter functions push and
 * ReturnFromSubprogram or an exhausted source pops. ReadNextBlock drives the path: read, replace
 * text, check characters, test for block skip, repair the line end, then match a pending GOTO.
 * LoadNcProgramImage has to index the image before its sub-programs can be found and entered, and
 * SetNcProgramPath or that load sets the folder for sub-program files.
 */
#include "nc/block_reader.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "nc/interpreter_state.h"
#include "nc/nc_chars.h"
#include "nc/nc_errors.h"
#include "nc/nc_services.h"
#include "platform/file_io.h"
#include "settings/controller/controller_reader.h"
#include "settings/controller/controller_tables.h"
#include "settings/services/shell_services.h"
#include "settings/tools/tool_table.h"

namespace korvel {

namespace {

// Lines are read in pieces of at most this many characters.
constexpr int kLinePiece = kBlockTextSize - 1;
// Limits one line in the gather-then-replace mode; a 33rd match stays in the text as it was.
// Replace mode 1 does not use it.
constexpr int kMaxReplacementsPerLine = 32;

// Reads digits (with an optional sign) as an int, saturating.
int ReadIntAt(const char* s, int* consumed) {
  int i = 0;
  bool negative = false;
  if (s[i] == '-' || s[i] == '+') negative = s[i++] == '-';
  long long v = 0;
  while (IsAsciiDigit(s[i])) {
    // Growth stops near 10^12, long before a long long could overflow, yet the remaining digits
    // are still counted as consumed. Fourteen nines thus give 2147483647 after the clamp, with 14
    // characters used.
    if (v < 100000000000LL) v = v * 10 + (s[i] - '0');
    ++i;
  }
  if (consumed) *consumed = i;
  if (negative) v = -v;
  if (v > 2147483647LL) v = 2147483647LL;
  if (v < -2147483647LL) v = -2147483647LL;
  return static_cast<int>(v);
}

// Cuts the source to size - 1 characters and terminates the result even for an empty source. size
// must be at least 1, and callers that cannot accept a shortened text test the length first.
void CopyBounded(char* dst, int size, std::string_view src) {
  int n = static_cast<int>(src.size()) < size - 1 ? static_cast<int>(src.size()) : size - 1;
  // An empty view may hold no pointer at all (a path without a folder part).
  if (n > 0) std::memcpy(dst, src.data(), static_cast<size_t>(n));
  dst[n] = '\0';
}

// What ReadNcLine gives for a line the block cannot hold.
constexpr int kLineTooLong = -2;

// One physical line of an NC file into buf (kLinePiece + 1 bytes): its
// stored length, -1 at the end of the file, or kLineTooLong for a line longer
// than a block.  Its first piece is then in buf and the rest of the line has
// been read past: cut into pieces, a number at a cut would run with another
// value (X41 and .241).  *stored receives the characters of the whole line.
int ReadNcLine(std::FILE* f, char* buf, int* stored) {
  int n = ReadTextLine(f, buf, kLinePiece + 1);
  *stored = n < 0 ? 0 : n;
  // Only a completely filled buffer without a line feed leaves it open whether the line has ended;
  // anything shorter is a whole line or the last one of the file.
  if (n != kLinePiece || buf[n - 1] == '\n') return n;
  // Full: the line either ends right here or goes on.
  int c = std::getc(f);
  // The line feed just read belongs to this line. Putting it back would make the next call deliver
  // an extra empty line and shift the line count.
  if (c == EOF || c == '\n') return n;
  // A carriage return together with its line feed is swallowed as one line end. Any other
  // character after it starts the next line and goes back to the stream.
  if (c == '\r') {
    int next = std::getc(f);
    if (next != '\n' && next != EOF) std::ungetc(next, f);
    return n;
  }
  std::ungetc(c, f);
  char rest[kBlockTextSize];
  int m;
  // Reads on to the line feed or the end of the file so that the next call starts on a fresh line,
  // and adds the lengths so that progress counts the whole line.
  while ((m = ReadTextLine(f, rest, sizeof rest)) > 0) {
    *stored += m;
    if (rest[m - 1] == '\n') break;
  }
  return kLineTooLong;
}

// A line that cannot run: no block, and the error of why.
int RejectLine(int code, int column, char character) {
  NcReadState& r = gNcReadState;
  // Emptied before the error is raised, so nothing of the rejected line is left to run.
  r.BlockText[0] = '\0';
  r.BlockLength = 0;
  // Column and character are recorded for this code alone; a line that is too long passes zeros,
  // which are ignored.
  if (code == kNcErrorBadCharacter) {
    gBadCharacter = character;
    gBadCharacterColumn = column;
  }
  RaiseNcError(code);
  return -1;
}

// LinesRead stands still while CompensationState is non-zero, although MainLine, SubLine and
// SubLevelLine go on counting, so these counters may drift apart.
void CountLine() {
  if (gInterpreterModalState.CompensationState == 0) ++gNcReadState.LinesRead;
}

// Pops a level whose source has run out; the next read then goes on in the caller. Unlike
// ReturnFromSubprogram it neither restores SubLine nor moves the editor.
void CloseInnermostLevel() {
  NcReadState& r = gNcReadState;
  if (r.SubDepth <= 0) return;
  SubprogramLevel& level = r.Levels[r.SubDepth - 1];
  level.Clear();
  --r.SubDepth;
  if (r.SubDepth == 0) HideSubprogramProgress();
}

// Reads one line from the innermost source (file, sub-program or program
// image) into BlockText.
// 1 a line, 0 none (the end handling is done), -1 a line that cannot run
// (the NC error is raised).
int ReadOneLine() {
  NcReadState& r = gNcReadState;
  if (r.SubDepth == 0) {
    // The mark can only stand at the very start, so it is looked for before the first line is read
    // and not again.
    if (r.MainLine == 0 && r.NcFile) SkipUtf8ByteOrderMark(r.NcFile);
    int stored = 0;
    // A main file that is not open counts as one at its end and takes the same program-end path.
    int n = r.NcFile ? ReadNcLine(r.NcFile, r.BlockText, &stored) : -1;
    if (n == -1) {
      r.BlockText[0] = '\0';
      r.BlockLength = 0;
      ReachProgramEnd();
      return 0;
    }
    // Counted before the length test below, so a rejected line already has its own number when the
    // error is raised.
    ++r.MainLine;
    CountLine();
    if (gCuttingMode > kNoRun) EditorMoveCursor(r.MainLine);
    // Uses the length of the whole physical line, not n, which is negative for a line that is too
    // long.
    if (gNcServiceHooks.progressBarOn && gNcServiceHooks.progressBarOn()) AddMainProgress(stored);
    if (n == kLineTooLong) return RejectLine(kNcErrorLineTooLong, 0, 0);
    r.BlockLength = n;
    return 1;
  }

  SubprogramLevel& level = r.Levels[r.SubDepth - 1];
  if (level.SubInImage) {
    const NcProgramImage& image = gNcProgramImage;
    const int index = level.SubProgramIndex;
    // Stays -1 for an index outside the tables, which the range test below treats like a position
    // past the end.
    long long start = -1;
    if (index >= 0 && index < image.programCount &&
        index < static_cast<int>(image.startOffsets.size())) {
      start = static_cast<long long>(image.startOffsets[index]) + level.SubOffset;
    }
    const long long size = static_cast<long long>(image.text.size());
    if (start < 0 || start >= size) {
      // Past the end of the image (a program without its return, or a GOTO
      // that skipped it): the level ends here rather than reading beyond.
      CloseInnermostLevel();
      return 0;
    }
    int n = 0;
    while (n < kLinePiece && start + n < size && image.text[start + n] != '\0') {
      r.BlockText[n] = image.text[start + n];
      ++n;
    }
    ++level.SubLevelLine;
    ++r.SubLine;
    CountLine();
    // The faults were appended in file order, so their offsets ascend and a binary search works. A
    // fault counts only if the read starts exactly at the offset of its line.
    const auto& faults = image.lineFaults;
    auto fault = std::lower_bound(
        faults.begin(), faults.end(), start,
        [](const NcProgramImage::LineFault& f, long long at) { return f.offset < at; });
    if (fault != faults.end() && fault->offset == start) {
      // Moved on before rejecting; otherwise the next read would meet the same fault again.
      level.SubOffset += n + 1;
      return RejectLine(fault->code, fault->column, 0);
    }
    // The stored terminator is stepped over like the line feed it replaced.
    int advance = n + 1;
    // A line feed and a NUL need two places. A line that fills the whole piece gets only the NUL
    // and runs without a line feed.
    if (n < kLinePiece) {
      r.BlockText[n] = '\n';
      r.BlockText[n + 1] = '\0';
      r.BlockLength = n + 1;
    } else {
      r.BlockText[n] = '\0';
      r.BlockLength = n;
    }
    if (gCuttingMode > kNoRun) {
      // SubOffset is 0 only on the first line of the program, where the editor has to jump; later
      // lines just move the cursor. The offset must therefore be advanced after this test.
      if (level.SubOffset == 0) {
        EditorJumpToLine(r.SubLine);
      } else {
        EditorMoveCursor(r.SubLine);
      }
    }
    level.SubOffset += advance;
    // Lines of more deeply nested programs are not added; only the outermost sub-program moves
    // this progress.
    if (r.SubDepth == 1) AddSubprogramProgress(r.BlockLength);
    return 1;
  }

  int stored = 0;
  int n = level.SubFile ? ReadNcLine(level.SubFile.get(), r.BlockText, &stored) : -1;
  if (n == -1) {
    r.BlockText[0] = '\0';
    r.BlockLength = 0;
    // The end of a sub-program file gives no block in this call. With the level closed, the next
    // call reads the line after the call in the caller.
    CloseInnermostLevel();
    return 0;
  }
  ++level.SubLevelLine;
  CountLine();
  if (r.SubDepth == 1) AddSubprogramProgress(stored);
  if (n == kLineTooLong) return RejectLine(kNcErrorLineTooLong, 0, 0);
  r.BlockLength = n;
  return 1;
}

// The block always ends in a line feed and NUL when there is room.
void RepairLineEnd() {
  // Turns CR LF into a line feed and adds one where it is missing, as on the last line of a file
  // or in a rejected, emptied block. A text that already fills the piece stays without one.
  // BlockLength is not adjusted here, so it may differ from the length of the text afterwards.
  char* t = gNcReadState.BlockText;
  int len = static_cast<int>(std::strlen(t));
  if (len >= 2 && t[len - 2] == '\r' && t[len - 1] == '\n') {
    t[len - 2] = '\n';
    t[len - 1] = '\0';
  } else if ((len == 0 || t[len - 1] != '\n') && len < kLinePiece) {
    t[len] = '\n';
    t[len + 1] = '\0';
  }
}

}  // namespace

// EndState becomes 1 while the motion queues still hold something and 2 once they are empty, so
// the end of the text and the end of the motion can be told apart.
void ReachProgramEnd() {
  gInterpreterModalState.Incremental = 0;
  gNcReadState.EndState = gMotionQueues.AnyPending() ? 1 : 2;
}

// Refuses a path that does not fit with its terminator and leaves both stored paths unchanged; a
// shortened path could name another file. The folder kept here is the one EnterFileSubprogram
// searches.
int SetNcProgramPath(std::string_view path) {
  NcReadState& r = gNcReadState;
  if (path.size() >= static_cast<size_t>(kSubPathSize)) return 0;
  CopyBounded(r.NcPath, kSubPathSize, path);
  CopyBounded(r.SubFolder, kSubPathSize, DirectoryOf(path));
  return 1;
}

// Returns 1 when there is a block to run. A 0 has several causes: the end of a source, a rejected
// line whose error is already raised, or a line passed over on the way to a GOTO target. The
// caller has to consult the state to tell them apart.
int ReadNextBlock() {
  NcReadState& r = gNcReadState;
  InterpreterModalState& m = gInterpreterModalState;
  // The first call after a pause reads nothing and clears the flag, so the block already held is
  // the one that runs.
  if (gRunPaused) {
    gRunPaused = 0;
    return 1;
  }

  if (ReaderPluginSelected()) {
    int reported = 0;
    int ok = gNcServiceHooks.readPluginBlock ? gNcServiceHooks.readPluginBlock(&reported) : 0;
    if (gNcServiceHooks.readerHasTotalBlock && gNcServiceHooks.readerHasTotalBlock()) {
      AddMainProgress(1);
    }
    if (!ok) {
      // The end of the path is no line of it.
      ReachProgramEnd();
      return 0;
    }
    r.MainLine = reported != 0 ? reported : r.MainLine + 1;
    if (m.CompensationState == 0) r.LinesRead = reported != 0 ? reported : r.LinesRead + 1;
    return 1;
  }

  const ControllerSettings& c = gControllerSettings;
  // Worked out once per call: with all switches off, the leading slash is not looked at.
  bool skipOn = c.anyBlockSkipSwitch != 0;
  for (int s : gOptionalSkipSwitches) skipOn = skipOn || s != 0;
  for (;;) {
    const int got = ReadOneLine();
    if (got <= 0) {
      // A rejected line left BlockText empty; this gives it the line feed that ends a block.
      if (got < 0) RepairLineEnd();
      return 0;
    }
    // A NUL would silently end the line for everything after the reader.
    if (const void* nul = std::memchr(r.BlockText, '\0', static_cast<size_t>(r.BlockLength))) {
      const int column = static_cast<int>(static_cast<const char*>(nul) - r.BlockText) + 1;
      RejectLine(kNcErrorBadCharacter, column, '\0');
      RepairLineEnd();
      return 0;
    }
    // Replacement comes before the character check and the skip test, so both judge the text that
    // will run, including a leading slash that a replacement adds or removes.
    if (gTextReplacementTable.Count() > 0) {
      int len = static_cast<int>(std::strlen(r.BlockText));
      ApplyTextReplacements(&len, r.BlockText, kBlockTextSize);
    }
    if (c.codeCheck) {
      int column = 0;
      int checkLength = r.BlockLength;
      int textLength = static_cast<int>(std::strlen(r.BlockText));
      // Replacements change the text; check what is there now.
      if (gTextReplacementTable.Count() > 0 || checkLength > kLinePiece) checkLength = textLength;
      if (CheckBlockCharacters(r.BlockText, checkLength, &column)) {
        RepairLineEnd();
        return 0;
      }
    }
    // A skipped block is dropped within this call: the loop fetches the next line, and neither the
    // GOTO search nor the caller sees it.
    if (skipOn && IsSkippedBlock()) continue;
    break;
  }
  RepairLineEnd();
  // During a GOTO search each line that is not the target yields 0, so the caller must keep
  // calling. The target block itself is delivered, because IsGotoTarget clears the search and
  // returns 0 for it.
  if (m.GotoTarget >= 0 && IsGotoTarget() != 0) return 0;
  return 1;
}

// Has two modes that can give different results. Mode 1 applies the pairs one after another, each
// to its first occurrence in the text as already changed; the other mode finds its matches in the
// original text first. With A to B and B to C, an A becomes C in mode 1 but B otherwise.
void ApplyTextReplacements(int* length, char* text, int capacity) {
  const auto& pairs = gTextReplacementTable.pairs;
  if (!length || !text || pairs.empty()) return;
  int len = *length;
  if (len < 0) len = 0;
  if (len > capacity - 1) len = capacity - 1;
  // Room kept for the line feed and terminator the reader may add.
  const int limit = capacity - 2;

  if (gReplaceMode == 1) {
    for (const TextReplacementPair& p : pairs) {
      const int plen = static_cast<int>(p.pattern.size());
      if (plen <= 0 || plen > len) continue;
      for (int pos = 0; pos + plen <= len; ++pos) {
        if (EqualNoCase(text + pos, p.pattern.data(), plen)) {
          // ReplaceTextAt keeps one place for the terminator, so limit + 1 allows a text of limit
          // characters. A replacement that does not fit leaves the text alone, and the next pair
          // is tried.
          ReplaceTextAt(text, &len, limit + 1, pos, plen, p.replacement.data(),
                        static_cast<int>(p.replacement.size()));
          break;
        }
      }
    }
    *length = len;
    return;
  }

  // Positions refer to the text before any replacement. Gathering them first keeps inserted text
  // from being searched again.
  struct Match {
    int position;
    int entry;
  };
  Match matches[kMaxReplacementsPerLine];
  int count = 0;
  int pos = 0;
  while (pos < len && count < kMaxReplacementsPerLine) {
    int found = -1;
    // Where several patterns match at one position, the first in the table wins, not the longest:
    // G1 listed before G10 takes the start of G10.
    for (int e = 0; e < static_cast<int>(pairs.size()); ++e) {
      const int plen = static_cast<int>(pairs[e].pattern.size());
      if (plen > 0 && pos + plen <= len && EqualNoCase(text + pos, pairs[e].pattern.data(), plen)) {
        found = e;
        break;
      }
    }
    if (found < 0) {
      ++pos;
      continue;
    }
    matches[count++] = {pos, found};
    // Resume right after the match so that adjacent occurrences are all found.
    pos += static_cast<int>(pairs[found].pattern.size());
  }
  // Shift of the remaining matches caused by the replacements made so far. Replacing X by XYZ in
  // AXBX finds positions 1 and 3; after the first the shift is 2, so the second is made at 5. A
  // refused replacement moves nothing and adds nothing.
  int growth = 0;
  for (int k = 0; k < count; ++k) {
    const TextReplacementPair& p = pairs[matches[k].entry];
    const int plen = static_cast<int>(p.pattern.size());
    const int rlen = static_cast<int>(p.replacement.size());
    if (ReplaceTextAt(text, &len, limit + 1, matches[k].position + growth, plen,
                      p.replacement.data(), rlen)) {
      growth += rlen - plen;
    }
  }
  *length = len;
}

// Returns 0 with the text untouched when the range lies outside it or the result would not fit in
// capacity including its terminator. The replacement must not point into text itself.
int ReplaceTextAt(char* text, int* length, int capacity, int position, int patternLength,
                  const char* replacement, int replacementLength) {
  if (!text || !length || position < 0 || patternLength < 0 || replacementLength < 0) return 0;
  int len = *length;
  if (position + patternLength > len) return 0;
  const int newLen = len - patternLength + replacementLength;
  if (newLen > capacity - 1) return 0;
  // The tail moves first, because a longer replacement would overwrite it. Source and target may
  // overlap, which memmove allows and memcpy does not.
  std::memmove(text + position + replacementLength, text + position + patternLength,
               static_cast<size_t>(len - position - patternLength));
  if (replacementLength > 0) std::memcpy(text + position, replacement, replacementLength);
  text[newLen] = '\0';
  *length = newLen;
  return 1;
}

// Returns 1 with the error raised at the first fault, 0 otherwise. An empty character list turns
// off only the character test; the test for a second decimal point still runs. Line-end characters
// are left out, so the list need not contain them.
int CheckBlockCharacters(const char* line, int length, int* column) {
  const std::string& allowed = gControllerSettings.checkCharacters;
  int end = length;
  while (end > 0 && (line[end - 1] == '\n' || line[end - 1] == '\r')) --end;
  bool inComment = false;
  bool pointSeen = false;
  for (int i = 0; i < end; ++i) {
    const char ch = line[i];
    // The inside of a comment is passed over, but both parentheses go on to the test below and
    // have to be in the list themselves.
    if (inComment) {
      if (ch != ')') continue;
      inComment = false;
    } else if (ch == '(') {
      inComment = true;
    }
    if (!allowed.empty() && !IsAsciiDigit(ch) && allowed.find(ch) == std::string::npos) {
      gBadCharacter = ch;
      gBadCharacterColumn = i + 1;
      if (column) *column = i + 1;
      RaiseNcError(kNcErrorBadCharacter);
      return 1;
    }
    // A capital letter or # starts a new word, which may have its own point. X1.5Y2. passes, while
    // X1.2.3 is reported at column 5, its second point.
    if (ch == '#' || (ch >= 'A' && ch <= 'Z')) {
      pointSeen = false;
    } else if (ch == '.' && !inComment) {
      if (pointSeen) {
        gBadCharacter = ch;
        gBadCharacterColumn = i + 1;
        if (column) *column = i + 1;
        RaiseNcError(kNcErrorDoublePoint);
        return 1;
      }
      pointSeen = true;
    }
  }
  return 0;
}

// Keeps the leading letters and digits: 123 (PART) becomes 123. If no other character occurs
// within length, nothing is written, so the buffer must already be terminated.
void TruncateToAlnumToken(char* buffer, int length) {
  if (!buffer) return;
  for (int i = 0; i < length; ++i) {
    if (!IsAsciiLetter(buffer[i]) && !IsAsciiDigit(buffer[i])) {
      buffer[i] = '\0';
      return;
    }
  }
}

// Takes the text right after the opening parenthesis and acts only in a cutting run. The prefix
// must match in case and may follow one blank at most; the directive after it is compared without
// regard to case.
void ParseCommentDirective(const char* comment) {
  if (!comment) return;
  if (!IsCuttingRun(gCuttingMode)) return;
  static constexpr char kPrefix[] = "KORVEL:";
  constexpr int kPrefixLength = sizeof(kPrefix) - 1;
  const char* p = comment;
  if (std::strncmp(p, kPrefix, kPrefixLength) != 0) {
    if (p[0] != ' ' || std::strncmp(p + 1, kPrefix, kPrefixLength) != 0) return;
    ++p;
  }
  ApplyCommentDirective(p + kPrefixLength);
}

void ApplyCommentDirective(const char* text) {
  if (!text) return;
  static constexpr const char* kDirectives[] = {"SAVE WORK AT EACH PROCESS",
                                                "SAVE DMF AT EACH PROCESS"};
  bool match = false;
  for (const char* d : kDirectives) {
    const int n = static_cast<int>(std::strlen(d));
    // The length test keeps the comparison inside a shorter text. Characters after the phrase,
    // such as the closing parenthesis, do not prevent a match.
    if (static_cast<int>(strnlen(text, n)) == n && EqualNoCase(text, d, n)) match = true;
  }
  if (!match) return;
  if (gNcServiceHooks.restartProcessStatistics) {
    gNcServiceHooks.restartProcessStatistics(gCurrentToolNumber);
  }
  gSaveWorkEachProcess = 1;
  std::string base = gNcReadState.NcPath;
  for (size_t i = base.size(); i > 0; --i) {
    const char ch = base[i - 1];
    if (ch == '.' || IsPathSeparator(ch)) {
      base.resize(i - 1);
      break;
    }
  }
  CopyBounded(gProcessBaseName, kSubPathSize, base);
}

// Returns 0 when the block is the target and 1 when it is not. Only the first N outside a comment
// is tested, so in (N20) N30 it is N30 that counts; an unclosed comment hides everything after it.
int IsGotoTarget() {
  InterpreterModalState& m = gInterpreterModalState;
  const char* t = gNcReadState.BlockText;
  const char* p = t;
  for (;;) {
    const char* n = std::strchr(p, 'N');
    const char* paren = std::strchr(p, '(');
    if (!n) return 1;
    if (paren && paren < n) {
      const char* close = std::strchr(paren, ')');
      if (!close) return 1;
      p = close + 1;
      continue;
    }
    bool hit = false;
    const int family = gControllerSettings.controllerFamily;
    if (family == kFamilyDefault) {
      int used = 0;
      // Compares the whole number, so N100 is no hit for target 10, while N0010 is one.
      int value = ReadIntAt(n + 1, &used);
      hit = used > 0 && value == m.GotoTarget;
    } else if (family == kFamilyOsp) {
      const int len = static_cast<int>(std::strlen(m.GotoName));
      hit = len > 0 && static_cast<int>(strnlen(n + 1, len)) == len &&
            EqualNoCase(n + 1, m.GotoName, len);
    }
    if (!hit) return 1;
    // Ends the search; from here on ReadNextBlock delivers blocks normally again.
    m.GotoTarget = -1;
    return 0;
  }
}

// The slash has to be the first character. /2 to /9 look at the switch of their own digit, so /3
// G0 X5 is skipped only with switch 3 on; a slash followed by anything else, /1 included, is
// skipped when switch 0 or 1 is on.
int IsSkippedBlock() {
  const char* t = gNcReadState.BlockText;
  if (t[0] != '/') return 0;
  if (t[1] >= '2' && t[1] <= '9') return gOptionalSkipSwitches[t[1] - '0'] ? 1 : 0;
  return (gOptionalSkipSwitches[0] || gOptionalSkipSwitches[1]) ? 1 : 0;
}

int IsStopBlock(const char* text) {
  // A request for the next block comes before the stop mode and is used up by this one call.
  if (gStopAtNextBlock) {
    gStopAtNextBlock = 0;
    return 1;
  }
  if (!text) return 0;
  const bool plugin = ReaderPluginSelected();
  switch (gStopMode) {
    case 1:
    // Mode 1 stops at M0, mode 2 at M0 and M1. The number is read as a whole, so M00 stops and M30
    // does not.
    case 2: {
      if (plugin) return 0;
      if (!std::strstr(text, gStopMode == 1 ? "M0" : "M")) return 0;
      // Every M word counts: a stop code followed by other M codes still stops.
      bool stop = false;
      for (const char* p = text; *p;) {
        if (*p == 'M') {
          int used = 0;
          int value = ReadIntAt(p + 1, &used);
          if (used > 0 && (value == 0 || (gStopMode == 2 && value == 1))) stop = true;
          p += 1 + used;
        } else if (*p == '(') {
          // The scan has side effects here: a comment may define a tool or apply a directive, so
          // testing the same block twice repeats them.
          DefineToolFromBlock(text);
          ParseCommentDirective(p + 1);
          const char* close = std::strchr(p, ')');
          // An unclosed comment ends the scan, but a stop code found before it still counts.
          if (!close) break;
          p = close + 1;
        } else {
          ++p;
        }
      }
      return stop ? 1 : 0;
    }
    case 3:
      return 1;
    case 4:
      if (plugin) return 0;
      // A stop word matches anywhere in the block, comments included, and with regard to case.
      for (const std::string& word : gControllerSettings.stopWords) {
        if (!word.empty() && std::strstr(text, word.c_str())) return 1;
      }
      return 0;
    default:
      return 0;
  }
}

// Returns 1 when the image is loaded or still current, 0 when the file cannot be opened and -9
// when memory runs out. Each failure resets the stored file time, so the next call loads again
// instead of taking a partial image as current.
int LoadNcProgramImage() {
  if (ReaderPluginSelected()) return 1;
  NcReadState& r = gNcReadState;
  NcProgramImage& image = gNcProgramImage;
  FileTime time;
  GetFileLastWriteTime(r.NcPath, &time);
  if (time.ns != 0 && time == image.loadedFileTime && !image.text.empty()) return 1;

  image.loadedFileTime = time;
  image.text.clear();
  image.text.shrink_to_fit();
  image.programCount = 0;
  image.mainPartSize = 0;
  UniqueFile file = OpenFileStream(r.NcPath, "r");
  if (!file) {
    image.loadedFileTime = FileTime{};
    return 0;
  }
  SkipUtf8ByteOrderMark(file.get());
  CopyBounded(r.SubFolder, kSubPathSize, DirectoryOf(r.NcPath));
  const bool osp =
      gControllerSettings.controllerFamily == kFamilyOsp || gControllerSettings.ospDialect != 0;
  if (AllocateProgramImageIndexArrays() != 1 || (osp && AllocateOspProgramNames() != 1)) {
    image.loadedFileTime = FileTime{};
    return -9;
  }

  try {
    char line[kBlockTextSize];
    int state = 0;  // 0 main part, 1 between programs, 2 inside a program
    int lineNumber = 0;
    int size = 0;
    int pendingNumber = 0;
    char pendingName[kOspProgramNameSize] = {};
    int pendingOffset = 0;
    int pendingLine = 0;
    image.lineFaults.clear();
    int n;
    int stored = 0;
    while ((n = ReadNcLine(file.get(), line, &stored)) != -1) {
      ++lineNumber;
      const bool tooLong = n == kLineTooLong;
      // n holds the negative code here; the length of the stored piece takes its place so that the
      // sizes added up below stay correct in sign.
      if (tooLong) n = kLinePiece;
      int len = static_cast<int>(std::strlen(line));
      const int offset = static_cast<int>(image.text.size());
      // The image ends its lines with NUL, so such a line is noted for the
      // reader instead.
      if (tooLong) {
        image.lineFaults.push_back({offset, kNcErrorLineTooLong, 0});
      } else if (len < n) {
        image.lineFaults.push_back({offset, kNcErrorBadCharacter, len + 1});
      }
      // State 0 lasts until the first M30 or M02, so the main part includes that line. The whole
      // line is counted, even one that is too long.
      if (image.programCount == 0 && state == 0) image.mainPartSize += stored;
      if (gTextReplacementTable.Count() > 0) ApplyTextReplacements(&len, line, kBlockTextSize);
      image.text.insert(image.text.end(), line, line + len);
      // Every line ends in exactly one terminator.
      if (len == 0 || (line[len - 1] != '\n' && line[len - 1] != '\r')) image.text.push_back('\0');

      // Finds the next letter, comment start or line feed. Used a second time after an N word, it
      // makes N10 O1234 yield O as its key, while a line that opens with a comment yields the
      // parenthesis and cannot start a program.
      auto nextKey = [&](int from) {
        int i = from;
        while (i < len && !IsAsciiLetter(line[i]) && line[i] != '(' && line[i] != ';' &&
               line[i] != '\n')
          ++i;
        return i;
      };
      int k = nextKey(0);
      if (k < len && (line[k] == 'N' || line[k] == 'n')) k = nextKey(k + 1);
      const char key = k < len ? line[k] : '\0';
      // An O word within the main part does not open a sub-program; it counts only after the first
      // M30 or M02.
      if (key == 'O' && state != 0) {
        if (osp) {
          char name[kOspProgramNameSize] = {};
          int copy = 0;
          while (copy < kOspProgramNameSize - 1 && k + 1 + copy < len) {
            name[copy] = line[k + 1 + copy];
            ++copy;
          }
          TruncateToAlnumToken(name, copy);
          std::memcpy(pendingName, name, sizeof(name));
        } else {
          pendingNumber = ReadIntAt(line + k + 1, nullptr);
        }
        size = n;
        pendingOffset = offset;
        // One less than the number of the header line, because the reader counts up before it uses
        // the number.
        pendingLine = lineNumber - 1;
        state = 2;
      } else if (key == 'M' && k + 2 < len &&
                 ((line[k + 1] == '3' && line[k + 2] == '0') ||
                  (line[k + 1] == '0' && line[k + 2] == '2'))) {
        size += n;
        // A program that ends here rather than at M99 or RTS gets no entry in the index.
        state = 1;
      } else if (state == 2 &&
                 ((key == 'M' && k + 2 < len && line[k + 1] == '9' && line[k + 2] == '9') ||
                  (osp && key == 'R' && k + 2 < len && line[k + 1] == 'T' && line[k + 2] == 'S'))) {
        size += n;
        const int idx = image.programCount;
        // Programs beyond the capacity stay in the text but get no entry, so a search does not
        // find them.
        if (idx < kProgramImageCapacity) {
          image.programNumbers[idx] = pendingNumber;
          image.startOffsets[idx] = pendingOffset;
          image.startLines[idx] = pendingLine;
          image.sizes[idx] = size;
          if (osp && idx < static_cast<int>(image.programNames.size())) {
            std::memcpy(image.programNames[idx].data(), pendingName, kOspProgramNameSize);
          }
          ++image.programCount;
        }
        state = 1;
      } else {
        size += n;
      }
    }
    // Line ends become NUL, the terminator at which ReadOneLine stops copying a line.
    for (char& ch : image.text) {
      if (ch == '\r' || ch == '\n') ch = '\0';
    }
    image.text.push_back('\0');
  } catch (const std::bad_alloc&) {
    // Drops the half-built image together with its count, so no index entry points into missing
    // text.
    image.text.clear();
    image.text.shrink_to_fit();
    image.programCount = 0;
    image.loadedFileTime = FileTime{};
    return -9;
  }
  return 1;
}

// Gives the index for EnterImageSubprogram, or -1. If a number occurs twice, the program that
// stands first in the file wins.
int FindSubprogramByNumber(int number) {
  const NcProgramImage& image = gNcProgramImage;
  const int count = image.programCount < static_cast<int>(image.programNumbers.size())
                        ? image.programCount
                        : static_cast<int>(image.programNumbers.size());
  for (int i = 0; i < count; ++i) {
    if (image.programNumbers[i] == number) return i;
  }
  return -1;
}

int FindSubprogramByName(const char* text) {
  if (!text) return -1;
  const NcProgramImage& image = gNcProgramImage;
  const int count = image.programCount < static_cast<int>(image.programNames.size())
                        ? image.programCount
                        : static_cast<int>(image.programNames.size());
  for (int i = 0; i < count; ++i) {
    const char* name = image.programNames[i].data();
    const int len = static_cast<int>(strnlen(name, kOspProgramNameSize - 1));
    // An empty name would match any text, so it is passed over.
    if (len == 0) continue;
    if (static_cast<int>(strnlen(text, len)) == len && EqualNoCase(text, name, len)) return i;
  }
  return -1;
}

// Accepts a bare file name only. Without separators, a drive colon or two dots in a row, the
// joined path stays in SubFolder.
bool IsPlainSubprogramName(std::string_view name) {
  if (name.empty() || name.size() >= static_cast<size_t>(kSubNameSize)) return false;
  for (char ch : name) {
    if (ch == '/' || ch == '\\' || ch == ':' || ch == '\0' || ch == '\n' || ch == '\r') {
      return false;
    }
  }
  return name.find("..") == std::string_view::npos;
}

// Pushes a level that reads from the image. Returns 0 and changes nothing when the nesting is full
// or the index is outside the tables.
int EnterImageSubprogram(int index, const char* label) {
  NcReadState& r = gNcReadState;
  const NcProgramImage& image = gNcProgramImage;
  if (r.SubDepth >= kMaxSubprogramDepth) return 0;
  if (index < 0 || index >= image.programCount ||
      index >= static_cast<int>(image.startLines.size())) {
    return 0;
  }
  SubprogramLevel& level = r.Levels[r.SubDepth];
  level.SubFile.reset();
  CopyBounded(level.SubName, kSubNameSize, label ? label : "");
  level.SubInImage = 1;
  level.SubLevelLine = image.startLines[index];
  level.SubProgramIndex = index;
  level.SubOffset = 0;
  ++r.SubDepth;
  r.SubLine = image.startLines[index];
  r.SubprogramStartLine = image.startLines[index];
  BeginSubprogramProgress(level.SubName, image.sizes[index]);
  return 1;
}

// The count covers all misses, while the name is that of the latest one.
void NoteMissingSubprogram(std::string_view name) {
  NcReadState& r = gNcReadState;
  ++r.MissingSubprogramCount;
  CopyBounded(r.MissingSubprogramName, kSubPathSize, name);
}

// Returns 1 when entered, 0 when the nesting is full or the file is not found, and -1 for an
// unusable name, with the error raised. The level is filled only after the file has opened, so a
// failure leaves the nesting as it was.
int EnterFileSubprogram(std::string_view name, bool noteMissing) {
  NcReadState& r = gNcReadState;
  if (!IsPlainSubprogramName(name)) {
    CopyBounded(r.SubPath, kSubPathSize, name);
    RaiseNcError(kNcErrorSubprogramName);
    return -1;
  }
  if (r.SubDepth >= kMaxSubprogramDepth) return 0;
  std::string path = JoinDirAndName(r.SubFolder, name);
  if (path.size() >= static_cast<size_t>(kSubPathSize)) {
    CopyBounded(r.SubPath, kSubPathSize, name);
    RaiseNcError(kNcErrorSubprogramName);
    return -1;
  }
  CopyBounded(r.SubPath, kSubPathSize, path);
  UniqueFile file = OpenFileStream(path, "r");
  // On some platforms a directory can be opened for reading as well, so a successful open alone
  // does not prove a file.
  if (!file || IsDirectory(path)) {
    if (noteMissing) NoteMissingSubprogram(name);
    return 0;
  }
  SubprogramLevel& level = r.Levels[r.SubDepth];
  level.SubFile = std::move(file);
  CopyBounded(level.SubName, kSubNameSize, name);
  level.SubInImage = 0;
  level.SubLevelLine = 0;
  level.SubProgramIndex = 0;
  level.SubOffset = 0;
  ++r.SubDepth;
  std::int64_t size = 0;
  // The size for the progress display is found by seeking to the end. The byte order mark must be
  // skipped after the rewind, or it would end up in the first block.
  if (std::fseek(level.SubFile.get(), 0, SEEK_END) == 0) {
    size = std::ftell(level.SubFile.get());
    std::rewind(level.SubFile.get());
  }
  SkipUtf8ByteOrderMark(level.SubFile.get());
  BeginSubprogramProgress(r.SubPath, size < 0 ? 0 : size);
  return 1;
}

int EnterNumberedFileSubprogram(int number) {
  char name[kSubNameSize];
  std::snprintf(name, sizeof(name), "O%d", number);
  // Below 1000 there are two spellings: 12 is tried as O12, then as O0012. The first miss is not
  // noted, since the second name may still exist; from 1000 on both would be the same.
  const bool second = number >= 0 && number < 1000;
  int result = EnterFileSubprogram(name, !second);
  // A 0 may also mean that the nesting is full, where a second name would not help. An error
  // result of -1 is not retried.
  if (result == 0 && second && gNcReadState.SubDepth < kMaxSubprogramDepth) {
    std::snprintf(name, sizeof(name), "O%04d", number);
    result = EnterFileSubprogram(name);
  }
  return result;
}

int ReturnFromSubprogram() {
  NcReadState& r = gNcReadState;
  if (r.SubDepth <= 0) return 0;
  SubprogramLevel& leaving = r.Levels[r.SubDepth - 1];
  leaving.Clear();
  --r.SubDepth;
  bool fileLevel = false;
  // SubLine goes back to the line the caller had reached, in the main file or in the level now
  // innermost.
  if (r.SubDepth == 0) {
    r.SubLine = r.MainLine;
  } else {
    r.SubLine = r.Levels[r.SubDepth - 1].SubLevelLine;
    fileLevel = !r.Levels[r.SubDepth - 1].SubInImage;
  }
  // The editor does not follow a caller that is a sub-program file, just as ReadOneLine moves no
  // cursor for such a level.
  if (gCuttingMode > kNoRun && !fileLevel) EditorJumpToLine(r.SubLine);
  if (r.SubDepth == 0) HideSubprogramProgress();
  return 1;
}

}  // namespace korvel
