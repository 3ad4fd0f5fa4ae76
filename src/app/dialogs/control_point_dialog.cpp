#include "app/dialogs/control_point_dialog.h"

#include "app/dialogs/dialog_templates.h"

namespace korvel {

namespace {
constexpr int kLetterIds[3] = {1189, 1190, 1191};
constexpr int kValueIds[3] = {156, 157, 158};
}  // namespace

int ShowControlPointDialog(WindowHandle owner, ControlPointModel& model) {
  ControlPointModel work = model;
  LResult r =
      AppDialogBox(155, owner, [&](WindowHandle d, unsigned m, WParam w, LParam) -> LResult {
        if (m == kWmInitDialog) {
          for (int i = 0; i < 3; ++i) {
            SetDlgItemText(d, kLetterIds[i], work.AxisLabel(i).c_str());
            SetDlgItemDouble(d, kValueIds[i], work.point[i]);
          }
          return 1;
        }
        if (m != kWmCommand) return 0;
        if (LoWord(w) == kIdOk) {
          double p[3];
          for (int i = 0; i < 3; ++i)
            if (!ReadDialogNumber(d, kValueIds[i], &p[i])) {
              ShowDialogProblem(d, NotANumberProblem());
              return 1;
            }
          for (int i = 0; i < 3; ++i) work.point[i] = p[i];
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
