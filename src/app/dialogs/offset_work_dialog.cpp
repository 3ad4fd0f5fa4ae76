#include "app/dialogs/offset_work_dialog.h"

#include "app/dialogs/dialog_templates.h"

namespace korvel {

namespace {
enum : int {
  kIdNormal = 204,
  kIdZAxis = 205,
  kIdValue = 206,
  kIdHorizontal = 207,
  kIdPaintedOnly = 1264,
  kIdObscure = 1265,
};

int RadioOf(int direction) {
  return direction == 2 ? kIdZAxis : direction == 3 ? kIdHorizontal : kIdNormal;
}

void ShowSwitches(WindowHandle d, const OffsetWorkModel& m) {
  CheckDlgButton(d, kIdPaintedOnly, m.paintedOnly ? kBstChecked : kBstUnchecked);
  CheckDlgButton(d, kIdObscure, m.obscureBoundary ? kBstChecked : kBstUnchecked);
  EnableWindow(GetDlgItem(d, kIdObscure), m.ObscureEnabled());
}
}  // namespace

int ShowOffsetWorkDialog(WindowHandle owner, OffsetWorkModel& model) {
  OffsetWorkModel work = model;
  LResult r =
      AppDialogBox(201, owner, [&](WindowHandle d, unsigned m, WParam w, LParam) -> LResult {
        if (m == kWmInitDialog) {
          CheckRadioButton(d, kIdNormal, kIdHorizontal, RadioOf(work.direction));
          SetDlgItemDouble(d, kIdValue, work.value);
          ShowSwitches(d, work);
          return 1;
        }
        if (m != kWmCommand) return 0;
        switch (LoWord(w)) {
          case kIdNormal:
            work.direction = 1;
            break;
          case kIdZAxis:
            work.direction = 2;
            break;
          case kIdHorizontal:
            work.direction = 3;
            break;
          case kIdPaintedOnly:
            work.SetPaintedOnly(IsDlgButtonChecked(d, kIdPaintedOnly) == kBstChecked);
            break;
          case kIdObscure:
            work.SetObscureBoundary(IsDlgButtonChecked(d, kIdObscure) == kBstChecked);
            break;
          case kIdOk: {
            double v = 0;
            DialogProblem p =
                ReadDialogNumber(d, kIdValue, &v) ? work.ValidateValue(v) : NotANumberProblem();
            if (p.Any()) {
              ShowDialogProblem(d, p);
              return 1;
            }
            work.value = static_cast<float>(v);
            work.Store();
            EndDialog(d, 1);
            return 1;
          }
          case kIdCancel:
            EndDialog(d, 0);
            return 1;
          default:
            return 0;
        }
        ShowSwitches(d, work);
        return 1;
      });
  model.paintedOnly = work.paintedOnly;
  model.obscureBoundary = work.obscureBoundary;
  if (r != 1) return 0;
  model = work;
  return 1;
}

}  // namespace korvel
