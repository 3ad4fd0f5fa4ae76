/*
 * Defines the work offset and two flags shared with the NC interpreter, with a reset to zero.
 */
#include "settings/nc_shared.h"

namespace korvel {

double gCurrentWorkOffset[3] = {0, 0, 0};
int gRadiusOffsetAlarmActive = 0;
int gWholeFileToolsDefined = 0;

void ResetNcSharedState() {
  gCurrentWorkOffset[0] = gCurrentWorkOffset[1] = gCurrentWorkOffset[2] = 0;
  gRadiusOffsetAlarmActive = 0;
  gWholeFileToolsDefined = 0;
}

}  // namespace korvel
