#include "work/rotated_model.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "edit_fixture.h"
#include "platform/termination.h"
#include "settings/ini/startup_settings.h"
#include "support/fault_injection.h"
#include "work/dmf_file.h"
#include "work/model_rotation.h"
#include "work/work_edits.h"
#include "work_file_fixture.h"

namespace korvel::test {
namespace {

class RotatedModelTest : public WorkFileTest {
 protected:
  void Turn(int axis, double degrees) {
    gModelRotation.on = 1;
    gModelRotation.axis = axis;
    gModelRotation.cosine = std::cos(degrees * M_PI / 180);
    gModelRotation.sine = std::sin(degrees * M_PI / 180);
  }
  std::string Save(const char* name) {
    const std::string path = dir.File(name);
    EXPECT_EQ(WriteDmfFile(path), 1);
    return path;
  }
};

TEST_F(RotatedModelTest, NoTurnAboutYGivesTheFileBack) {
  gDmfSettings.workSaveLevel = 3;
  MakeWork(9, 6, 0.5, [](int ix, int iy) { return static_cast<float>(ix % 3 + 0.25 * iy); });
  NumberNodes();
  const std::vector<float> heights = Heights();
  const std::string path = Save("flat.dmf");
  Turn(1, 0);
  ASSERT_EQ(LoadRotatedDmfWork(path), 1);
  EXPECT_EQ(gWorkGrid.nx, 9);
  EXPECT_EQ(gWorkGrid.ny, 6);
  EXPECT_EQ(gWorkGrid.gridPitch, 0.5);
  EXPECT_DOUBLE_EQ(gWorkBox.originX, 0);
  EXPECT_DOUBLE_EQ(gWorkBox.originY, 0);
  EXPECT_DOUBLE_EQ(gWorkBox.maxX, 4);
  const std::vector<float> now = Heights();
  for (std::size_t i = 0; i < now.size(); ++i) EXPECT_FLOAT_EQ(now[i], heights[i]) << i;
  // Only heights come over.
  for (std::uint8_t a : Attributes()) EXPECT_EQ(a, 0);
  for (std::int32_t l : Lines()) EXPECT_EQ(l, 0);
  EXPECT_EQ(gWorkState, 2);
  EXPECT_EQ(gModelRotation.on, 0);
  EXPECT_DOUBLE_EQ(gWorkBox.topZ, 3.25);
  EXPECT_DOUBLE_EQ(gWorkBox.lowestZ, -10);
}

TEST_F(RotatedModelTest, AFlatBlockTurnedAboutXRisesByTheTangent) {
  // Untouched stock: a flat file.
  DefineWork(20, 30, 1.0, 10, 0);
  ASSERT_EQ(gWorkState, 1);
  const std::string path = Save("stock.dmf");
  const double angle = 3.0;
  Turn(0, angle);
  ASSERT_EQ(LoadRotatedDmfWork(path), 1);
  EXPECT_EQ(gWorkGrid.nx, 20);  // X stays
  const double rise = std::tan(angle * M_PI / 180) * 1.0;
  int checked = 0;
  for (int iy = 2; iy + 3 < gWorkGrid.ny; ++iy) {
    EXPECT_NEAR(HeightAt(7, iy + 1) - HeightAt(7, iy), rise, 1e-4) << iy;
    ++checked;
  }
  EXPECT_GT(checked, 20);
  EXPECT_NEAR(gWorkBox.topZ, std::sin(angle * M_PI / 180) * 29 + std::cos(angle * M_PI / 180) * 10,
              1e-9);
}

TEST_F(RotatedModelTest, AQuarterTurnAboutZIsTheQuarterTurnOfTheWork) {
  MakeWork(
      7, 4, 0.5, [](int ix, int iy) { return static_cast<float>(ix * ix + 3 * iy); }, 1.5, -2);
  const std::string path = Save("plan.dmf");
  gRotateMirrorCode = kRotate90;
  FillBackupFromCurrent();
  ASSERT_EQ(RotateMirrorWork(), 1);
  const std::vector<float> turned = Heights();
  const WorkBox box = gWorkBox;
  gModelRotation.on = 1;
  gModelRotation.axis = 2;
  gModelRotation.cosine = 0;
  gModelRotation.sine = 1;
  ASSERT_EQ(LoadRotatedDmfWork(path), 1);
  EXPECT_EQ(gWorkGrid.nx, 4);
  EXPECT_EQ(gWorkGrid.ny, 7);
  EXPECT_DOUBLE_EQ(gWorkBox.originX, box.originX);
  EXPECT_DOUBLE_EQ(gWorkBox.originY, box.originY);
  const std::vector<float> now = Heights();
  for (std::size_t i = 0; i < now.size(); ++i) EXPECT_FLOAT_EQ(now[i], turned[i]) << i;
}

TEST_F(RotatedModelTest, ThinBoxesHolesAndBrokenFiles) {
  // A block without height turned on its side: still two columns.
  DefineWork(2, 2, 1.0, 0, 0);
  std::string path = Save("thin.dmf");
  Turn(1, 90);
  ASSERT_EQ(LoadRotatedDmfWork(path), 1);
  EXPECT_GE(gWorkGrid.nx, 2);
  EXPECT_GE(gWorkGrid.ny, 2);

  // A node without material stands at the file's lowest Z.
  Restart();
  MakeWork(6, 5, 1.0, [](int, int) { return 4.0f; });
  gWorkHeights.current[NodeIndex(2, 2)] = kNoMaterial;
  path = Save("hole.dmf");
  Turn(0, 0);
  ASSERT_EQ(LoadRotatedDmfWork(path), 1);
  EXPECT_DOUBLE_EQ(gWorkBox.lowestZ, -10);
  EXPECT_DOUBLE_EQ(gWorkBox.bottomZ, -10);
  EXPECT_FLOAT_EQ(HeightAt(2, 2), -10);
  EXPECT_FLOAT_EQ(HeightAt(3, 2), 4);

  // A broken file: a message, the work as it was.
  const std::vector<float> before = Heights();
  path = dir.Write("junk.dmf", std::string(300, 'x'));
  EXPECT_EQ(LoadRotatedDmfWork(path), 0);
  ASSERT_EQ(recorder_->boxes.size(), 1u);
  EXPECT_EQ(recorder_->boxes[0].caption, "Data error");
  EXPECT_EQ(Heights(), before);
}

TEST_F(RotatedModelTest, AFlatFileOfHugeCountsIsRefusedForMemoryWithoutARowOfThem) {
  // A flat file is as short whatever its counts say: these ask for a turned
  // grid of 2^31 columns from 172 bytes.
  MakeWork(4, 3, 1.0, [](int, int) { return 4.0f; });
  gWorkState = 1;
  std::string bytes = ReadWholeFile(Save("stock.dmf"));
  ASSERT_EQ(bytes.size(), 172u);
  const std::uint32_t nx = INT32_MAX;
  for (int i = 0; i < 4; ++i) bytes[112 + i] = static_cast<char>(nx >> (8 * i));
  const std::string path = dir.Write("huge.dmf", bytes);
  const int result = RunInChild([&] {
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // Far less than a row of the file's columns would take.
    const rlimit limit{4ull << 30, 4ull << 30};
    if (setrlimit(RLIMIT_AS, &limit) != 0) return 2;
#endif
    Turn(0, 0);
    return LoadRotatedDmfWork(path) == -9 ? 0 : 1;
  });
  EXPECT_EQ(result, 0);
}

TEST_F(RotatedModelTest, AFlatFileOfHugeCountsAndATinyPitchTurnedAboutZIsRefusedForMemory) {
  // The turned grid is small, but the file's own grid, read before the
  // turn, would take petabytes.
  MakeWork(4, 3, 1.0, [](int, int) { return 4.0f; });
  gWorkState = 1;
  std::string bytes = ReadWholeFile(Save("stock.dmf"));
  ASSERT_EQ(bytes.size(), 172u);
  const std::uint32_t n = 1u << 24;
  for (int i = 0; i < 4; ++i) bytes[112 + i] = bytes[116 + i] = static_cast<char>(n >> (8 * i));
  double pitch = 1e-9;
  std::uint64_t bits;
  std::memcpy(&bits, &pitch, 8);
  for (int i = 0; i < 8; ++i) bytes[132 + i] = static_cast<char>(bits >> (8 * i));
  const std::string path = dir.Write("huge.dmf", bytes);
  const int result = RunInChild([&] {
    Turn(2, 30);
    return LoadRotatedDmfWork(path) == 1 ? 1 : 0;
  });
  EXPECT_EQ(result, 0);
}

TEST_F(RotatedModelTest, AFlatFileTurnsAsTheSameBlockWrittenHeightByHeight) {
  // The flat file's one height stands for every node: each turn must give
  // what the block gives when every node is in the file.
  DefineWork(12, 9, 0.5, 6, -10);
  ASSERT_EQ(gWorkState, 1);
  const std::string flat = Save("flat.dmf");
  MakeWork(12, 9, 0.5, [](int, int) { return 6.0f; });
  gWorkBox.topZ = 6;
  const std::string full = Save("full.dmf");
  ASSERT_LT(ReadWholeFile(flat).size(), ReadWholeFile(full).size());
  for (const auto& [axis, degrees] : std::vector<std::pair<int, double>>{
           {0, 17}, {0, -40}, {1, 23}, {1, 90}, {2, 30}, {2, 135}}) {
    Restart();
    Turn(axis, degrees);
    ASSERT_EQ(LoadRotatedDmfWork(full), 1);
    const std::vector<float> expected = Heights();
    const std::int32_t nx = gWorkGrid.nx, ny = gWorkGrid.ny;
    Restart();
    Turn(axis, degrees);
    ASSERT_EQ(LoadRotatedDmfWork(flat), 1);
    ASSERT_EQ(gWorkGrid.nx, nx) << axis << " " << degrees;
    ASSERT_EQ(gWorkGrid.ny, ny) << axis << " " << degrees;
    const std::vector<float> now = Heights();
    for (std::size_t i = 0; i < now.size(); ++i)
      ASSERT_NEAR(now[i], expected[i], 1e-4) << axis << " " << degrees << " node " << i;
  }
}

TEST_F(RotatedModelTest, AFlatFileWhoseCountsVanishBesideItsOriginTurnsWithoutMemoryForThem) {
  // At so fine a pitch 2^27 columns add nothing to the plan beside the
  // origin: the turned grid is tiny, and nothing may be sized by the file's
  // 670 million nodes.
  DefineWork(4, 5, 1.0, 4, 0);
  gWorkBox.originX = 2e6;
  gWorkBox.maxX = gWorkBox.originX + 3;
  std::string bytes = ReadWholeFile(Save("fine.dmf"));
  ASSERT_EQ(bytes.size(), 172u);
  const std::uint32_t n = 1u << 27;
  for (int i = 0; i < 4; ++i) bytes[112 + i] = static_cast<char>(n >> (8 * i));
  double pitch = 1e-300;
  std::uint64_t bits;
  std::memcpy(&bits, &pitch, 8);
  for (int i = 0; i < 8; ++i) bytes[132 + i] = static_cast<char>(bits >> (8 * i));
  const std::string path = dir.Write("fine-huge.dmf", bytes);
  // About X or Y the block's height spans countless such pitches: refused
  // for memory.  About Z the plan stays a sliver.
  for (int axis = 0; axis < 3; ++axis) {
    const int result = RunInChild([&] {
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
      // Far less than the file's grid of heights would take.
      const rlimit limit{1ull << 30, 1ull << 30};
      if (setrlimit(RLIMIT_AS, &limit) != 0) return 2;
#endif
      Turn(axis, 30);
      const int r = LoadRotatedDmfWork(path);
      if (axis < 2) return r == -9 ? 0 : 1;
      if (r != 1) return 1;
      return gWorkGrid.nodeCount < 100 ? 0 : 3;
    });
    EXPECT_EQ(result, 0) << axis;
  }
}

TEST_F(RotatedModelTest, AWorkMadeFromAModelIsTurnedThroughAPrivateFile) {
  MakeWork(5, 5, 1.0, [](int ix, int) { return static_cast<float>(ix); });
  ScopedCurrentDir here(dir.path());
  Turn(1, 0);
  ASSERT_EQ(RotateWorkThroughTempDmf(), 1);
  EXPECT_FLOAT_EQ(HeightAt(3, 1), 3);
  // Nothing is left in the current folder.
  EXPECT_FALSE(std::ifstream(dir.File("###furitmp###.dmf")).good());
}

TEST_F(RotatedModelTest, AFlatFileOfCountlessRowsTurnsAboutXWithoutWalkingThem) {
  // 172 bytes that claim 2^31 rows at a pitch that vanishes beside the
  // origin: the turned grid is a few nodes, and the load must cost no more
  // than they do.  Walking the rows took minutes; the alarm catches a hang.
  DefineWork(4, 5, 1.0, 4, -10);
  gWorkBox.originY = 2e6;
  gWorkBox.maxY = gWorkBox.originY + 4;
  std::string bytes = ReadWholeFile(Save("rows.dmf"));
  ASSERT_EQ(bytes.size(), 172u);
  const std::uint32_t ny = INT32_MAX;
  for (int i = 0; i < 4; ++i) bytes[116 + i] = static_cast<char>(ny >> (8 * i));
  double pitch = 1e-300;
  std::uint64_t bits;
  std::memcpy(&bits, &pitch, 8);
  for (int i = 0; i < 8; ++i) bytes[132 + i] = static_cast<char>(bits >> (8 * i));
  const std::string path = dir.Write("rows-huge.dmf", bytes);
  for (double degrees : {0.0, 30.0}) {
    const int result = RunInChild([&] {
      ::alarm(30);
      Turn(0, degrees);
      const int r = LoadRotatedDmfWork(path);
      // Upright the block is a sliver; tilted, its height spans countless
      // such pitches.
      if (degrees != 0) return r == -9 ? 0 : 1;
      if (r != 1) return 2;
      return gWorkGrid.nodeCount < 100 ? 0 : 3;
    });
    EXPECT_EQ(result, 0) << degrees;
  }
}

TEST_F(RotatedModelTest, ALoadAskedToEndGivesUpSilentlyWithoutHalfAWork) {
  MakeWork(30, 20, 0.5, [](int ix, int iy) { return static_cast<float>(ix + iy); });
  const std::string path = Save("full.dmf");
  const std::vector<float> before = Heights();
  NoteTerminationRequest();
  for (int axis = 0; axis < 3; ++axis) {
    Turn(axis, 20);
    EXPECT_EQ(LoadRotatedDmfWork(path), 0) << axis;
    // Given up while the file was scanned: the work is as it was.
    EXPECT_EQ(Heights(), before) << axis;
  }
  // A plain load gives up in the body: no half-read work stays.
  gModelRotation.on = 0;
  EXPECT_EQ(LoadDmfWork(path), 0);
  EXPECT_EQ(gWorkState, 0);
  ClearTerminationRequest();
  // The program is ending: nobody is asked to read a message.
  EXPECT_TRUE(recorder_->boxes.empty());
  ASSERT_EQ(LoadDmfWork(path), 1);
  EXPECT_EQ(Heights(), before);
}

TEST_F(RotatedModelTest, ASurfaceThatFoldsUnderTheTurnAgainAndAgainIsRefusedForItsCost) {
  // Stood on end, each step of this comb crosses the whole turned grid: the
  // work is 2 x 200,000 nodes, the rasterising a thousand times that.
  MakeWork(2, 2000, 1.0, [](int, int iy) { return iy % 2 ? 200000.0f : 0.0f; });
  const std::string comb = Save("comb.dmf");
  Turn(0, 90);
  EXPECT_EQ(LoadRotatedDmfWork(comb), -9);
  ASSERT_EQ(recorder_->boxes.size(), 1u);
  EXPECT_EQ(recorder_->boxes[0].text, "Memory over! Try again!");
  // A steep surface that does not fold is turned as always.
  Restart();
  MakeWork(2, 2000, 1.0, [](int, int iy) { return 100.0f * static_cast<float>(iy); });
  const std::string ramp = Save("ramp.dmf");
  Turn(0, 90);
  EXPECT_EQ(LoadRotatedDmfWork(ramp), 1);
}

}  // namespace
}  // namespace korvel::test
