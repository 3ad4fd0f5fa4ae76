// The radius mill's kernel: a disc whose rim is the lower half of a torus
// round a flat recess, cut at one tool position on the calling thread.
#pragma once

#include "work/cut_step.h"

namespace korvel {

// One step of a radius mill (ToolType 9), with the step's side code.
// Resets the step results itself; the work state becomes kChangedWork after a cut.
void CutWithRadiusMill(const CutStepArguments& a, int side);

}  // namespace korvel
