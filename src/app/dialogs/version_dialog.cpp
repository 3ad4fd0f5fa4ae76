/*
 * Shows the machine's figures in a modal dialog and keeps the changing ones current by a timer.
 * The start writes all texts and sets the timer, and a tick writes only the free amounts and the
 * window count. OK and Cancel stop the timer before the dialog ends.
 */
#include "app/dialogs/version_dialog.h"

#include "app/dialogs/dialog_glue.h"
#include "app/dialogs/dialog_templates.h"
#include "app/dialogs/version_model.h"

namespace korvel {

namespace {

// Every call gathers all the figures again; the flag only decides whether the fixed ones are
// written too.
void ShowTexts(WindowHandle d, bool all) {
  const VersionTexts t = CurrentVersionTexts(d);
  if (all) {
    SetDlgItemText(d, kIdVersionProduct, kProductTitle);
    SetDlgItemText(d, kIdVersionNumber, kProductVersion);
    SetDlgItemText(d, kIdVersionOs, t.os.c_str());
    SetDlgItemText(d, kIdVersionWorkSize, t.workSize.c_str());
    SetDlgItemText(d, kIdVersionPhysicalTotal, t.physicalTotal.c_str());
    SetDlgItemText(d, kIdVersionVirtualTotal, t.virtualTotal.c_str());
  }
  SetDlgItemText(d, kIdVersionPhysicalFree, t.physicalFree.c_str());
  SetDlgItemText(d, kIdVersionVirtualFree, t.virtualFree.c_str());
  SetDlgItemText(d, kIdVersionWindows, t.windows.c_str());
}

}  // namespace

int ShowVersionDialog(WindowHandle owner) {
  auto proc = [](WindowHandle d, unsigned message, WParam wParam, LParam) -> LResult {
    if (message == kWmInitDialog) {
      ShowTexts(d, true);
      SetTimer(d, kVersionTimerId, kVersionTimerMs);
      return 1;
    }
    if (message == kWmTimer && wParam == kVersionTimerId) {
      ShowTexts(d, false);
      return 1;
    }
    if (message != kWmCommand || HiWord(wParam) != kBnClicked) return 0;
    const int id = LoWord(wParam);
    if (id != kIdOk && id != kIdCancel) return 0;
    // Stopped while d still exists, since the timer belongs to that window.
    KillTimer(d, kVersionTimerId);
    EndDialog(d, id == kIdOk ? 1 : 0);
    return 1;
  };
  return ModalResult(AppDialogBox(kVersionTemplate, owner, proc));
}

}  // namespace korvel
