// A fresh folder per test, removed afterwards, and small file helpers.
#pragma once

#include <string>
#include <string_view>

namespace korvel::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // Full path of a file inside the folder.
  std::string File(std::string_view name) const;
  // Writes bytes exactly as given and returns the full path.
  std::string Write(std::string_view name, std::string_view bytes) const;

 private:
  std::string path_;
};

std::string ReadWholeFile(const std::string& path);

// Makes the current folder a temporary one for the scope, and back after.
class ScopedCurrentDir {
 public:
  explicit ScopedCurrentDir(const std::string& dir);
  ~ScopedCurrentDir();

 private:
  std::string previous_;
};

}  // namespace korvel::test
