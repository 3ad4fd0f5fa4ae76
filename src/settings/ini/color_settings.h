// The colours the system draws with, the edit table of the colour dialog and
// the colour file that can replace them.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/profile.h"

namespace korvel {

// Red in bits 0-7, green 8-15, blue 16-23, the top byte 0.
using ColorRef = std::uint32_t;

inline constexpr ColorRef MakeColor(int r, int g, int b) {
  return static_cast<ColorRef>(r & 0xFF) | (static_cast<ColorRef>(g & 0xFF) << 8) |
         (static_cast<ColorRef>(b & 0xFF) << 16);
}

enum ActiveColorSlot : int {
  kColorWork = 0,
  kColorPen1 = 1,  // pens 1-15 are slots 1-15
  kColorVerticalCut = 16,
  kColorUpCut = 17,
  kColorDownCut = 18,
  kColorUser = 19,
  kColorPenki = 20,
  kColorToolTop = 21,
  kColorChange1 = 22,
  kColorChange2 = 23,
  kColorChange3 = 24,
  kColorActivePen = 25,  // the current tool's pen, set when a tool is made current
  kColorToolSide = 26,
  kColorArbor = 27,
  kColorAttachment = 28,
  kColorTopPath = 29,
  kColorControlPath = 30,
  kColorCutPath = 31,
  kColorConstruction = 32,
  kColorPlus = 33,
  kColorMinus = 34,
  kColorBackground = 35,
  kColorDiameterValue = 36,
  kColorLengthValue = 37,
  kColorMagazineNumber = 38,
  kActiveColorCount = 39,
};

struct ActiveColors {
  ColorRef slots[kActiveColorCount] = {};
  friend bool operator==(const ActiveColors&, const ActiveColors&) = default;
};
extern ActiveColors gActiveColors;

// The colour dialog's order.
enum EditColorSlot : int {
  kEditWork = 0,
  kEditPen1 = 1,  // pens 1-15 are slots 1-15
  kEditChange1 = 16,
  kEditChange2 = 17,
  kEditChange3 = 18,
  kEditPenki = 19,
  kEditVerticalCut = 20,
  kEditUpCut = 21,
  kEditDownCut = 22,
  kEditUser = 23,
  kEditToolTop = 24,
  kEditToolSide = 25,
  kEditArbor = 26,
  kEditAttachment = 27,
  kEditTopPath = 28,
  kEditControlPath = 29,
  kEditCutPath = 30,
  kEditConstruction = 31,
  kEditPlus = 32,
  kEditMinus = 33,
  kEditBackground = 34,
  kEditColorCount = 35,
};

struct EditColors {
  ColorRef slots[kEditColorCount] = {};
  friend bool operator==(const EditColors&, const EditColors&) = default;
};
extern EditColors gEditColors;

// The keys that choose between pen colours and specified colours.
struct ColorModes {
  int colorMode = 0;  // [Define] COLOR MODE: 0 for TOOL-PEN, 1 otherwise
  // [Define] TOP-PATH COLOR MODE and TOOL-TOP COLOR MODE: 0 pen colour, 1 the
  // specified colour.
  int topPathColorMode = 1;
  int toolTopColorMode = 1;
};
extern ColorModes gColorModes;

// The [Define] key and its default text for each slot of ActiveColors (none
// for the current tool's pen).
struct ColorKey {
  int slot;
  const char* key;
  const char* defaultText;
};
extern const ColorKey kActiveColorKeys[kActiveColorCount - 1];

// "BLACK" and "WHITE" (whole text, any case), else three numbers: the first
// anywhere, then the first behind each of the next two commas; each cut to an
// integer and held to 0-255.
void ParseColorValue(std::string_view text, ColorRef* out);
// Reads a [Define] colour key with its default text.
void ReadIniColor(const ProfileFile& profile, const char* key, const char* defaultText,
                  ColorRef* out);
// Reads the colour keys and the two mode keys of [Define] into ActiveColors.
void ReadColorSettings(const ProfileFile& profile);

// Reads a colour file into EditColors (after a copy of ActiveColors); 1 when
// the file was read, 0 when it could not be opened (nothing changed).
int ReadColorFile(std::string_view path);

void CopyActiveColorsToEdit();
void CopyEditColorsToActive();

// Back to the built-in colours.
void ResetColorSettings();

}  // namespace korvel
