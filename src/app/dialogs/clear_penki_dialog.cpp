/*
 * Lets the user pick pens, with the whole choice kept in the model. Filling resets the model and
 * draws it. A click changes the model first and then redraws the check boxes from it, which is why
 * nothing needs reading back at OK.
 */
#include "app/dialogs/clear_penki_dialog.h"

#include "app/dialogs/dialog_glue.h"
#include "app/dialogs/dialog_templates.h"
#include "platform/ui/color_dialog.h"
#include "settings/ini/color_settings.h"

namespace korvel {

int ShowClearPenkiDialog(WindowHandle owner, ClearPenkiModel& model) {
  auto marks = [](WindowHandle d, ClearPenkiModel& m) {
    for (int i = 0; i < 15; ++i) MarkCheck(d, kPenControlIds[i], m.pens[i]);
  };
  auto fill = [marks](WindowHandle d, ClearPenkiModel& m) {
    m = ClearPenkiModel{};  // always starts with nothing chosen
    for (int i = 0; i < 15; ++i)
      SetDlgItemSwatch(d, kPenSwatchIds[i], gActiveColors.slots[kColorPen1 + i]);
    marks(d, m);
  };
  auto click = [marks](WindowHandle d, int id, ClearPenkiModel& m) -> LResult {
    if (id == kIdClearAll) {
      m.FlipAll();
    } else if (int pen = PenOfControl(id)) {
      // A swatch flips its pen just as the check box does: ids 1020 and 1030 both give pen 1.
      m.FlipPen(pen);
    } else {
      return 0;
    }
    marks(d, m);
    return 1;
  };
  return RunModelDialog(kClearPenkiTemplate, owner, model, fill, kNothingToRead,
                        OnButtonClick(click));
}

}  // namespace korvel
