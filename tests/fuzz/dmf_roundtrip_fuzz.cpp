// A work made from the input, saved as DMF (or compressed DMFZ) and loaded
// back: the loaded work must be the saved one, bit for bit, as far as the
// save level keeps it.  The first bytes choose the grid, the pitch, the
// origin, the save level, integer heights, line numbers, a flat stock and
// the compressed form; the rest gives heights, attributes and line numbers.
#include <algorithm>
#include <cstdint>
#include <string>

#include "fuzz/work_fuzz_support.h"
#include "settings/ini/startup_settings.h"
#include "work/dmfz_file.h"

using namespace korvel;

namespace {

// Bytes taken in order; zeros once the input runs out.
struct Input {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
  std::uint8_t Byte() { return at < size ? data[at++] : 0; }
  std::int16_t Short() {
    const std::uint16_t lo = Byte();
    return static_cast<std::int16_t>(lo | (static_cast<std::uint16_t>(Byte()) << 8));
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::StartWorkProgram();
  Input in{data, size};
  const std::uint8_t mode = in.Byte();
  const std::int32_t nx = 2 + in.Byte() % 40, ny = 2 + in.Byte() % 40;
  static const double kPitches[] = {0.001, 0.01, 0.1, 0.25, 0.5, 1, 2.5, 10};
  const double pitch = kPitches[in.Byte() % 8];
  const double originX = in.Short() / 16.0, originY = in.Short() / 16.0;
  const int saveLevel = 1 + (mode & 3) % 3;
  const bool integer = mode & 4, keepLines = mode & 8, flat = mode & 0x10, packed = mode & 0x20;

  gDmfSettings.workSaveLevel = saveLevel;
  gDmfSettings.integerHeightMode = integer ? 1 : 0;
  gDmfSettings.workDataLevel.keepLineNumbers = keepLines ? 1 : 0;
  fuzz::DefineSmallWork(nx, ny, pitch, originX, originY);
  const std::uint64_t n = gWorkGrid.nodeCount;
  float* h = gWorkHeights.current;
  std::uint8_t* a = gWorkAttributes.current;
  std::int32_t* lines = gCutLineNumbers.data();
  for (std::uint64_t i = 0; i < n; ++i) {
    // Heights a work can have: on a 1/64 step within a few hundred, or no
    // material at all.
    const std::int16_t v = flat && i > 0 ? 0 : in.Short();
    h[i] = flat && i > 0 ? h[0] : (v == INT16_MIN ? kNoMaterial : v / 64.0f);
    a[i] = flat && i > 0 ? a[0] : in.Byte();
    if (lines) lines[i] = flat && i > 0 ? lines[0] : in.Short() * 1000 + in.Byte();
    if (integer) {
      const float scale = gDmfFileState.heightScale;
      h[i] = DecodeDmfHeight(EncodeDmfHeight(h[i], scale), scale);
    }
  }
  gWorkState = flat ? 1 : 2;
  fuzz::WorkImage saved = fuzz::WorkImage::Take();
  if (saveLevel < 2) std::fill(saved.attributes.begin(), saved.attributes.end(), 0);
  if (!(saveLevel == 3 && keepLines)) std::fill(saved.lines.begin(), saved.lines.end(), 0);

  const std::string path = fuzz::Folder() + (packed ? "/work.dmfz" : "/work.dmf");
  fuzz::Require(SaveDmfOrDmfzWork(path) == 1, "a small work saves");

  // A different work, which the load replaces.
  fuzz::StartWorkProgram();
  gDmfSettings.workDataLevel.keepLineNumbers = keepLines ? 1 : 0;
  fuzz::DefineSmallWork(5, 4, 1, 3, 3);
  fuzz::Require(LoadDmfOrDmfzWork(path) == 1, "a saved work loads");
  fuzz::Require(saved.SameAs(fuzz::WorkImage::Take()), "the loaded work is the saved one");
  fuzz::Require(gDmfFileState.heightsScaled == (integer ? 1 : 0), "the height form comes back");
  return 0;
}
