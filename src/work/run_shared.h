// State of the cutting run that the kernels read or raise but higher
// subsystems own: the shell's run flags and tool positions, the view's stop
// point and display step, the interpreter's line counters, and the check
// settings.  It is stored here, in the lowest subsystem that touches it; the
// owners write it directly (the run loop before each step, the settings
// reader at start-up, the view when it picks a point or zooms).
#pragma once

#include <cstdint>

namespace korvel {

// The run flags and tool positions the kernels read (part of the shell's
// RunState; FastRun and OptimizeCutActive are in gShellShared).
struct CutRunState {
  int cutStopRequest = 0;    // raised by the kernels at the stop point
  int mainWindowIconic = 0;  // minimised or no drawing: no projection, no stop point
  int rapidCheckMove = 0;    // this move gets the rapid-move interference check
  // Tool position of this step and of the previous one (program coordinates).
  double controlPoint[3] = {0, 0, 0};
  double previousControlPoint[3] = {0, 0, 0};
  // ControlPoint X, Y minus the WorkBox origin, and its Z.
  double toolPointOnWork[3] = {0, 0, 0};
};
extern CutRunState gCutRunState;

// Volume correction of a move cut in one short step.
struct SmallMoveVolumeCorrection {
  int on = 0;
  double depthThreshold = 0;
  double bandWidth = 0;
  double factor = 1;
};
extern SmallMoveVolumeCorrection gSmallMoveVolumeCorrection;

// The stop point picked in the view.
struct CutWatchPoint {
  std::uint64_t nodeIndex = 0;  // node count + 1: none (see ClearCutWatchPoint)
  float pickedHeight = 0;
  int firstCutOnly = 0;  // 1: stop only while the node still has its picked height
  int lastStopLine = 0;  // main-file line that last raised the stop
};
extern CutWatchPoint gCutWatchPoint;
// No stop point for a grid of nodeCount nodes.
void ClearCutWatchPoint(std::uint64_t nodeCount);

// Interpreter state the kernels read, copied by the run loop from the
// interpreter before each step (the interpreter lives above this subsystem);
// the move itself is gCurrentMove.
struct CutNcState {
  int planeCode = 17;       // InterpreterModalState: signed 17, 18 or 19
  int mainFileLine = 0;     // NcReadState: line of the main file
  int linesRead = 0;        // NcReadState: count of lines read
  int subprogramDepth = 0;  // NcReadState: 0 in the main program
  int negateLineNumbers = 0;
};
extern CutNcState gCutNcState;

// Measurements of the tool-length report that the kernels accumulate.
struct ToolLengthReport {
  double protrusion = 0;  // L
  double cuttingHeight = 0;
  double tipWidth = 0;
  double centreHeight = 0;
  double underNeckLength = 0;  // Lu
  double taperLength = 0;      // Lt; -1 when no taper can clear the material
  double taperSlope = 0;       // slope accumulator S
  int pending = 0;
};
extern ToolLengthReport gToolLengthReport;

void ResetRunShared();

}  // namespace korvel
