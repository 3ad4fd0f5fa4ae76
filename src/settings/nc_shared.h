// Interpreter state that the settings readers and the cutting kernels read or
// write but the NC interpreter owns.  It is stored here, in the lowest
// subsystem that touches it, so that no subsystem reaches upward; the
// interpreter uses the same storage directly.
//
// Frames: points of the interpreter are program coordinates; machine (grid)
// coordinates are program coordinates plus gCurrentWorkOffset.
#pragma once

namespace korvel {

// The active work coordinate origin (model axes X, Y, Z).
extern double gCurrentWorkOffset[3];
// 1 while the block being cut has a cutter-radius-compensation interference.
extern int gRadiusOffsetAlarmActive;
// 1 when the NC-communication plug-in defined the tools of the whole file.
extern int gWholeFileToolsDefined;

void ResetNcSharedState();

}  // namespace korvel
