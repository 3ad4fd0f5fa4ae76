#include "settings/files/line_scan.h"

#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

namespace korvel {

bool DefinitionFileReader::Open(std::string_view path) {
  owned_ = OpenFileStream(path, "r");
  file_ = owned_.get();
  return file_ != nullptr;
}

bool DefinitionFileReader::Next() {
  if (!file_) return false;
  std::memset(line_.text, 0, sizeof line_.text);
  int n = ReadTextLine(file_, line_.text, kDefinitionLineSize);
  if (n < 0) {
    line_.text[0] = '\0';
    line_.length = 0;
    return false;
  }
  line_.length = n;
  return true;
}

int MatchKeyword(const char* line, int cursor, std::string_view keyword) {
  if (!line || cursor < 0 || keyword.empty()) return 0;
  const char* p = line + cursor;
  for (std::size_t i = 0; i < keyword.size(); ++i) {
    unsigned char a = static_cast<unsigned char>(p[i]);
    if (a == '\0') return 0;
    if (std::toupper(a) != std::toupper(static_cast<unsigned char>(keyword[i]))) return 0;
  }
  return cursor + static_cast<int>(keyword.size());
}

double ConvertDecimal(const char* text, int* consumed) {
  if (consumed) *consumed = 0;
  if (!text) return 0.0;
  const char* p = text;
  const char* start = p;
  if (*p == '+' || *p == '-') ++p;
  const char* digitsStart = p;
  while (*p >= '0' && *p <= '9') ++p;
  int intDigits = static_cast<int>(p - digitsStart);
  int fracDigits = 0;
  if (*p == '.') {
    const char* q = p + 1;
    while (*q >= '0' && *q <= '9') ++q;
    fracDigits = static_cast<int>(q - p - 1);
    if (intDigits + fracDigits > 0) p = q;
  }
  if (intDigits + fracDigits == 0) return 0.0;
  const char* mantissaEnd = p;
  if (*p == 'e' || *p == 'E') {
    const char* q = p + 1;
    if (*q == '+' || *q == '-') ++q;
    if (*q >= '0' && *q <= '9') {
      while (*q >= '0' && *q <= '9') ++q;
      p = q;
    }
  }
  (void)mantissaEnd;
  // from_chars does not take a leading '+'.
  const char* first = (*start == '+') ? start + 1 : start;
  double value = 0.0;
  auto res = std::from_chars(first, p, value, std::chars_format::general);
  if (res.ec == std::errc::result_out_of_range) {
    // As the C conversion: overflow gives a signed huge value, underflow 0.
    bool negative = *start == '-';
    // Decide by the exponent's sign whether it overflowed or underflowed.
    const char* e = mantissaEnd;
    bool negExp = (*e == 'e' || *e == 'E') && e[1] == '-';
    value = negExp ? (negative ? -0.0 : 0.0) : (negative ? -HUGE_VAL : HUGE_VAL);
  }
  if (consumed) *consumed = static_cast<int>(p - text);
  return value;
}

namespace {

bool IsNumberStart(char c) {
  return (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '\n';
}

}  // namespace

double ParseFirstNumber(int& cursor, const char* line) {
  if (!line || cursor < 0) return 0.0;
  int i = cursor;
  while (line[i] != '\0' && !IsNumberStart(line[i])) ++i;
  if (line[i] == '\0') return 0.0;
  cursor = i;
  if (line[i] == '\n') return 0.0;
  return ConvertDecimal(line + i);
}

float ParseFirstNumberF(int& cursor, const char* line) {
  return static_cast<float>(ParseFirstNumber(cursor, line));
}

double ParseNextNumber(int& cursor, const char* line) {
  if (!line || cursor < 0) return 0.0;
  const char* comma = std::strchr(line + cursor, ',');
  if (!comma) return 0.0;
  cursor = static_cast<int>(comma - line);
  return ParseFirstNumber(cursor, line);
}

float ParseNextNumberF(int& cursor, const char* line) {
  return static_cast<float>(ParseNextNumber(cursor, line));
}

void SkipBlanksAndEquals(int& cursor, const char* line) {
  if (!line || cursor < 0) return;
  while (line[cursor] == ' ' || line[cursor] == '=') ++cursor;
}

int AxisOfLetter(char c) {
  switch (std::toupper(static_cast<unsigned char>(c))) {
    case 'X':
      return 0;
    case 'Y':
      return 1;
    case 'Z':
      return 2;
    default:
      return -1;
  }
}

std::string TakeTextValue(const char* line, int cursor) {
  if (!line || cursor < 0) return {};
  const char* p = line + cursor;
  const char* nl = std::strchr(p, '\n');
  return nl ? std::string(p, nl) : std::string(p);
}

int TruncateToInt(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return INT_MAX;
  if (value <= -2147483648.0) return INT_MIN;
  return static_cast<int>(value);
}

}  // namespace korvel
