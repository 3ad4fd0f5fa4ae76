// Hand-finishing implements dragged over the work in the view: the welding
// bead adds material, the grinder takes it down to a level, the paper takes
// a thin layer off, the brush paints and the spatula scrapes paint off.
// Each mouse event changes the work around the node under the cursor, logs
// one stroke point for the stroke NC program, plays the implement's sound
// and redraws the changed part of the view.  Their sizes and pens are the
// hand-tool keys of [Define] (HandToolSettings, kept in DefineSettings).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/handles.h"

namespace korvel {

enum HandToolType : int { kHandWelding = 1, kHandGrinder = 2, kHandPaper = 3 };

// The mouse modes of the implements and the implement the button holds; the
// main window sets them on the press and clears the flags on the release.
inline constexpr int kMouseModeWelding = 2;
inline constexpr int kMouseModeGrinder = 3;
inline constexpr int kMouseModePaper = 4;
inline constexpr int kMouseModeBrush = 6;
inline constexpr int kMouseModeSpatula = 7;
struct HandToolActive {
  int mouseMode = 0;  // MouseMode
  int welding = 0, grinder = 0, paper = 0, brush = 0, spatula = 0;
};
extern HandToolActive gHandToolActive;

// The command that paints the whole surface, enabled again by a stroke that
// changed a node.
inline constexpr int kCmdPaintWholeSurface = 32789;

// StrokePoints, StrokeFlags, StrokePointCount: the stroke log in the
// coordinates of the current work offset.  A flag is 1 while the stroke
// goes on after its point, 0 where it ended.  The log grows as strokes need;
// should memory run out it stops logging and says so once.
struct StrokeLog {
  std::vector<float> points;  // X, Y, Z per point
  std::vector<std::uint8_t> flags;
  std::int32_t count = 0;  // StrokePointCount
  int stopped = 0;         // 1 after memory ran out
};
extern StrokeLog gStrokeLog;

struct HandToolStrokeState {
  std::int32_t lastColumn = -1, lastRow = -1;  // StrokeLastCell
  float grinderLevel = 999999.0f;              // GrinderLevel; 999999: none
  int redrawColourState = 0;                   // RedrawColourState
};
extern HandToolStrokeState gHandToolStrokeState;
inline constexpr float kNoGrinderLevel = 999999.0f;

// Allocates the log for its first 10,000 points (program start).  1, or 0.
int AllocateStrokeBuffers();
void FreeStrokeBuffers();
// Empties the log (a new work).
void ClearStrokeLog();

// Welding bead (type 1, amount WELDING(HEIGHT)), grinder (2, amount minus
// GRINDER(DEPTH)) or paper (3, amount minus PAPER(DEPTH)) at the node under
// the cursor, with the implement's width.
void ApplyHandToolStroke(WindowHandle owner, int type, float amount, float width);
// The brush when it is the active implement, else the spatula.
void StrokeBrushOrSpatula(WindowHandle owner, float width);
// The release of the button: the sound stops, the implement's closing sound
// plays, the grinder level and every active flag are cleared.
void EndHandToolStroke();

void ResetHandTools();

}  // namespace korvel
