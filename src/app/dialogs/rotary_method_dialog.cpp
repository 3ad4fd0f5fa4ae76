#include "app/dialogs/rotary_method_dialog.h"

#include "app/dialogs/dialog_templates.h"

namespace korvel {

namespace {
constexpr int kAxisIds[3] = {1141, 1142, 1143};
constexpr int kPivotIds[3] = {1146, 1147, 1149};
enum : int { kIdAngle = 1148 };

void ShowAxis(WindowHandle d, const RotaryMethodModel& m) {
  CheckRadioButton(d, kAxisIds[0], kAxisIds[2], kAxisIds[m.EffectiveAxis()]);
  for (int i = 0; i < 3; ++i) EnableWindow(GetDlgItem(d, kPivotIds[i]), m.PivotEnabled(i));
}
}  // namespace

int ShowRotaryMethodDialog(WindowHandle owner, RotaryMethodModel& model) {
  RotaryMethodModel work = model;
  LResult r =
      AppDialogBox(235, owner, [&](WindowHandle d, unsigned m, WParam w, LParam) -> LResult {
        if (m == kWmInitDialog) {
          if (!work.ZAxisOffered()) ShowWindow(GetDlgItem(d, kAxisIds[2]), kSwHide);
          work.axis = work.EffectiveAxis();
          for (int i = 0; i < 3; ++i) SetDlgItemDouble(d, kPivotIds[i], work.pivot[i]);
          SetDlgItemDouble(d, kIdAngle, work.angle);
          ShowAxis(d, work);
          return 1;
        }
        if (m != kWmCommand) return 0;
        const int id = LoWord(w);
        for (int i = 0; i < 3; ++i)
          if (id == kAxisIds[i]) {
            work.SetAxis(i);
            ShowAxis(d, work);
            return 1;
          }
        if (id == kIdOk) {
          double p[3] = {work.pivot[0], work.pivot[1], work.pivot[2]}, angle = 0;
          for (int i = 0; i < 3; ++i)
            if (work.PivotEnabled(i) && !ReadDialogNumber(d, kPivotIds[i], &p[i])) {
              ShowDialogProblem(d, NotANumberProblem());
              return 1;
            }
          if (!ReadDialogNumber(d, kIdAngle, &angle)) {
            ShowDialogProblem(d, NotANumberProblem());
            return 1;
          }
          for (int i = 0; i < 3; ++i) work.pivot[i] = p[i];
          work.angle = angle;
          work.Store();
          EndDialog(d, 1);
          return 1;
        }
        if (id == kIdCancel) {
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
