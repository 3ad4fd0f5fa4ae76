#include "app/dialogs/merge_work_dialog.h"

#include "app/dialogs/dialog_templates.h"

namespace korvel {

namespace {
enum : int { kIdHigher = 1364, kIdLower = 1365 };
}

int ShowMergeWorkDialog(WindowHandle owner, MergeWorkModel& model) {
  MergeWorkModel work = model;
  LResult r =
      AppDialogBox(278, owner, [&](WindowHandle d, unsigned m, WParam w, LParam) -> LResult {
        if (m == kWmInitDialog) {
          CheckRadioButton(d, kIdHigher, kIdLower, work.preference < 0 ? kIdLower : kIdHigher);
          return 1;
        }
        if (m != kWmCommand) return 0;
        switch (LoWord(w)) {
          case kIdHigher:
          case kIdLower:
            work.preference = LoWord(w) == kIdLower ? -1 : 1;
            return 1;
          case kIdOk:
            work.Store();
            EndDialog(d, 1);
            return 1;
          case kIdCancel:
            EndDialog(d, 0);
            return 1;
          default:
            return 0;
        }
      });
  if (r != 1) return 0;
  model = work;
  return 1;
}

}  // namespace korvel
