#include "app/dialogs/clear_penki_dialog.h"

#include "app/dialogs/dialog_glue.h"
#include "app/dialogs/dialog_templates.h"
#include "platform/ui/color_dialog.h"
#include "settings/ini/color_settings.h"

namespace korvel {

int ShowClearPenkiDialog(WindowHandle owner, ClearPenkiModel& model) {
  ClearPenkiModel m;  // always starts with nothing chosen
  auto marks = [&m](WindowHandle d) {
    for (int i = 0; i < 15; ++i) MarkCheck(d, kPenControlIds[i], m.pens[i]);
  };
  auto proc = [&](WindowHandle d, unsigned message, WParam wParam, LParam) -> LResult {
    if (message == kWmInitDialog) {
      for (int i = 0; i < 15; ++i)
        SetDlgItemSwatch(d, kPenSwatchIds[i], gActiveColors.slots[kColorPen1 + i]);
      marks(d);
      return 1;
    }
    if (message != kWmCommand || HiWord(wParam) != kBnClicked) return 0;
    const int id = LoWord(wParam);
    if (id == kIdOk || id == kIdCancel) {
      EndDialog(d, id == kIdOk ? 1 : 0);
      return 1;
    }
    if (id == kIdClearAll) {
      m.FlipAll();
    } else if (int pen = PenOfControl(id)) {
      m.FlipPen(pen);
    } else {
      return 0;
    }
    marks(d);
    return 1;
  };
  const int result = ModalResult(AppDialogBox(kClearPenkiTemplate, owner, proc));
  if (result == 1) model = m;
  return result;
}

}  // namespace korvel
