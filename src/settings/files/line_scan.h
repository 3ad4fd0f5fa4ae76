// The rules every definition-file reader shares: a line of at most 1023
// characters with its newline, keywords matched by their first characters
// without regard to case, and numbers found by scanning for the first
// character of "1234567890-.\n".
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/file_io.h"

namespace korvel {

inline constexpr int kDefinitionLineSize = 1024;

// One line of a definition file.  The cursor is an offset into text.
// The buffer has zeroed room behind the 1024 characters, so a reader that
// steps its cursor past a keyword at the very end of a line still reads an
// empty text rather than the previous line or memory outside the buffer.
inline constexpr int kDefinitionLinePadding = 64;
struct DefinitionLine {
  char text[kDefinitionLineSize + kDefinitionLinePadding] = {};
  int length = 0;
};

// Reads definition files line by line.  Lines longer than 1023 characters
// arrive in pieces; each piece is a line of its own.
class DefinitionFileReader {
 public:
  DefinitionFileReader() = default;
  explicit DefinitionFileReader(std::FILE* f) : file_(f) {}

  // Opens the file in text mode; false when it cannot be opened.
  bool Open(std::string_view path);
  bool IsOpen() const { return file_ != nullptr; }
  // Reads the next line into line(); false at the end of the file.
  bool Next();
  const char* text() const { return line_.text; }
  int length() const { return line_.length; }
  DefinitionLine& line() { return line_; }

 private:
  UniqueFile owned_;
  std::FILE* file_ = nullptr;
  DefinitionLine line_;
};

// When the text at the cursor begins with the keyword, compared without
// regard to case over the keyword's length (nothing needs to follow it), the
// offset just past the keyword; else 0, which no match can give, so the result
// also reads as a truth value.  Readers step past a keyword by this offset.
int MatchKeyword(const char* line, int cursor, std::string_view keyword);

// Searches from the cursor for the first of "1234567890-.\n".  When found the
// cursor is left on it and the number there is converted (0 when nothing
// converts, 0 on a newline); when the text ends first, 0 and the cursor stays.
// A number beyond the range of its type (1e999; 1e300 for the float form) is
// no number and gives 0: an infinity would be written back as "inf", which
// the next read skips, shifting every value behind it.
double ParseFirstNumber(int& cursor, const char* line);
float ParseFirstNumberF(int& cursor, const char* line);
// The float number truncated to an int (entry numbers, counts, codes):
// saturated at the int range for any larger number, so that a huge entry
// number stays outside every table.
int ParseFirstInt(int& cursor, const char* line);
// Moves to the next comma and continues as ParseFirstNumber from there; 0 and
// the cursor unchanged when there is no further comma.
double ParseNextNumber(int& cursor, const char* line);
float ParseNextNumberF(int& cursor, const char* line);
int ParseNextInt(int& cursor, const char* line);
// Moves the cursor over blanks (spaces only) and equal signs.
void SkipBlanksAndEquals(int& cursor, const char* line);

// The decimal conversion of the readers: optional sign, digits, optional point
// and fraction, optional exponent; stops at the first character that does not
// fit; nothing convertible gives 0.  Independent of the process locale.
// *consumed (when given) receives the number of characters used.  A number
// beyond the range of a double gives a signed infinity, as the C conversion
// does, and sets *outOfRange (when given): a value kept from it must be taken
// through FiniteOrZero or NarrowToFloat.
double ConvertDecimal(const char* text, int* consumed = nullptr, bool* outOfRange = nullptr);

// A value read from a file: one that is not finite, or beyond the float range
// for a float field, is no number and gives 0.
double FiniteOrZero(double value);
float NarrowToFloat(double value);

// 0, 1, 2 for the axis letter X, Y, Z in either case; -1 for any other.
int AxisOfLetter(char c);

// The text from the cursor to the newline (or to the end), without it.
std::string TakeTextValue(const char* line, int cursor);

// A number read from a file turned into an int as a C cast would, but
// saturated at the int range and 0 for NaN, so that no input can make the
// conversion undefined.
int TruncateToInt(double value);

}  // namespace korvel
