/*
 * Runs a modal form over a copy of the hand tool sizes: the texts are filled in when the dialog
 * starts, then checked together and read into the copy on OK. The caller's model takes the copy
 * only when the result is 1, so Cancel leaves it as it was. The settings themselves are not
 * touched here.
 */
#include "app/dialogs/tool_parameter_dialog.h"

#include <limits>
#include <string>

#include "app/dialogs/dialog_glue.h"
#include "app/dialogs/dialog_support.h"
#include "app/dialogs/dialog_templates.h"
#include "app/dialogs/dialog_text.h"

namespace korvel {

int ShowToolParameterDialog(WindowHandle owner, ToolParameterModel& model) {
  ToolParameterModel m = model;
  auto proc = [&m](WindowHandle d, unsigned message, WParam wParam, LParam) -> LResult {
    if (message == kWmInitDialog) {
      for (int i = 0; i < kHandToolSizeCount; ++i)
        SetDlgItemText(d, kIdHandToolFirst + i, m.Text(i).c_str());
      return 1;
    }
    if (message != kWmCommand || HiWord(wParam) != kBnClicked) return 0;
    const int id = LoWord(wParam);
    if (id == kIdOk) {
      // The texts are gathered before m.Read runs, so a refused OK leaves the dialog open with m
      // unchanged.
      std::string texts[kHandToolSizeCount];
      for (int i = 0; i < kHandToolSizeCount; ++i) {
        texts[i] = GetDlgItemText(d, kIdHandToolFirst + i);
        // Taken whole or not at all: one size beyond a float keeps them all.
        if (texts[i] != m.Text(i) &&
            !FieldNumberFits(texts[i], std::numeric_limits<float>::max())) {
          ShowDialogProblem(d, NotANumberProblem());
          return 1;
        }
      }
      for (int i = 0; i < kHandToolSizeCount; ++i) m.Read(i, texts[i]);
    }
    if (id != kIdOk && id != kIdCancel) return 0;
    EndDialog(d, id == kIdOk ? 1 : 0);
    return 1;
  };
  const int result = ModalResult(AppDialogBox(kToolParameterTemplate, owner, proc));
  if (result == 1) model = m;
  return result;
}

}  // namespace korvel
