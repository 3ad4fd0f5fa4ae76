// What the cutting run asks of the parts of the system that bring their own
// work to it: the view's run drawing, the NC outputs, the work backup and the
// tool-length report lines, NURBS curves and the synchronisation of
// instances.  Each part fills its table when it is built in; an empty hook
// does what a system without that service does (nothing drawn, nothing
// written, a NURBS move not cut, no partner).
#pragma once

#include <cstdio>

#include "platform/handles.h"

namespace korvel {

struct RunViewHooks {
  // Draws the current move as a path in the given run mode (4 tool tip, 5
  // control points, else the cut path).
  void (*drawNcMotion)(int mode) = nullptr;
  void (*drawStopModeFields)() = nullptr;
  // The NC line fields above the view: the sub-program line and the block.
  void (*drawNcInfoLine)(int line, const char* block) = nullptr;
  // 1: all axes; otherwise the step index.
  void (*showToolPositionFields)(int which) = nullptr;
  // The tool outline at a position (alarm, error, abort ends).
  void (*drawToolOutline)(double x, double y, double z) = nullptr;
  // Paints the whole work into the back buffer (after a projection).
  void (*paintWorkSurface)() = nullptr;
  // The tool display panel is repainted with the given label.
  void (*repaintToolPanel)(int label) = nullptr;
};
extern RunViewHooks gRunViewHooks;

struct RunOutputHooks {
  // The optimise dialog before an optimising run: 1 to run.
  int (*showOptimizeDialog)(WindowHandle window) = nullptr;
  void (*saveWorkBackup)() = nullptr;
  // One line of the tool-length report for the outgoing tool.
  void (*writeToolLengthReportLine)(std::FILE* report, int operatorStop, int code) = nullptr;
  void (*openNcOutputFiles)() = nullptr;
  void (*closeNcOutputFiles)() = nullptr;
  void (*writeG92Header)() = nullptr;
  void (*finishOptimizedNc)() = nullptr;
  // The T/M/S line of a block into the optimised NC program.
  void (*writeOptimizedCodes)(int tool, int mCode, int sCode) = nullptr;
  void (*writeOptimizedBlock)(int cutFlag, int stepIndex, double volumePerLength,
                              double radiusVolumePerLength) = nullptr;
  // "T%02d" into the cut-data file at a tool change.
  void (*writeCutDataTool)(int tool) = nullptr;
  void (*closeAlarmList)() = nullptr;
};
extern RunOutputHooks gRunOutputHooks;

// The NURBS curve of the current move (motion 132).
struct RunNurbsHooks {
  // The span range the total length uses; 0 when no curve is held.
  int (*spanRange)(int* first, int* last) = nullptr;
  // Knots of a span; its length.
  void (*spanKnots)(int span, double* start, double* end) = nullptr;
  double (*spanLength)(int span) = nullptr;
  // Writes the curve's point at u of the span as the block target.
  void (*evaluatePoint)(int span, double u) = nullptr;
  void (*freeBuffers)() = nullptr;
};
extern RunNurbsHooks gRunNurbsHooks;

struct RunSyncHooks {
  // A run starts: the status bytes of the instances are cleared.
  void (*runStarted)() = nullptr;
  // The barrier of synchronised instances (SYNC MODE SYNC): 3 hold, 4 a
  // partner ended its run, else go on.
  int (*waitForSyncedInstances)() = nullptr;
  // The block handed to the partner program (SYNC MODE MAPFILE); 1 when
  // the run must wait for it.
  int (*handPositionToPartner)() = nullptr;
  // The partner released the block (MAPFILE: the ready flag went to 0).
  int (*partnerReleased)() = nullptr;
  // The run's end is told to the partners.
  void (*runEnded)() = nullptr;
  // GO in a copy held by the control byte: the control byte is cleared
  // (1), or the copy is not held (0).
  int (*releaseHold)() = nullptr;
  // The run timer's poll of a held copy: 1 once the control byte no longer
  // holds it.
  int (*holdReleased)() = nullptr;
};
extern RunSyncHooks gRunSyncHooks;

}  // namespace korvel
