#pragma once

#include "platform/ui/window.h"

namespace korvel {

inline constexpr int kVersionTemplate = 103;

// Shows the figures of this machine, the free amounts and the window count
// refreshed every second.  1 OK, 0 Cancel.
int ShowVersionDialog(WindowHandle owner);

}  // namespace korvel
