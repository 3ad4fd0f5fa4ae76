// The scribing tool's kernel: wherever its disc passes in a feed move, the
// work is marked to a fixed depth below the surface it had before the run
// (the backup buffer), so a second pass over a line does not deepen it.
#pragma once

#include "work/cut_step.h"

namespace korvel {

// One step of a scribing tool (ToolType 99) on the grid, whose heights are
// the work's current ones.  Resets the step results itself.  Without a
// backup buffer (DATA_LEVEL 3 or 4) there is no surface to scribe below, and
// nothing is marked.
void ScribeWithKegakiTool(const CutGrid& grid, int callType, int stepNumber);

}  // namespace korvel
