// The colour dialog: an edit copy of the colour table and of the two
// "follow the pen" modes, made active only on OK.
#pragma once

#include "app/shell/color_changes.h"
#include "settings/ini/color_settings.h"

namespace korvel {

// One entry of the dialog: its slot in EditColors, its button and swatch.
struct ColorEntryControl {
  int editSlot;
  int buttonId;
  int swatchId;
  const char* japanese;
  const char* english;
};
inline constexpr int kColorEntryCount = kEditColorCount;
extern const ColorEntryControl kColorEntryControls[kColorEntryCount];

inline constexpr int kIdTopPathByPen = 1368;
inline constexpr int kIdToolTopByPen = 1367;

struct ColorSettingModel {
  EditColors colors;
  int topPathColorMode = 1;  // 0 the pen colour, 1 its own
  int toolTopColorMode = 1;

  // The active table copied into the edit table, and the modes.
  static ColorSettingModel FromActive();

  bool TopPathByPen() const { return topPathColorMode == 0; }
  bool ToolTopByPen() const { return toolTopColorMode == 0; }
  void FlipTopPathByPen() { topPathColorMode = topPathColorMode == 0 ? 1 : 0; }
  void FlipToolTopByPen() { toolTopColorMode = toolTopColorMode == 0 ? 1 : 0; }
  // The button and the swatch of an entry can choose a colour: the top
  // path and the tool top only while they have their own colour.
  bool EntryEnabled(int editSlot) const;
};

// The entry a button or swatch stands for, or -1.
int ColorEntryOfControl(int controlId);

// OK: the edit table becomes active through ApplyColorChanges; the top-path
// mode is taken; a changed tool-top mode makes the tool-top pen again in
// the colour it now follows.
void CommitColorSettings(const ColorSettingModel& model, ColorRebuildLog* log = nullptr);

}  // namespace korvel
