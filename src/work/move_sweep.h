// The whole-move sweep of the fast runs: a move is cut in one pass over the
// grid window the tool can reach along it, each node lowered at most once to
// the lowest point the tool assembly passes over it.  Level lines and XY
// arcs take the assembly's profile at the node's distance from the path;
// sloped lines and ZX or YZ arcs of a ball tool take the exact envelope of
// the moving ball.
#pragma once

#include "work/cut_step.h"

namespace korvel {

// Sweeps gCurrentMove.  Returns 0 when the move was handled (cut, or found
// to touch nothing), -1 when a ZX or YZ arc is refused (not monotone along
// its grid axis, or a ball too large for its fillet) before anything changed
// but the results reset at entry; the caller then steps it.  The sweep adds
// no removed volume.
int SweepWholeMove(const CutGrid& grid, int cuttingMode);

// Whether a fast run hands the current move (after dropping the moves that
// cut nothing and handling vertical lines itself) to SweepWholeMove (1) or
// steps it with CutAtToolPosition (0), by the move and the current tool.
int FastRunSweepsMove();

}  // namespace korvel
