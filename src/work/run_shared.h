// Run state: where each field lives.
//
// Each field of the cutting run's state has one home, in the lowest
// subsystem that touches it; its owner writes it there, where it changes,
// and every other subsystem reads that storage: nothing is copied ahead of
// a step.  (*) marks a field the batch or macro thread reads or writes; it is
// atomic.
//
//   field                        home                      written by
//
// settings/services/run_state.h
//   FastRun, OptimizeCutActive   gRunModes                 the shell, at run start and end
//   ControlPoint (ToolPoint),    gToolPosition             the settings (start value), the
//   PreviousControlPoint                                   run loop before each step, the
//   (PreviousToolPoint)                                    interpreter when the work origin
//                                                          moves under the tool
// settings/services/nc_shared.h
//   RadiusOffsetAlarm            gRadiusOffsetAlarmActive  compensation; cleared by the
//                                                          controller read, the parser, GO
//                                                          and STOP
//   CurrentWorkOffset            gCurrentWorkOffset        the controller read, the
//                                                          interpreter
// settings/services/shell_services.h
//   NoDisplayMode (*)            gShellShared              the shell; the macro thread
//                                                          around a silent run
// work/run_shared.h (here)
//   CurrentMove, with the        gCurrentMove              the interpreter: NextMove, and
//   move's plane and lines                                 FinishBlockTarget the plane and
//                                                          lines the kernels record
//   CutStopRequest               gCutRunState              the kernels; the run loop clears
//   MainWindowIconic (*)         gCutRunState              the shell
//   RapidCheckMove,              gCutRunState              the run loop, per move and step
//   ToolPointOnWork
//   SmallMoveVolumeCorrection    gSmallMoveVolumeCorrection  the run loop, per move
//   the stop point               gCutWatchPoint            the view; the kernels record
//   the tool-length report       gToolLengthReport         the kernels accumulate
//   the report's file            gToolLengthReportFile     the run control opens and closes
//   CuttingMode (*)              gCuttingMode              the shell
// nc/interpreter_state.h
//   RunPaused                    gRunPaused                the shell; the reader clears
//   StopAtNextBlock              gStopAtNextBlock          the shell; the reader clears
//   PauseAlarmState              gPauseAlarmState          the shell; the parser clears
//   the work offset at run start gRunStartWorkOffset       ResetInterpreter
//   StopMode, optional skips     gStopMode,                the controller read, the stop
//                                gOptionalSkipSwitches     commands, the skip dialog
// nc/nc_errors.h
//   NcErrorCode (*)              gNcErrorCode              the interpreter
// nc/run_statistics.h
//   CheckPassActive              gCheckPassActive          the check pass; the motion
//                                                          producer reads
// nc/check_pass.h
//   the interference list        gInterferenceList         the run's step checks; the run
//                                                          end closes
//
// The shell's own fields (the slice and resume state, GoPressed, RunEnding,
// ExternalWaitActive, SilentMode, ...) live in the shell's RunState; RunEnding
// and WorkerOperationActive are read by the batch and macro threads and are
// atomic there.  The parameters a step hands its row slices (row_kernel.h)
// are the cut workers' hand-over, taken afresh from these homes per step.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>

#include "settings/services/shared_flag.h"

namespace korvel {

// The elementary move the NC interpreter hands out, one per NextMove call,
// completed by FinishBlockTarget.  Block points are program coordinates as
// the interpreter holds them; move points are the tool-tip targets after the
// length offset, rotation and mirror image.  Both are in the active work
// system: machine = point + gCurrentWorkOffset.  The cutting kernels read the
// motion mode, the compensation step flag, the plane and the lines.
// The motion of a move; the values are the G codes (132 a NURBS curve), as
// plug-ins and the interpreter's tables carry them.
enum MotionMode : int {
  kRapidMotion = 0,
  kLinearMotion = 1,
  kClockwiseArc = 2,
  kCounterClockwiseArc = 3,
  kNurbsMotion = 132,
};
inline bool IsArcMotion(int mode) {
  return mode == kClockwiseArc || mode == kCounterClockwiseArc;
}

struct CurrentMove {
  int motionMode = kRapidMotion;  // a MotionMode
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
  // Where the move stands in the program, as the kernels record it; the
  // interpreter sets these when it completes the move.
  int planeCode = 17;       // signed 17, 18 or 19
  int mainFileLine = 0;     // the main file's line (the calling line in a sub-program)
  int linesRead = 0;        // the count of lines read
  int subprogramDepth = 0;  // 0 in the main program
  // 1 while the kernels store the line negated (a move from the pending
  // queue while line counting is suspended).
  int negateLineNumbers = 0;
};
extern CurrentMove gCurrentMove;

// The run flags and the step position the kernels read or raise.
struct CutRunState {
  int cutStopRequest = 0;  // raised by the kernels at the stop point
  // Minimised or no drawing: no projection, no stop point.
  SharedFlag<int> mainWindowIconic = 0;
  int rapidCheckMove = 0;  // this move gets the rapid-move interference check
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
  std::uint64_t nodeIndex = 1;  // node count + 1: none (see ClearCutWatchPoint)
  float pickedHeight = 0;
  int firstCutOnly = 0;  // 1: stop only while the node still has its picked height
  int lastStopLine = 0;  // main-file line that last raised the stop
};
extern CutWatchPoint gCutWatchPoint;
// No stop point for a grid of nodeCount nodes.
void ClearCutWatchPoint(std::uint64_t nodeCount);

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

// The tool-length report file of the run (none while no report is written).
struct ToolLengthReportFile {
  std::FILE* stream = nullptr;
};
extern ToolLengthReportFile gToolLengthReportFile;

// The run mode.  The values are the run commands' own, which the batch and
// macro threads and plug-ins compare with.
enum CuttingMode : int {
  kNoRun = 0,
  kRealCutting = 1,
  kSkipCutting = 2,
  // Cuts without drawing and shows the result at the end.
  kResultCutting = 3,
  kToolTipPathDrawing = 4,
  kControlPointPathDrawing = 5,
};
// The runs that cut the work, with or without drawing.
inline bool IsCuttingRun(int mode) {
  return mode >= kRealCutting && mode <= kResultCutting;
}
// The runs that only draw the path and leave the work alone.
inline bool IsPathDrawing(int mode) {
  return mode >= kToolTipPathDrawing;
}
// A CuttingMode.  The batch and macro threads wait on it.
extern std::atomic<int> gCuttingMode;

// The run's end, told to the threads that wait for it, so that they need not
// poll for it.  The run calls SignalRunEnded once it has cleared its flags.
// RunEndCount is taken before looking at the flags; WaitForRunEndAfter then
// returns true as soon as a run ended after that count was taken, or false
// after at most `most`, so that an end that was not signalled is still seen
// at the waiter's next look.
void SignalRunEnded();
std::uint64_t RunEndCount();
bool WaitForRunEndAfter(std::uint64_t count, std::chrono::milliseconds most);

void ResetRunShared();

}  // namespace korvel
