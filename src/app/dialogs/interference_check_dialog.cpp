#include "app/dialogs/interference_check_dialog.h"

#include "app/dialogs/dialog_glue.h"
#include "app/dialogs/dialog_templates.h"

namespace korvel {

int ShowInterferenceCheckDialog(WindowHandle owner, InterferenceCheckModel& model) {
  InterferenceCheckModel m = model;
  auto marks = [&m](WindowHandle d) {
    for (int g = 0; g < kCheckGroupCount; ++g)
      MarkRadio(d, kCheckRadioIds[g], kCheckValueCount[g], m.modes[g]);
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
  const int result = ModalResult(AppDialogBox(kInterferenceCheckTemplate, owner, proc));
  if (result == 1) model = m;
  return result;
}

}  // namespace korvel
