/*
 * Collects the state that is kept between runs and writes it into the settings file.
 * SaveSettingsToIni loads the file into a ProfileFile, replaces single keys in memory and saves
 * once at the end, so lines it does not set are carried along. The window state, the active
 * colours, and the work box and anchors come from globals. The Format functions build the value
 * texts, and those for box and anchors must keep to the form that ParseInitialSize and
 * ParseInitialSize2 read back at the next start.
 */
#include "settings/ini/settings_writeback.h"

#include <cmath>
#include <cstdio>

#include "platform/file_io.h"
#include "platform/profile.h"
#include "settings/files/line_scan.h"
#include "settings/ini/color_settings.h"
#include "settings/ini/startup_settings.h"
#include "settings/services/shell_services.h"

namespace korvel {

namespace {

// The field a length is formatted into.
constexpr int kLengthFieldSize = 20;

void SetInt(ProfileFile& p, const char* section, const char* key, int value) {
  p.Set(section, key, std::to_string(value));
}

// The colours go into [Define], while the switches that decide whether they are written go into
// [Save].
void SetColor(ProfileFile& p, const char* key, int slot) {
  p.Set("Define", key, FormatColor(gActiveColors.slots[slot]));
}

}  // namespace

// Red is the lowest byte and blue the third: 0x204080 gives "(128,64,32)". Bits above the third
// byte are ignored.
std::string FormatColor(unsigned colour) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "(%d,%d,%d)", static_cast<int>(colour & 0xFF),
                static_cast<int>((colour >> 8) & 0xFF), static_cast<int>((colour >> 16) & 0xFF));
  return buf;
}

// Tries three forms from short to exact: an integer, six decimals without trailing zeros, then 17
// significant digits. The later forms are used when the shorter one would not give back the same
// number, so 100.0 becomes "100" and 2.5 becomes "2.5".
std::string FormatLength(double value) {
  int whole = TruncateToInt(value);
  if (static_cast<double>(whole) == value) return std::to_string(whole);
  char buf[kLengthFieldSize];
  int n = std::snprintf(buf, sizeof buf, "%f", value);
  // snprintf returns the length the whole text needs, and the field holds 19 characters plus the
  // terminator. 123456789012.5 needs 19 and fits; 1234567890123.5 needs 20 and takes the other
  // form.
  if (n < 0 || n >= kLengthFieldSize) {
    // Too long for the field: a cut text would read back as another number,
    // so such a value keeps all its digits in the exponent form.
    char wide[64];
    // Seventeen significant digits are enough to bring back any finite double unchanged.
    std::snprintf(wide, sizeof wide, "%.17g", value);
    return wide;
  }
  FormatDouble(buf, kLengthFieldSize, "%f", value);
  std::string s(buf);
  // Zeros are removed only behind a decimal point, as otherwise 100 would shrink to 1.
  if (s.find('.') != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
  }
  // Six decimals that would read back as another value (1e-9 as 0) give way
  // to every digit the value needs.
  if (ConvertDecimal(s.c_str()) != value) {
    // 3.0000000001 is first cut to "3.", which reads back as 3, and so ends up here; 0.1 reads
    // back as itself and does not.
    char exact[64];
    std::snprintf(exact, sizeof exact, "%.17g", value);
    return exact;
  }
  return s;
}

// The order, the three minimums and then the three maximums, is the one in which ParseInitialSize
// fills its fields.
std::string FormatWorkBoxSpec() {
  const WorkDefinitionBox& b = gWorkDefinitionBox;
  return "(" + FormatLength(b.minX) + "," + FormatLength(b.minY) + "," + FormatLength(b.minZ) +
         "," + FormatLength(b.maxX) + "," + FormatLength(b.maxY) + "," + FormatLength(b.maxZ) + ")";
}

// Writes a word and three lengths per axis, as in "(LEFT,100,0,0,FRONT,200,0,0,BOTTOM,50,0,0)".
// ParseInitialSize2 finds each axis by the first letter of its word, so words and axis order have
// to match that parser.
std::string FormatWorkAnchorSpec() {
  static constexpr const char* kWords[3][3] = {
      {"LEFT", "RIGHT", "CENTER"}, {"FRONT", "BACK", "CENTER"}, {"BOTTOM", "TOP", "CENTER"}};
  std::string s = "(";
  for (int a = 0; a < 3; ++a) {
    const WorkAnchorAxis& axis = gWorkAnchorSpec.axis[a];
    // Anchor -1 picks the low side, 1 the high side, and any other value CENTER.
    int word = axis.anchor == -1 ? 0 : axis.anchor == 1 ? 1 : 2;
    s += kWords[a][word];
    s += "," + FormatLength(axis.size) + "," + FormatLength(axis.lowMargin) + "," +
         FormatLength(axis.highMargin);
    s += a < 2 ? "," : ")";
  }
  return s;
}

