// A G00 move as the machine really makes it: each axis at its own rapid
// rate, so the path is a dog-leg rather than the straight line.  The split
// points (or, for the timed mode, a step count) are queued and handed out as
// G00 moves, so the rapid-move checks see the path the machine takes.
#pragma once

namespace korvel {

enum G00Mode : int {
  kG00Line = 0,     // straight (no split)
  kG00Async = 1,    // all axes at one speed
  kG00Async2 = 2,   // each axis with its own rate and acceleration, sampled in time
  kG00Unknown = 9,  // path unknown: the worst case is checked
};

// Sub-moves of one timed rapid are at most this many.
inline constexpr int kMaxRapidTimeSteps = 1000000;

// Appends the corner points of the real path of a rapid from start to end to
// points (at most 6 in all) after *count and advances it; for the timed mode
// only *count becomes the number of time steps (0: no split), the profile
// being kept for RapidAxisPosition.  No split in mode 0, for straight-drawn
// rapids of a path-drawing run, or under a coordinate rotation.
void SplitRapidMove(int mode, const double start[3], const double end[3], int* count,
                    double points[][3]);

// The tool position at time step k (1..n) of the current timed rapid; step n
// is the end point.
void RapidAxisPosition(int n, int k, double out[3]);

void ResetRapidSplit();

}  // namespace korvel
