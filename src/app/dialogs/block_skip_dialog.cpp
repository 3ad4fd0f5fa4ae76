#include "app/dialogs/block_skip_dialog.h"

#include "app/dialogs/dialog_glue.h"
#include "app/dialogs/dialog_templates.h"

namespace korvel {

int ShowBlockSkipDialog(WindowHandle owner, BlockSkipModel& model) {
  BlockSkipModel m = model;
  auto proc = [&m](WindowHandle d, unsigned message, WParam wParam, LParam) -> LResult {
    if (message == kWmInitDialog) {
      for (int n = 1; n <= 9; ++n) MarkCheck(d, BlockSkipCheckId(n), m.switches[n] != 0);
      return 1;
    }
    if (message != kWmCommand || HiWord(wParam) != kBnClicked) return 0;
    const int id = LoWord(wParam);
    if (id == kIdOk || id == kIdCancel) {
      EndDialog(d, id == kIdOk ? 1 : 0);
      return 1;
    }
    const int n = id - kBlockSkipFirstId + 1;
    if (n < 1 || n > 9) return 0;
    m.Flip(n);
    MarkCheck(d, id, m.switches[n] != 0);
    return 1;
  };
  const int result = ModalResult(AppDialogBox(kBlockSkipTemplate, owner, proc));
  if (result == 1) model = m;
  return result;
}

}  // namespace korvel
