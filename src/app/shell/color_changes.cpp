/*
 * Brings the active drawing colours in line with the edited ones and rebuilds the pens and brushes
 * that depend on them. ApplyColorChanges goes through the slots group by group: a helper copies a
 * slot that differs and reports it, and that answer decides whether a pen, shade ramp or brush is
 * made again. The tool top has its own function, which can also be called alone, because its
 * colour may follow the current tool's pen. The log is optional and does not affect what is made.
 */
#include "app/shell/color_changes.h"

#include <algorithm>

#include "settings/ini/color_settings.h"
#include "settings/tools/active_tool.h"
#include "view/gdi_resources.h"

namespace korvel {

namespace {

// The active pointer leads to the live slots, so a copy takes effect at once and later steps of
// the same apply read the new colour.
struct Apply {
  ColorRebuildLog* log;
  ColorRef* active = gActiveColors.slots;
  const ColorRef* edit = gEditColors.slots;

  // Copies the entry and tells whether it changed.
  bool Take(int editSlot, int activeSlot) {
    if (active[activeSlot] == edit[editSlot]) return false;
    active[activeSlot] = edit[editSlot];
    return true;
  }
  void Ramp(int base, ColorRef colour) {
    CreateShadeBrushes(base, colour);
    if (log) log->ramps.push_back(base);
  }
  void Named(const char* name) {
    if (log) log->pens.emplace_back(name);
  }
};

Pen SolidPen(ColorRef colour) {
  return {PenStyle::kSolid, 1, colour};
}

void Triple(Pen out[3], ColorRef colour) {
  out[0] = {PenStyle::kSolid, 1, colour};
  out[1] = {PenStyle::kDot, 1, colour};
  out[2] = {PenStyle::kDashDot, 1, colour};
}

ColorRef ToolTopColourInForce() {
  const ColorRef* c = gActiveColors.slots;
  if (gColorModes.toolTopColorMode != 0) return c[kColorToolTop];
  // Slot 0 holds the work colour and slots 1-15 the pens, so the pen number is the index; the
  // clamp turns 20 into 15 and a negative number into 0.
  return c[std::clamp(gActiveTool.activePen, 0, 15)];
}

}  // namespace

void RenewToolTopPenInForce(ColorRebuildLog* log) {
  const ColorRef colour = ToolTopColourInForce();
  // The stored colour stands for the pen's colour in this test, so the slot and the pen must
  // change together.
  if (gActiveColors.slots[kColorActivePen] == colour) return;
  gActiveColors.slots[kColorActivePen] = colour;
  gDisplayPens.toolTop = SolidPen(colour);
  if (log) log->pens.emplace_back("tool top");
}

void ApplyColorChanges(ColorRebuildLog* log) {
  Apply a{log};
  DisplayPens& p = gDisplayPens;
  const bool byPen = gColorModes.colorMode == 0;
  bool changed[16] = {};

  if (a.Take(kEditWork, kColorWork)) {
    changed[0] = true;
    p.workSolid = SolidPen(a.active[kColorWork]);
    a.Named("work");
    a.Ramp(0, a.active[kColorWork]);
  }
  for (int n = 1; n <= 15; ++n) {
    if (!a.Take(kEditPen1 + n - 1, kColorPen1 + n - 1)) continue;
    changed[n] = true;
    // Pen 3 gives base 150, the vertical-cut ramp in direction mode; pen 4 starts at 200, clear of
    // the directions.
    if (byPen || n > 3) a.Ramp(50 * n, a.active[kColorPen1 + n - 1]);
  }
  for (int n = 0; n <= 15; ++n) {
    if (!changed[n]) continue;
    Triple(p.colour[n], a.active[n]);
    if (a.log) a.log->pens.push_back("pen" + std::to_string(n) + " paths");
  }

  const struct {
    int edit, active, base;
  } kDirections[] = {{kEditUpCut, kColorUpCut, 50},
                     {kEditDownCut, kColorDownCut, 100},
                     {kEditVerticalCut, kColorVerticalCut, 150}};
  for (const auto& d : kDirections) {
    // Take stands before the mode test so that the colour is copied even while colours go by pen
    // and no ramp is made.
    if (a.Take(d.edit, d.active) && !byPen) a.Ramp(d.base, a.active[d.active]);
  }

  if (a.Take(kEditPenki, kColorPenki)) a.Ramp(950, a.active[kColorPenki]);
  const int kChanges[3][2] = {
      {kEditChange1, kColorChange1}, {kEditChange2, kColorChange2}, {kEditChange3, kColorChange3}};
  for (int k = 0; k < 3; ++k) {
    // The bases are 800, 850 and 900, between pen 15's 750 and the 950 above.
    if (a.Take(kChanges[k][0], kChanges[k][1])) a.Ramp(800 + 50 * k, a.active[kChanges[k][1]]);
  }

  // The tool top is drawn in the colour its mode puts in force, so a
  // changed tool-top colour while it follows the pen leaves the pen alone.
  a.Take(kEditToolTop, kColorToolTop);
  // This must follow the pen copies: if the tool top follows pen 4 and pen 4 was edited, the new
  // colour is picked up here.
  RenewToolTopPenInForce(log);

  const struct {
    int edit, active;
    Pen* pen;
    const char* name;
  } kSolids[] = {{kEditToolSide, kColorToolSide, &p.toolSide, "tool side"},
                 {kEditArbor, kColorArbor, &p.arbor, "arbor"},
                 {kEditAttachment, kColorAttachment, &p.attachment, "attachment"}};
  for (const auto& s : kSolids) {
    if (!a.Take(s.edit, s.active)) continue;
    *s.pen = SolidPen(a.active[s.active]);
    a.Named(s.name);
  }

  const struct {
    int edit, active;
    Pen* pens;
    const char* name;
  } kPaths[] = {{kEditTopPath, kColorTopPath, p.topPath, "top path"},
                {kEditControlPath, kColorControlPath, p.controlPath, "control path"},
                {kEditCutPath, kColorCutPath, p.cutPath, "cut path"}};
  for (const auto& s : kPaths) {
    if (!a.Take(s.edit, s.active)) continue;
    Triple(s.pens, a.active[s.active]);
    a.Named(s.name);
  }

  const struct {
    int edit, active;
    Pen* pen;
    const char* name;
  } kMarks[] = {{kEditConstruction, kColorConstruction, &p.construction, "construction"},
                {kEditPlus, kColorPlus, &p.plus, "plus"},
                {kEditMinus, kColorMinus, &p.minus, "minus"}};
  for (const auto& s : kMarks) {
    if (!a.Take(s.edit, s.active)) continue;
    *s.pen = SolidPen(a.active[s.active]);
    a.Named(s.name);
  }

  if (a.Take(kEditBackground, kColorBackground)) {
    gBackgroundBrush = {true, a.active[kColorBackground]};
    a.Named("background brush");
  }
}

}  // namespace korvel
