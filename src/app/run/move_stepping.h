// The stepping of one move of a cutting run: whether it is cut at all, its
// division into tool positions at the move pitch, the cut at each position
// and the judgement of each step (contact state and sounds, checks, limits,
// redraw, event lists).
#pragma once

#include "platform/ui/window.h"

namespace korvel {

enum class StepEnd {
  kNext,      // the move is done; the next block
  kBreak,     // a check broke the run off
  kSliceEnd,  // the slice is spent; the point is saved
  kPaused,    // the kernels asked for a pause; the point is saved
};

// The largest number of tool positions of one move: a longer move is cut
// in positions further apart rather than never ending.
inline constexpr long long kMaxStepsPerMove = 100000000;

// The tool positions of a move of the given length (at least 1): one per
// move pitch, at least one per half diameter for a scribing tool.
long long MoveStepCount(double moveLength, double movePitch, double gridPitch, bool kegaki,
                        double toolDiameter);

// Steps the current move (after the block stage and the drawing); lines,
// arcs and helices by the step loop, NURBS moves by the span loop.
StepEnd CutCurrentMove(WindowHandle window);
// Re-enters the step loop or the span loop at a saved index.
StepEnd ResumeStepLoop(WindowHandle window, int index);
StepEnd ResumeSpanLoop(WindowHandle window, int span);

}  // namespace korvel
