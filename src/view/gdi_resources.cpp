/*
 * Turns the active colour table, the tool colour mode and the reader plug-ins' path colours into
 * global tables of pens, shade colours and cursor pictures. CreateGdiResources runs the whole
 * build; CreateColourCodeRamps can also be called alone to refill the ramps that depend on the
 * colour mode. Drawing code then looks up entries by index, and the made flags tell whether a
 * table has been filled.
 */
#include "view/gdi_resources.h"

#include <algorithm>

#include "settings/ini/color_settings.h"
#include "settings/plugins/plugin_host.h"
#include "settings/tools/active_tool.h"
#include "view/view_state.h"

namespace korvel {

DisplayPens gDisplayPens;
ShadeBrushes gShadeBrushes;
BackgroundBrush gBackgroundBrush;
ModeCursors gModeCursors;

namespace {

// Colours are 0x00BBGGRR, so red is the low byte.
constexpr std::uint32_t kRed = 0x0000FF;

Pen Solid(std::uint32_t colour) {
  return {PenStyle::kSolid, 1, colour};
}

void PenTriple(Pen out[3], std::uint32_t colour) {
  out[0] = {PenStyle::kSolid, 1, colour};
  out[1] = {PenStyle::kDot, 1, colour};
  out[2] = {PenStyle::kDashDot, 1, colour};
}

// Shades 0-24 climb from 40% of the channel to just under its full value, 25 is the colour itself
// and 49 is 255. For c = 100, shade 0 gives 40, 24 gives 97, 25 gives 100 and 37 gives 177.
int Channel(int c, int shade) {
  const double v =
      shade < 25 ? c * (shade / 50.0 * 1.2) + c * 0.4 : (shade - 25) / 24.0 * (255 - c) + c;
  return std::clamp(static_cast<int>(v), 0, 255);
}

// Overwrites the pens in place, so reader pens beyond a plug-in's new count keep their old
// contents; readerPenCount marks where the valid ones end.
void CreatePens() {
  DisplayPens& p = gDisplayPens;
  const ColorRef* c = gActiveColors.slots;
  p.nullPen = {PenStyle::kNull, 1, 0};
  p.redSolid = Solid(kRed);
  p.redDot = {PenStyle::kDot, 1, kRed};
  p.redDotWide = {PenStyle::kDot, 2, kRed};
  p.greenSolid = Solid(0x00FF00);
  p.lightGreySolid = Solid(MakeColor(191, 191, 191));
  p.greySolid = Solid(MakeColor(127, 127, 127));
  p.workSolid = Solid(c[kColorWork]);
  // The tool top follows the active tool's pen unless a colour is given.
  gActiveColors.slots[kColorActivePen] = gColorModes.toolTopColorMode == 0
                                             ? c[std::clamp(gActiveTool.activePen, 0, 15)]
                                             : c[kColorToolTop];
  // c points into gActiveColors.slots, so this reads the value stored just above and must stay
  // after it.
  p.toolTop = Solid(c[kColorActivePen]);
  p.toolSide = Solid(c[kColorToolSide]);
  p.arbor = Solid(c[kColorArbor]);
  p.attachment = Solid(c[kColorAttachment]);
  for (int i = 0; i < 16; ++i) PenTriple(p.colour[i], c[i]);
  PenTriple(p.topPath, c[kColorTopPath]);
  PenTriple(p.controlPath, c[kColorControlPath]);
  PenTriple(p.cutPath, c[kColorCutPath]);
  p.construction = Solid(c[kColorConstruction]);
  p.plus = Solid(c[kColorPlus]);
  p.minus = Solid(c[kColorMinus]);
  const PluginFamilySlots& readers = gPluginTable.families[kPluginRead];
  for (int r = 0; r < 3; ++r) {
    const bool loaded = r < readers.count && readers.slots[r].handle != nullptr;
    const int n =
        loaded ? std::clamp(readers.slots[r].pathColorCount, 0, kPluginPathColorCount) : 0;
    p.readerPenCount[r] = n;
    for (int k = 0; k < n; ++k) PenTriple(p.reader[r][k], readers.slots[r].pathColors[k]);
  }
  p.made = true;
}

}  // namespace

void CreateShadeBrushes(int base, std::uint32_t colour) {
  // A ramp that would not fit whole is refused. Bases must be multiples of 50, because base / 50
  // picks the made flag.
  if (base < 0 || base + 50 > kShadeBrushCount) return;
  const int r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
  for (int i = 0; i < 50; ++i) {
    gShadeBrushes.colour[base + i] = MakeColor(Channel(r, i), Channel(g, i), Channel(b, i));
  }
  gShadeBrushes.made[base / 50] = true;
}

void CreateColourCodeRamps() {
  const ColorRef* c = gActiveColors.slots;
  if (gColorModes.colorMode == 0) {
    for (int pen = 1; pen <= 15; ++pen) CreateShadeBrushes(50 * pen, c[kColorPen1 + pen - 1]);
  } else {
    CreateShadeBrushes(50, c[kColorUpCut]);
    CreateShadeBrushes(100, c[kColorDownCut]);
    CreateShadeBrushes(150, c[kColorVerticalCut]);
    // Only the first three bases are shared with the cut directions; the
    // other pens keep their ramps, so a later switch back finds them made.
    for (int pen = 4; pen <= 15; ++pen) CreateShadeBrushes(50 * pen, c[kColorPen1 + pen - 1]);
  }
}

void CreateGdiResources() {
  // Emptied first, so that a rebuild does not append a second set.
  gModeCursors.images.clear();
  for (int id : kModeCursorIds) {
    // Ids without a picture are skipped, so look images up by their id, not by their position in
    // kModeCursorIds.
    if (const CursorImage* image = ModeCursorImage(id)) gModeCursors.images.push_back(*image);
  }
  gModeCursors.made = true;
  CreatePens();
  const ColorRef* c = gActiveColors.slots;
  CreateShadeBrushes(0, c[kColorWork]);
  CreateShadeBrushes(800, c[kColorChange1]);
  CreateShadeBrushes(850, c[kColorChange2]);
  CreateShadeBrushes(900, c[kColorChange3]);
  CreateColourCodeRamps();
  CreateShadeBrushes(950, c[kColorPenki]);
  CreateShadeBrushes(1000, kRed);
  gBackgroundBrush = {true, c[kColorBackground]};
}

// The current cursor and the mode-cursor flag survive this; ResetGdiResources clears them too.
void DeleteGdiResources() {
  gDisplayPens = DisplayPens{};
  gShadeBrushes = ShadeBrushes{};
  gBackgroundBrush = BackgroundBrush{};
  gModeCursors.images.clear();
  gModeCursors.made = false;
}

void SetCursorHandle(int cursorId) {
  gModeCursors.current = cursorId;
  if (gViewCursorHooks.setCursor) gViewCursorHooks.setCursor(cursorId);
}

void SetModeCursor() {
  if (gModeCursors.modeCursorFlag) {
    SetCursorHandle(gMouseMode == 11 ? 238 : 258);
  } else {
    SetCursorHandle(kCursorArrow);
  }
}

// Changes only the pen, not the colour table, so the next CreatePens derives the tool top from the
// table again.
void ViewRenewToolTopPen(std::uint32_t colour) {
  if (!gDisplayPens.made || gDisplayPens.toolTop.colour == colour) return;
  gDisplayPens.toolTop = Solid(colour);
}

void ResetGdiResources() {
  DeleteGdiResources();
  gModeCursors = ModeCursors{};
}

}  // namespace korvel
