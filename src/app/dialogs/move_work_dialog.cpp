#include "app/dialogs/move_work_dialog.h"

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
  MoveWorkModel work = model;
  LResult r =
      AppDialogBox(224, owner, [&](WindowHandle d, unsigned m, WParam w, LParam) -> LResult {
        if (m == kWmInitDialog) {
          for (int i = 0; i < 3; ++i) {
            SetDlgItemDouble(d, kShiftIds[i], work.shift[i]);
            SetDlgItemDouble(d, kPositionIds[i], work.position[i]);
          }
          ShowMode(d, work);
          return 1;
        }
        if (m != kWmCommand) return 0;
        switch (LoWord(w)) {
          case kIdShiftMode:
          case kIdPositionMode:
            // The two boxes act as a pair: a click chooses its mode, also when
            // it clicks a box already on.
            work.SetMode(LoWord(w) == kIdShiftMode ? 1 : 2);
            ShowMode(d, work);
            return 1;
          case kIdOk: {
            const int* ids = work.mode == 1 ? kShiftIds : kPositionIds;
            double v[3];
            for (int i = 0; i < 3; ++i)
              if (!ReadDialogNumber(d, ids[i], &v[i])) {
                ShowDialogProblem(d, NotANumberProblem());
                return 1;
              }
            for (int i = 0; i < 3; ++i) (work.mode == 1 ? work.shift : work.position)[i] = v[i];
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
      });
  model.mode = work.mode;
  if (r != 1) return 0;
  model = work;
  return 1;
}

}  // namespace korvel
