/*
 * Edits either a shift or a target position, three numbers each, with the mode deciding which row
 * of fields is enabled and read. A mode click goes through SetMode, which changes the settings at
 * once, while the numbers are stored only after all three have been read. On Cancel the mode is
 * carried back to the caller's model so that it agrees with the settings.
 */
#include "app/dialogs/move_work_dialog.h"

#include "app/dialogs/dialog_glue.h"
#include "app/dialogs/dialog_templates.h"

namespace korvel {

namespace {
enum : int { kIdShiftMode = 1043, kIdPositionMode = 1044 };
constexpr int kShiftIds[3] = {1045, 1046, 1047};
// Y is 1050 and Z 1049, as the template numbers them.
constexpr int kPositionIds[3] = {1048, 1050, 1049};

void ShowMode(WindowHandle d, const MoveWorkModel& m) {
  CheckDlgButton(d, kIdShiftMode, m.mode == 1 ? kBstChecked : kBstUnchecked);
  CheckDlgButton(d, kIdPositionMode, m.mode == 2 ? kBstChecked : kBstUnchecked);
  for (int i = 0; i < 3; ++i) {
    EnableWindow(GetDlgItem(d, kShiftIds[i]), m.ShiftEnabled());
    EnableWindow(GetDlgItem(d, kPositionIds[i]), m.PositionEnabled());
  }
}
}  // namespace

int ShowMoveWorkDialog(WindowHandle owner, MoveWorkModel& model) {
  auto fill = [](WindowHandle d, MoveWorkModel& m) {
    for (int i = 0; i < 3; ++i) {
      SetDlgItemDouble(d, kShiftIds[i], m.shift[i]);
      SetDlgItemDouble(d, kPositionIds[i], m.position[i]);
    }
    ShowMode(d, m);
  };
  auto read = [](WindowHandle d, MoveWorkModel& m) {
    const int* ids = m.mode == 1 ? kShiftIds : kPositionIds;
    // The numbers wait here until all three are read; a bad Z leaves the model's X and Y as they
    // were.
    double v[3];
    for (int i = 0; i < 3; ++i)
      if (!ReadDialogNumber(d, ids[i], &v[i])) {
        ShowDialogProblem(d, NotANumberProblem());
        return false;
      }
    for (int i = 0; i < 3; ++i) (m.mode == 1 ? m.shift : m.position)[i] = v[i];
    m.Store();
    return true;
  };
  auto other = [](WindowHandle d, unsigned message, WParam w, LParam, MoveWorkModel& m) -> LResult {
    if (message != kWmCommand || (LoWord(w) != kIdShiftMode && LoWord(w) != kIdPositionMode))
      return 0;
    // The two boxes act as a pair: a click chooses its mode, also when it
    // clicks a box already on.
    m.SetMode(LoWord(w) == kIdShiftMode ? 1 : 2);
    ShowMode(d, m);
    return 1;
  };
  // Only the mode goes back; typed numbers that were not accepted are dropped.
  auto keep = [](MoveWorkModel& model, const MoveWorkModel& m) { model.mode = m.mode; };
  return RunModelDialog(224, owner, model, fill, read, other, keep);
}

}  // namespace korvel
