// Works to save and load, a snapshot of everything a file carries, and a
// folder for the files of one test.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cut_fixture.h"
#include "settings/ini/startup_settings.h"
#include "support/temp_dir.h"
#include "work/work_model.h"

namespace korvel::test {

// Everything of the work that a DMF file carries.
struct WorkSnapshot {
  std::vector<float> heights;
  std::vector<std::uint8_t> attributes;
  std::vector<std::int32_t> lines;
  std::int32_t nx = 0, ny = 0;
  double pitch = 0;
  WorkBox box;
  int state = 0;
};

inline WorkSnapshot TakeSnapshot() {
  WorkSnapshot s;
  s.nx = gWorkGrid.nx;
  s.ny = gWorkGrid.ny;
  s.pitch = gWorkGrid.gridPitch;
  s.box = gWorkBox;
  s.state = gWorkState;
  const std::uint64_t n = gWorkGrid.nodeCount;
  if (gWorkHeights.current) s.heights.assign(gWorkHeights.current, gWorkHeights.current + n);
  if (gWorkAttributes.current)
    s.attributes.assign(gWorkAttributes.current, gWorkAttributes.current + n);
  if (gCutLineNumbers.data()) s.lines.assign(gCutLineNumbers.data(), gCutLineNumbers.data() + n);
  return s;
}

inline bool SameBits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

inline void ExpectSameWork(const WorkSnapshot& a, const WorkSnapshot& b) {
  EXPECT_EQ(a.nx, b.nx);
  EXPECT_EQ(a.ny, b.ny);
  EXPECT_EQ(a.pitch, b.pitch);
  EXPECT_EQ(a.state, b.state);
  EXPECT_EQ(a.box.originX, b.box.originX);
  EXPECT_EQ(a.box.originY, b.box.originY);
  EXPECT_EQ(a.box.maxX, b.box.maxX);
  EXPECT_EQ(a.box.maxY, b.box.maxY);
  EXPECT_TRUE(SameBits(a.heights, b.heights));
  EXPECT_EQ(a.attributes, b.attributes);
  EXPECT_EQ(a.lines, b.lines);
}

// A changed work: a stock of nx x ny nodes with ramps, level terraces,
// a pocket below the bottom's neighbours, a few nodes without material,
// and attributes and line numbers that differ from node to node.
inline void MakeChangedWork(int nx, int ny, double pitch, double originX = 12.5,
                            double originY = -7.25) {
  DefineWork(nx, ny, pitch, 20, -5);
  gWorkBox.originX = originX;
  gWorkBox.originY = originY;
  gWorkBox.maxX = originX + (nx - 1) * pitch;
  gWorkBox.maxY = originY + (ny - 1) * pitch;
  float* h = gWorkHeights.current;
  for (int iy = 0; iy < ny; ++iy) {
    for (int ix = 0; ix < nx; ++ix) {
      const std::uint64_t i = static_cast<std::uint64_t>(iy) * nx + ix;
      float z = 20;
      if (ix > nx / 2) z = 15;                                                 // a level terrace
      if (iy > ny / 2) z = static_cast<float>(10 + 0.25 * ix);                 // a ramp along X
      if (ix < nx / 4 && iy < ny / 4) z = static_cast<float>(5 + 0.125 * iy);  // a ramp along Y
      if ((ix * 7 + iy * 3) % 11 == 0) z = static_cast<float>(8 + std::sin(ix * 0.7 + iy));
      h[i] = z;
      gWorkAttributes.current[i] = static_cast<std::uint8_t>((ix * 31 + iy * 17) & 0xFF);
      if (gCutLineNumbers.data()) gCutLineNumbers.data()[i] = ix * 1000 + iy - 500;
    }
  }
  h[1] = kNoMaterial;
  h[nx + 2] = -100000.5f;
  gWorkBox.lowestZ = -5;
  gWorkState = 2;
}

class WorkFileTest : public CutTest {
 protected:
  TempDir dir;
};

}  // namespace korvel::test
