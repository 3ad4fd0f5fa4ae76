// The drawing objects of the program, made once at start-up from the colour
// table and remade when colours change: the pens, the background brush, the
// 1050 shade brushes (21 ramps of 50), and the mode cursors.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ui/canvas.h"

namespace korvel {

struct DisplayPens {
  bool made = false;
  Pen nullPen{PenStyle::kNull, 1, 0};
  Pen redSolid, redDot, redDotWide, greenSolid, lightGreySolid, greySolid;
  Pen workSolid, toolTop, toolSide, arbor, attachment;
  // Work (slot 0) and pens 1-15, each solid, dotted and dash-dot.
  Pen colour[16][3];
  Pen topPath[3], controlPath[3], cutPath[3];
  Pen construction, plus, minus;
  // Per reader plug-in slot, per path colour it reported.
  int readerPenCount[3] = {0, 0, 0};
  Pen reader[3][10][3];
};
extern DisplayPens gDisplayPens;

// Brush index (ramp base + shade) to colour, 0x00BBGGRR.
inline constexpr int kShadeBrushCount = 1050;
struct ShadeBrushes {
  std::uint32_t colour[kShadeBrushCount] = {};
  bool made[kShadeBrushCount / 50] = {};
};
extern ShadeBrushes gShadeBrushes;

struct BackgroundBrush {
  bool made = false;
  std::uint32_t colour = 0;
};
extern BackgroundBrush gBackgroundBrush;

// Cursor ids: the two system cursors and the program's own by resource id.
inline constexpr int kCursorArrow = 32512;
inline constexpr int kCursorWait = 32514;
inline constexpr int kModeCursorIds[22] = {238, 239, 240, 241, 242, 243, 244, 245, 246, 247, 248,
                                           249, 250, 251, 252, 253, 254, 255, 257, 258, 265, 266};

// A cursor picture: 0xAARRGGBB pixels row by row, alpha 0 or 255.
struct CursorImage {
  int id = 0;
  int width = 0, height = 0;
  int hotX = 0, hotY = 0;
  std::vector<std::uint32_t> pixels;
};

struct ModeCursors {
  bool made = false;
  std::vector<CursorImage> images;  // in the order of kModeCursorIds
  int current = kCursorArrow;
  // Set by the main window while a view drag shows its mode cursor.
  int modeCursorFlag = 0;
};
extern ModeCursors gModeCursors;

// The picture of a program cursor, or none for an unknown id.  Reads the
// cursor data built into the program; needs no CreateGdiResources.
const CursorImage* ModeCursorImage(int id);

// Cursors, pens, the ramps by the colour mode, the background brush.
void CreateGdiResources();
// One ramp of 50 brushes at base from a colour.
void CreateShadeBrushes(int base, std::uint32_t colour);
// The ramps the colour mode uses: pens 1-15, or up-cut, down-cut and
// vertical cut at the bases of pens 1-3 and pens 4-15 at their own.
void CreateColourCodeRamps();
void DeleteGdiResources();

// Makes a cursor current through the window layer.
void SetCursorHandle(int cursorId);
// The cursor of the mouse mode while the mode-cursor flag is set (238 for
// rotation, 258 for the other drags), else the arrow.
void SetModeCursor();

// The tool-top pen in a new colour, when the pens exist.
void ViewRenewToolTopPen(std::uint32_t colour);

void ResetGdiResources();

}  // namespace korvel
