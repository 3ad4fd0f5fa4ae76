/*
 * Holds state shared with the NC interpreter and forwards the settings readers' requests to it
 * through gNcHooks. A request whose hook is unset does nothing, so the readers also work without
 * an interpreter.
 */
#include "settings/services/nc_shared.h"

namespace korvel {

double gCurrentWorkOffset[3] = {0, 0, 0};
int gRadiusOffsetAlarmActive = 0;
int gWholeFileToolsDefined = 0;

NcHooks gNcHooks;

void ApplyInitialPlane(int initialPlane) {
  if (gNcHooks.applyInitialPlane) gNcHooks.applyInitialPlane(initialPlane);
}

void SetWorkCoordinateIndex(int index) {
  if (gNcHooks.setWorkCoordinateIndex) gNcHooks.setWorkCoordinateIndex(index);
}

void ClearSubprogramNesting() {
  if (gNcHooks.clearSubprogramNesting) gNcHooks.clearSubprogramNesting();
}

void NotifyControllerDefinitionRead() {
  if (gNcHooks.controllerDefinitionRead) gNcHooks.controllerDefinitionRead();
}

// Leaves gNcHooks alone, so installed hooks survive a reset.
void ResetNcSharedState() {
  gCurrentWorkOffset[0] = gCurrentWorkOffset[1] = gCurrentWorkOffset[2] = 0;
  gRadiusOffsetAlarmActive = 0;
  gWholeFileToolsDefined = 0;
}

}  // namespace korvel
