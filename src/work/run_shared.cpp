#include "work/run_shared.h"

namespace korvel {

CurrentMove gCurrentMove;
CutRunState gCutRunState;
SmallMoveVolumeCorrection gSmallMoveVolumeCorrection;
CutWatchPoint gCutWatchPoint;
ToolLengthReport gToolLengthReport;
ToolLengthReportFile gToolLengthReportFile;
std::atomic<int> gCuttingMode = 0;

void ClearCutWatchPoint(std::uint64_t nodeCount) {
  gCutWatchPoint.nodeIndex = nodeCount + 1;
  gCutWatchPoint.lastStopLine = 0;
}

void ResetRunShared() {
  gCurrentMove = {};
  gCutRunState = {};
  gSmallMoveVolumeCorrection = {};
  gCutWatchPoint = {};  // no grid: node count 0 + 1
  gToolLengthReport = {};
  gToolLengthReportFile = {};
  gCuttingMode = 0;
}

}  // namespace korvel
