#include "app/dialogs/reverse_setting_dialog.h"

#include "app/dialogs/dialog_templates.h"

namespace korvel {

namespace {
enum : int { kIdX = 161, kIdY = 162 };
constexpr int kKeepIds[3] = {1330, 1331, 1332};
}  // namespace

int ShowReverseSettingDialog(WindowHandle owner, ReverseSettingModel& model) {
  ReverseSettingModel work = model;
  LResult r =
      AppDialogBox(159, owner, [&](WindowHandle d, unsigned m, WParam w, LParam) -> LResult {
        int* keeps[3] = {&work.keepPaint, &work.keepPenColour, &work.keepCutDirection};
        if (m == kWmInitDialog) {
          CheckRadioButton(d, kIdX, kIdY, work.direction == 2 ? kIdY : kIdX);
          for (int i = 0; i < 3; ++i) {
            CheckDlgButton(d, kKeepIds[i], *keeps[i] ? kBstChecked : kBstUnchecked);
            EnableWindow(GetDlgItem(d, kKeepIds[i]), work.KeepsEnabled());
          }
          return 1;
        }
        if (m != kWmCommand) return 0;
        if (LoWord(w) == kIdOk) {
          work.direction = IsDlgButtonChecked(d, kIdY) == kBstChecked ? 2 : 1;
          for (int i = 0; i < 3; ++i) *keeps[i] = IsDlgButtonChecked(d, kKeepIds[i]) == kBstChecked;
          work.Store();
          EndDialog(d, 1);
          return 1;
        }
        if (LoWord(w) == kIdCancel) {
          EndDialog(d, 0);
          return 1;
        }
        return 0;
      });
  if (r != 1) return 0;
  model = work;
  return 1;
}

}  // namespace korvel
