// Small works with heights, attributes and line numbers that differ from node
// to node, for the whole-work edits, offsets, models and hand tools.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "cut_fixture.h"
#include "settings/ini/startup_settings.h"
#include "work/work_model.h"

namespace korvel::test {

inline std::uint64_t NodeIndex(int ix, int iy) {
  return static_cast<std::uint64_t>(iy) * gWorkGrid.nx + ix;
}

// A changed work of nx x ny nodes at the origin, heights from the function.
inline void MakeWork(int nx, int ny, double pitch, const std::function<float(int, int)>& height,
                     double originX = 0, double originY = 0) {
  DefineWork(nx, ny, pitch, 30, -10);
  gWorkBox.originX = originX;
  gWorkBox.originY = originY;
  gWorkBox.maxX = originX + (nx - 1) * pitch;
  gWorkBox.maxY = originY + (ny - 1) * pitch;
  gWorkDefinitionBox.minX = originX;
  gWorkDefinitionBox.minY = originY;
  float top = -1e30f;
  for (int iy = 0; iy < ny; ++iy) {
    for (int ix = 0; ix < nx; ++ix) {
      const float h = height(ix, iy);
      gWorkHeights.current[NodeIndex(ix, iy)] = h;
      if (h > top) top = h;
    }
  }
  gWorkBox.topZ = top;
  gWorkBox.lowestZ = gWorkBox.bottomZ;
  gWorkState = 2;
}

// Attributes and line numbers that tell every node apart.
inline void NumberNodes() {
  for (std::uint64_t i = 0; i < gWorkGrid.nodeCount; ++i) {
    gWorkAttributes.current[i] = static_cast<std::uint8_t>((i * 37 + 11) & 0xFF);
    if (gCutLineNumbers.data()) gCutLineNumbers.data()[i] = static_cast<std::int32_t>(i + 1);
  }
}

// What SaveWorkBackup leaves for an edit: the other buffers hold the work.
inline void FillBackupFromCurrent() {
  const std::uint64_t n = gWorkGrid.nodeCount;
  float* otherH = gWorkHeights.current == gWorkHeights.bufferA.data() ? gWorkHeights.bufferB.data()
                                                                      : gWorkHeights.bufferA.data();
  std::uint8_t* otherA = gWorkAttributes.current == gWorkAttributes.bufferA.data()
                             ? gWorkAttributes.bufferB.data()
                             : gWorkAttributes.bufferA.data();
  if (!otherH || !otherA) return;
  std::memcpy(otherH, gWorkHeights.current, n * sizeof(float));
  std::memcpy(otherA, gWorkAttributes.current, n);
}

inline std::vector<float> Heights() {
  return std::vector<float>(gWorkHeights.current, gWorkHeights.current + gWorkGrid.nodeCount);
}
inline std::vector<std::uint8_t> Attributes() {
  return std::vector<std::uint8_t>(gWorkAttributes.current,
                                   gWorkAttributes.current + gWorkGrid.nodeCount);
}
inline std::vector<std::int32_t> Lines() {
  if (!gCutLineNumbers.data()) return {};
  return std::vector<std::int32_t>(gCutLineNumbers.data(),
                                   gCutLineNumbers.data() + gWorkGrid.nodeCount);
}

inline bool SameFloatBits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

}  // namespace korvel::test
