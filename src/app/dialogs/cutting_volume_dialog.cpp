#include "app/dialogs/cutting_volume_dialog.h"

#include "app/dialogs/dialog_templates.h"

namespace korvel {

int ShowCuttingVolumeDialog(WindowHandle owner, CuttingVolumeModel& model) {
  LResult r =
      AppDialogBox(220, owner, [&](WindowHandle d, unsigned m, WParam w, LParam) -> LResult {
        if (m == kWmInitDialog) {
          SetDlgItemText(d, 1036, model.Text().c_str());
          return 1;
        }
        if (m == kWmCommand && (LoWord(w) == kIdOk || LoWord(w) == kIdCancel)) {
          EndDialog(d, LoWord(w) == kIdOk ? 1 : 0);
          return 1;
        }
        return 0;
      });
  return r == 1 ? 1 : 0;
}

}  // namespace korvel
