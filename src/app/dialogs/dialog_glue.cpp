/*
 * Small helpers for dialog code: they map a dialog result, set check marks, enable controls, read
 * edited number fields and choose a colour. The readers and the colour chooser write through the
 * caller's pointer only on success and return false when the input is refused or the chooser is
 * cancelled.
 */
#include "app/dialogs/dialog_glue.h"

#include <limits>

#include "app/dialogs/dialog_text.h"
#include "app/shell/shell_state.h"
#include "platform/ui/color_dialog.h"

namespace korvel {

// Anything but 1 counts as Cancel, a failure result such as -1 included.
int ModalResult(LResult result) {
  return result == 1 ? 1 : 0;
}

// An id of 0 is skipped but keeps its place, so with ids 10, 0, 12 a value of 2 checks 12. A value
// outside the list clears the whole group.
void MarkRadio(WindowHandle dialog, const int* ids, int count, int value) {
  for (int i = 0; i < count; ++i)
    if (ids[i]) CheckDlgButton(dialog, ids[i], i == value ? kBstChecked : kBstUnchecked);
}

void MarkCheck(WindowHandle dialog, int id, bool on) {
  CheckDlgButton(dialog, id, on ? kBstChecked : kBstUnchecked);
}

void EnableItem(WindowHandle dialog, int id, bool enable) {
  if (WindowHandle item = GetDlgItem(dialog, id)) EnableWindow(item, enable);
}

bool ReadChangedField(WindowHandle dialog, int id, const std::string& shown, double* value) {
  const std::string text = GetDlgItemText(dialog, id);
  // An untouched field keeps the full precision of the value: 1.23456 shown as 1.235 must not come
  // back as 1.235.
  if (text == shown) return true;
  if (!FieldNumberFits(text, std::numeric_limits<double>::max())) return false;
  *value = ReadFieldNumber(text);
  return true;
}

bool ReadChangedField(WindowHandle dialog, int id, const std::string& shown, float* value) {
  const std::string text = GetDlgItemText(dialog, id);
  if (text == shown) return true;
  // The limit is the largest float, not the largest double, because the text is converted to float
  // next.
  if (!FieldNumberFits(text, std::numeric_limits<float>::max())) return false;
  *value = ReadFieldFloat(text);
  return true;
}

bool ReadChangedField(WindowHandle dialog, int id, const std::string& shown, int* value) {
  const std::string text = GetDlgItemText(dialog, id);
  if (text == shown) return true;
  if (!FieldNumberFits(text, std::numeric_limits<int>::max())) return false;
  *value = ReadFieldInt(text);
  return true;
}

bool ChooseColourFrom(WindowHandle dialog, std::uint32_t* colour) {
  const ColorDialogAnswer a = ShowColorDialog(dialog, *colour, gShellFiles.customColors);
  if (!a.accepted) return false;
  *colour = a.colour;
  return true;
}

}  // namespace korvel
