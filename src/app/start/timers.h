// The main window's timers: the run timer that continues a sliced run,
// blinks GO and waits for an outside party; the polls of the offset and
// difference workers; the jog, spin and wheel timers of the mouse tools.
#pragma once

#include "platform/ui/window.h"

namespace korvel {

void OnMainWindowTimer(WindowHandle window, unsigned id);
void OnRunTimer(WindowHandle window);

// After an offset: the top, and for material removed the lowest and bottom
// Z, from the nodes that hold material.
void UpdateWorkBoxAfterOffset(float offsetValue);

}  // namespace korvel
