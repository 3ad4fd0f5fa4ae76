/*
 * Lets the user pick a turning axis, a centre and an angle. A click on an axis button changes the
 * model at once and refreshes which centre fields take input, while the numbers stay in their
 * fields until read takes and stores them. The same index 0 to 2 names an axis button, a centre
 * field and a coordinate.
 */
#include "app/dialogs/rotary_method_dialog.h"

#include "app/dialogs/dialog_glue.h"
#include "app/dialogs/dialog_templates.h"

namespace korvel {

namespace {
constexpr int kAxisIds[3] = {1141, 1142, 1143};
// 1148 lies between these ids but is the angle field, so the ids are listed and not counted up.
constexpr int kPivotIds[3] = {1146, 1147, 1149};
enum : int { kIdAngle = 1148 };

void ShowAxis(WindowHandle d, const RotaryMethodModel& m) {
  // The axis ids must stay consecutive, because CheckRadioButton clears every button from the
  // first to the last.
  CheckRadioButton(d, kAxisIds[0], kAxisIds[2], kAxisIds[m.EffectiveAxis()]);
  for (int i = 0; i < 3; ++i) EnableWindow(GetDlgItem(d, kPivotIds[i]), m.PivotEnabled(i));
}
}  // namespace

int ShowRotaryMethodDialog(WindowHandle owner, RotaryMethodModel& model) {
  auto fill = [](WindowHandle d, RotaryMethodModel& m) {
    if (!m.ZAxisOffered()) ShowWindow(GetDlgItem(d, kAxisIds[2]), kSwHide);
    m.axis = m.EffectiveAxis();
    for (int i = 0; i < 3; ++i) SetDlgItemDouble(d, kPivotIds[i], m.pivot[i]);
    SetDlgItemDouble(d, kIdAngle, m.angle);
    ShowAxis(d, m);
  };
  auto read = [](WindowHandle d, RotaryMethodModel& m) {
    // Numbers go into locals first and reach the model only when all of them have been read, so a
    // refused entry leaves the model unchanged. The field of the chosen axis is skipped and keeps
    // its old coordinate.
    double p[3] = {m.pivot[0], m.pivot[1], m.pivot[2]}, angle = 0;
    for (int i = 0; i < 3; ++i)
      if (m.PivotEnabled(i) && !ReadDialogNumber(d, kPivotIds[i], &p[i])) {
        ShowDialogProblem(d, NotANumberProblem());
        return false;
      }
    if (!ReadDialogNumber(d, kIdAngle, &angle)) {
      ShowDialogProblem(d, NotANumberProblem());
      return false;
    }
    for (int i = 0; i < 3; ++i) m.pivot[i] = p[i];
    m.angle = angle;
    m.Store();
    return true;
  };
  auto other = [](WindowHandle d, unsigned message, WParam w, LParam,
                  RotaryMethodModel& m) -> LResult {
    if (message != kWmCommand) return 0;
    for (int i = 0; i < 3; ++i)
      if (LoWord(w) == kAxisIds[i]) {
        m.SetAxis(i);
        ShowAxis(d, m);
        return 1;
      }
    return 0;
  };
  return RunModelDialog(235, owner, model, fill, read, other);
}

}  // namespace korvel
