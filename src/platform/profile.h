// Settings files of sections in square brackets and lines of a key, an equal
// sign and a value.  Reading: section and key names compared without regard
// to case, the first matching key wins, the value trimmed of blanks and of one
// pair of enclosing quotes, and cut to the caller's capacity.  Writing: the
// key's line is replaced where it stands, a missing key is added at the end of
// its section, a missing section at the end of the file, a missing file is
// created; every other line stays exactly as the user wrote it.  A write goes
// through a temporary file that replaces the old one only when every byte
// reached it, so a full disk never leaves a half settings file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korvel {

// The size of the common value field of the settings reader.
inline constexpr int kProfileValueSize = 1024;

// One settings file held in memory, line by line with each line's own ending,
// so that a file saved again is the same bytes apart from the keys set.
class ProfileFile {
 public:
  // Reads the file; 1 when it was read, 0 when it could not be opened or a
  // read failed part way (the profile is then empty, as a missing file reads).
  int Load(std::string_view path);

  // The value of the key, or none when the section or key is missing.
  bool Find(std::string_view section, std::string_view key, std::string* value) const;
  // The value, or the default when missing; cut to capacity - 1 characters
  // (capacity 0 or less: no cut).
  std::string GetString(std::string_view section, std::string_view key,
                        std::string_view defaultValue, int capacity = kProfileValueSize) const;
  // An optional sign and decimal digits, stopping at the first other
  // character; a value that does not begin with a number gives 0, a missing
  // key the default.  Saturates at the int range.
  int GetInt(std::string_view section, std::string_view key, int defaultValue) const;

  // Sets the key in memory (line replaced, added to its section, or the
  // section added at the end).  A value is one line: it is cut at a line end.
  void Set(std::string_view section, std::string_view key, std::string_view value);

  // Writes the profile to the file through a temporary file and a rename.
  // 1 on success; 0 when anything failed or the file may not be written (a
  // read-only file), the old file then left as it was.
  int Save(std::string_view path) const;

  // The whole text as it would be saved.
  std::string Text() const;

 private:
  std::vector<std::string> lines_;  // each with its own line ending, if any
};

// One-call forms, each opening the file anew.
std::string GetProfileString(std::string_view path, std::string_view section, std::string_view key,
                             std::string_view defaultValue, int capacity = kProfileValueSize);
int GetProfileInt(std::string_view path, std::string_view section, std::string_view key,
                  int defaultValue);
// 1 when the file now holds the value, 0 when the write failed (the file is
// then unchanged).
int WriteProfileString(std::string_view path, std::string_view section, std::string_view key,
                       std::string_view value);

// The integer conversion of GetInt for a text already read.
int ProfileTextToInt(std::string_view text);

}  // namespace korvel
