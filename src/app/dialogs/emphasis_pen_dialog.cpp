#include "app/dialogs/emphasis_pen_dialog.h"

#include "app/dialogs/clear_penki_model.h"
#include "app/dialogs/dialog_glue.h"
#include "app/dialogs/dialog_support.h"
#include "app/dialogs/dialog_templates.h"
#include "app/dialogs/dialog_text.h"
#include "platform/ui/color_dialog.h"
#include "settings/ini/color_settings.h"

namespace korvel {

int ShowEmphasisPenDialog(WindowHandle owner, EmphasisPenModel& model) {
  EmphasisPenModel m = model;
  const std::string shownWidth = FormatFixed(m.width, 3, 8);
  auto marks = [&m](WindowHandle d) {
    for (int i = 0; i < 15; ++i) MarkCheck(d, kPenControlIds[i], m.pen == i + 1);
    MarkCheck(d, kIdEmphasisPaint, m.pen == kEmphasisPaintValue);
  };
  auto proc = [&](WindowHandle d, unsigned message, WParam wParam, LParam) -> LResult {
    if (message == kWmInitDialog) {
      for (int i = 0; i < 15; ++i)
        SetDlgItemSwatch(d, kPenSwatchIds[i], gActiveColors.slots[kColorPen1 + i]);
      SetDlgItemSwatch(d, kIdEmphasisPaintSwatch, gActiveColors.slots[kColorPenki]);
      SetDlgItemText(d, kIdEmphasisWidth, shownWidth.c_str());
      marks(d);
      return 1;
    }
    if (message != kWmCommand || HiWord(wParam) != kBnClicked) return 0;
    const int id = LoWord(wParam);
    if (id == kIdOk) {
      if (!ReadChangedField(d, kIdEmphasisWidth, shownWidth, &m.width)) {
        ShowDialogProblem(d, NotANumberProblem());
        return 1;
      }
      EndDialog(d, 1);
      return 1;
    }
    if (id == kIdCancel) {
      EndDialog(d, 0);
      return 1;
    }
    if (id == kIdEmphasisPaint || id == kIdEmphasisPaintSwatch) {
      m.pen = kEmphasisPaintValue;
    } else if (int pen = PenOfControl(id)) {
      m.pen = pen;
    } else {
      return 0;
    }
    marks(d);
    return 1;
  };
  const int result = ModalResult(AppDialogBox(kEmphasisPenTemplate, owner, proc));
  if (result == 1) model = m;
  return result;
}

}  // namespace korvel
