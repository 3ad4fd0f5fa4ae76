// What every fuzz target needs: a folder of its own to be the current folder
// (the readers take files by name), a way to put the input there as a file,
// and a check that ends the run with a report when a rule does not hold.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace korvel::fuzz {

// The target's folder, made once, made the current folder and removed at
// exit.  Never destroyed itself, so that the removal at exit can name it.
inline const std::string& Folder() {
  static const std::string* folder = [] {
    std::string templ = (std::filesystem::temp_directory_path() / "korvel-fuzz-XXXXXX").string();
    const char* made = ::mkdtemp(templ.data());
    if (!made || ::chdir(made) != 0) std::abort();
    auto* path = new std::string(made);
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(Folder(), ec);
    });
    return path;
  }();
  return *folder;
}

// Writes the bytes as the named file in the folder and gives its path.
inline std::string WriteFile(std::string_view name, const std::uint8_t* data, std::size_t size) {
  std::string path = Folder() + "/" + std::string(name);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  if (std::fclose(f) != 0) std::abort();
  return path;
}

inline std::string WriteFile(std::string_view name, std::string_view text) {
  return WriteFile(name, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// Copies a file of the source tree into the folder under its own name.
inline void CopyIn(const std::string& from) {
  std::error_code ec;
  const std::filesystem::path source(from);
  std::filesystem::copy_file(source, std::filesystem::path(Folder()) / source.filename(),
                             std::filesystem::copy_options::overwrite_existing, ec);
}

// A rule that must hold for every input: when it does not, the run stops
// here and libFuzzer keeps the input.
inline void Require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

}  // namespace korvel::fuzz
