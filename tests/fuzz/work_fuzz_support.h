// What the work-file targets share: a program start for the settings and
// work subsystems, a small work that a load replaces or a model is fitted
// to, and the bounds that keep one input cheap.  The bounds are taken from
// the readers' own header checks and measurements, so that a file the
// reader accepts is never judged by a parser of the target's own.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/compression.h"
#include "settings/ini/startup_settings.h"
#include "settings/services/settings_state.h"
#include "work/dmf_file.h"
#include "work/rotated_model.h"
#include "work/stl_import.h"
#include "work/work_model.h"
#include "work/work_state.h"

namespace korvel::fuzz {

// The most nodes one input may ask for; larger grids are real but cost
// seconds per input and say nothing new about the reader.
inline constexpr std::uint64_t kMaxWorkNodes = 1u << 18;

// The state a fresh program has once its settings and work are set up.
inline void StartWorkProgram() {
  Folder();
  ResetWorkState();
  ResetSettingsState();
  // A share of its own: parallel or killed runs must not meet in one.
  gDmfSettings.shareName = "KORVELDMF" + std::to_string(::getpid());
  InstallSettingsServices();
  InstallWorkServices();
}

// A stock work of nx x ny nodes from (originX, originY), as a definition
// makes it.
inline void DefineSmallWork(std::int32_t nx = 9, std::int32_t ny = 7, double pitch = 0.5,
                            double originX = 0, double originY = 0) {
  SetWorkGrid(nx, ny, pitch);
  gWorkBox.originX = originX;
  gWorkBox.originY = originY;
  gWorkBox.bottomZ = -5;
  gWorkBox.topZ = 20;
  gWorkBox.lowestZ = -5;
  gWorkBox.maxX = originX + (nx - 1) * pitch;
  gWorkBox.maxY = originY + (ny - 1) * pitch;
  Require(AllocateWorkArrays(1) == 1, "a small work can be allocated");
  gWorkArraysAllocated = 1;
  gWorkState = 1;
  ResetWorkHeights();
  ClearCutLineNumbers();
  ClearWorkAttributes();
}

// Everything of the work a DMF file carries, to compare works bit for bit.
struct WorkImage {
  std::int32_t nx = 0, ny = 0;
  double pitch = 0, originX = 0, originY = 0;
  int state = 0;
  std::vector<float> heights;
  std::vector<std::uint8_t> attributes;
  std::vector<std::int32_t> lines;

  static WorkImage Take() {
    WorkImage w;
    w.nx = gWorkGrid.nx;
    w.ny = gWorkGrid.ny;
    w.pitch = gWorkGrid.gridPitch;
    w.originX = gWorkBox.originX;
    w.originY = gWorkBox.originY;
    w.state = gWorkState;
    const std::uint64_t n = gWorkGrid.nodeCount;
    if (gWorkHeights.current) w.heights.assign(gWorkHeights.current, gWorkHeights.current + n);
    if (gWorkAttributes.current)
      w.attributes.assign(gWorkAttributes.current, gWorkAttributes.current + n);
    if (gCutLineNumbers.data()) w.lines.assign(gCutLineNumbers.data(), gCutLineNumbers.data() + n);
    return w;
  }
  bool SameAs(const WorkImage& o) const {
    // Bits, not values: a height that is not a number must come back as it was.
    return nx == o.nx && ny == o.ny && pitch == o.pitch && originX == o.originX &&
           originY == o.originY && state == o.state && heights.size() == o.heights.size() &&
           std::memcmp(heights.data(), o.heights.data(), heights.size() * sizeof(float)) == 0 &&
           attributes == o.attributes && lines == o.lines;
  }
};

// What the DMF header check says of the file: 1 accepted, 0 refused; the
// node count goes to nodes.
inline int DmfHeaderVerdict(const std::string& path, std::uint64_t* nodes) {
  *nodes = 0;
  DmfFile f;
  if (!OpenDmfForRead(f, path)) return 0;
  double origin[3];
  std::int32_t nx = 0, ny = 0;
  const int ok = ReadDmfHeader(f, origin, &nx, &ny);
  CloseDmfFile(f);
  if (ok != 1) return 0;
  *nodes = static_cast<std::uint64_t>(nx) * static_cast<std::uint64_t>(ny);
  return 1;
}

// The DMF a possibly compressed file holds, decompressed into the folder;
// empty when it does not decompress.
inline std::string PlainDmfOf(const std::string& path) {
  if (!IsCompressedWorkFile(path)) return path;
  const std::string plain = Folder() + "/bound.dmf";
  return DecompressWorkFile(path, plain) == 1 ? plain : std::string();
}

// 1 when a load of the (possibly compressed) DMF stays within the node bound,
// whether the header accepts it or not.
inline bool DmfLoadIsBounded(const std::string& path) {
  // A file that looks compressed but does not decompress is still read as
  // a plain DMF by the plain load.
  const std::string plain = PlainDmfOf(path);
  std::uint64_t nodes = 0;
  return DmfHeaderVerdict(plain.empty() ? path : plain, &nodes) == 0 || nodes <= kMaxWorkNodes;
}

// The grid a turned load would make, measured by its own header scan (which
// allocates nothing); the work grid is changed, so a fresh start follows.
inline bool RotatedLoadIsBounded(const std::string& path) {
  const std::string found = PlainDmfOf(path);
  const std::string& plain = found.empty() ? path : found;
  DmfFile f;
  if (!OpenDmfForRead(f, plain)) return true;
  const int r = ReadRotatedDmfHeader(f);
  CloseDmfFile(f);
  return r != 1 || gWorkGrid.nodeCount <= kMaxWorkNodes;
}

// The grid an STL work would get, measured by the reader (which allocates
// nothing); the work grid is changed, so a fresh start follows.
inline bool StlLoadIsBounded(const std::string& path, int kind) {
  if (kind == kStlNone) return true;
  return GetStlMinMax(nullptr, kind, path) != 1 || gWorkGrid.nodeCount <= kMaxWorkNodes;
}

}  // namespace korvel::fuzz
