/*
 * Runs the block skip dialog on the caller's model: fill shows the switches as check marks, and
 * each click flips one and redraws its mark.
 */
#include "app/dialogs/block_skip_dialog.h"

#include "app/dialogs/dialog_glue.h"
#include "app/dialogs/dialog_templates.h"

namespace korvel {

int ShowBlockSkipDialog(WindowHandle owner, BlockSkipModel& model) {
  auto fill = [](WindowHandle d, BlockSkipModel& m) {
    for (int n = 1; n <= 9; ++n) MarkCheck(d, BlockSkipCheckId(n), m.switches[n] != 0);
  };
  auto click = [](WindowHandle d, int id, BlockSkipModel& m) -> LResult {
    // Relies on consecutive ids: kBlockSkipFirstId + 8 gives switch 9.
    const int n = id - kBlockSkipFirstId + 1;
    if (n < 1 || n > 9) return 0;
    m.Flip(n);
    MarkCheck(d, id, m.switches[n] != 0);
    return 1;
  };
  return RunModelDialog(kBlockSkipTemplate, owner, model, fill, kNothingToRead,
                        OnButtonClick(click));
}

}  // namespace korvel
