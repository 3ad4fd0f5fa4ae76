// The modeless basis-point window (template 225).
#pragma once

#include "app/dialogs/control_basis_point_model.h"

namespace korvel {

// Opens the window at the screen point, hidden first and then shown
// without taking the focus; a window already open is closed first.  Any
// press or release of the left or right button on it, OK or Cancel close
// it.  None when the layer is not running.
WindowHandle OpenControlBasisPointWindow(WindowHandle owner, int screenX, int screenY,
                                         const ControlBasisPointModel& model);
void CloseControlBasisPointWindow();
// The window while it is open, else none.
WindowHandle ControlBasisPointWindow();

}  // namespace korvel
