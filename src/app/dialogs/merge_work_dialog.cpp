/*
 * Lets the user pick the higher or the lower surface; the choice stays in the dialog's model until
 * read stores it.
 */
#include "app/dialogs/merge_work_dialog.h"

#include "app/dialogs/dialog_glue.h"
#include "app/dialogs/dialog_templates.h"

namespace korvel {

namespace {
enum : int { kIdHigher = 1364, kIdLower = 1365 };
}

int ShowMergeWorkDialog(WindowHandle owner, MergeWorkModel& model) {
  auto fill = [](WindowHandle d, MergeWorkModel& m) {
    // Any value that is not negative shows as higher, matching how the model loads and stores it.
    CheckRadioButton(d, kIdHigher, kIdLower, m.preference < 0 ? kIdLower : kIdHigher);
  };
  auto read = [](WindowHandle, MergeWorkModel& m) {
    m.Store();
    return true;
  };
  auto other = [](WindowHandle, unsigned message, WParam w, LParam, MergeWorkModel& m) -> LResult {
    // The message is tested first because w holds a control id only for a command.
    if (message != kWmCommand || (LoWord(w) != kIdHigher && LoWord(w) != kIdLower)) return 0;
    m.preference = LoWord(w) == kIdLower ? -1 : 1;
    return 1;
  };
  return RunModelDialog(278, owner, model, fill, read, other);
}

}  // namespace korvel
