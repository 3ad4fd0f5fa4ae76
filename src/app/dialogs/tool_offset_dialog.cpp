#include "app/dialogs/tool_offset_dialog.h"

#include "app/dialogs/dialog_glue.h"
#include "app/dialogs/dialog_templates.h"
#include "app/shell/settings_dialog_state.h"
#include "app/shell/system_information.h"

namespace korvel {

namespace {

void PaintPage(WindowHandle d, const ToolOffsetModel& m) {
  for (int r = 1; r <= kOffsetRowsPerPage; ++r) {
    SetDlgItemText(d, OffsetRowLabelId(r), m.RowLabel(r).c_str());
    SetDlgItemText(d, OffsetRowValueId(r), m.OffsetText(r).c_str());
    SetDlgItemText(d, OffsetRowWearId(r), m.WearText(r).c_str());
    EnableItem(d, OffsetRowValueId(r), m.RowUsed(r));
    EnableItem(d, OffsetRowWearId(r), m.RowUsed(r) && m.WearEnabled());
  }
}

void ReadPage(WindowHandle d, ToolOffsetModel& m) {
  for (int r = 1; r <= kOffsetRowsPerPage; ++r)
    m.ReadRow(r, GetDlgItemText(d, OffsetRowValueId(r)), GetDlgItemText(d, OffsetRowWearId(r)));
}

}  // namespace

int ShowToolOffsetDialog(WindowHandle owner, ToolOffsetModel& model) {
  ToolOffsetModel m = model;
  m.page = 0;
  auto proc = [&m](WindowHandle d, unsigned message, WParam wParam, LParam) -> LResult {
    if (message == kWmInitDialog) {
      EnableDialogTheme(d);
      SetWindowText(d, m.Title().c_str());
      for (int t = 0; t < kOffsetPageCount; ++t)
        SendDlgItemMessage(d, kIdOffsetTab, kCbAddString, 0,
                           reinterpret_cast<LParam>(ToolOffsetModel::TabLabel(t).c_str()));
      SendDlgItemMessage(d, kIdOffsetTab, kCbSetCurSel, 0, 0);
      MarkCheck(d, kIdOffsetModifyCtl, gSettingsDialogState.modifyCtlFile != 0);
      PaintPage(d, m);
      return 1;
    }
    if (message != kWmCommand) return 0;
    const int id = LoWord(wParam);
    if (id == kIdOffsetTab) {
      ReadPage(d, m);
      if (HiWord(wParam) == kCbnSelChange) {
        const auto sel = SendDlgItemMessage(d, kIdOffsetTab, kCbGetCurSel, 0, 0);
        if (sel >= 0 && sel < kOffsetPageCount) m.page = static_cast<int>(sel);
        PaintPage(d, m);
      }
      return 1;
    }
    if (HiWord(wParam) != kBnClicked) return 0;
    if (id == kIdOffsetModifyCtl) {
      gSettingsDialogState.modifyCtlFile = gSettingsDialogState.modifyCtlFile ? 0 : 1;
      MarkCheck(d, kIdOffsetModifyCtl, gSettingsDialogState.modifyCtlFile != 0);
      return 1;
    }
    if (id == kIdOk) {
      ReadPage(d, m);
      EndDialog(d, 1);
      return 1;
    }
    if (id == kIdCancel) {
      EndDialog(d, 0);
      return 1;
    }
    return 0;
  };
  const int result = ModalResult(AppDialogBox(kToolOffsetTemplate, owner, proc));
  if (result == 1) model = m;
  return result;
}

}  // namespace korvel
