/*
 * Shows three yes/no settings as pairs of radio buttons; each click changes the model and repaints
 * the marks from it, so nothing has to be read back at OK.
 */
#include "app/dialogs/resize_work_dialog.h"

#include "app/dialogs/dialog_glue.h"
#include "app/dialogs/dialog_templates.h"

namespace korvel {

int ShowResizeWorkDialog(WindowHandle owner, ResizeWorkModel& model) {
  auto marks = [](WindowHandle d, ResizeWorkModel& m) {
    for (int k = 0; k < 3; ++k) {
      // Both buttons of a pair are set from the one value, so exactly one is marked.
      MarkCheck(d, kResizeRadioIds[k][0], m.values[k] != 0);
      MarkCheck(d, kResizeRadioIds[k][1], m.values[k] == 0);
    }
  };
  auto click = [marks](WindowHandle d, int id, ResizeWorkModel& m) -> LResult {
    m.Click(id);
    marks(d, m);
    return 1;
  };
  return RunModelDialog(kResizeWorkTemplate, owner, model, marks, kNothingToRead,
                        OnButtonClick(click));
}

}  // namespace korvel