int SaveSettingsToIni(WindowHandle mainWindow) {
  const std::string& path = gProgramPaths.settingsFilePath;
  ProfileFile p;
  // A file that is there but cannot be read is not replaced by our few keys.
  bool readable = p.Load(path) == 1 || !FileExists(path);
  SavedWindowState& s = gSavedWindowState;

  SetInt(p, "Save", "DISPLAY", s.display);
  WindowPlacement placement;
  // The placement is filled by the last condition, so it may be read only inside this block. For a
  // minimised window, or when saving the placement is not asked for, the position keys in the file
  // stay as they were.
  if (s.display == 1 && !IsWindowIconic(mainWindow) && GetWindowPlacement(mainWindow, &placement)) {
    s.x = placement.left;
    s.y = placement.top;
    s.wide = placement.right - placement.left;
    s.height = placement.bottom - placement.top;
    s.show = placement.showState;
    s.screens = MonitorCount();
    SetInt(p, "Save", "SHOW", s.show);
    SetInt(p, "Save", "X", s.x);
    SetInt(p, "Save", "Y", s.y);
    SetInt(p, "Save", "HEIGHT", s.height);
    SetInt(p, "Save", "WIDE", s.wide);
    SetInt(p, "Save", "SCREENS", s.screens);
  }
  SetInt(p, "Save", "VIEW_P", s.viewP);
  SetInt(p, "Save", "VIEW_T", s.viewT);

  SetInt(p, "Save", "WORK COLOR", s.workColor);
  // With the switch off the colour lines already in the file are left alone; they are not removed.
  if (s.workColor == 1) {
    for (int i = 0; i <= 15; ++i) SetColor(p, kActiveColorKeys[i].key, kActiveColorKeys[i].slot);
    SetColor(p, "UP-CUT COLOR", kColorUpCut);
    SetColor(p, "DOWN-CUT COLOR", kColorDownCut);
    SetColor(p, "VERTICAL-CUT COLOR", kColorVerticalCut);
    SetColor(p, "PENKI COLOR", kColorPenki);
    SetColor(p, "CHANGE1 COLOR", kColorChange1);
    SetColor(p, "CHANGE2 COLOR", kColorChange2);
    SetColor(p, "CHANGE3 COLOR", kColorChange3);
  }
  SetInt(p, "Save", "TOOL COLOR", s.toolColor);
  if (s.toolColor == 1) {
    p.Set("Define", "TOOL-TOP COLOR MODE",
          gColorModes.toolTopColorMode == 1 ? "SPECIFIED" : "PEN COLOR");
    SetColor(p, "TOOL-TOP COLOR", kColorToolTop);
    SetColor(p, "TOOL-SIDE COLOR", kColorToolSide);
    SetColor(p, "ARBOR COLOR", kColorArbor);
    SetColor(p, "ATTACHMENT COLOR", kColorAttachment);
  }
  SetInt(p, "Save", "LINE COLOR", s.lineColor);
  // Any value but 0 counts here, whereas the work, tool and background groups ask for exactly 1.
  if (s.lineColor != 0) {
    p.Set("Define", "TOP-PATH COLOR MODE",
          gColorModes.topPathColorMode == 1 ? "SPECIFIED" : "PEN COLOR");
    SetColor(p, "TOP-PATH COLOR", kColorTopPath);
    SetColor(p, "CONTROL-PATH COLOR", kColorControlPath);
    SetColor(p, "CUT-PATH COLOR", kColorCutPath);
    SetColor(p, "CONSTRUCTION COLOR", kColorConstruction);
    SetColor(p, "PLUS COLOR", kColorPlus);
    SetColor(p, "MINUS COLOR", kColorMinus);
  }
  SetInt(p, "Save", "BACKGROUND", s.background);
  if (s.background == 1) SetColor(p, "BACKGROUND", kColorBackground);
  // A box with a value no file can hold keeps the text the file has: "inf"
  // would read back as no number and shift the fields behind it.
  const WorkDefinitionBox& box = gWorkDefinitionBox;
  // Box and anchors are tested separately, so a value that is not finite in one does not hold back
  // the other.
  bool finiteBox = true;
  for (double v : {box.minX, box.minY, box.minZ, box.maxX, box.maxY, box.maxZ})
    finiteBox = finiteBox && std::isfinite(v);
  bool finiteAnchor = true;
  for (const WorkAnchorAxis& a : gWorkAnchorSpec.axis)
    finiteAnchor = finiteAnchor && std::isfinite(a.size) && std::isfinite(a.lowMargin) &&
                   std::isfinite(a.highMargin);
  if (finiteBox) p.Set("DMFdata", "INITIAL SIZE", FormatWorkBoxSpec());
  if (finiteAnchor) p.Set("DMFdata", "INITIAL SIZE2", FormatWorkAnchorSpec());

  // Save is not attempted for a file that exists but failed to load; the keys set above are then
  // dropped with p, and the user gets the same message as for a failed write.
  if (readable && p.Save(path) == 1) return 1;
  ShowMessageBox(mainWindow,
                 UiText("設定ファイルに書き込めませんでした。前回の設定はそのまま残っています。",
                        "The settings could not be written; the file keeps the previous settings."),
                 path.c_str(), kMbOk | kMbIconWarning);
  return 0;
}

}  // namespace korvel
