/*
 * Edits the offset direction and value, held in the model until accepted, and two switches that
 * the model writes to the settings when clicked. Each handled command redraws the switches, since
 * direction and painted-only decide whether the boundary box is usable. On Cancel the switches are
 * carried back so that the caller's model agrees with the settings.
 */
#include "app/dialogs/offset_work_dialog.h"

#include "app/dialogs/dialog_glue.h"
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

// Directions other than 2 and 3 fall back to the normal button.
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
  auto fill = [](WindowHandle d, OffsetWorkModel& m) {
    CheckRadioButton(d, kIdNormal, kIdHorizontal, RadioOf(m.direction));
    SetDlgItemDouble(d, kIdValue, m.value);
    ShowSwitches(d, m);
  };
  auto read = [](WindowHandle d, OffsetWorkModel& m) {
    double v = 0;
    // The range is checked on the double, before the narrowing below: a typed 1e39 lies beyond the
    // float range and is refused.
    DialogProblem p = ReadDialogNumber(d, kIdValue, &v) ? m.ValidateValue(v) : NotANumberProblem();
    if (p.Any()) {
      ShowDialogProblem(d, p);
      return false;
    }
    m.value = static_cast<float>(v);
    m.Store();
    return true;
  };
  auto other = [](WindowHandle d, unsigned message, WParam w, LParam, OffsetWorkModel& m) -> LResult {
    if (message != kWmCommand) return 0;
    switch (LoWord(w)) {
      case kIdNormal:
        m.direction = 1;
        break;
      case kIdZAxis:
        m.direction = 2;
        break;
      case kIdHorizontal:
        m.direction = 3;
        break;
      case kIdPaintedOnly:
        m.SetPaintedOnly(IsDlgButtonChecked(d, kIdPaintedOnly) == kBstChecked);
        break;
      case kIdObscure:
        m.SetObscureBoundary(IsDlgButtonChecked(d, kIdObscure) == kBstChecked);
        break;
      default:
        return 0;
    }
    // Choosing the Z axis disables the boundary box but leaves its value; switching painted-only
    // off clears it, and its tick goes here.
    ShowSwitches(d, m);
    return 1;
  };
  auto keep = [](OffsetWorkModel& model, const OffsetWorkModel& m) {
    model.paintedOnly = m.paintedOnly;
    model.obscureBoundary = m.obscureBoundary;
  };
  return RunModelDialog(201, owner, model, fill, read, other, keep);
}

}  // namespace korvel
