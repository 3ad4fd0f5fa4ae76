// How the settings dialogs read and show numbers: at most 24 characters of a
// field are read, a field that is no number reads as 0, and every number is
// shown with a "." whatever the desktop's language, so that a field read
// back unchanged gives the value it showed.
#pragma once

#include <string>
#include <string_view>

namespace korvel {

inline constexpr std::size_t kDialogNumberChars = 24;

// The leading number of a field (blanks before it skipped); 0 when there is
// none or when it is beyond the range of a double.
double ReadFieldNumber(std::string_view text);
// False when the field's leading number is beyond what a value of at most
// limit holds (1e999 would be read as 0): such a field is refused, not taken.
bool FieldNumberFits(std::string_view text, double limit);
// The same held to the float range (beyond it: 0).
float ReadFieldFloat(std::string_view text);
// The leading number cut to an int as a C cast does (saturated).
int ReadFieldInt(std::string_view text);

// "%<width>.<decimals>f" and "%d".
std::string FormatFixed(double value, int decimals, int width = 0);
std::string FormatInt(long long value);

// Puts a "," before every group of three digits counted from the right of a
// string of decimal digits: "1234567" becomes "1,234,567".  Texts of more
// than 18 digits, or with anything but digits, are left as they are.
void InsertThousandsSeparators(std::string& text);

}  // namespace korvel
