/*
 * Reads definition files line by line and picks keywords, numbers and text out of a line. The
 * parsers work on a cursor: a keyword match returns the position after it, a first-number call
 * moves the cursor to the number's start, and a next-number call searches from there for a comma.
 * Both number scans share one converter, whose result is then made finite, narrowed to float or
 * truncated, according to the type asked for.
 */
#include "settings/files/line_scan.h"

#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

namespace korvel {

bool DefinitionFileReader::Open(std::string_view path) {
  owned_ = OpenFileStream(path, "r");
  file_ = owned_.get();
  SkipUtf8ByteOrderMark(file_);
  return file_ != nullptr;
}

bool DefinitionFileReader::Next() {
  if (!file_) return false;
  std::memset(line_.text, 0, sizeof line_.text);
  int n = ReadTextLine(file_, line_.text, kDefinitionLineSize);
  // At the end the line is left empty, so a caller cannot parse the previous text again.
  if (n < 0) {
    line_.text[0] = '\0';
    line_.length = 0;
    return false;
  }
  line_.length = n;
  return true;
}

// Returns the position just after the keyword, or 0 for no match: MEMORY found at cursor 0 gives
// 6. What follows the keyword is not looked at, so D also matches the start of DX.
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

double ConvertDecimal(const char* text, int* consumed, bool* outOfRange) {
  if (consumed) *consumed = 0;
  if (outOfRange) *outOfRange = false;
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
    // A lone point has no digits and is not taken: the result is 0 with nothing consumed.
    if (intDigits + fracDigits > 0) p = q;
  }
  if (intDigits + fracDigits == 0) return 0.0;
  const char* mantissaEnd = p;
  if (*p == 'e' || *p == 'E') {
    const char* q = p + 1;
    if (*q == '+' || *q == '-') ++q;
    // An exponent counts only with a digit in it: 2e+ gives 2 and consumes one character.
    if (*q >= '0' && *q <= '9') {
      while (*q >= '0' && *q <= '9') ++q;
      p = q;
    }
  }
  // from_chars does not take a leading '+'.
  const char* first = (*start == '+') ? start + 1 : start;
  double value = 0.0;
  auto res = std::from_chars(first, p, value, std::chars_format::general);
  // from_chars leaves value unchanged on a range error, so the result has to be set here.
  if (res.ec == std::errc::result_out_of_range) {
    // As the C conversion: overflow gives a signed huge value, underflow 0.
    // Decide by the exponent's sign which of the two it was.
    const bool negative = *start == '-';
    const char* e = mantissaEnd;
    const bool negExp = (*e == 'e' || *e == 'E') && e[1] == '-';
    value = negative ? -0.0 : 0.0;
    if (!negExp) {
      value = negative ? -HUGE_VAL : HUGE_VAL;
      if (outOfRange) *outOfRange = true;
    }
  }
  if (consumed) *consumed = static_cast<int>(p - text);
  return value;
}

namespace {

// The newline is a stop too, so the scan ends there and yields 0. A plus sign is not: +5 is read
// from the 5.
bool IsNumberStart(char c) {
  return (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '\n';
}

}  // namespace

namespace {

// The number as converted, an infinity for one beyond the double range.
double RawFirstNumber(int& cursor, const char* line) {
  if (!line || cursor < 0) return 0.0;
  int i = cursor;
  while (line[i] != '\0' && !IsNumberStart(line[i])) ++i;
  if (line[i] == '\0') return 0.0;
  // The cursor stays on the number, not behind it: for "= 7.5,0.2" it moves from 0 to 2, and a
  // next-number call then finds the comma at 5 and reads 0.2.
  cursor = i;
  if (line[i] == '\n') return 0.0;
  return ConvertDecimal(line + i);
}

double RawNextNumber(int& cursor, const char* line) {
  if (!line || cursor < 0) return 0.0;
  const char* comma = std::strchr(line + cursor, ',');
  if (!comma) return 0.0;
  cursor = static_cast<int>(comma - line);
  return RawFirstNumber(cursor, line);
}

// A float number truncated, saturating beyond the float range as beyond the
// int range, so that a huge number never becomes a small one.
int TruncateFloatNumber(double raw) {
  if (!(std::fabs(raw) <= static_cast<double>(std::numeric_limits<float>::max())))
    return TruncateToInt(raw);
  // Going through float rounds before the cut: 2.99999999 becomes 3.0 as a float and gives 3, not
  // 2.
  return TruncateToInt(static_cast<float>(raw));
}

}  // namespace

double FiniteOrZero(double value) {
  return std::isfinite(value) ? value : 0.0;
}

float NarrowToFloat(double value) {
  // The test is negated so that NaN, for which the comparison is false, also gives 0. A number too
  // large gives 0 here, while the int parsers saturate.
  if (!(std::fabs(value) <= static_cast<double>(std::numeric_limits<float>::max()))) return 0.0f;
  return static_cast<float>(value);
}

double ParseFirstNumber(int& cursor, const char* line) {
  return FiniteOrZero(RawFirstNumber(cursor, line));
}

float ParseFirstNumberF(int& cursor, const char* line) {
  return NarrowToFloat(RawFirstNumber(cursor, line));
}

int ParseFirstInt(int& cursor, const char* line) {
  return TruncateFloatNumber(RawFirstNumber(cursor, line));
}

double ParseNextNumber(int& cursor, const char* line) {
  return FiniteOrZero(RawNextNumber(cursor, line));
}

float ParseNextNumberF(int& cursor, const char* line) {
  return NarrowToFloat(RawNextNumber(cursor, line));
}

int ParseNextInt(int& cursor, const char* line) {
  return TruncateFloatNumber(RawNextNumber(cursor, line));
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
  // The limits are tested before the cast, because converting a double outside the int range is
  // undefined.
  if (value >= 2147483647.0) return INT_MAX;
  if (value <= -2147483648.0) return INT_MIN;
  return static_cast<int>(value);
}

}  // namespace korvel
