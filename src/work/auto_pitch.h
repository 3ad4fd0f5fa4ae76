// The pitch of a work about to be made from the definition box or from an
// imported model: from a node budget when PITCH(WORK) is AUTO, else the
// configured pitch.  ChooseAutoPitch (work_backup.h) stores it.
#pragma once

#include "settings/ini/startup_settings.h"

namespace korvel {

// What ConfiguredPitch becomes for a box, without changing anything.
double PickAutoPitch(const WorkDefinitionBox& box);

}  // namespace korvel
