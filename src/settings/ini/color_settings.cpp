/*
 * Fills the table of active colours from the [Define] section, and exchanges it with an edit table
 * that a colour file can overwrite. Text from either source goes through one parser, which accepts
 * two colour words or three numbers. ReadColorSettings changes only the active table and
 * ReadColorFile only the edit table, so a copy in the matching direction is needed before the
 * other side sees the result. ResetColorSettings puts both tables and the modes back to their
 * built-in values.
 */
#include "settings/ini/color_settings.h"

#include <algorithm>
#include <string>

#include "platform/file_io.h"
#include "settings/files/line_scan.h"
#include "settings/ini/startup_settings.h"

namespace korvel {

// All three are shared, mutable state. The colour slots are zero, which is black, until a reset or
// a read fills them.
ActiveColors gActiveColors;
EditColors gEditColors;
ColorModes gColorModes;

// The array length follows kActiveColorCount, so a new slot needs an entry here as well; an entry
// left unfilled would name slot 0 with a null key.
const ColorKey kActiveColorKeys[kActiveColorCount - 1] = {
    {kColorWork, "WORK COLOR", "(127,127,255)"},
    {1, "PEN1 COLOR", "(0,255,0)"},
    {2, "PEN2 COLOR", "(255,255,0)"},
    {3, "PEN3 COLOR", "(192,192,192)"},
    {4, "PEN4 COLOR", "(191,191,0)"},
    {5, "PEN5 COLOR", "(191,0,191)"},
    {6, "PEN6 COLOR", "(0,191,191)"},
    {7, "PEN7 COLOR", "(255,0,127)"},
    {8, "PEN8 COLOR", "(63,63,127)"},
    {9, "PEN9 COLOR", "(0,127,0)"},
    {10, "PEN10 COLOR", "(127,127,0)"},
    {11, "PEN11 COLOR", "(95,95,95)"},
    {12, "PEN12 COLOR", "(95,95,0)"},
    {13, "PEN13 COLOR", "(95,0,95)"},
    {14, "PEN14 COLOR", "(0,95,95)"},
    {15, "PEN15 COLOR", "(127,0,63)"},
    {kColorVerticalCut, "VERTICAL-CUT COLOR", "(127,0,255)"},
    {kColorUpCut, "UP-CUT COLOR", "(106,181,181)"},
    {kColorDownCut, "DOWN-CUT COLOR", "(0,127,255)"},
    {kColorUser, "USER COLOR", "(255,127,127)"},
    {kColorPenki, "PENKI COLOR", "(255,127,0)"},
    {kColorToolTop, "TOOL-TOP COLOR", "(255,0,128)"},
    {kColorChange1, "CHANGE1 COLOR", "(255,128,255)"},
    {kColorChange2, "CHANGE2 COLOR", "(191,95,191)"},
    {kColorChange3, "CHANGE3 COLOR", "(127,63,127)"},
    {kColorToolSide, "TOOL-SIDE COLOR", "(128,128,192)"},
    {kColorArbor, "ARBOR COLOR", "(0,128,0)"},
    {kColorAttachment, "ATTACHMENT COLOR", "(0,128,128)"},
    {kColorTopPath, "TOP-PATH COLOR", "(255,0,0)"},
    {kColorControlPath, "CONTROL-PATH COLOR", "(255,128,0)"},
    {kColorCutPath, "CUT-PATH COLOR", "(255,0,255)"},
    {kColorConstruction, "CONSTRUCTION COLOR", "(255,255,0)"},
    {kColorPlus, "PLUS COLOR", "(255,255,0)"},
    {kColorMinus, "MINUS COLOR", "(255,0,0)"},
    {kColorBackground, "BACKGROUND", "(255,255,255)"},
    {kColorDiameterValue, "DIAMETER VALUE COLOR", "(255,255,0)"},
    {kColorLengthValue, "LENGTH VALUE COLOR", "(255,0,255)"},
    {kColorMagazineNumber, "MAGAZINE NUMBER COLOR", "(0,255,255)"},
};

namespace {

// The whole text is the word, without regard to case.
bool IsWholeWord(std::string_view text, std::string_view word) {
  // The size test rejects longer text: "BLACKISH" is not the word, and ParseColorValue goes on to
  // look for numbers in it.
  return text.size() == word.size() && MatchesWord(text, word);
}

// Active slot and edit slot of every colour the copies carry.
struct SlotPair {
  int active;
  int edit;
};
// Past slot 15 the two tables number their colours differently: CHANGE1 is 22 in one and 16 in the
// other. The user colour is not listed, so neither copy touches it.
constexpr SlotPair kCopiedSlots[] = {
    {kColorChange1, kEditChange1},
    {kColorChange2, kEditChange2},
    {kColorChange3, kEditChange3},
    {kColorPenki, kEditPenki},
    {kColorVerticalCut, kEditVerticalCut},
    {kColorUpCut, kEditUpCut},
    {kColorDownCut, kEditDownCut},
    {kColorToolTop, kEditToolTop},
    {kColorToolSide, kEditToolSide},
    {kColorArbor, kEditArbor},
    {kColorAttachment, kEditAttachment},
    {kColorTopPath, kEditTopPath},
    {kColorControlPath, kEditControlPath},
    {kColorCutPath, kEditCutPath},
    {kColorConstruction, kEditConstruction},
    {kColorPlus, kEditPlus},
    {kColorMinus, kEditMinus},
    {kColorBackground, kEditBackground},
};

// The colour file's keywords in the order they are tested.
struct FileKeyword {
  const char* keyword;
  int editSlot;
};
// Order matters because keywords match as prefixes: with "WORK COLOR" tested first, a "WORK
// COLOR2" line would land in the work slot.
constexpr FileKeyword kFileKeywords[] = {
    {"WORK COLOR2", kEditChange1},
    {"CHANGE1 COLOR", kEditChange1},
    {"CHANGE2 COLOR", kEditChange2},
    {"CHANGE3 COLOR", kEditChange3},
    {"WORK COLOR", kEditWork},
    {"UP-CUT COLOR", kEditUpCut},
    {"DOWN-CUT COLOR", kEditDownCut},
    {"VERTICAL-CUT COLOR", kEditVerticalCut},
    {"PENKI COLOR", kEditPenki},
    {"TOOL-TOP COLOR", kEditToolTop},
    {"TOOL-SIDE COLOR", kEditToolSide},
    {"ARBOR COLOR", kEditArbor},
    {"ATTACHMENT COLOR", kEditAttachment},
    {"TOP-PATH COLOR", kEditTopPath},
    {"CUT-PATH COLOR", kEditCutPath},
    {"CONTROL-PATH COLOR", kEditControlPath},
    {"CONSTRUCTION COLOR", kEditConstruction},
    {"PLUS COLOR", kEditPlus},
    {"MINUS COLOR", kEditMinus},
    {"BACKGROUND COLOR", kEditBackground},
    {"PEN7 COLOR", 7},
    {"PEN6 COLOR", 6},
    {"PEN5 COLOR", 5},
    {"PEN4 COLOR", 4},
    {"PEN3 COLOR", 3},
    {"PEN2 COLOR", 2},
    {"PEN1 COLOR", 1},
};

// Lines of a colour file hold at most 255 characters.
constexpr int kColorFileLineSize = 256;

}  // namespace

// A null out is ignored. "(127,127,255)" becomes 0xFF7F7F, as red sits in the low byte. Missing
// numbers count as 0 and the rest are clamped, so "(300,-5)" gives 255, 0, 0.
void ParseColorValue(std::string_view text, ColorRef* out) {
  if (!out) return;
  if (IsWholeWord(text, "BLACK")) {
    *out = 0;
    return;
  }
  if (IsWholeWord(text, "WHITE")) {
    *out = 0xFFFFFF;
    return;
  }
  // The number scanners need a terminated string, which a string_view does not promise.
  std::string s(text);
  int cursor = 0;
  double v[3];
  v[0] = ParseFirstNumber(cursor, s.c_str());
  v[1] = ParseNextNumber(cursor, s.c_str());
  v[2] = ParseNextNumber(cursor, s.c_str());
  int c[3];
  for (int i = 0; i < 3; ++i) c[i] = std::clamp(TruncateToInt(v[i]), 0, 255);
  *out = MakeColor(c[0], c[1], c[2]);
}

void ReadIniColor(const ProfileFile& profile, const char* key, const char* defaultText,
                  ColorRef* out) {
  ParseColorValue(profile.GetString("Define", key, defaultText), out);
}

void ReadColorSettings(const ProfileFile& profile) {
  // Each mode is only ever moved away from its default here, and an absent key leaves it alone.
  // Before a second read, ResetColorSettings is what brings a mode back.
  if (!MatchesWord(profile.GetString("Define", "COLOR MODE", "TOOL-PEN"), "TOOL-PEN"))
    gColorModes.colorMode = 1;
  if (MatchesWord(profile.GetString("Define", "TOP-PATH COLOR MODE", "SPECIFIED"), "PEN"))
    gColorModes.topPathColorMode = 0;
  if (MatchesWord(profile.GetString("Define", "TOOL-TOP COLOR MODE", "SPECIFIED"), "PEN"))
    gColorModes.toolTopColorMode = 0;

  ColorRef* slots = gActiveColors.slots;
  for (const auto& k : kActiveColorKeys) {
    if (k.slot == kColorChange1) {
      // The band-1 colour had an older key; a file that still uses it keeps
      // its colour until CHANGE1 COLOR is written.
      std::string change1 = profile.GetString("Define", "CHANGE1 COLOR", "NO");
      // "NO" stands for an absent key. When both keys are absent, the older one is looked up and
      // the CHANGE1 default applies.
      const char* key = MatchesWord(change1, "NO") ? "WORK COLOR2" : "CHANGE1 COLOR";
      ReadIniColor(profile, key, k.defaultText, &slots[k.slot]);
      continue;
    }
    ReadIniColor(profile, k.key, k.defaultText, &slots[k.slot]);
  }
}

void CopyActiveColorsToEdit() {
  // Work and pens 1-15 have the same numbers in both tables, so they need no pairing.
  for (int i = 0; i <= 15; ++i) gEditColors.slots[i] = gActiveColors.slots[i];
  for (const auto& p : kCopiedSlots) gEditColors.slots[p.edit] = gActiveColors.slots[p.active];
}

void CopyEditColorsToActive() {
  for (int i = 0; i <= 15; ++i) gActiveColors.slots[i] = gEditColors.slots[i];
  for (const auto& p : kCopiedSlots) gActiveColors.slots[p.active] = gEditColors.slots[p.edit];
}

int ReadColorFile(std::string_view path) {
  UniqueFile f = OpenFileStream(path, "r");
  // Returning before the copy keeps the edit table unchanged when the file cannot be opened.
  if (!f) return 0;
  // Keywords are matched at column 0, so a byte order mark left in place would hide the one on the
  // first line.
  SkipUtf8ByteOrderMark(f.get());
  // Colours that the file does not mention keep their active values; the user slot, which the copy
  // leaves out, keeps its edit value.
  CopyActiveColorsToEdit();
  char line[kColorFileLineSize];
  while (ReadTextLine(f.get(), line, kColorFileLineSize) >= 0) {
    for (const auto& k : kFileKeywords) {
      const int end = MatchKeyword(line, 0, k.keyword);
      if (!end) continue;
      std::string_view rest(line);
      const std::size_t at = static_cast<std::size_t>(end) + 1;  // and one separator
      // A line that ends right at its keyword puts at one past the end, where substr would throw.
      rest = at <= rest.size() ? rest.substr(at) : std::string_view();
      // The words are compared by length too, so the newline has to go: "PEN1 COLOR=WHITE" leaves
      // exactly "WHITE". A second separator would stop the word from matching, while numbers are
      // found behind any blanks.
      if (!rest.empty() && rest.back() == '\n') rest.remove_suffix(1);
      ParseColorValue(rest, &gEditColors.slots[k.editSlot]);
      // The first matching keyword settles the line. When a colour appears twice in the file, the
      // later line wins.
      break;
    }
  }
  return 1;
}

void ResetColorSettings() {
  // Clearing the whole table first also zeroes the current tool's pen, which has no key and is not
  // set by the loop.
  gActiveColors = ActiveColors{};
  for (const auto& k : kActiveColorKeys)
    ParseColorValue(k.defaultText, &gActiveColors.slots[k.slot]);
  gEditColors = EditColors{};
  CopyActiveColorsToEdit();
  // The copy skips the user colour, so it is carried over by hand, after the loop has parsed its
  // default.
  gEditColors.slots[kEditUser] = gActiveColors.slots[kColorUser];
  gColorModes = {};
}

}  // namespace korvel
