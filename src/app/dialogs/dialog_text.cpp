#include "app/dialogs/dialog_text.h"

#include <cmath>
#include <limits>

#include "nc/output_text.h"
#include "settings/files/line_scan.h"

namespace korvel {

double ReadFieldNumber(std::string_view text) {
  std::string field(text.substr(0, kDialogNumberChars));
  std::size_t at = field.find_first_not_of(" \t\r\n\v\f");
  if (at == std::string::npos) return 0.0;
  return FiniteOrZero(ConvertDecimal(field.c_str() + at));
}

bool FieldNumberFits(std::string_view text, double limit) {
  std::string field(text.substr(0, kDialogNumberChars));
  std::size_t at = field.find_first_not_of(" \t\r\n\v\f");
  if (at == std::string::npos) return true;
  bool outOfRange = false;
  const double v = ConvertDecimal(field.c_str() + at, nullptr, &outOfRange);
  return !outOfRange && std::isfinite(v) && std::fabs(v) <= limit;
}

float ReadFieldFloat(std::string_view text) {
  return NarrowToFloat(ReadFieldNumber(text));
}

int ReadFieldInt(std::string_view text) {
  return TruncateToInt(ReadFieldNumber(text));
}

std::string FormatFixed(double value, int decimals, int width) {
  std::string out;
  AppendFixed(out, value, decimals, width);
  return out;
}

std::string FormatInt(long long value) {
  std::string out;
  AppendInt(out, value);
  return out;
}

void InsertThousandsSeparators(std::string& text) {
  if (text.empty() || text.size() > 18) return;
  for (char c : text)
    if (c < '0' || c > '9') return;
  std::string out;
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) out += ',';
    out += text[i];
  }
  text = out;
}

}  // namespace korvel
