/*
 * Holds the run's single state record and returns it to its starting values. The atomic runEnding
 * makes RunState non-assignable, so the reset goes field by field, and a new field has to be added
 * here by hand.
 */
#include "app/shell/run_state.h"

namespace korvel {

RunState gRunState;

// continuationSerial is not touched and carries its number across a reset.
void ResetRunState() {
  RunState& r = gRunState;
  r.runSlicing = 0;
  r.runSliceStart = 0;
  r.runSliceLength = r.sliceLengthByWindow = 200;
  r.idleResumeBudget = 0;
  r.runSliceBreak = 0;
  r.resumePoint = {};
  r.sliceChecked = 0;
  r.sliceBreaks = 0;
  r.runTimerBusy = r.handlerActive = r.dcTaken = 0;
  r.goPressed = r.goBlinkPhase = 0;
  r.externalWaitActive = r.externalWaitMCode = 0;
  // -1 marks no entry, so these must not be cleared to 0 with the other fields.
  r.waitEntryIndex = r.pendingWaitEntry = -1;
  r.runEnding = 0;
  r.runErrorEnd = r.silentMode = r.optimizeRun = r.hideRapidPaths = 0;
  r.overloadStop = r.overloadCutKind = r.sharedRepaintCounter = 0;
  r.move = {};
  r.noXYMotion = 0;
  for (double& v : r.lastToolPoint) v = 0;
  r.subLine = 0;
  r.shownBlock.clear();
  r.ncFile.reset();
  r.toolLengthReport.reset();
  r.toolLengthReportPath.clear();
  r.processCounter = -1;
  r.processTool = r.processCut = 0;
}

}  // namespace korvel
