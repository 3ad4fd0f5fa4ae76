// The row cutting kernel: lowers the nodes of a band of grid rows to the
// lowest surface of the tool assembly at one tool position, and records what
// each cut means.  Several bands of the same step run at once on the cut
// workers; each writes only its own rows and its own partial results.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "settings/tools/active_tool.h"
#include "work/cut_step.h"
#include "work/run_shared.h"
#include "work/tool_profile_zones.h"

namespace korvel {

// Everything a band reads during one step, copied once per step so that the
// inner loop reads locals rather than program-wide state.
struct CutStepSnapshot {
  // Work.
  float* heights = nullptr;
  std::uint8_t* attributes = nullptr;
  std::int32_t* lineNumbers = nullptr;  // none without the line layer
  const double* coordinates = nullptr;  // NodeCoordinateTable
  std::int16_t* projectedX = nullptr;   // none: no projection
  std::int16_t* projectedY = nullptr;
  std::int32_t nx = 0, ny = 0, lastColumn = -1, lastRow = -1;
  std::uint64_t nodeCount = 0;
  double cellArea = 0;
  double pitch = 0;
  int displayStep = 1;
  // Step.
  CutStepParameters step;
  double motionX = 0, motionY = 0;  // XY motion of the step (ControlPoint - previous)
  int noXyMotion = 0;
  // Tool.
  ToolProfileShape shape;
  double diameter = 0;
  double L4 = 0;
  double recessHeight = 0;  // a radius mill's recess flat f above the tip
  double recessRadius = 0;  // and the radius e where the flat meets the lip
  std::uint8_t penCode = 0;
  int attachmentMounted = 0;
  int attachmentSquares = 0;
  ActiveToolGeometry g;
  // Settings and run state.
  int arborCheckMode = 0, heightCheckMode = 0, chipWidthCheckMode = 0;
  int vValueTorque = 0;
  int fastRun = 0, optimizeCutActive = 0, rapidCheckMove = 0, mainWindowIconic = 0;
  int countVolume = 0;
  SmallMoveVolumeCorrection smallMove;
  std::int32_t lineNumber = 0;  // what a cut stores in the line layer
  int mainFileLine = 0;
  int radiusOffsetPaint = 0;  // RadiusOffsetAlarmActive with the PENKI option
  CutWatchPoint watch;
  int toolNumber = 0;
  double controlPoint[3] = {0, 0, 0};
};

// What one slice contributes to the step.  Marks that fall into rows of
// other slices are kept here and applied by the combining step, so that no
// two threads write the same byte and the result does not depend on timing.
struct SlicePartialResults {
  CutStepResults results;
  ScreenDamageRect damage;
  int extentRecorded = 0;
  double smallestDistance = 100000.0, smallestHeight = 0;
  double largestDistance = 0, largestHeight = 0;
  ToolLengthReport report;  // starts as the run's measurements
  int marksRaised = 0;      // WorkMarksState becomes 2
  int stopRequest = 0;
  int stopLine = 0;
  // Deferred paint marks in the row below the band (index by column), in the
  // row above it, and the columns this band cut in its first row.
  std::vector<std::uint8_t> markBelow, markAbove, cutFirstRow;
  int belowMin = 0, belowMax = -1, aboveMin = 0, aboveMax = -1;
};

struct CutWorkerRecord {
  int firstRow = 0;
  int lastRow = -1;
  // 0 idle, 1 run, 2 done, -1 quit: the only hand-off between the caller and
  // the worker (release on writing, acquire on reading).
  std::atomic<int> state{0};
  int hasThread = 0;
  // 1 when marks outside the band are deferred (more than one slice).
  int deferMarks = 0;
  // The step handed to this record's thread and its slice count.
  std::uint32_t handedStep = 0;
  int handedSlices = 0;
  SlicePartialResults partial;
};

// The step every band reads; written by CutAtToolPosition before the hand-out.
extern CutStepSnapshot gCutStepSnapshot;

// Clears the record's partial results for a new step.
void BeginSlice(CutWorkerRecord& record, const CutStepSnapshot& s);

// Processes the rows of the record for the published step.  Returns 0.
int CutRowsWorker(CutWorkerRecord& record);

}  // namespace korvel
