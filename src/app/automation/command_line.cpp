/*
 * Turns one line of command text into gCommandLineBatch, gCommandLineSettings and several shell
 * and settings globals. ParseCommandLine walks the text with one cursor and hands each word either
 * to a switch parser, found by its letter in a table, or to the classifier of bare file names;
 * ApplyTail then settles how the requests combine. A bad switch does not stop the walk: it is
 * recorded through Refuse and reading goes on. JoinArguments builds the text from argv, and the
 * functions after it read single arguments such as paths, save targets and difference settings.
 */
#include "app/automation/command_line.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <vector>

#include "app/shell/shell_state.h"
#include "app/shell/system_information.h"
#include "platform/file_io.h"
#include "settings/files/line_scan.h"
#include "settings/ini/define_settings.h"
#include "settings/ini/startup_settings.h"
#include "settings/plugins/plugin_host.h"
#include "settings/services/run_state.h"
#include "settings/services/shell_services.h"
#include "work/run_shared.h"

namespace korvel {

// Parses add up until ResetCommandLine is called: a macro or work file already given keeps its
// place against a later bare file name.
CommandLineBatch gCommandLineBatch;

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// The cast is needed because toupper is undefined for negative values, which the bytes of a
// non-ASCII name have where char is signed.
char Upper(char c) {
  return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

// A name equal to the suffix matches too, so a bare ".ini" counts as a settings file.
bool EndsWithNoCase(std::string_view s, std::string_view suffix) {
  if (s.size() < suffix.size()) return false;
  for (std::size_t i = 0; i < suffix.size(); ++i)
    if (Upper(s[s.size() - suffix.size() + i]) != Upper(suffix[i])) return false;
  return true;
}

void SkipBlanks(std::string_view t, std::size_t* p) {
  while (*p < t.size() && IsBlank(t[*p])) ++*p;
}

// Returns p itself when it stands on a blank or at the end. Quotes have no meaning here.
std::size_t TokenEnd(std::string_view t, std::size_t p) {
  while (p < t.size() && !IsBlank(t[p])) ++p;
  return p;
}

// Leaves the refused flag alone, unlike Refuse: an NC program that is not found and an ignored
// shortcut are reported this way.
void Problem(const std::string& what) {
  gCommandLineBatch.problems.push_back(what);
}

void Refuse(const std::string& what) {
  gCommandLineBatch.refused = 1;
  Problem(what);
}

// A path field of the data model holds 255 characters; a longer path is
// refused rather than cut into another file's name.
bool FitsPath(const std::string& path, std::string_view what) {
  // The size is in bytes, so 100 characters of three UTF-8 bytes each measure 300 and exceed the
  // limit.
  if (static_cast<int>(path.size()) <= kCommandLinePathLimit) return true;
  Refuse(std::string(what) + ": path longer than 255 characters: " + path.substr(0, 60) + "...");
  return false;
}

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// One number of a switch, the whole item and nothing else: a letter, a
// second point or a number no machine has refuses the switch.
bool TakeNumber(std::string_view item, std::string_view name, double* v) {
  // Trimming comes first because every character must be used by the conversion: " 2.5 " must not
  // fail on its blanks.
  item = Trimmed(item);
  // The copy gives ConvertDecimal a terminated string; from a view into the line it could read on
  // past the item.
  const std::string s(item);
  int used = 0;
  bool outOfRange = false;
  *v = s.empty() ? 0.0 : ConvertDecimal(s.c_str(), &used, &outOfRange);
  // An empty item, as between the commas of "(1,,3)", is refused here instead of passing as 0.
  if (s.empty() || used != static_cast<int>(s.size())) {
    Refuse(std::string(name) + ": not a number: \"" + s.substr(0, 60) + "\"");
    return false;
  }
  // NaN needs the isfinite test: compared with the limit alone it would pass, since such a
  // comparison is false.
  if (outOfRange || !std::isfinite(*v) || std::fabs(*v) > kCommandLineNumberLimit) {
    Refuse(std::string(name) + ": number out of range: " + s.substr(0, 60));
    return false;
  }
  return true;
}

// The numbers of a switch in parentheses, "(a, b, c)", blanks allowed
// around each.  A missing parenthesis, an item that is no number or a count
// outside [least, most] refuses the switch.  *after is past the ")".
bool ParenNumbers(std::string_view t, std::size_t q, std::string_view name, std::size_t least,
                  std::size_t most, std::vector<double>* out, std::size_t* after) {
  // After a failure the vector may hold the numbers read so far, so callers use it only when the
  // result is true.
  out->clear();
  SkipBlanks(t, &q);
  if (q >= t.size() || t[q] != '(') {
    // The cursor goes past the word found instead, so for "-S 1,2,3" the "1,2,3" is not taken for
    // a file name afterwards.
    Refuse(std::string(name) + ": numbers in parentheses expected");
    *after = TokenEnd(t, q);
    return false;
  }
  const std::size_t close = t.find(')', q);
  // The first ")" ends the list, so parentheses do not nest. Without one the rest of the line is
  // given up, as the end of the numbers is unknown.
  if (close == std::string_view::npos) {
    Refuse(std::string(name) + ": the parenthesis is not closed: " + std::string(t.substr(q, 60)));
    *after = t.size();
    return false;
  }
  *after = close + 1;
  // For "(1, 2, 3)" this is "1, 2, 3": the loop cuts at the commas at 1 and 4, and the last item
  // runs to the end. Empty parentheses still give one empty item, which TakeNumber refuses.
  std::string_view inner = t.substr(q + 1, close - q - 1);
  for (std::size_t start = 0;;) {
    const std::size_t comma = inner.find(',', start);
    double v = 0;
    if (!TakeNumber(inner.substr(start, comma == std::string_view::npos ? std::string_view::npos
                                                                        : comma - start),
                    name, &v))
      return false;
    out->push_back(v);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  if (out->size() < least || out->size() > most) {
    Refuse(std::string(name) + ": " + std::to_string(least) +
           (most > least ? " or " + std::to_string(most) : std::string()) +
           " numbers expected, not " + std::to_string(out->size()));
    return false;
  }
  return true;
}

// A number standing alone up to the next blank (-G, -F).
bool WordNumber(std::string_view t, std::size_t* p, std::string_view name, double* v) {
  // "-G 2" and "-G2" read the same. The word is consumed even when it turns out to be no number.
  SkipBlanks(t, p);
  const std::size_t end = TokenEnd(t, *p);
  const std::string_view word = t.substr(*p, end - *p);
  *p = end;
  if (word.empty()) {
    Refuse(std::string(name) + ": a number expected");
    return false;
  }
  return TakeNumber(word, name, v);
}

void SetNoDisplay() {
  gShellShared.noDisplayMode = 1;
}

// Both setters only switch things on, so a later switch that calls SetNoDisplay does not undo the
// iconic window asked for here.
void SetNoDisplayIconic() {
  gShellShared.noDisplayMode = 1;
  gCutRunState.mainWindowIconic = 1;
}

// The answer depends on gPluginTable, so it must be filled before the command line is parsed;
// otherwise a file type known only to a loading plug-in is taken for an NC program.
bool PluginDeclaresExtension(int family, std::string_view name) {
  if (family < 0 || family >= kMultiPluginFamilies) return false;
  const PluginFamilySlots& f = gPluginTable.families[family];
  for (int i = 0; i < f.count; ++i) {
    const PluginSlot& s = f.slots[i];
    if (s.handle && s.suffix[0] && MatchesPluginExtension(s.handle, name, s.suffix)) return true;
  }
  return false;
}

// 1-3 for the saving plug-in whose extension the name has, else 0.
int SavingPluginOf(std::string_view name) {
  // The result is the slot's index plus one. TakeSaveTarget adds it to 6, which gives save formats
  // from 7 upwards.
  const PluginFamilySlots& f = gPluginTable.families[kPluginSave];
  for (int i = 0; i < f.count; ++i) {
    const PluginSlot& s = f.slots[i];
    if (s.handle && s.suffix[0] && MatchesPluginExtension(s.handle, name, s.suffix)) return i + 1;
  }
  return 0;
}

// Used for two decisions: whether a bare argument is a work, and whether ParseWorkPathArgument
// still has to append ".DMF".
bool IsWorkFileName(std::string_view name) {
  return EndsWithNoCase(name, ".DMF") || EndsWithNoCase(name, ".DMFZ") ||
         EndsWithNoCase(name, ".STL") || PluginDeclaresExtension(kPluginLoad, name);
}

// Opening is really tried, because a file that exists may still be unreadable. Directories are
// ruled out first, since on POSIX systems a directory can open for reading.
bool CanOpen(const std::string& path) {
  return !path.empty() && !IsDirectory(path) && OpenFileStream(path, "r") != nullptr;
}

// A path argument of a switch: after blanks, quoted or up to the next blank
// (or comma when asked).  An unclosed quote takes the rest of the line.
std::string SwitchPath(std::string_view t, std::size_t* p, bool stopAtComma,
                       bool* quoted = nullptr) {
  // The cursor ends just past a closing quote, or on the blank or comma that ended the path;
  // ParseSaveSwitch and ParseToolTableSwitch go on from exactly there.
  SkipBlanks(t, p);
  if (quoted) *quoted = false;
  if (*p < t.size() && t[*p] == '"') {
    std::size_t start = *p + 1;
    std::size_t end = t.find('"', start);
    if (quoted) *quoted = true;
    if (end == std::string_view::npos) {
      Refuse("a quote is not closed: " + std::string(t.substr(*p, 60)));
      *p = t.size();
      return std::string(t.substr(start));
    }
    *p = end + 1;
    return std::string(t.substr(start, end - start));
  }
  std::size_t start = *p;
  while (*p < t.size() && !IsBlank(t[*p]) && !(stopAtComma && t[*p] == ',')) ++*p;
  return std::string(t.substr(start, *p - start));
}

// An empty path stays empty, so that a caller's test for a missing path still works; otherwise it
// would become a file named ".INI".
std::string WithExtension(std::string path, std::string_view ext) {
  if (!path.empty() && !EndsWithNoCase(path, ext)) path += ext;
  return path;
}

// Gives -1 past the end as well as for a non-digit, so callers can look one character ahead
// without testing the length.
int DigitAt(std::string_view t, std::size_t p) {
  return p < t.size() && t[p] >= '0' && t[p] <= '9' ? t[p] - '0' : -1;
}

// "/X2" is a switch; "/home/nc/a.nc" is a file: a slash starts a file name
// when the word names a file or lies in a folder that exists.
bool SlashStartsSwitch(std::string_view t, std::size_t p) {
  // For "/home/nc/a.nc" the last slash is at 8 and the folder "/home/nc" decides. A name directly
  // in the root, such as "/a.nc", has its last slash at 0 and counts as a file only if it exists.
  std::string word(t.substr(p, TokenEnd(t, p) - p));
  if (FileExists(word) && !IsDirectory(word)) return false;
  std::size_t last = word.rfind('/');
  if (last == 0 || last == std::string::npos) return true;
  return !IsDirectory(word.substr(0, last));
}

// The NC program's name may hold blanks without quotes: while no file of
// that name opens, the name takes the next word too, but never a switch.
void TakeNcArgument(std::string_view t, std::size_t start, std::size_t* p, bool quoted,
                    std::string token) {
  CommandLineBatch& b = gCommandLineBatch;
  b.ncGiven = 1;
  std::size_t scan = *p;
  if (!quoted) {
    // With "my part.nc -X5" and only "my part.nc" on disk, "my" does not open, so the name grows
    // by the next word and then opens. Otherwise it would stop growing at the "-". A quoted name
    // is taken as it is.
    while (!CanOpen(token)) {
      std::size_t next = scan;
      SkipBlanks(t, &next);
      if (next >= t.size() || t[next] == '-' || t[next] == '/') break;
      scan = TokenEnd(t, next);
      // Cut anew from the start of the name, so the blanks between its words stay as typed, even
      // several in a row.
      token = std::string(t.substr(start, scan - start));
    }
  }
  if (CanOpen(token) && FitsPath(token, "NC program")) {
    gShellFiles.ncFilePath = token;
    *p = scan;
    return;
  }
  // ncGiven stays set although the path is now empty. The cursor still stands after the first
  // word, so the words tried after it are parsed on their own.
  gShellFiles.ncFilePath.clear();
  b.ncArgument = std::string(t.substr(start, *p - start));
  Problem("NC program not found: " + b.ncArgument);
}

// Sorts a bare word by its extension; what matches nothing is the NC program. For settings,
// tables, macro and work the first file given stays and later ones are dropped silently, whereas a
// further NC name replaces the one before.
void TakeFileArgument(std::string_view t, std::size_t* p) {
  CommandLineBatch& b = gCommandLineBatch;
  CommandLineSettings& c = gCommandLineSettings;
  std::size_t start = *p;
  bool quoted = t[*p] == '"';
  std::string token;
  if (quoted) {
    std::size_t end = t.find('"', start + 1);
    if (end == std::string_view::npos) {
      Refuse("a quote is not closed: " + std::string(t.substr(start, 60)));
      token = std::string(t.substr(start + 1));
      *p = t.size();
    } else {
      token = std::string(t.substr(start + 1, end - start - 1));
      *p = end + 1;
    }
  } else {
    *p = TokenEnd(t, start);
    token = std::string(t.substr(start, *p - start));
  }
  // The cursor is already past the token, so returning here does not stall ParseCommandLine's
  // loop.
  if (static_cast<int>(token.size()) >= kCommandLineTokenLimit) {
    Refuse("argument of 1024 characters or more: " + token.substr(0, 60) + "...");
    return;
  }
  if (token.empty()) return;
  if (EndsWithNoCase(token, ".INI")) {
    if (!c.settingsFileGiven && FitsPath(token, "settings file")) {
      c.settingsFileGiven = 1;
      c.settingsFileName = token;
    }
  } else if (EndsWithNoCase(token, ".CTC")) {
    if (!c.colorFileGiven && FitsPath(token, "colour file")) {
      c.colorFileGiven = 1;
      c.colorFilePath = token;
    }
  } else if (EndsWithNoCase(token, ".TTL")) {
    if (!c.toolTableGiven && FitsPath(token, "tool table")) {
      c.toolTableGiven = 1;
      c.toolTablePath = token;
    }
  } else if (EndsWithNoCase(token, ".CTL")) {
    if (!c.controllerTableGiven && FitsPath(token, "controller definition")) {
      c.controllerTableGiven = 1;
      c.controllerTablePath = token;
    }
  } else if (EndsWithNoCase(token, ".MTL")) {
    if (!c.machineTableGiven && FitsPath(token, "machine definition")) {
      c.machineTableGiven = 1;
      c.machineTablePath = token;
    }
  } else if (EndsWithNoCase(token, ".MAC")) {
    if (static_cast<int>(token.size()) > kMacroPathLimit) {
      Refuse("macro file: path longer than 1023 characters: " + token.substr(0, 60) + "...");
    } else if (!b.macroGiven) {
      b.macroGiven = 1;
      b.macroFilePath = token;
      // A macro is a batch by itself and is marked at once; works and NC programs wait for
      // ApplyTail to decide.
      b.batchPending = 1;
    }
  } else if (IsWorkFileName(token)) {
    if (!b.workGiven && FitsPath(token, "work file")) {
      b.workGiven = 1;
      b.workNamed = 1;
      b.workPath = token;
    }
  } else if (EndsWithNoCase(token, ".lnk")) {
    // Links are followed by the file system itself; a shell shortcut file
    // cannot be resolved here and is ignored.
    if (!ResolveShortcut(&token)) Problem("shortcut ignored: " + token);
  } else {
    TakeNcArgument(t, start, p, quoted, token);
  }
}

// Reads one digit and the option letters joined to it, as in "-X5FS2". A letter that is unknown,
// or not allowed for the mode, is skipped without a message.
void ParseRunMode(std::string_view t, std::size_t* p) {
  CommandLineBatch& b = gCommandLineBatch;
  SkipBlanks(t, p);
  int mode = DigitAt(t, *p);
  // A missing digit arrives as -1 and is refused by the same range test as 8 and 9.
  if (mode < kBatchLoadOnly || mode > kBatchOptimizedNc) {
    Refuse("-X: a run mode 0 to 7 expected: -X" + std::string(t.substr(*p, TokenEnd(t, *p) - *p)));
    *p = TokenEnd(t, *p);
    return;
  }
  ++*p;
  b.runMode = mode;
  if (IsSilentBatchRun(mode)) b.batchErrorExit = 1;
  if (mode >= kBatchHiddenResult) SetNoDisplayIconic();
  bool allowF = mode >= kBatchSkipCutting && mode <= kBatchHiddenResult;
  bool allowN = mode >= kBatchSkipCutting && mode <= kBatchHiddenResult;
  bool allowS = mode >= kBatchResultCutting && mode <= kBatchHiddenResult;
  while (*p < t.size() && !IsBlank(t[*p])) {
    char c = static_cast<char>(std::tolower(static_cast<unsigned char>(t[*p])));
    if (c == 'f' && allowF) {
      b.fastRun = 1;
    } else if (c == 'n' && allowN) {
      // The same letter sets a different field by mode: noReportFiles for a run that is not
      // silent, noEventLists for a silent one.
      if (!IsSilentBatchRun(mode))
        b.noReportFiles = 1;
      else
        b.noEventLists = 1;
    } else if (c == 's' && allowS) {
      // A digit 1 to 3 after S is consumed with it. S before anything else means 1, and the next
      // character is then looked at as an option of its own.
      int d = DigitAt(t, *p + 1);
      if (d >= 1 && d <= 3) {
        b.simulationPlugin = d;
        ++*p;
      } else {
        b.simulationPlugin = 1;
      }
    }
    ++*p;
  }
}

void ParseOffsetSwitch(std::string_view t, std::size_t* p) {
  CommandLineBatch& b = gCommandLineBatch;
  SkipBlanks(t, p);
  if (*p >= t.size()) return Refuse("-XO: Z, N or H expected");
  char kind = Upper(t[*p]);
  int digit = DigitAt(t, *p + 1);
  int mode = 0;
  // N gives 1 to 3, Z 11 or 12, and H 21 to 23; a missing or other digit falls back to the first
  // of its group. "-XOZ2,0.5" gives mode 12 and the offset 0.5.
  if (kind == 'Z') mode = digit == 2 ? 12 : 11;
  if (kind == 'N') mode = digit == 2 ? 2 : digit == 3 ? 3 : 1;
  if (kind == 'H') mode = digit == 2 ? 22 : digit == 3 ? 23 : 21;
  std::size_t end = TokenEnd(t, *p);
  if (!mode) Refuse("-XO: Z, N or H expected: " + std::string(t.substr(*p, end - *p)));
  if (mode) {
    // The search ends with the switch's own word, so a comma in a later argument is not taken for
    // the start of the amount.
    std::size_t comma = t.substr(0, end).find(',', *p);
    double amount = 0;
    if (comma != std::string_view::npos &&
        !TakeNumber(t.substr(comma + 1, end - comma - 1), "-XO", &amount)) {
      *p = end;
      return;
    }
    // Stored only once the amount has proved readable. Without a comma the offset already in
    // gDefineSettings stays in force.
    b.offsetMode = mode;
    if (comma != std::string_view::npos) {
      gDefineSettings.offsetValue = static_cast<float>(amount);
      gCommandLineSettings.offsetRequested = 1;
    }
    SetNoDisplayIconic();
  }
  *p = end;
}

void ParsePaintSwitch(std::string_view t, std::size_t* p) {
  CommandLineBatch& b = gCommandLineBatch;
  SkipBlanks(t, p);
  std::size_t end = TokenEnd(t, *p);
  std::string_view w = t.substr(*p, end - *p);
  *p = end;
  if (w.empty()) return Refuse("-XP: P, C, <pen>C or AC expected");
  char first = Upper(w[0]);
  if (first == 'P') {
    b.paintMode = 1;
  } else if (first == 'C') {
    b.paintMode = 2;
  } else if (first == 'A' && w.size() >= 2 && Upper(w[1]) == 'C') {
    // AC is stored as 16, one above the highest number the <pen>C form accepts, so the two cannot
    // be confused.
    b.penStrip = 16;
  } else if (first >= '0' && first <= '9') {
    int pen = first - '0';
    std::size_t i = 1;
    // A second digit joins the first: "12C" gives pen 12, while "0C" and "16C" fall outside 1 to
    // 15 and set nothing.
    if (i < w.size() && w[i] >= '0' && w[i] <= '9') pen = pen * 10 + (w[i++] - '0');
    if (i < w.size() && Upper(w[i]) == 'C' && pen >= 1 && pen <= 15) b.penStrip = pen;
  }
  if (b.paintMode || b.penStrip)
    SetNoDisplayIconic();
  else
    Refuse("-XP: P, C, <pen>C or AC expected: " + std::string(w));
}

void ParseModifyPluginSwitch(std::string_view t, std::size_t* p) {
  SkipBlanks(t, p);
  std::size_t end = TokenEnd(t, *p);
  std::size_t q = *p;
  while (q < end && std::isalpha(static_cast<unsigned char>(t[q]))) ++q;
  // Only the digit behind the skipped letters counts: 1 to 3 picks that entry of modSlotByName,
  // anything else entry 0.
  int k = DigitAt(t, q);
  int nameIndex = k >= 1 && k <= 3 ? k : 0;
  *p = end;
  int slot = gPluginTable.modSlotByName[nameIndex];
  const PluginFamilySlots& mods = gPluginTable.families[kPluginMod];
  // Slots count from 1, so the range must be tested before slots[slot - 1] is touched. A missing
  // plug-in, or one without the menu item, drops the switch without a message.
  if (mods.count == 0 || slot < 1 || slot > mods.count) return;
  if (!mods.slots[slot - 1].handle || !mods.slots[slot - 1].entries[kModMenuItem]) return;
  gCommandLineBatch.modifyPluginItem = slot;
  SetNoDisplayIconic();
}

// An axis letter turns the model and P reverses it; both then go on to the work's path at the end.
// A box in parentheses stands in for a file and returns without reading a path.
void ParseDSwitch(std::string_view t, std::size_t* p) {
  CommandLineBatch& b = gCommandLineBatch;
  char next = *p < t.size() ? Upper(t[*p]) : '\0';
  if (next == 'X' || next == 'Y' || next == 'Z') {
    ++*p;
    CommandLineRotation& r = b.modelRotation;
    // Starting afresh drops the pivot and angle of an earlier -D switch.
    r = CommandLineRotation{};
    r.on = 1;
    r.axis = next - 'X';
    std::size_t q = *p;
    SkipBlanks(t, &q);
    if (q < t.size() && t[q] == '(') {
      std::size_t after;
      std::vector<double> v;
      const std::string name = std::string("-D") + next;
      if (!ParenNumbers(t, q, name, 2, 3, &v, &after)) {
        // Takes back the flag set above, so a refused list leaves no rotation switched on.
        r.on = 0;
        *p = after;
        return;
      }
      r.pivot[0] = v[0];
      r.pivot[1] = v[1];
      // Two numbers give the pivot alone and a turn of 90 degrees; "(0,0,30)" stores a sine of
      // about 0.5 and a cosine of about 0.866.
      double angle = v.size() > 2 ? v[2] : 90.0;
      double rad = angle * std::acos(-1.0) / 180.0;
      r.sine = std::sin(rad);
      r.cosine = std::cos(rad);
      *p = after;
    }
  } else if (next == 'P') {
    ++*p;
    SkipBlanks(t, p);
    LoadAndReverse& r = b.loadAndReverse;
    r = LoadAndReverse{};
    if (*p < t.size() && (Upper(t[*p]) == 'X' || Upper(t[*p]) == 'Y')) {
      r.axis = Upper(t[*p]) == 'X' ? 1 : 2;
      ++*p;
      // Up to three flags follow the axis letter: "-DPX101" gives 1, 0, 1. A blank ends them
      // early, and the remaining ones keep the values of a fresh LoadAndReverse.
      for (int i = 0; i < 3 && *p < t.size() && !IsBlank(t[*p]); ++i, ++*p)
        r.keep[i] = t[*p] == '1' ? 1 : 0;
      r.on = 1;
    }
  } else {
    std::size_t q = *p;
    SkipBlanks(t, &q);
    if (q < t.size() && t[q] == '(') {
      std::size_t after;
      std::vector<double> v;
      const bool numbers = ParenNumbers(t, q, "-D", 6, 6, &v, &after);
      *p = after;
      if (!numbers) return;
      // The maximum corner comes first; a box written the other way round
      // would make a work nobody asked for.
      if (!(v[0] > v[3] && v[1] > v[4] && v[2] >= v[5])) {
        Refuse(
            "-D: the first corner must be the larger one: (max X, max Y, max Z, min X, min Y, "
            "min Z)");
        return;
      }
      // Only Z may have no extent: "(10,10,0,0,0,0)" passes the test above, because X and Y must
      // be larger but Z may be equal.
      WorkDefinitionBox& box = gWorkDefinitionBox;
      box.maxX = v[0];
      box.maxY = v[1];
      box.maxZ = v[2];
      box.minX = v[3];
      box.minY = v[4];
      box.minZ = v[5];
      // A file named earlier must not stand beside the box. RunBatch's edit branch also reports a
      // failed load only when this path is not empty.
      b.workPath.clear();
      b.workGiven = 1;
      b.workNamed = 1;
      gCommandLineSettings.workBoxGiven = 1;
      *p = after;
      return;
    }
  }
  std::string path;
  ParseWorkPathArgument(t, p, &path);
  if (path.empty()) return Refuse("-D: a work file or a box expected");
  if (!FitsPath(path, "work file")) return;
  b.workGiven = 1;
  b.workNamed = 1;
  b.workPath = path;
}

void ParseSaveSwitch(std::string_view t, std::size_t* p) {
  bool quoted = false;
  std::string path = SwitchPath(t, p, false, &quoted);
  // A suffix right after a closing quote counts as written inside.
  if (quoted) {
    // For a name typed as "my part".STL,b2 the quoted piece ends at the quote, and the rest of the
    // word is added to give my part.STL,b2.
    std::size_t end = TokenEnd(t, *p);
    path += std::string(t.substr(*p, end - *p));
    *p = end;
  }
  if (path.empty()) return Refuse("-O: a save target expected");
  // No problem pointer is passed, so TakeSaveTarget itself refuses the command line when the name
  // is bad.
  TakeSaveTarget(path);
}

// A definition-file path of a switch into its field and given flag; false
// when there is none or it does not fit.
bool TablePath(std::string_view t, std::size_t* p, char letter, int* given, std::string* field,
               std::string_view ext, const char* what, bool stopAtComma) {
  // The extension is added before the length is tested, so the limit holds for the stored name.
  // Unlike a bare file argument, a switch overwrites a path given earlier.
  std::string path = WithExtension(SwitchPath(t, p, stopAtComma), ext);
  if (path.empty()) {
    Refuse(std::string(what) + ": a path expected after -" + letter);
    return false;
  }
  if (!FitsPath(path, what)) return false;
  *given = 1;
  *field = path;
  return true;
}

// -I path, or -IC and a blank before the colour file's path.
void ParseSettingsSwitch(std::string_view t, std::size_t* p) {
  CommandLineSettings& c = gCommandLineSettings;
  // The blank after C decides: "-IC shop" names the colour file shop.CTC, while "-ICshop" names
  // the settings file Cshop.INI.
  if (*p + 1 < t.size() && Upper(t[*p]) == 'C' && IsBlank(t[*p + 1])) {
    ++*p;
    TablePath(t, p, 'I', &c.colorFileGiven, &c.colorFilePath, ".CTC", "colour file", false);
  } else {
    TablePath(t, p, 'I', &c.settingsFileGiven, &c.settingsFileName, ".INI", "settings file", false);
  }
}

// -T path[,n]: n is the tool to start with.
void ParseToolTableSwitch(std::string_view t, std::size_t* p) {
  CommandLineSettings& c = gCommandLineSettings;
  // An unquoted path stops at the comma here, so a table name that holds one must be quoted. The
  // comma left at the cursor announces the tool number.
  if (!TablePath(t, p, 'T', &c.toolTableGiven, &c.toolTablePath, ".TTL", "tool table", true) ||
      *p >= t.size() || t[*p] != ',')
    return;
  const std::size_t end = TokenEnd(t, *p);
  double n = 0;
  if (TakeNumber(t.substr(*p + 1, end - *p - 1), "-T", &n)) {
    c.initialToolNumber = TruncateToInt(n);
    gShellShared.commandLineToolNumber = c.initialToolNumber;
  }
  *p = end;
}

void ParseControllerSwitch(std::string_view t, std::size_t* p) {
  CommandLineSettings& c = gCommandLineSettings;
  TablePath(t, p, 'C', &c.controllerTableGiven, &c.controllerTablePath, ".CTL",
            "controller definition", false);
}

void ParseMachineSwitch(std::string_view t, std::size_t* p) {
  CommandLineSettings& c = gCommandLineSettings;
  TablePath(t, p, 'M', &c.machineTableGiven, &c.machineTablePath, ".MTL", "machine definition",
            false);
}

void ParseBasicModelSwitch(std::string_view t, std::size_t* p) {
  std::string path;
  ParseWorkPathArgument(t, p, &path);
  if (path.empty())
    Refuse("-K: a basic model expected");
  else if (FitsPath(path, "basic model"))
    gCommandLineSettings.basicModelPath = path;
}

// -S(x,y,z): the control point.
void ParseControlPointSwitch(std::string_view t, std::size_t* p) {
  std::size_t after;
  std::vector<double> v;
  // Exactly three numbers come back on success; after a refusal the control point keeps its old
  // value.
  if (ParenNumbers(t, *p, "-S", 3, 3, &v, &after)) {
    std::copy(v.begin(), v.end(), gToolPosition.controlPoint);
    gCommandLineSettings.controlPointGiven = 1;
  }
  *p = after;
}

// -P(pitch,move).
void ParsePitchSwitch(std::string_view t, std::size_t* p) {
  std::size_t after;
  std::vector<double> v;
  const bool numbers = ParenNumbers(t, *p, "-P", 2, 2, &v, &after);
  *p = after;
  if (!numbers) return;
  if (v[0] < 0 || v[1] < 0) return Refuse("-P: a pitch cannot be negative");
  // The work's pitch is the configured one that every new work takes;
  // 0 leaves that pitch to korvel.ini.
  PitchSettings& pitch = gPitchSettings;
  if (v[0] > 0) {
    // Each pitch given clears its own auto flag: "-P(0.5,0)" sets the grid pitch to 0.5 and leaves
    // movePitch and movePitchAuto as they were.
    pitch.gridPitch = pitch.configuredPitch = v[0];
    pitch.pitchAuto = 0;
  }
  if (v[1] > 0) {
    pitch.movePitch = v[1];
    pitch.movePitchAuto = 0;
  }
}

void ParseProcessorSwitch(std::string_view t, std::size_t* p) {
  double v = 0;
  if (WordNumber(t, p, "-G", &v)) gCommandLineBatch.processorIndex = TruncateToInt(v);
}

void ParseFontSwitch(std::string_view t, std::size_t* p) {
  double v = 0;
  if (WordNumber(t, p, "-F", &v))
    gShellLayout.panelFontHeight = std::clamp(TruncateToInt(v), 0, 200);
}

// -V, -V5, -V6 or -VA.
void ParseVerifySwitch(std::string_view t, std::size_t* p) {
  CommandLineBatch& b = gCommandLineBatch;
  const char v = *p < t.size() ? Upper(t[*p]) : '\0';
  if (v == '5' || v == '6') {
    b.verifyMode = v - '0';
  } else {
    // Any character other than 5 or 6, or none at all, counts as the plain report; only A also
    // moves it after the run.
    b.verifyMode = 1;
    if (v == 'A') b.verifyAfterRun = 1;
  }
  *p = TokenEnd(t, *p);
}

// -(x,y,wide,height): the "(" is the switch letter and the numbers' own.
void ParseWindowSwitch(std::string_view t, std::size_t* p) {
  CommandLineSettings& c = gCommandLineSettings;
  std::size_t after;
  std::vector<double> v;
  // Stepping back one character returns to the "(" that ParseSwitch consumed as the letter. The
  // "-" or "/" before it keeps the index from going below zero.
  if (ParenNumbers(t, *p - 1, "-(", 4, 4, &v, &after)) {
    c.windowX = TruncateToInt(v[0]);
    c.windowY = TruncateToInt(v[1]);
    c.windowWidth = TruncateToInt(v[2]);
    c.windowHeight = TruncateToInt(v[3]);
    c.windowPlacementGiven = 1;
  }
  *p = after;
}

// -XA H or L and the model to merge.
void ParseMergeSwitch(std::string_view t, std::size_t* p) {
  CommandLineBatch& b = gCommandLineBatch;
  SkipBlanks(t, p);
  const char side = *p < t.size() ? Upper(t[*p]) : '\0';
  if (side != 'H' && side != 'L') {
    Refuse("-XA: H or L expected");
    *p = TokenEnd(t, *p);
    return;
  }
  ++*p;
  std::string path;
  ParseWorkPathArgument(t, p, &path);
  if (path.empty()) Refuse("-XA: a model to merge expected");
  if (!path.empty() && FitsPath(path, "merge model")) {
    // L is -1 and not 0, because zero means that no merge was asked for.
    b.mergeMode = side == 'H' ? 1 : -1;
    b.mergeModelPath = path;
    SetNoDisplay();
  }
}

// -XM S or O and (x,y,z): by so much, or the minimum corner to there.
void ParseMoveSwitch(std::string_view t, std::size_t* p) {
  CommandLineBatch& b = gCommandLineBatch;
  SkipBlanks(t, p);
  const char how = *p < t.size() ? Upper(t[*p]) : '\0';
  if (how != 'S' && how != 'O') {
    Refuse("-XM: S or O expected");
    *p = TokenEnd(t, *p);
    return;
  }
  ++*p;
  std::size_t after;
  std::vector<double> v;
  // Offsets and mode are set together, so a refused list leaves both as they were.
  if (ParenNumbers(t, *p, "-XM", 3, 3, &v, &after)) {
    std::copy(v.begin(), v.end(), b.move);
    b.moveMode = how == 'S' ? 1 : 2;
    SetNoDisplay();
  }
  *p = after;
}

// -XR 1-5: a turn or a mirror.
void ParseRotateSwitch(std::string_view t, std::size_t* p) {
  SkipBlanks(t, p);
  const int d = DigitAt(t, *p);
  // The digit must be the whole word: "-XR12" is refused and not read as 1.
  if (d >= 1 && d <= 5 && TokenEnd(t, *p) == *p + 1) {
    gCommandLineBatch.rotateMode = d;
    SetNoDisplay();
  } else {
    Refuse("-XR: 1 to 5 expected");
  }
  *p = TokenEnd(t, *p);
}

void ParseDifferenceSwitch(std::string_view t, std::size_t* p) {
  const std::size_t end = TokenEnd(t, *p);
  // The arguments stay inside the switch's own word.
  std::string problem;
  // Only a negative answer refuses; 1, for text left over, is accepted. The edit is noted as asked
  // for in either case, and the refused flag marks the bad line.
  if (ParseDiffArguments(t.substr(*p, end - *p), &problem) < 0) Refuse("-XD: " + problem);
  gCommandLineBatch.differencePaint = 1;
  gCommandLineSettings.differenceArgumentsGiven = 1;
  SetNoDisplayIconic();
  *p = end;
}

// A parser must leave the cursor where ParseCommandLine can go on, never before the place it was
// given.
struct SwitchRow {
  char letter;  // upper case; the text's letter is compared without regard to case
  void (*parse)(std::string_view t, std::size_t* p);  // p is right after the letter
};

// The edit switches after -X; any other character there is a run mode.
constexpr SwitchRow kEditSwitches[] = {
    {'O', ParseOffsetSwitch},        // offset the work
    {'A', ParseMergeSwitch},         // merge a model
    {'M', ParseMoveSwitch},          // move the work
    {'R', ParseRotateSwitch},        // turn or mirror it
    {'P', ParsePaintSwitch},         // paint or strip the paint
    {'T', ParseModifyPluginSwitch},  // a modifying plug-in's item
    {'D', ParseDifferenceSwitch},    // paint the difference to the basic model
};

const SwitchRow* FindSwitch(const SwitchRow* first, const SwitchRow* last, char letter) {
  const SwitchRow* row =
      std::find_if(first, last, [&](const SwitchRow& r) { return r.letter == letter; });
  return row == last ? nullptr : row;
}

void ParseXSwitch(std::string_view t, std::size_t* p) {
  const char sub = *p < t.size() ? Upper(t[*p]) : '\0';
  const SwitchRow* row = FindSwitch(std::begin(kEditSwitches), std::end(kEditSwitches), sub);
  // The cursor has not moved yet, because ParseRunMode has to see the digit itself.
  if (!row) return ParseRunMode(t, p);
  ++*p;
  row->parse(t, p);
}

constexpr SwitchRow kSwitches[] = {
    {'I', ParseSettingsSwitch},      // settings file, or colour file
    {'T', ParseToolTableSwitch},     // tool table and first tool
    {'C', ParseControllerSwitch},    // controller definition
    {'M', ParseMachineSwitch},       // machine definition
    {'O', ParseSaveSwitch},          // work to save at the end
    {'K', ParseBasicModelSwitch},    // basic model
    {'D', ParseDSwitch},             // work to load or define
    {'S', ParseControlPointSwitch},  // control point
    {'P', ParsePitchSwitch},         // pitches
    {'G', ParseProcessorSwitch},     // processor
    {'X', ParseXSwitch},             // run mode or work edit
    {'V', ParseVerifySwitch},        // verify report
    {'F', ParseFontSwitch},          // panel font height
    {'(', ParseWindowSwitch},        // window placement
};

// One switch from its "-" or "/"; a letter of no switch skips its word.
void ParseSwitch(std::string_view t, std::size_t* p) {
  // Kept so that an unknown letter skips the whole word: "-Zfoo" is dropped without a message.
  const std::size_t at = *p;
  ++*p;  // the "-" or "/"
  // A dash standing alone is passed over; the cursor has already moved, so the loop goes on.
  if (*p >= t.size() || IsBlank(t[*p])) return;
  const char letter = Upper(t[*p]);
  ++*p;
  const SwitchRow* row = FindSwitch(std::begin(kSwitches), std::end(kSwitches), letter);
  if (row)
    row->parse(t, p);
  else
    *p = TokenEnd(t, at);
}

// Counts kinds of edit, not switches: two -XM count once, as they share moveMode. A new kind of
// edit has to be added both here and to the array in ApplyTail.
int EditSwitchCount() {
  const CommandLineBatch& b = gCommandLineBatch;
  return (b.offsetMode != 0) + (b.mergeMode != 0) + (b.moveMode != 0) + (b.rotateMode != 0) +
         (b.paintMode != 0) + (b.penStrip != 0) + (b.modifyPluginItem != 0) +
         (b.differencePaint != 0);
}

// Runs after the whole line is read, because its rules depend on combinations and switches may
// come in any order. The steps build on each other: the edits clear runMode and ncGiven, which
// later tests read.
void ApplyTail() {
  CommandLineBatch& b = gCommandLineBatch;
  // "-X5" without an NC program becomes no run at all; batchErrorExit still remembers that a
  // silent run was asked for, which the last test uses.
  if (!b.ncGiven) b.runMode = kNoBatchRun;
  bool target = b.workGiven && b.saveWorkFormat != 0;
  int* edits[] = {&b.offsetMode, &b.mergeMode, &b.moveMode,         &b.rotateMode,
                  &b.paintMode,  &b.penStrip,  &b.modifyPluginItem, &b.differencePaint};
  for (int* e : edits) {
    if (*e == 0) continue;
    // An edit needs a work and a save target. Lacking either it is dropped, yet it still cancels
    // the run and the NC program below.
    if (!target) *e = 0;
    b.runMode = kNoBatchRun;
    b.ncGiven = 0;
  }
  if (EditSwitchCount() == 0 && b.runMode < kBatchRealCutting) {
    if (b.runMode == kNoBatchRun && b.saveWorkFormat != 0) {
      // Saving without a run needs exactly one input. With both an NC program and a work, or with
      // neither, the save target is forgotten.
      if ((b.ncGiven != 0) != (b.workGiven != 0)) {
        SetNoDisplayIconic();
      } else {
        b.saveWorkFormat = 0;
        b.saveWorkPath.clear();
      }
    } else if (b.runMode == kBatchLoadOnly || b.runMode == kBatchDefineWorkOnly) {
      b.saveWorkFormat = 0;
      b.saveWorkPath.clear();
    }
  }
  // Modes 5 and 6 do not go together with a run mode above load-only: "-X5 -V6" with an NC program
  // ends up with verify mode 1.
  if (b.runMode > kBatchLoadOnly && b.verifyMode > 1)
    b.verifyMode = 1;
  else if (b.verifyMode == 6)
    SetNoDisplayIconic();
  // Decided after the dropping above, so it reflects what is left. A macro needs no test here,
  // having set the flag when it was read.
  if (b.workGiven || b.ncGiven || EditSwitchCount() > 0) b.batchPending = 1;
  // A silent run with nothing to run would leave a window nobody sees.
  if (b.batchErrorExit && !b.batchPending && !b.refused)
    Refuse("-X5, -X6 and -X7 need an NC program to run");
}

// "-P(0.5, 0.5)" or "(0.5, 0.5)": every blank stands between "(" and ")".
bool BlanksOnlyInParentheses(std::string_view a) {
  // Only a word that begins like a switch or a list qualifies, so a file named "part (old
  // copy).nc" is still quoted.
  if (a.empty() || (a[0] != '-' && a[0] != '(')) return false;
  int depth = 0;
  bool any = false;
  for (char c : a) {
    if (c == '(') ++depth, any = true;
    if (c == ')' && depth > 0) --depth;
    if (IsBlank(c) && depth == 0) return false;
  }
  return any;
}

}  // namespace

// The result tells whether an NC program is still given after ApplyTail, which it is not when an
// edit was asked for. Errors do not show in it: they are in the batch's refused flag and problems.
int ParseCommandLine(std::string_view t) {
  std::size_t p = 0;
  while (p < t.size()) {
    SkipBlanks(t, &p);
    if (p >= t.size()) break;
    // A "-" starts a switch without a look at the disk, so a file name beginning with one has to
    // be quoted.
    if (t[p] == '-' || (t[p] == '/' && SlashStartsSwitch(t, p)))
      ParseSwitch(t, &p);
    else
      TakeFileArgument(t, &p);
  }
  ApplyTail();
  return gCommandLineBatch.ncGiven;
}

// The parser works on one text with quotes in it, so the words are joined again: my part.nc and
// -X5 give "my part.nc" -X5. The program's own name at index 0 is left out.
std::string JoinArguments(int argc, const char* const* argv) {
  std::string out;
  for (int i = 1; i < argc; ++i) {
    if (!argv[i]) continue;
    std::string_view a = argv[i];
    if (!out.empty()) out += ' ';
    bool blank = a.find_first_of(" \t") != std::string_view::npos;
    bool quote = a.find('"') != std::string_view::npos;
    // A word with blanks came quoted; one with a quote inside is kept as it
    // was typed.  A switch's numbers may hold blanks inside their
    // parentheses: quoted, they would pass for a file name.
    if (blank && !quote && !BlanksOnlyInParentheses(a)) {
      out += '"';
      out += a;
      out += '"';
    } else {
      out += a;
    }
  }
  return out;
}

// "part" becomes part.DMF, and so does any name whose extension is not a work's: "a.txt" gives
// a.txt.DMF. An empty result means that no path was there; the caller reports it.
void ParseWorkPathArgument(std::string_view text, std::size_t* cursor, std::string* out) {
  std::string path = SwitchPath(text, cursor, false);
  if (!path.empty() && !IsWorkFileName(path)) path += ".DMF";
  *out = path;
}

// Splits a target into path and format number and stores both only when all tests pass, returning
// 1, or 0 when refused. With a problem pointer the message goes there and the command line is not
// refused.
int TakeSaveTarget(std::string path, std::string* problem) {
  CommandLineBatch& b = gCommandLineBatch;
  auto refuse = [&](const std::string& what) {
    if (problem)
      *problem = what;
    else
      Refuse("save target: " + what);
    return 0;
  };
  if (path.empty()) return refuse("no file name");
  bool kept = EndsWithNoCase(path, ".DMF") || EndsWithNoCase(path, ".DMFZ") ||
              EndsWithNoCase(path, ".STL") || EndsWithNoCase(path, ".WRL") ||
              EndsWithNoCase(path, ",b") || EndsWithNoCase(path, ",b2") ||
              EndsWithNoCase(path, ",z") || SavingPluginOf(path) > 0;
  if (!kept) path += ".DMF";
  int format = 1;
  std::size_t cut = 0;
  // The full endings come before the bare ones: "part.STL,b2" must give format 4 and lose three
  // characters, leaving part.STL, where the test for ",b2" alone would leave the format at 1.
  if (EndsWithNoCase(path, ".STL,b2")) {
    format = 4;
    cut = 3;
  } else if (EndsWithNoCase(path, ".STL,b")) {
    format = 3;
    cut = 2;
  } else if (EndsWithNoCase(path, ".STL")) {
    format = 2;
  } else if (EndsWithNoCase(path, ".WRL,z")) {
    format = 6;
    cut = 2;
  } else if (EndsWithNoCase(path, ".WRL")) {
    format = 5;
  } else if (int plug = SavingPluginOf(path)) {
    format = 6 + plug;
  } else if (EndsWithNoCase(path, ",b2")) {
    cut = 3;
  } else if (EndsWithNoCase(path, ",b") || EndsWithNoCase(path, ",z")) {
    cut = 2;
  }
  path.resize(path.size() - cut);
  // ",z" alone names a format, not a file: a save there would write the
  // work folder's own name.
  if (path.empty()) return refuse("no file name before the format suffix");
  // Measured after the cut, since only the stored name has to fit.
  if (static_cast<int>(path.size()) > kCommandLinePathLimit)
    return refuse("path longer than 255 characters: " + path.substr(0, 60) + "...");
  b.saveWorkPath = path;
  b.saveWorkFormat = format;
  return 1;
}

// Replaces $(ncdir) and $(workdir) in any case of letters. For "$(ncdir)/a.nc" the ")" is at 7 and
// copying resumes at 8. An unknown name expands to nothing, and a "$(" that is not closed is
// copied as it stands.
bool ExpandPathMacros(std::string_view source, std::string* out) {
  std::string result;
  std::size_t i = 0;
  while (i < source.size()) {
    if (source[i] == '$' && i + 1 < source.size() && source[i + 1] == '(') {
      std::size_t close = source.find(')', i + 2);
      if (close != std::string_view::npos) {
        std::string_view name = source.substr(i + 2, close - i - 2);
        if (static_cast<int>(name.size()) > kPathMacroNameLimit) {
          out->clear();
          return false;
        }
        // The size test turns the suffix match into a match of the whole name, so $(myncdir) is
        // not taken for $(ncdir).
        if (EndsWithNoCase(name, "ncdir") && name.size() == 5)
          result += gOutputSettings.ncDir;
        else if (EndsWithNoCase(name, "workdir") && name.size() == 7)
          result += gDmfSettings.dmfDir;
        i = close + 1;
        continue;
      }
    }
    result += source[i++];
  }
  *out = std::move(result);
  return true;
}

// Returns the index after the argument, or npos when there is none to use: problem then stays
// empty for a missing argument and holds the reason for a refused one. The text must begin with a
// blank.
std::size_t ParseMacroPathArgument(std::string_view text, std::string* out, std::string* problem) {
  out->clear();
  if (problem) problem->clear();
  auto refuse = [&](const std::string& what) {
    if (problem) *problem = what;
    out->clear();
    return std::string_view::npos;
  };
  if (text.empty() || !IsBlank(text[0])) return std::string_view::npos;
  std::size_t p = 0;
  SkipBlanks(text, &p);
  std::string arg;
  std::size_t after;
  if (p < text.size() && text[p] == '"') {
    std::size_t close = text.find('"', p + 1);
    std::size_t end = close == std::string_view::npos ? text.size() : close;
    // Cut short, the name would be another file's.
    if (end - p - 1 > static_cast<std::size_t>(kCommandLinePathLimit))
      return refuse("the quoted path is longer than 255 characters");
    arg = std::string(text.substr(p + 1, end - p - 1));
    after = close == std::string_view::npos ? text.size() : close + 1;
  } else {
    std::string_view rest = text.substr(p);
    // The last character is dropped without being looked at, so the caller must pass the line with
    // its line end, or the name loses a letter. Blanks inside the unquoted path are kept.
    if (!rest.empty()) rest.remove_suffix(1);  // the line end
    arg = std::string(rest);
    after = text.size();
  }
  if (arg.empty()) return std::string_view::npos;
  if (!ExpandPathMacros(arg, out))
    return refuse("a folder macro name is longer than 15 characters");
  return after;
}

// Each of the four letters sets one check by its position, and an unknown or missing letter gives
// 0. "YOS" gives tool 1, arbor 1, height 3 and chip width 0.
void ParseInterferenceCheckOptions(std::string_view text) {
  std::size_t p = 0;
  SkipBlanks(text, &p);
  auto letter = [&](int i) { return p + i < text.size() ? Upper(text[p + i]) : '\0'; };
  char a = letter(0), b = letter(1);
  gDefineSettings.toolInterferenceMode = a == 'Y' ? 1 : a == 'S' ? 2 : 0;
  gDefineSettings.arborCheckMode = b == 'O' ? 1 : b == 'C' ? 2 : b == 'Y' ? 3 : b == 'S' ? 4 : 0;
  auto third = [](char c) { return c == 'O' ? 1 : c == 'Y' ? 2 : c == 'S' ? 3 : 0; };
  gDefineSettings.heightCheckMode = third(letter(2));
  gDefineSettings.chipWidthCheckMode = third(letter(3));
}

// Returns -1 for a number out of range, 0 when the text is used up and 1 when something is left
// over. "+0.1N3K,0.5" gives side 1, margin 0.1, direction 1, pen 3, clearUnmarked 0 and
// growthRadius 0.5.
int ParseDiffArguments(std::string_view t, std::string* problem) {
  if (problem) problem->clear();
  // Taken whole or not at all: a refused number changes no setting.
  DifferenceSettings d = gDifferenceSettings;
  auto number = [&](std::size_t from, const char* what, double* v, std::size_t* next) {
    std::string rest(t.substr(from));
    int used = 0;
    bool outOfRange = false;
    *v = ConvertDecimal(rest.c_str(), &used, &outOfRange);
    *next = from + static_cast<std::size_t>(used);
    // When nothing was converted the number counts as left out and is accepted, unlike in
    // TakeNumber.
    if (used > 0 && (outOfRange || !std::isfinite(*v) || std::fabs(*v) > kCommandLineNumberLimit)) {
      if (problem)
        *problem = std::string(what) + " out of range: " + rest.substr(0, used).substr(0, 60);
      return false;
    }
    return true;
  };
  auto done = [&](int result) {
    gDifferenceSettings = d;
    return result;
  };
  std::size_t p = 0;
  SkipBlanks(t, &p);
  if (p < t.size() && (t[p] == '+' || t[p] == '-')) {
    d.side = t[p] == '+' ? 1 : -1;
    ++p;
  }
  if (!number(p, "the margin", &d.margin, &p)) return -1;
  // What stands between the margin and the letter is passed over. Without H or N the direction is
  // 0, the same as for H.
  std::size_t dir = t.find_first_of("hnHN", p);
  if (dir != std::string_view::npos) {
    d.direction = Upper(t[dir]) == 'N' ? 1 : 0;
    p = dir + 1;
  } else {
    d.direction = 0;
  }
  d.growthRadius = 0.0;
  SkipBlanks(t, &p);
  if (p >= t.size()) {
    d.markByPen = 0;
    return done(0);
  }
  if (Upper(t[p]) == 'P') {
    d.markByPen = 0;
    ++p;
  } else if (DigitAt(t, p) >= 0) {
    // A pen outside 1 to 15 changes nothing: markByPen and pen keep the values copied from the
    // present settings.
    int pen = DigitAt(t, p++);
    if (DigitAt(t, p) >= 0) pen = pen * 10 + DigitAt(t, p++);
    if (pen >= 1 && pen <= 15) {
      d.markByPen = 1;
      d.pen = pen;
    }
  }
  SkipBlanks(t, &p);
  if (p < t.size() && Upper(t[p]) == 'K') {
    d.clearUnmarked = 0;
    ++p;
  }
  SkipBlanks(t, &p);
  if (p < t.size() && t[p] == ',') {
    std::size_t next = p + 1;
    if (!number(p + 1, "the offset", &d.growthRadius, &next)) return -1;
    // The rest of the offset's word is skipped, so characters joined to the number do not count as
    // left over.
    p = TokenEnd(t, next);
  }
  SkipBlanks(t, &p);
  return done(p < t.size() ? 1 : 0);
}

// Only the batch structure is put back; what switches wrote to gCommandLineSettings,
// gPitchSettings and the shell's globals stays.
void ResetCommandLine() {
  gCommandLineBatch = CommandLineBatch{};
}

}  // namespace korvel
