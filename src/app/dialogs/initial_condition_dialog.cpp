/*
 * Shows the seven start-up flags as check boxes and flips them in the model as they are clicked;
 * nothing here writes the saved settings.
 */
#include "app/dialogs/initial_condition_dialog.h"

#include "app/dialogs/dialog_glue.h"
#include "app/dialogs/dialog_templates.h"

namespace korvel {

namespace {
constexpr int kFlagIds[] = {kIdInitPosition,  kIdInitCommandMenu, kIdInitToolDialog,
                            kIdInitWorkColor, kIdInitToolColor,   kIdInitLineColor,
                            kIdInitBackground};
}

int ShowInitialConditionDialog(WindowHandle owner, InitialConditionModel& model) {
  auto fill = [](WindowHandle d, InitialConditionModel& m) {
    for (int id : kFlagIds) MarkCheck(d, id, *m.FlagOf(id) != 0);
  };
  auto click = [](WindowHandle d, int id, InitialConditionModel& m) -> LResult {
    // An id with no flag is left unhandled; returning first also keeps the dereference after Flip
    // off a null pointer.
    if (!m.FlagOf(id)) return 0;
    m.Flip(id);
    MarkCheck(d, id, *m.FlagOf(id) != 0);
    return 1;
  };
  return RunModelDialog(kInitialConditionTemplate, owner, model, fill, kNothingToRead,
                        OnButtonClick(click));
}

}  // namespace korvel
