// Numbers as the NC outputs write them.  The files go to machines, so they
// never depend on the process locale: a decimal point is always ".", and a
// value reads the same whatever the desktop's language.
#pragma once

#include <cstdint>
#include <string>

namespace korvel {

// An integer as "%d" would give it, right-aligned in width characters
// ("%7d"); with zeroFill, padded with zeros after the sign ("%02d").
void AppendInt(std::string& out, std::int64_t value, int width = 0, bool zeroFill = false);
// A double as "%.Nf" would give it, right-aligned in width characters
// ("%9.3f"); "%f" is six decimals.
void AppendFixed(std::string& out, double value, int decimals = 6, int width = 0);

// A double taken to an integer as a C cast does (toward zero), held to the
// 64-bit range; not-a-number gives 0.
std::int64_t TruncateToInt64(double value);
// The value + 0.5, truncated: the reports' rounding of lengths and times.
std::int64_t RoundedForReport(double value);
// a + b held to the 64-bit range: a report's sum of two saturated roundings
// must not wrap to a negative figure.
std::int64_t SaturatingAdd(std::int64_t a, std::int64_t b);

}  // namespace korvel
