/*
 * Number text built on std::to_chars, which ignores the process locale, plus casts and sums that
 * stop at the 64-bit limits instead of overflowing. Both appenders convert into a stack buffer and
 * leave alignment to PadInto, so a text wider than its field is written whole.
 */
#include "nc/output_text.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace korvel {

namespace {

void PadInto(std::string& out, const char* text, int length, int width, bool zeroFill) {
  if (length >= width) {
    out.append(text, static_cast<std::size_t>(length));
    return;
  }
  const int pad = width - length;
  // Zeros go between the sign and the digits: -5 in width 4 becomes "-005".
  if (zeroFill && length > 0 && text[0] == '-') {
    out.push_back('-');
    out.append(static_cast<std::size_t>(pad), '0');
    out.append(text + 1, static_cast<std::size_t>(length - 1));
  } else {
    out.append(static_cast<std::size_t>(pad), zeroFill ? '0' : ' ');
    out.append(text, static_cast<std::size_t>(length));
  }
}

}  // namespace

void AppendInt(std::string& out, std::int64_t value, int width, bool zeroFill) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  PadInto(out, buf, static_cast<int>(r.ptr - buf), width, zeroFill);
}

void AppendFixed(std::string& out, double value, int decimals, int width) {
  // Large enough for the widest double in fixed notation.
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  // With very many decimals the text can outgrow the buffer; a padded "0" is then written.
  if (r.ec != std::errc()) {
    PadInto(out, "0", 1, width, false);
    return;
  }
  PadInto(out, buf, static_cast<int>(r.ptr - buf), width, false);
}

std::int64_t TruncateToInt64(double value) {
  if (std::isnan(value)) return 0;
  // Slightly below 2^63, so the cast below cannot overflow.
  constexpr double kMax = 9.2e18;
  if (value >= kMax) return std::numeric_limits<std::int64_t>::max();
  if (value <= -kMax) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(value);
}

std::int64_t RoundedForReport(double value) {
  return TruncateToInt64(value + 0.5);
}

std::int64_t SaturatingAdd(std::int64_t a, std::int64_t b) {
  std::int64_t sum;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  // Only operands of equal sign can overflow, so the sign of a tells which limit was passed.
  return a < 0 ? std::numeric_limits<std::int64_t>::min()
               : std::numeric_limits<std::int64_t>::max();
}

}  // namespace korvel
