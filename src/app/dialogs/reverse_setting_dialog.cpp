/*
 * Shows the turn-over direction and three keep marks, then reads the controls back into the model
 * and stores it.
 */
#include "app/dialogs/reverse_setting_dialog.h"

#include <array>

#include "app/dialogs/dialog_glue.h"
#include "app/dialogs/dialog_templates.h"

namespace korvel {

namespace {
enum : int { kIdX = 161, kIdY = 162 };
constexpr int kKeepIds[3] = {1330, 1331, 1332};
}  // namespace

int ShowReverseSettingDialog(WindowHandle owner, ReverseSettingModel& model) {
  // The order must match kKeepIds, since fill and read pair box i with pointer i: 1330 goes with
  // keepPaint, 1332 with keepCutDirection.
  auto keeps = [](ReverseSettingModel& m) {
    return std::array<int*, 3>{&m.keepPaint, &m.keepPenColour, &m.keepCutDirection};
  };
  auto fill = [keeps](WindowHandle d, ReverseSettingModel& m) {
    CheckRadioButton(d, kIdX, kIdY, m.direction == 2 ? kIdY : kIdX);
    for (int i = 0; i < 3; ++i) {
      CheckDlgButton(d, kKeepIds[i], *keeps(m)[i] ? kBstChecked : kBstUnchecked);
      // A disabled box still shows its mark and read takes it back, so loading a facet file leaves
      // the stored marks on or off as they were.
      EnableWindow(GetDlgItem(d, kKeepIds[i]), m.KeepsEnabled());
    }
  };
  auto read = [keeps](WindowHandle d, ReverseSettingModel& m) {
    m.direction = IsDlgButtonChecked(d, kIdY) == kBstChecked ? 2 : 1;
    for (int i = 0; i < 3; ++i) *keeps(m)[i] = IsDlgButtonChecked(d, kKeepIds[i]) == kBstChecked;
    m.Store();
    return true;
  };
  return RunModelDialog(159, owner, model, fill, read, kNoOtherMessages);
}

}  // namespace korvel
