#include "work/run_shared.h"

namespace korvel {

CutRunState gCutRunState;
SmallMoveVolumeCorrection gSmallMoveVolumeCorrection;
CutWatchPoint gCutWatchPoint;
CutNcState gCutNcState;
ToolLengthReport gToolLengthReport;

void ClearCutWatchPoint(std::uint64_t nodeCount) {
  gCutWatchPoint.nodeIndex = nodeCount + 1;
  gCutWatchPoint.lastStopLine = 0;
}

void ResetRunShared() {
  gCutRunState = {};
  gSmallMoveVolumeCorrection = {};
  gCutWatchPoint = {};
  gCutWatchPoint.nodeIndex = 1;  // no grid: node count 0 + 1
  gCutNcState = {};
  gToolLengthReport = {};
}

}  // namespace korvel
