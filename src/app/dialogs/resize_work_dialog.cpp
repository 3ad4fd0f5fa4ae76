#include "app/dialogs/resize_work_dialog.h"

#include "app/dialogs/dialog_glue.h"
#include "app/dialogs/dialog_templates.h"

namespace korvel {

int ShowResizeWorkDialog(WindowHandle owner, ResizeWorkModel& model) {
  ResizeWorkModel m = model;
  auto marks = [&m](WindowHandle d) {
    for (int k = 0; k < 3; ++k) {
      MarkCheck(d, kResizeRadioIds[k][0], m.values[k] != 0);
      MarkCheck(d, kResizeRadioIds[k][1], m.values[k] == 0);
    }
  };
  auto proc = [&](WindowHandle d, unsigned message, WParam wParam, LParam) -> LResult {
    if (message == kWmInitDialog) {
      marks(d);
      return 1;
    }
    if (message != kWmCommand || HiWord(wParam) != kBnClicked) return 0;
    const int id = LoWord(wParam);
    if (id == kIdOk || id == kIdCancel) {
      EndDialog(d, id == kIdOk ? 1 : 0);
      return 1;
    }
    m.Click(id);
    marks(d);
    return 1;
  };
  const int result = ModalResult(AppDialogBox(kResizeWorkTemplate, owner, proc));
  if (result == 1) model = m;
  return result;
}

}  // namespace korvel
