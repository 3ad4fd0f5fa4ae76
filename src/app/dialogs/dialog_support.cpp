#include "app/dialogs/dialog_support.h"

#include <charconv>
#include <cmath>

#include "platform/ui/message_box.h"
#include "settings/services/shell_services.h"

namespace korvel {

namespace {

// The field as the C library read it: its first 24 characters, blanks
// around the number allowed, nothing else.
bool FieldText(WindowHandle dialog, int id, std::string* out) {
  if (!GetDlgItem(dialog, id)) return false;
  std::string text = GetDlgItemText(dialog, id).substr(0, 24);
  std::size_t a = text.find_first_not_of(" \t");
  if (a == std::string::npos) return false;
  std::size_t b = text.find_last_not_of(" \t");
  *out = text.substr(a, b - a + 1);
  return true;
}

}  // namespace

bool ReadDialogNumber(WindowHandle dialog, int id, double* value) {
  std::string text;
  if (!FieldText(dialog, id, &text)) return false;
  std::size_t from = text[0] == '+' ? 1 : 0;
  double v = 0;
  auto [p, ec] = std::from_chars(text.data() + from, text.data() + text.size(), v);
  if (from == text.size() || ec != std::errc() || p != text.data() + text.size() ||
      !std::isfinite(v))
    return false;
  *value = v;
  return true;
}

bool ReadDialogInt(WindowHandle dialog, int id, int* value) {
  std::string text;
  if (!FieldText(dialog, id, &text)) return false;
  std::size_t from = text[0] == '+' ? 1 : 0;
  int v = 0;
  auto [p, ec] = std::from_chars(text.data() + from, text.data() + text.size(), v);
  if (from == text.size() || ec != std::errc() || p != text.data() + text.size()) return false;
  *value = v;
  return true;
}

DialogProblem NotANumberProblem() {
  return {UiText("数値が正しくありません。", "The value is not a number."),
          UiText("警告", "Warning")};
}

void ShowDialogProblem(WindowHandle dialog, const DialogProblem& problem) {
  if (!problem.Any()) return;
  MessageBox(dialog, problem.text.c_str(), problem.caption.c_str(),
             kMbOk | kMbIconWarning | kMbTopmost);
}

}  // namespace korvel
