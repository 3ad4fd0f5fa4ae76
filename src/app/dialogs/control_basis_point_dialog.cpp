/*
 * Keeps at most one basis-point window, tracked by one handle. Opening closes the previous window,
 * creates the new one, then places and shows it. A closing click or command only posts kWmClose,
 * and the handler of that message clears the handle and destroys the window.
 */
#include "app/dialogs/control_basis_point_dialog.h"

#include "app/dialogs/dialog_templates.h"

namespace korvel {

namespace {

// May still name a window that was destroyed along with its owner, so IsWindow is asked before the
// handle is used or given out.
WindowHandle gBasisPointWindow = nullptr;

bool ClosesTheWindow(unsigned message, WParam w) {
  switch (message) {
    case kWmLButtonDown:
    case kWmLButtonUp:
    case kWmRButtonDown:
    case kWmRButtonUp:
      return true;
    case kWmCommand:
      return LoWord(w) == kIdOk || LoWord(w) == kIdCancel;
    default:
      return false;
  }
}

}  // namespace

WindowHandle OpenControlBasisPointWindow(WindowHandle owner, int screenX, int screenY,
                                         const ControlBasisPointModel& model) {
  CloseControlBasisPointWindow();
  // The handler outlives this call, so it captures a copy and not the caller's reference.
  ControlBasisPointModel shown = model;
  WindowHandle d =
      AppCreateDialog(225, owner, [shown](WindowHandle d, unsigned m, WParam w, LParam) -> LResult {
        if (m == kWmInitDialog) {
          SetDlgItemText(d, 1049, shown.StatusText().c_str());
          for (int i = 0; i < 3; ++i) SetDlgItemText(d, 1050 + i, shown.ValueText(i).c_str());
          return 1;
        }
        if (ClosesTheWindow(m, w)) {
          // Destroyed after the message that closed it has been handled.
          PostMessage(d, kWmClose, 0, 0);
          return 1;
        }
        if (m == kWmClose) {
          // Only the tracked window clears the handle; closing another one leaves it alone.
          if (gBasisPointWindow == d) gBasisPointWindow = nullptr;
          DestroyWindow(d);
          return 1;
        }
        return 0;
      });
  if (!d) return nullptr;
  gBasisPointWindow = d;
  SetWindowPos(d, screenX, screenY, 0, 0, kSwpNoSize);
  ShowWindow(d, kSwShowNa);
  return d;
}

// Clears the handle before destroying, so code that runs during DestroyWindow already finds no
// open window.
void CloseControlBasisPointWindow() {
  WindowHandle d = gBasisPointWindow;
  gBasisPointWindow = nullptr;
  if (d && IsWindow(d)) DestroyWindow(d);
}

WindowHandle ControlBasisPointWindow() {
  return gBasisPointWindow && IsWindow(gBasisPointWindow) ? gBasisPointWindow : nullptr;
}

}  // namespace korvel
