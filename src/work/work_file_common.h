// What the work's file formats share: little-endian fields, the check that a
// grid from a file fits in memory before anything is allocated, the private
// temporary file of compressed work files and the reports of the save and
// load paths.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace korvel {

// ---- little-endian fields ----
inline void PutLe32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}
inline void PutLe64(std::uint8_t* p, std::uint64_t v) {
  PutLe32(p, static_cast<std::uint32_t>(v));
  PutLe32(p + 4, static_cast<std::uint32_t>(v >> 32));
}
inline std::uint32_t GetLe32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::uint64_t GetLe64(const std::uint8_t* p) {
  return static_cast<std::uint64_t>(GetLe32(p)) |
         (static_cast<std::uint64_t>(GetLe32(p + 4)) << 32);
}
inline void PutLeInt32(std::uint8_t* p, std::int32_t v) {
  PutLe32(p, static_cast<std::uint32_t>(v));
}
inline std::int32_t GetLeInt32(const std::uint8_t* p) {
  return static_cast<std::int32_t>(GetLe32(p));
}
inline void PutLeFloat(std::uint8_t* p, float v) {
  PutLe32(p, std::bit_cast<std::uint32_t>(v));
}
inline float GetLeFloat(const std::uint8_t* p) {
  return std::bit_cast<float>(GetLe32(p));
}
inline void PutLeDouble(std::uint8_t* p, double v) {
  PutLe64(p, std::bit_cast<std::uint64_t>(v));
}
inline double GetLeDouble(const std::uint8_t* p) {
  return std::bit_cast<double>(GetLe64(p));
}

// Arrays of 4-byte values are stored as they are on a little-endian machine;
// elsewhere they are turned in place before a write and after a read.
inline constexpr bool kHostIsLittleEndian = std::endian::native == std::endian::little;
template <typename T>
void SwapFourByteValuesIfBigEndian(T* values, std::uint64_t n) {
  static_assert(sizeof(T) == 4);
  if constexpr (!kHostIsLittleEndian) {
    for (std::uint64_t i = 0; i < n; ++i) {
      std::uint32_t v;
      std::memcpy(&v, values + i, 4);
      v = __builtin_bswap32(v);
      std::memcpy(values + i, &v, 4);
    }
  }
}

// ---- memory ----
// 1 when a work of nx x ny nodes, with the layers the data level keeps, can
// be held in this machine's memory; a file that asks for more is refused
// before the current work is given up.
int WorkGridFitsInMemory(std::int64_t nx, std::int64_t ny);

// ---- names ----
// True when name ends in suffix, letters compared without regard to case.
bool EndsWithNoCase(std::string_view name, std::string_view suffix);

// ---- reports ----
// A message box owned by the main window, with the file's path under the text.
// A load given up because the program is ending tells nobody.
void ReportWorkFileProblem(const std::string& text, const std::string& path, const char* caption);
inline constexpr char kLoadStoppedProblem[] = "The load was stopped.";

// ---- the temporary DMF of compressed work files ----
// "tmp.dmf" in a folder of its own under the system's temporary folder, made
// for one save or load and removed with everything in it afterwards, so that
// no file of the user's can be overwritten and two copies of the program
// never meet.
class PrivateTempDmf {
 public:
  PrivateTempDmf();
  ~PrivateTempDmf();
  PrivateTempDmf(const PrivateTempDmf&) = delete;
  PrivateTempDmf& operator=(const PrivateTempDmf&) = delete;
  // False when no folder could be made.
  bool ok() const { return !path_.empty(); }
  const std::string& path() const { return path_; }

 private:
  std::string folder_;
  std::string path_;
};

}  // namespace korvel
