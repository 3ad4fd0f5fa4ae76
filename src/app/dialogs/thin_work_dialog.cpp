#include "app/dialogs/thin_work_dialog.h"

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
  ThinWorkModel work = model;
  LResult r =
      AppDialogBox(279, owner, [&](WindowHandle d, unsigned m, WParam w, LParam) -> LResult {
        switch (m) {
          case kWmInitDialog:
            SetDlgItemInt(d, kIdCount, static_cast<unsigned>(work.count), true);
            CheckRadioButton(d, kIdXAdd, kIdXCut, work.xAdd ? kIdXAdd : kIdXCut);
            CheckRadioButton(d, kIdYAdd, kIdYCut, work.yAdd ? kIdYAdd : kIdYCut);
            ShowEstimate(d, work);
            SetTimer(d, kEstimateTimer, 100);
            return 1;
          case kWmTimer:
            if (w == kEstimateTimer) ShowEstimate(d, work);
            return 1;
          case kWmVScroll: {
            int n = TypedCount(d);
            n = LoWord(w) == kSbLineUp     ? work.SpinUp(n)
                : LoWord(w) == kSbLineDown ? work.SpinDown(n)
                                           : n;
            SetDlgItemInt(d, kIdCount, static_cast<unsigned>(n), true);
            return 1;
          }
          case kWmDestroy:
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
            work.xAdd = LoWord(w) == kIdXAdd;
            return 1;
          case kIdYAdd:
          case kIdYCut:
            work.yAdd = LoWord(w) == kIdYAdd;
            return 1;
          case kIdOk: {
            int n = TypedCount(d);
            if (n < 2) {
              ShowDialogProblem(d, ThinWorkModel::CountProblem());
              SetDlgItemInt(d, kIdCount, 2, true);
              return 1;
            }
            work.count = n;
            work.Store();
            KillTimer(d, kEstimateTimer);
            EndDialog(d, 1);
            return 1;
          }
          case kIdCancel:
            KillTimer(d, kEstimateTimer);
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
