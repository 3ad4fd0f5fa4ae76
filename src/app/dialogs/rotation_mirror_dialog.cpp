/*
 * Offers five turns and mirrors as radio buttons and hands each click straight to SetCode, so
 * there is nothing to read at OK.
 */
#include "app/dialogs/rotation_mirror_dialog.h"

#include "app/dialogs/dialog_glue.h"
#include "app/dialogs/dialog_templates.h"

namespace korvel {

namespace {
// By code 1-5.
constexpr int kCodeIds[5] = {1040, 1041, 1042, 1038, 1039};
}  // namespace

int ShowRotationMirrorDialog(WindowHandle owner, RotationMirrorModel& model) {
  auto fill = [](WindowHandle d, RotationMirrorModel& m) {
    // Codes count from 1 and the table from 0: code 4 marks button 1038. The code must lie in 1 to
    // 5, which FromSettings and SetCode see to.
    CheckRadioButton(d, 1038, 1042, kCodeIds[m.code - 1]);
  };
  auto other = [](WindowHandle, unsigned message, WParam w, LParam,
                  RotationMirrorModel& m) -> LResult {
    if (message != kWmCommand) return 0;
    for (int i = 0; i < 5; ++i)
      if (LoWord(w) == kCodeIds[i]) {
        // The reverse of the lookup in fill: button 1042 is found at i = 2 and gives code 3.
        m.SetCode(i + 1);
        return 1;
      }
    return 0;
  };
  // The click stores the code: it stands after Cancel too.
  auto keep = [](RotationMirrorModel& model, const RotationMirrorModel& m) { model = m; };
  return RunModelDialog(223, owner, model, fill, kNothingToRead, other, keep);
}

}  // namespace korvel
