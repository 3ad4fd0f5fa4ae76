// Interpreter state that the settings readers read or write but the NC
// interpreter owns.  It is stored here, in the lowest subsystem that touches
// it, so that no subsystem reaches upward; the interpreter uses the same
// storage directly.  The move the interpreter hands out is in
// work/run_shared.h.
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

// What the settings readers ask of the interpreter for state that stays its
// own.  The interpreter fills these when it starts; tests fill recorders.
struct NcHooks {
  // Sets the interpreter's plane to the given programmed plane code and maps
  // it through the controller's plane table (the interpreter's SelectPlane).
  void (*applyInitialPlane)(int initialPlane) = nullptr;
  // Selects the work coordinate system (1 G54; 0 the OSP default).
  void (*setWorkCoordinateIndex)(int index) = nullptr;
  // Drops the sub-program nesting records (the program image is going away).
  void (*clearSubprogramNesting)() = nullptr;
  // A controller definition was read: the interpreter takes the options it
  // keeps for runs (stop mode, skip switches).
  void (*controllerDefinitionRead)() = nullptr;
};

extern NcHooks gNcHooks;

void ApplyInitialPlane(int initialPlane);
void SetWorkCoordinateIndex(int index);
void ClearSubprogramNesting();
void NotifyControllerDefinitionRead();

void ResetNcSharedState();

}  // namespace korvel
