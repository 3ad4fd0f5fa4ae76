/*
 * Edits the work coordinates a page at a time through callbacks given to RunModelDialog. One set
 * of controls serves every page, so the texts shown are read into the model before m.page changes
 * and the new page is painted. The check box works on gSettingsDialogState directly and not on the
 * model.
 */
#include "app/dialogs/work_coordinate_dialog.h"

#include "app/dialogs/dialog_glue.h"
#include "app/dialogs/dialog_templates.h"
#include "app/shell/settings_dialog_state.h"
#include "app/shell/system_information.h"

namespace korvel {

namespace {

void PaintPage(WindowHandle d, const WorkCoordinateModel& m) {
  for (int r = 1; r <= kWorkRowsPerPage; ++r) {
    SetDlgItemText(d, WorkRowLabelId(r), m.RowLabel(r).c_str());
    for (int a = 0; a < 3; ++a) SetDlgItemText(d, WorkFieldId(r, a), m.FieldText(r, a).c_str());
  }
}

void ReadPage(WindowHandle d, WorkCoordinateModel& m) {
  for (int r = 1; r <= kWorkRowsPerPage; ++r)
    for (int a = 0; a < 3; ++a) m.ReadField(r, a, GetDlgItemText(d, WorkFieldId(r, a)));
}

// The row and axis of a field id, or false.
bool FieldOf(int id, int* r, int* a) {
  // Field ids run three to a row from row 1, axis 0: id 1294 gives k = 4, so row 2 and axis 1.
  const int k = id - WorkFieldId(1, 0);
  if (k < 0 || k >= 3 * kWorkRowsPerPage) return false;
  *r = k / 3 + 1;
  *a = k % 3;
  return true;
}

}  // namespace

int ShowWorkCoordinateDialog(WindowHandle owner, WorkCoordinateModel& model) {
  auto fill = [](WindowHandle d, WorkCoordinateModel& m) {
    // Has to agree with the list item selected below, or the fields would show another page than
    // the list.
    m.page = 0;
    EnableDialogTheme(d);
    for (int a = 0; a < 3; ++a) {
      const char letter[2] = {m.axisLetters[a], '\0'};
      SetDlgItemText(d, kIdWorkAxisLetterX + a, letter);
    }
    for (int t = 0; t < kWorkPageCount; ++t)
      SendDlgItemMessage(d, kIdWorkTab, kCbAddString, 0,
                         reinterpret_cast<LParam>(WorkCoordinateModel::TabLabel(t).c_str()));
    SendDlgItemMessage(d, kIdWorkTab, kCbSetCurSel, 0, 0);
    MarkCheck(d, kIdWorkModifyCtl, gSettingsDialogState.modifyCtlFile != 0);
    PaintPage(d, m);
  };
  auto read = [](WindowHandle d, WorkCoordinateModel& m) {
    ReadPage(d, m);
    return true;
  };
  auto other = [](WindowHandle d, unsigned message, WParam wParam, LParam,
                  WorkCoordinateModel& m) -> LResult {
    if (message != kWmCommand) return 0;
    const int id = LoWord(wParam);
    const int code = HiWord(wParam);
    int r = 0, a = 0;
    if (FieldOf(id, &r, &a)) {
      if (code != kEnKillFocus) return 0;
      m.ReadField(r, a, GetDlgItemText(d, id));
      // Shown again so that an expression gives way to its value: after 10+5 the field shows 15.
      SetDlgItemText(d, id, m.FieldText(r, a).c_str());
      return 1;
    }
    if (id == kIdWorkTab) {
      // Read while m.page is still the old page; after the change these texts would land in the
      // new page's entries.
      ReadPage(d, m);
      if (code == kCbnSelChange) {
        const auto sel = SendDlgItemMessage(d, kIdWorkTab, kCbGetCurSel, 0, 0);
        // With nothing selected the index is negative; the page then stays and is painted again.
        if (sel >= 0 && sel < kWorkPageCount) m.page = static_cast<int>(sel);
        PaintPage(d, m);
      }
      return 1;
    }
    if (code != kBnClicked || id != kIdWorkModifyCtl) return 0;
    // The switch changes the shared state at the click, without waiting for OK.
    gSettingsDialogState.modifyCtlFile = gSettingsDialogState.modifyCtlFile ? 0 : 1;
    MarkCheck(d, kIdWorkModifyCtl, gSettingsDialogState.modifyCtlFile != 0);
    return 1;
  };
  return RunModelDialog(kWorkCoordinateTemplate, owner, model, fill, read, other);
}

}  // namespace korvel
