/*
 * Shows one point in three number fields labelled with the model's axis letters and reads it back
 * at OK.
 */
#include "app/dialogs/control_point_dialog.h"

#include "app/dialogs/dialog_glue.h"
#include "app/dialogs/dialog_templates.h"

namespace korvel {

namespace {
constexpr int kLetterIds[3] = {1189, 1190, 1191};
constexpr int kValueIds[3] = {156, 157, 158};
}  // namespace

int ShowControlPointDialog(WindowHandle owner, ControlPointModel& model) {
  auto fill = [](WindowHandle d, ControlPointModel& m) {
    for (int i = 0; i < 3; ++i) {
      SetDlgItemText(d, kLetterIds[i], m.AxisLabel(i).c_str());
      SetDlgItemDouble(d, kValueIds[i], m.point[i]);
    }
  };
  // All three numbers are collected in p before the model is touched. Storing them one by one
  // would leave X changed when Y is refused.
  auto read = [](WindowHandle d, ControlPointModel& m) {
    double p[3];
    for (int i = 0; i < 3; ++i)
      if (!ReadDialogNumber(d, kValueIds[i], &p[i])) {
        ShowDialogProblem(d, NotANumberProblem());
        return false;
      }
    for (int i = 0; i < 3; ++i) m.point[i] = p[i];
    return true;
  };
  return RunModelDialog(155, owner, model, fill, read, kNoOtherMessages);
}

}  // namespace korvel
