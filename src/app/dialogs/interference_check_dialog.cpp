/*
 * Shows four groups of radio buttons, one per check, over the model's modes; a click goes to the
 * model first and the marks are then redrawn from it.
 */
#include "app/dialogs/interference_check_dialog.h"

#include "app/dialogs/dialog_glue.h"
#include "app/dialogs/dialog_templates.h"

namespace korvel {

int ShowInterferenceCheckDialog(WindowHandle owner, InterferenceCheckModel& model) {
  auto marks = [](WindowHandle d, InterferenceCheckModel& m) {
    for (int g = 0; g < kCheckGroupCount; ++g)
      MarkRadio(d, kCheckRadioIds[g], kCheckValueCount[g], m.modes[g]);
  };
  auto click = [marks](WindowHandle d, int id, InterferenceCheckModel& m) -> LResult {
    // Click ignores an id outside the four groups, so the redraw then shows the same marks.
    m.Click(id);
    marks(d, m);
    return 1;
  };
  return RunModelDialog(kInterferenceCheckTemplate, owner, model, marks, kNothingToRead,
                        OnButtonClick(click));
}

}  // namespace korvel
