/*
 * Checks that a model file, whatever its kind, ends up as one height per node of the current work,
 * ready to serve as basic model or to be merged into the work. The tests make a work, write or
 * fake a model, load it with LoadReferenceModel and read the heights back from the target buffer.
 * A model on the work's own grid must arrive unchanged and without progress output; another grid
 * goes through resampling, which one test also calls directly. Work, target buffers, merge flag
 * and plug-in table are globals, so the work must stand before the load and a file keeps the grid
 * that was current when it was written.
 */
#include "work/reference_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "edit_fixture.h"
#include "platform/compression.h"
#include "settings/plugins/plugin_host.h"
#include "stl_test_util.h"
#include "work/dmf_file.h"
#include "work/dmfz_file.h"
#include "work_file_fixture.h"

namespace korvel::test {
namespace {

class ReferenceModelTest : public WorkFileTest {
 protected:
  // The table is emptied before the base class tears down, so a made-up handle is already gone by
  // then.
  void TearDown() override {
    // The plug-in slot a test filled by hand holds no library to unload.
    gPluginTable = PluginTable{};
    WorkFileTest::TearDown();
  }
  // A work whose heights rise as a plane: z = 0.5 x - 0.25 y + 3.
  void MakePlaneWork(int nx, int ny, double pitch, double ox, double oy) {
    MakeWork(
        nx, ny, pitch,
        [=](int ix, int iy) {
          // The height depends on the node's place, not its index, so works of different pitch and
          // origin sample the same plane: (10, 20) gives 5 - 5 + 3 = 3 on each of them.
          return static_cast<float>(0.5 * (ox + ix * pitch) - 0.25 * (oy + iy * pitch) + 3);
        },
        ox, oy);
  }
  // Copies one height per node of the current work. Call it only after a successful load and
  // before the work's grid changes, since the count comes from gWorkGrid and the pointer is not
  // checked.
  std::vector<float> Basic() {
    const float* b = gBasicModelGrid.heights.data.get();
    return std::vector<float>(b, b + gWorkGrid.nodeCount);
  }
};

TEST_F(ReferenceModelTest, ADmfOfTheWorkLoadsNodeForNodeAsBasicAndAsMergeModel) {
  MakeChangedWork(13, 9, 0.5);
  const std::vector<float> heights = Heights();
  const std::string path = dir.File("model.dmf");
  ASSERT_EQ(WriteDmfFile(path), 1);
  ASSERT_EQ(LoadReferenceModel(nullptr, path, &gBasicModelGrid.heights), 1);
  EXPECT_EQ(gReferenceModelKind, 1);
  EXPECT_TRUE(SameFloatBits(Basic(), heights));
  EXPECT_TRUE(recorder_->progress.empty());  // no resampling, no progress

  gMergeLoadActive = 1;
  ASSERT_EQ(LoadReferenceModel(nullptr, path, &gMergeModelHeights), 1);
  EXPECT_TRUE(SameFloatBits(std::vector<float>(gMergeModelHeights.data.get(),
                                               gMergeModelHeights.data.get() + gWorkGrid.nodeCount),
                            heights));
  EXPECT_TRUE(recorder_->boxes.empty());

  // Written from an origin 0.0005 beside the work's: still on its grid.
  gWorkBox.originX += 0.0005;
  // The file takes its origin from gWorkBox as it is now; the next line moves the work back, which
  // leaves the file 0.0005 off.
  ASSERT_EQ(WriteDmfFile(path), 1);
  gWorkBox.originX -= 0.0005;
  gMergeLoadActive = 0;
  ASSERT_EQ(LoadReferenceModel(nullptr, path, &gBasicModelGrid.heights), 1);
  EXPECT_TRUE(SameFloatBits(Basic(), heights));
  EXPECT_TRUE(recorder_->progress.empty());
}

TEST_F(ReferenceModelTest, AModelBesideTheGridIsResampledAndAPlaneStaysAPlane) {
  // Even the 0.0005 shift, accepted as on the grid when the pitches agree, has to resample here
  // because the pitches are 0.5 and 0.3.
  for (double shift : {0.0005, 0.002, 0.37}) {
    SCOPED_TRACE(shift);
    Restart();
    // The model: the plane on its own grid, shifted.
    MakePlaneWork(21, 17, 0.5, 10 + shift, 20 + shift);
    const std::string path = dir.File("plane.dmf");
    ASSERT_EQ(WriteDmfFile(path), 1);
    // The work: a finer grid over the same place.
    MakeWork(
        30, 25, 0.3, [](int, int) { return 0.0f; }, 10, 20);
    ASSERT_EQ(LoadReferenceModel(nullptr, path, &gBasicModelGrid.heights), 1);
    const std::vector<float> b = Basic();
    // 21 x 17 nodes span 20 x 16 intervals, so the model is 10 by 8 in size.
    const double mx1 = 10 + shift + 20 * 0.5, my1 = 20 + shift + 16 * 0.5;
    int inside = 0;
    for (int iy = 0; iy < 25; ++iy) {
      for (int ix = 0; ix < 30; ++ix) {
        const double x = 10 + ix * 0.3, y = 20 + iy * 0.3;
        const float v = b[NodeIndex(ix, iy)];
        if (x < 10 + shift || y < 20 + shift || x > mx1 || y > my1) {
          EXPECT_EQ(v, kNoMaterial) << ix << "," << iy;
        } else {
          // Interpolating linearly between nodes of a plane gives the plane again, so the
          // tolerance covers only float rounding.
          EXPECT_NEAR(v, 0.5 * x - 0.25 * y + 3, 2e-5) << ix << "," << iy;
          ++inside;
        }
      }
    }
    // Keeps the loop from passing with nearly everything uncovered: at shift 0.37 two columns and
    // two rows fall outside, leaving 28 * 23 = 644 nodes.
    EXPECT_GT(inside, 400);
    ASSERT_FALSE(recorder_->progress.empty());
    EXPECT_EQ(recorder_->progress.front().captionEn, "Set Z-Value");
    EXPECT_EQ(recorder_->progress.back().what, "hide");
  }
}

TEST_F(ReferenceModelTest, ResamplingAtTheModelsEdgesAndInsideACell) {
  // A 3 x 2 model at pitch 1 from (0, 0).
  const float m[6] = {0, 1, 4, 10, 12, 20};
  float out[16];
  // Work nodes at 0, 0.5, 1, 1.5 in Y and -1, 0, 1, 2 in X... pitch 1 from (-1, 0).
  ASSERT_EQ(ResampleModelGrid(3, 2, 0, 0, 1.0, m, 4, 2, -1, 0, 1.0, out), 1);
  EXPECT_EQ(out[0], kNoMaterial);  // left of the model
  EXPECT_EQ(out[1], 0);
  EXPECT_EQ(out[3], 4);   // the right edge from the last cell
  EXPECT_EQ(out[7], 20);  // the top right corner
  EXPECT_EQ(out[5], 10);
  // Along the diagonal from a cell's lower right to its upper left corner.
  ASSERT_EQ(ResampleModelGrid(3, 2, 0, 0, 1.0, m, 1, 1, 0.25, 0.75, 1.0, out), 1);
  EXPECT_FLOAT_EQ(out[0], 0.25f * 1 + 0.75f * 10);
  // Fractions 0.75 and 0.5 add up to more than 1, so the upper right triangle applies: 20 - 2 - 8
  // = 10. The lower left one would give 1 + 2.25 + 5.5 = 8.75.
  ASSERT_EQ(ResampleModelGrid(3, 2, 0, 0, 1.0, m, 1, 1, 1.75, 0.5, 1.0, out), 1);
  // Upper right triangle of cell (1, 0): corners 1, 4, 12, 20.
  EXPECT_FLOAT_EQ(out[0], 20 + (-0.25f) * (20 - 12) + (-0.5f) * (20 - 4));
  // Three equal corners give that height exactly.
  const float flat[4] = {7.3f, 7.3f, 7.3f, 9};
  // The point is at fractions 0.3 and 0.2, in the lower left triangle, so the corner of height 9
  // must have no influence.
  ASSERT_EQ(ResampleModelGrid(2, 2, 0, 0, 0.1, flat, 1, 1, 0.03, 0.02, 1.0, out), 1);
  EXPECT_EQ(out[0], 7.3f);

  // Models that cannot be resampled leave the output alone.
  out[0] = 123;
  // One column or one row makes no cell to interpolate in, and a pitch of zero or NaN gives no
  // position within a cell.
  EXPECT_EQ(ResampleModelGrid(1, 5, 0, 0, 1.0, m, 1, 1, 0, 0, 1.0, out), 0);
  EXPECT_EQ(ResampleModelGrid(3, 1, 0, 0, 1.0, m, 1, 1, 0, 0, 1.0, out), 0);
  EXPECT_EQ(ResampleModelGrid(3, 2, 0, 0, 0.0, m, 1, 1, 0, 0, 1.0, out), 0);
  EXPECT_EQ(ResampleModelGrid(3, 2, 0, 0, NAN, m, 1, 1, 0, 0, 1.0, out), 0);
  EXPECT_EQ(out[0], 123);
}

TEST_F(ReferenceModelTest, MergeKeepsTheHigherOrTheLowerSurface) {
  // The work is 5, 6, 7, 8 over a bottom at 0. Mode 1 raises only node 0, from 5 to 9; mode -1
  // lowers only node 1, from 6 to 2. The model's -3 lies below the bottom and leaves the 7 alone.
  for (int mode : {1, -1}) {
    SCOPED_TRACE(mode);
    Restart();
    MakeWork(4, 1, 1.0, [](int ix, int) { return static_cast<float>(5 + ix); });
    gWorkBox.bottomZ = 0;
    // Marks the nodes beforehand, so that a cleared attribute or line number can be told from one
    // left as it was.
    NumberNodes();
    gMergeModelHeights.Allocate(4);
    float* m = gMergeModelHeights.data.get();
    m[0] = 9;            // above
    m[1] = 2;            // below, above the bottom
    m[2] = -3;           // below the bottom
    m[3] = kNoMaterial;  // not covered
    const std::vector<std::uint8_t> before = Attributes();
    MergeModelIntoWork(mode);
    if (mode == 1) {
      EXPECT_EQ(Heights(), (std::vector<float>{9, 6, 7, 8}));
      EXPECT_EQ(AttrAt(0, 0), 0);
      EXPECT_EQ(AttrAt(1, 0), before[1]);
      EXPECT_DOUBLE_EQ(gWorkBox.topZ, 9);
    } else {
      EXPECT_EQ(Heights(), (std::vector<float>{5, 2, 7, 8}));
      EXPECT_EQ(AttrAt(1, 0), 0);
      EXPECT_EQ(AttrAt(2, 0), before[2]);
      EXPECT_DOUBLE_EQ(gWorkBox.topZ, 8);
    }
    // The one node whose height came from the model loses its line number, as no program line cut
    // it.
    EXPECT_EQ(gCutLineNumbers.data()[mode == 1 ? 0 : 1], 0);
    EXPECT_DOUBLE_EQ(gWorkDefinitionBox.maxZ, gWorkBox.topZ);
  }
}

TEST_F(ReferenceModelTest, AnStlSphereGivesTheSphereAsBasicModel) {
  const double R = 10;
  // The upper half of a sphere about (0, 0, 0), vertices on the sphere.
  std::vector<Triangle> cap;
  const int around = 120, up = 40;
  // j runs from the equator at 0 to the pole at up; i goes round in steps of 3 degrees.
  auto point = [&](int i, int j) {
    const double phi = 2 * M_PI * i / around, theta = (M_PI / 2) * j / up;
    return Vec3f{static_cast<float>(R * std::cos(theta) * std::cos(phi)),
                 static_cast<float>(R * std::cos(theta) * std::sin(phi)),
                 static_cast<float>(R * std::sin(theta))};
  };
  // The normal is the cross product of two edges scaled to length 1, so a triangle without area
  // would divide by zero.
  auto facet = [](Vec3f a, Vec3f b, Vec3f c) {
    const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double w[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2],
                         u[0] * w[1] - u[1] * w[0]};
    const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    Triangle t;
    for (int i = 0; i < 3; ++i) t.n[i] = static_cast<float>(n[i] / len);
    t.v[0] = a;
    t.v[1] = b;
    t.v[2] = c;
    return t;
  };
  for (int j = 0; j < up; ++j) {
    for (int i = 0; i < around; ++i) {
      cap.push_back(facet(point(i, j), point(i + 1, j), point(i + 1, j + 1)));
      // In the topmost ring both upper corners meet at the pole, so this second triangle would
      // have no area and is left out.
      if (j + 1 < up) cap.push_back(facet(point(i, j), point(i + 1, j + 1), point(i, j + 1)));
    }
  }
  const std::string path = dir.Write("sphere.stl", BinaryStl(cap));
  MakeWork(
      49, 49, 0.5, [](int, int) { return 0.0f; }, -12, -12);
  ASSERT_EQ(LoadReferenceModel(nullptr, path, &gBasicModelGrid.heights), 1);
  EXPECT_EQ(gReferenceModelKind, 3);
  const std::vector<float> b = Basic();
  int checked = 0;
  for (int iy = 0; iy < 49; ++iy) {
    for (int ix = 0; ix < 49; ++ix) {
      const double r = std::hypot(-12 + ix * 0.5, -12 + iy * 0.5);
      const float v = b[NodeIndex(ix, iy)];
      // Near the rim the sphere turns vertical and a tiny sideways error becomes a large height
      // error, so the nodes from 0.9 R to just past R are not compared.
      if (r < 0.9 * R) {
        EXPECT_NEAR(v, std::sqrt(R * R - r * r), 0.05);
        ++checked;
      } else if (r > R + 0.01) {
        EXPECT_EQ(v, kNoMaterial);
      }
    }
  }
  // By area the disc of radius 9 holds about pi * 81 / 0.25 = 1018 nodes, so this limit is close
  // to the full count; a coarser grid or smaller disc needs a lower one.
  EXPECT_GT(checked, 1000);
}

TEST_F(ReferenceModelTest, CompressedModelsAndNamesOfNoKind) {
  MakeChangedWork(9, 7, 1.0);
  const std::vector<float> heights = Heights();
  if (IsCompressionApiAvailable() == 1) {
    const std::string packed = dir.File("packed.dmfz");
    ASSERT_EQ(SaveDmfOrDmfzWork(packed), 1);
    // ".DMFZ" does not end in "DMF": no kind.
    EXPECT_EQ(LoadReferenceModel(nullptr, packed, &gBasicModelGrid.heights), 0);
    EXPECT_FALSE(gBasicModelGrid.heights.data);
    ASSERT_EQ(recorder_->boxes.size(), 1u);
    EXPECT_EQ(recorder_->boxes[0].caption, "Basic Model");
    EXPECT_TRUE(recorder_->boxes[0].style & kMbTopmost);
    // A compressed file named ".dmf" is decompressed and read.
    const std::string renamed = dir.File("packed.dmf");
    // Only the name changes: the ending decides the kind, while the compression has to be
    // recognised from the contents.
    ASSERT_EQ(std::rename(packed.c_str(), renamed.c_str()), 0);
    ASSERT_EQ(LoadReferenceModel(nullptr, renamed, &gBasicModelGrid.heights), 1);
    EXPECT_TRUE(SameFloatBits(Basic(), heights));
  }
  recorder_->boxes.clear();
  // Three ways to fail: a known ending without a file, an ending of no kind, and a file whose
  // contents are no STL.
  for (const char* name : {"missing.dmf", "nothing.xyz", "broken.stl"}) {
    SCOPED_TRACE(name);
    if (std::string(name) == "broken.stl") dir.Write(name, "no solid here");
    gMergeLoadActive = 1;
    EXPECT_EQ(LoadReferenceModel(nullptr, dir.File(name), &gMergeModelHeights), 0);
    EXPECT_FALSE(gMergeModelHeights.data);
    ASSERT_FALSE(recorder_->boxes.empty());
    EXPECT_EQ(recorder_->boxes.back().caption, "Merge Model");
  }
  // Failed loads must not touch the work itself.
  EXPECT_TRUE(SameFloatBits(Heights(), heights));
}

// A work-loading plug-in's entries, in this process.
double gPluginMin[3], gPluginMax[3], gPluginPitch;
int gPluginLoads = 0;
// The maximum comes before the minimum in this interface; swapping them would still compile.
void PluginGetWorkSize(char*, double maximum[3], double minimum[3], double* pitch) {
  for (int i = 0; i < 3; ++i) {
    maximum[i] = gPluginMax[i];
    minimum[i] = gPluginMin[i];
  }
  *pitch = gPluginPitch;
}
void PluginLoadWork(char*, double* pitch, std::int32_t* columns, std::int32_t* rows, float* heights,
                    std::uint8_t* attributes, std::int32_t*) {
  ++gPluginLoads;
  for (std::int32_t iy = 0; iy < *rows; ++iy) {
    for (std::int32_t ix = 0; ix < *columns; ++ix) {
      const std::size_t i = static_cast<std::size_t>(iy) * *columns + ix;
      // Each height is the node's own X, computed with the pitch the caller passes in, so a wrong
      // pitch shows up in the heights.
      heights[i] = static_cast<float>(gPluginMin[0] + ix * *pitch);
      attributes[i] = 0;
    }
  }
}

TEST_F(ReferenceModelTest, AWorkLoadingPlugInSuppliesTheModel) {
  MakeWork(
      11, 6, 0.5, [](int, int) { return 0.0f; }, 2, 3);
  PluginFamilySlots& loaders = gPluginTable.families[kPluginLoad];
  // Slot 0 stays empty, so the search has to get past it to the filled slot 1.
  loaders.count = 2;
  // A stand-in handle: no library is loaded or unloaded.
  static int fakeLibrary;
  loaders.slots[1].handle = reinterpret_cast<LibraryHandle>(&fakeLibrary);
  std::snprintf(loaders.slots[1].suffix, sizeof loaders.slots[1].suffix, ".tlw");
  // The entry is stored under a general function type, so the caller has to cast it back to
  // exactly this signature.
  loaders.slots[1].entries[kLoadGetWorkSize] = reinterpret_cast<PluginProc>(PluginGetWorkSize);
  loaders.slots[1].entries[kLoadLoadWork] = reinterpret_cast<PluginProc>(PluginLoadWork);

  // The work's own box and the system's pitch: straight into the target.
  gPluginMin[0] = 2, gPluginMin[1] = 3, gPluginMax[0] = 7, gPluginMax[1] = 5.5;
  gPluginPitch = 0;
  ASSERT_EQ(LoadReferenceModel(nullptr, "/any/model.TLW", &gBasicModelGrid.heights), 1);
  EXPECT_EQ(gReferenceModelKind, 7);
  EXPECT_TRUE(recorder_->progress.empty());
  // Node (4, 2) is at X = 2 + 4 * 0.5 = 4; the plug-in reported pitch 0, so the 0.5 was supplied
  // by the loader.
  EXPECT_FLOAT_EQ(Basic()[NodeIndex(4, 2)], 4.0f);

  // Another box: resampled.
  gPluginMin[0] = 3, gPluginMin[1] = 3, gPluginMax[0] = 6, gPluginMax[1] = 5.5;
  gPluginPitch = 1.0;
  ASSERT_EQ(LoadReferenceModel(nullptr, "/any/model.tlw", &gBasicModelGrid.heights), 1);
  // The work begins at X = 2 but the model only at 3, so this node is uncovered; node (3, 1) at X
  // = 3.5 lies halfway between two model columns.
  EXPECT_EQ(Basic()[NodeIndex(0, 0)], kNoMaterial);
  EXPECT_FLOAT_EQ(Basic()[NodeIndex(3, 1)], 3.5f);
  EXPECT_FALSE(recorder_->progress.empty());
  EXPECT_EQ(gPluginLoads, 2);

  // A negative pitch is refused.
  gPluginPitch = -1;
  EXPECT_EQ(LoadReferenceModel(nullptr, "/any/model.tlw", &gBasicModelGrid.heights), 0);
  // The target held the previous model until now; a refused load leaves it empty instead of
  // keeping old heights. The unchanged count shows that the refusal comes before the plug-in is
  // asked for heights.
  EXPECT_FALSE(gBasicModelGrid.heights.data);
  EXPECT_EQ(gPluginLoads, 2);
}

}  // namespace
}  // namespace korvel::test
