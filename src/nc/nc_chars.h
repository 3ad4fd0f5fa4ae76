// Character classes of NC text.  NC programs are bytes: only ASCII letters
// and digits are words, whatever the locale says of the other bytes.
#pragma once

namespace korvel {

inline bool IsAsciiLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
inline bool IsAsciiDigit(char c) {
  return c >= '0' && c <= '9';
}
inline char UpperAscii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
// The first n characters of a and b are the same letters, case aside.
inline bool EqualNoCase(const char* a, const char* b, int n) {
  for (int i = 0; i < n; ++i) {
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  }
  return true;
}

}  // namespace korvel
