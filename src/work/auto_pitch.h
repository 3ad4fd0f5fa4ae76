// The pitch of a work about to be made from the definition box or from an
// imported model: from a node budget when PITCH(WORK) is AUTO, else the
// configured pitch.
#pragma once

#include "settings/ini/startup_settings.h"

namespace korvel {

// What ConfiguredPitch becomes for a box, without changing anything.
double PickAutoPitch(const WorkDefinitionBox& box);

// Sets ConfiguredPitch and GridPitch from WorkDefinitionBox and, with an
// automatic move pitch, MovePitch.  The callers then store the square of the
// pitch with the grid and make the current tool again for it.
void ChooseAutoPitch();

}  // namespace korvel
