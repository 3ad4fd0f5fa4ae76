#include "app/dialogs/expand_rate_dialog.h"

#include <limits>

#include "app/dialogs/dialog_glue.h"
#include "app/dialogs/dialog_support.h"
#include "app/dialogs/dialog_templates.h"
#include "app/dialogs/dialog_text.h"

namespace korvel {

int ShowExpandRateDialog(WindowHandle owner, ExpandRateModel& model) {
  ExpandRateModel m = model;
  auto proc = [&m](WindowHandle d, unsigned message, WParam wParam, LParam) -> LResult {
    if (message == kWmInitDialog) {
      SetDlgItemText(d, kIdExpandRate, m.Text().c_str());
      return 1;
    }
    if (message != kWmCommand || HiWord(wParam) != kBnClicked) return 0;
    const int id = LoWord(wParam);
    if (id == kIdOk) {
      const std::string text = GetDlgItemText(d, kIdExpandRate);
      // A rate beyond any number is a typing error, not a rate to keep quietly.
      if (text != m.Text() && !FieldNumberFits(text, std::numeric_limits<double>::max())) {
        ShowDialogProblem(d, NotANumberProblem());
        return 1;
      }
      m.Read(text);
    }
    if (id != kIdOk && id != kIdCancel) return 0;
    EndDialog(d, id == kIdOk ? 1 : 0);
    return 1;
  };
  const int result = ModalResult(AppDialogBox(kExpandRateTemplate, owner, proc));
  if (result == 1) model = m;
  return result;
}

}  // namespace korvel
