#include "app/dialogs/rotation_mirror_dialog.h"

#include "app/dialogs/dialog_templates.h"

namespace korvel {

namespace {
// By code 1-5.
constexpr int kCodeIds[5] = {1040, 1041, 1042, 1038, 1039};
}  // namespace

int ShowRotationMirrorDialog(WindowHandle owner, RotationMirrorModel& model) {
  RotationMirrorModel work = model;
  LResult r =
      AppDialogBox(223, owner, [&](WindowHandle d, unsigned m, WParam w, LParam) -> LResult {
        if (m == kWmInitDialog) {
          CheckRadioButton(d, 1038, 1042, kCodeIds[work.code - 1]);
          return 1;
        }
        if (m != kWmCommand) return 0;
        for (int i = 0; i < 5; ++i)
          if (LoWord(w) == kCodeIds[i]) {
            work.SetCode(i + 1);
            return 1;
          }
        if (LoWord(w) == kIdOk || LoWord(w) == kIdCancel) {
          EndDialog(d, LoWord(w) == kIdOk ? 1 : 0);
          return 1;
        }
        return 0;
      });
  model = work;
  return r == 1 ? 1 : 0;
}

}  // namespace korvel
