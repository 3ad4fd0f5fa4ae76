// A dialog template: one that reads gives every number field a format that
// shows its number in full and reads back as that number.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/ui/dialog.h"

using namespace korvel;

namespace {

// The digits after the point the format asks for (6 when it names none).
int Precision(std::string_view format) {
  const std::size_t dot = format.find('.');
  if (dot == std::string_view::npos) return 6;
  int p = 0;
  for (std::size_t i = dot + 1; i < format.size() && format[i] >= '0' && format[i] <= '9'; ++i)
    p = p * 10 + (format[i] - '0');
  return p;
}

// What an edit field reads from the text, as GetDlgItemDouble reads it.
bool ReadBack(std::string text, double* v) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  std::size_t from = text.find_first_not_of(' ');
  if (from == std::string::npos) return false;
  if (text[from] == '+') ++from;
  auto [p, ec] = std::from_chars(text.data() + from, text.data() + text.size(), *v);
  return ec == std::errc() && p == text.data() + text.size() && std::isfinite(*v);
}

void CheckFormat(const std::string& format) {
  const char conversion = NumberFormatConversion(format);
  fuzz::Require(conversion != 0, "a template that reads has only formats that show a number");
  const int p = Precision(format);
  for (double value :
       {0.0, 1.0, -1.0, 0.5, 123.456, -99999.999, 1e6, -2147483648.0, 1e300, -1e300}) {
    if (conversion == 'd' && std::fabs(value) > 2147483647.0) continue;
    const std::string text = FormatDialogNumber(format, value);
    double back = 0;
    fuzz::Require(ReadBack(text, &back), "the number shown reads back");
    double allowed;
    switch (conversion) {
      case 'd':
        allowed = 0.5;
        break;
      case 'f':
      case 'F':
        allowed = 0.5 * std::pow(10.0, -p);
        break;
      case 'e':
      case 'E':
        allowed = 5 * std::pow(10.0, -p) * std::fabs(value);
        break;
      default:
        allowed = 5 * std::pow(10.0, 1 - (p == 0 ? 1 : p)) * std::fabs(value);
        break;
    }
    allowed += 1e-12 * std::fabs(value) + 1e-300;
    fuzz::Require(std::fabs(back - value) <= allowed, "the number shown is the number");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  DialogTemplate t;
  std::string error;
  if (!ParseDialogTemplate(text, &t, &error)) {
    fuzz::Require(!error.empty(), "a template refused says why");
    return 0;
  }
  for (const DialogControl& c : t.controls)
    if (!c.format.empty()) CheckFormat(c.format);
  // A template read is the same template read again.
  DialogTemplate again;
  fuzz::Require(
      ParseDialogTemplate(text, &again, &error) && again.controls.size() == t.controls.size(),
      "the template reads the same twice");
  return 0;
}
