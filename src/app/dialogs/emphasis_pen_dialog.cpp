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
  const std::string shownWidth = FormatFixed(model.width, 3, 8);
  auto marks = [](WindowHandle d, EmphasisPenModel& m) {
    for (int i = 0; i < 15; ++i) MarkCheck(d, kPenControlIds[i], m.pen == i + 1);
    MarkCheck(d, kIdEmphasisPaint, m.pen == kEmphasisPaintValue);
  };
  auto fill = [&](WindowHandle d, EmphasisPenModel& m) {
    for (int i = 0; i < 15; ++i)
      SetDlgItemSwatch(d, kPenSwatchIds[i], gActiveColors.slots[kColorPen1 + i]);
    SetDlgItemSwatch(d, kIdEmphasisPaintSwatch, gActiveColors.slots[kColorPenki]);
    SetDlgItemText(d, kIdEmphasisWidth, shownWidth.c_str());
    marks(d, m);
  };
  auto read = [&](WindowHandle d, EmphasisPenModel& m) {
    if (ReadChangedField(d, kIdEmphasisWidth, shownWidth, &m.width)) return true;
    ShowDialogProblem(d, NotANumberProblem());
    return false;
  };
  auto click = [marks](WindowHandle d, int id, EmphasisPenModel& m) -> LResult {
    if (id == kIdEmphasisPaint || id == kIdEmphasisPaintSwatch) {
      m.pen = kEmphasisPaintValue;
    } else if (int pen = PenOfControl(id)) {
      m.pen = pen;
    } else {
      return 0;
    }
    marks(d, m);
    return 1;
  };
  return RunModelDialog(kEmphasisPenTemplate, owner, model, fill, read, OnButtonClick(click));
}

}  // namespace korvel
