// The removed-volume dialog (template 220).
#pragma once

#include "app/dialogs/cutting_volume_model.h"
#include "platform/ui/window.h"

namespace korvel {

// Shows the volume; OK, Cancel and the close box end it.  1 OK, 0 else.
int ShowCuttingVolumeDialog(WindowHandle owner, CuttingVolumeModel& model);

}  // namespace korvel
