// Printing the view: the work as the view's back buffer holds it, at full
// detail, on one page per copy, scaled by the printer's resolution over the
// screen's so that it keeps its size in inches.
#pragma once

#include "platform/ui/window.h"

namespace korvel {

// The handler of IDM_WORK_PRINT.
void PrintViewCommand(WindowHandle window);
// Forgets the printer chosen before: the next print starts from the
// defaults again.
void ResetPrintState();

}  // namespace korvel
