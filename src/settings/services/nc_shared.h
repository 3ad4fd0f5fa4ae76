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

// The elementary move the NC interpreter hands out, one per NextMove call,
// completed by FinishBlockTarget.  Block points are program coordinates as
// the interpreter holds them; move points are the tool-tip targets after the
// length offset, rotation and mirror image.  Both are in the active work
// system: machine = point + gCurrentWorkOffset.  The cutting kernels read the
// motion mode and the compensation step flag.
struct CurrentMove {
  int motionMode = 0;        // 0 G00, 1 G01, 2 G02, 3 G03, 132 NURBS
  int compensationStep = 0;  // 1: a step inserted by cutter radius compensation
  // 1 when the move is an arc still to be reversed by a mirror image of one
  // plane axis; the reversal clears it, so it happens once per arc.
  int arcProduced = 0;
  // 1 when the call met a start-code line: callers skip the rest of the pass.
  int startCodeLine = 0;
  double moveStart[3] = {0, 0, 0};
  double moveEnd[3] = {0, 0, 0};
  double arcCentre[3] = {0, 0, 0};
  double blockStart[3] = {0, 0, 0};
  double blockEnd[3] = {0, 0, 0};
  double blockCentre[3] = {0, 0, 0};
  double startRadius = 0;  // also receives the R word before the arc geometry
  double endRadius = 0;
  double centreToStart[3] = {0, 0, 0};  // unit vectors in the plane
  double centreToEnd[3] = {0, 0, 0};
  double arcNormal[3] = {0, 0, 0};
  double arcInPlane[3] = {0, 0, 0};  // normal x centre-to-start while rotated
  double helixRise = 0;              // end minus start on the normal axis
  double planeCross = 0;             // plane cross product of the unit vectors
  double feed = 0;
  double arcAngle = 0;  // radians, 0 < angle <= 2 pi for arcs; 0 for lines
  double length = 0;    // arc length in the plane; 0 for lines
};
extern CurrentMove gCurrentMove;

void ResetNcSharedState();

}  // namespace korvel
