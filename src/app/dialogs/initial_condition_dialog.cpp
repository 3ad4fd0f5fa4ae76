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
  InitialConditionModel m = model;
  auto proc = [&m](WindowHandle d, unsigned message, WParam wParam, LParam) -> LResult {
    if (message == kWmInitDialog) {
      for (int id : kFlagIds) MarkCheck(d, id, *m.FlagOf(id) != 0);
      return 1;
    }
    if (message != kWmCommand || HiWord(wParam) != kBnClicked) return 0;
    const int id = LoWord(wParam);
    if (id == kIdOk || id == kIdCancel) {
      EndDialog(d, id == kIdOk ? 1 : 0);
      return 1;
    }
    if (!m.FlagOf(id)) return 0;
    m.Flip(id);
    MarkCheck(d, id, *m.FlagOf(id) != 0);
    return 1;
  };
  const int result = ModalResult(AppDialogBox(kInitialConditionTemplate, owner, proc));
  if (result == 1) model = m;
  return result;
}

}  // namespace korvel
