/*
 * Edits the offset and wear values page by page in a working copy of the caller's model. The
 * controls hold one page at a time, so its fields must be read into the copy before another page
 * is painted or OK closes the dialog. PageFits checks the whole page first, so that a page is
 * taken entirely or not at all. OK hands the copy back to the caller and Cancel drops it; the
 * control-file box bypasses the copy and changes gSettingsDialogState directly.
 */
#include "app/dialogs/tool_offset_dialog.h"

#include <limits>

#include "app/dialogs/dialog_glue.h"
#include "app/dialogs/dialog_support.h"
#include "app/dialogs/dialog_templates.h"
#include "app/dialogs/dialog_text.h"
#include "app/shell/settings_dialog_state.h"
#include "app/shell/system_information.h"

namespace korvel {

namespace {

// Repaints every row, used or not, so that nothing of the previous page stays on screen. A wear
// field takes input only if its row is used and the model has wear enabled.
void PaintPage(WindowHandle d, const ToolOffsetModel& m) {
  for (int r = 1; r <= kOffsetRowsPerPage; ++r) {
    SetDlgItemText(d, OffsetRowLabelId(r), m.RowLabel(r).c_str());
    SetDlgItemText(d, OffsetRowValueId(r), m.OffsetText(r).c_str());
    SetDlgItemText(d, OffsetRowWearId(r), m.WearText(r).c_str());
    EnableItem(d, OffsetRowValueId(r), m.RowUsed(r));
    EnableItem(d, OffsetRowWearId(r), m.RowUsed(r) && m.WearEnabled());
  }
}

// Every field of the page still shows its value or holds a number a float
// can hold; else nothing of the page may be taken.
bool PageFits(WindowHandle d, const ToolOffsetModel& m) {
  // Text equal to what was painted passes without being parsed, so an untouched field cannot hold
  // up the page.
  auto fits = [](const std::string& text, const std::string& shown) {
    return text == shown || FieldNumberFits(text, std::numeric_limits<float>::max());
  };
  for (int r = 1; r <= kOffsetRowsPerPage; ++r) {
    // ReadRow ignores unused rows, so their text need not be a number.
    if (!m.RowUsed(r)) continue;
    if (!fits(GetDlgItemText(d, OffsetRowValueId(r)), m.OffsetText(r))) return false;
    if (m.WearEnabled() && !fits(GetDlgItemText(d, OffsetRowWearId(r)), m.WearText(r)))
      return false;
  }
  return true;
}

// To be called only after PageFits has accepted the page, since nothing is checked here.
void ReadPage(WindowHandle d, ToolOffsetModel& m) {
  for (int r = 1; r <= kOffsetRowsPerPage; ++r)
    m.ReadRow(r, GetDlgItemText(d, OffsetRowValueId(r)), GetDlgItemText(d, OffsetRowWearId(r)));
}

}  // namespace

int ShowToolOffsetDialog(WindowHandle owner, ToolOffsetModel& model) {
  ToolOffsetModel m = model;
  // Matches the list selection of 0 set at start-up, whatever page the caller's model held.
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
      // Runs for every notification of the page list, but the message waits for a selection
      // change, so merely opening the list does not raise it.
      if (!PageFits(d, m)) {
        // The page stays, with what was typed, until the number is put right.
        if (HiWord(wParam) == kCbnSelChange) {
          // The list has already moved to the new entry; without this it would name a page other
          // than the one painted.
          SendDlgItemMessage(d, kIdOffsetTab, kCbSetCurSel, static_cast<WParam>(m.page), 0);
          ShowDialogProblem(d, NotANumberProblem());
        }
        return 1;
      }
      // The fields still belong to the old m.page, so they are read before it changes; otherwise
      // the old page's numbers would land in the new page's rows.
      ReadPage(d, m);
      if (HiWord(wParam) == kCbnSelChange) {
        const auto sel = SendDlgItemMessage(d, kIdOffsetTab, kCbGetCurSel, 0, 0);
        // The list answers -1 when nothing is selected, and the page then stays as it is.
        if (sel >= 0 && sel < kOffsetPageCount) m.page = static_cast<int>(sel);
        PaintPage(d, m);
      }
      return 1;
    }
    // Only button clicks count from here on; notifications from the edit fields go unhandled.
    if (HiWord(wParam) != kBnClicked) return 0;
    if (id == kIdOffsetModifyCtl) {
      gSettingsDialogState.modifyCtlFile = gSettingsDialogState.modifyCtlFile ? 0 : 1;
      MarkCheck(d, kIdOffsetModifyCtl, gSettingsDialogState.modifyCtlFile != 0);
      return 1;
    }
    if (id == kIdOk) {
      if (!PageFits(d, m)) {
        ShowDialogProblem(d, NotANumberProblem());
        return 1;
      }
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
