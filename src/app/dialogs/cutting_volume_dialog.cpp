/*
 * Shows the model's volume text in one control, with nothing to read back and no other messages to
 * handle.
 */
#include "app/dialogs/cutting_volume_dialog.h"

#include "app/dialogs/dialog_glue.h"

namespace korvel {

int ShowCuttingVolumeDialog(WindowHandle owner, CuttingVolumeModel& model) {
  auto fill = [](WindowHandle d, CuttingVolumeModel& m) {
    SetDlgItemText(d, 1036, m.Text().c_str());
  };
  return RunModelDialog(220, owner, model, fill, kNothingToRead, kNoOtherMessages);
}

}  // namespace korvel
