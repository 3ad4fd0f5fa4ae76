// The NC program of the hand-tool strokes: each recorded stroke becomes a
// rapid approach 5 mm above its first point and a chain of G01 moves
// through its points, so that hand work can be replayed or machined.
// Numbers are written as counts of increments (value x UnitResolution,
// truncated toward zero).
#pragma once

#include <cstdint>
#include <string_view>

namespace korvel {

// The stroke log as the hand tools record it: X, Y, Z per point (program
// coordinates of the active work system) and one flag byte per point, 0
// where a stroke ends (the next point starts a new one).
struct StrokeLogView {
  const float* points = nullptr;  // 3 x count floats
  const std::uint8_t* flags = nullptr;
  int count = 0;  // StrokePointCount
};

// Writes the strokes to path (StrokeNcPath).  The safe height is the tool's
// Z (ToolPoint); the G92 line declares where the tool stands, and the
// program ends back there.  Returns 1 when written, 0 when there are no
// points (nothing written), -1 when the file cannot be made or names an
// input of the run, -2 when it could not be written completely; failures
// are reported and leave an existing file as it was.
int WriteStrokeNcProgram(std::string_view path, const StrokeLogView& strokes);

}  // namespace korvel
