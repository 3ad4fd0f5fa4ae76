/*
 * Asks for the thinning count and the edge choices, and shows the expected file sizes while the
 * user edits. A timer recomputes the sizes from the typed count and the model's edge flags, so no
 * edit or click has to refresh them itself. The count stays in its field until OK, while the edge
 * flags follow each click.
 */
#include "app/dialogs/thin_work_dialog.h"

#include "app/dialogs/dialog_glue.h"
#include "app/dialogs/dialog_templates.h"
#include "settings/services/shell_services.h"

namespace korvel {

namespace {
enum : int {
  kIdCount = 1000,
  kIdXAdd = 1004,
  kIdXCut = 1005,
  kIdYAdd = 1006,
  kIdYCut = 1007,
  kIdDmfSize = 1008,
  kIdDmeSize = 1009,
  kIdSpin = 1349,
};
constexpr unsigned kEstimateTimer = 1;

// Gives 0 when the field cannot be read as a number; read then refuses it and Estimate counts it
// as 1.
int TypedCount(WindowHandle d) {
  int n = 0;
  return ReadDialogInt(d, kIdCount, &n) ? n : 0;
}

void ShowEstimate(WindowHandle d, const ThinWorkModel& m) {
  ThinEstimate e = m.Estimate(TypedCount(d));
  std::string dmf = std::string(UiText("DMFサイズ =", "DMF Size =")) + " " +
                    WithThousandsSeparators(e.dmfBytes) + " Bytes";
  std::string dme = std::string(UiText("DMEサイズ >", "DME Size >")) + " " +
                    WithThousandsSeparators(e.dmeBytes) + " Bytes";
  SetDlgItemText(d, kIdDmfSize, dmf.c_str());
  SetDlgItemText(d, kIdDmeSize, dme.c_str());
}
}  // namespace

int ShowThinWorkDialog(WindowHandle owner, ThinWorkModel& model) {
  auto fill = [](WindowHandle d, ThinWorkModel& m) {
    SetDlgItemInt(d, kIdCount, static_cast<unsigned>(m.count), true);
    CheckRadioButton(d, kIdXAdd, kIdXCut, m.xAdd ? kIdXAdd : kIdXCut);
    CheckRadioButton(d, kIdYAdd, kIdYCut, m.yAdd ? kIdYAdd : kIdYCut);
    // Shown once here so that the sizes are not blank until the first tick, 100 ms later.
    ShowEstimate(d, m);
    SetTimer(d, kEstimateTimer, 100);
  };
  auto read = [](WindowHandle d, ThinWorkModel& m) {
    int n = TypedCount(d);
    // A refused count is replaced by 2, the smallest one accepted, so the next OK can pass.
    if (n < 2) {
      ShowDialogProblem(d, ThinWorkModel::CountProblem());
      SetDlgItemInt(d, kIdCount, 2, true);
      return false;
    }
    m.count = n;
    m.Store();
    KillTimer(d, kEstimateTimer);
    return true;
  };
  auto other = [](WindowHandle d, unsigned message, WParam w, LParam, ThinWorkModel& m) -> LResult {
    switch (message) {
      case kWmTimer:
        if (w == kEstimateTimer) ShowEstimate(d, m);
        return 1;
      // Steps from the typed count, not from m.count: 5 becomes 6 on line-up and 4 on line-down,
      // and 2 stays 2 on line-down. Other scroll codes write the count back as it was read.
      case kWmVScroll: {
        int n = TypedCount(d);
        n = LoWord(w) == kSbLineUp     ? m.SpinUp(n)
            : LoWord(w) == kSbLineDown ? m.SpinDown(n)
                                       : n;
        SetDlgItemInt(d, kIdCount, static_cast<unsigned>(n), true);
        return 1;
      }
      case kWmDestroy:
        // Also the end of a cancelled dialog.
        KillTimer(d, kEstimateTimer);
        return 1;
      case kWmCommand:
        break;
      default:
        return 0;
    }
    switch (LoWord(w)) {
      case kIdXAdd:
      case kIdXCut:
        // Only the flag changes here; the sizes follow at the next timer tick.
        m.xAdd = LoWord(w) == kIdXAdd;
        return 1;
      case kIdYAdd:
      case kIdYCut:
        m.yAdd = LoWord(w) == kIdYAdd;
        return 1;
      default:
        return 0;
    }
  };
  return RunModelDialog(279, owner, model, fill, read, other);
}

}  // namespace korvel
