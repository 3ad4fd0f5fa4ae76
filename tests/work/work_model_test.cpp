/*
 * Checks the global work model after a grid is defined, resized, reset, clamped or freed, by
 * reading the shared gWork objects directly. A test calls DefineWork for a filled stock, or
 * SetWorkGrid followed by AllocateWorkArrays to change the size and see the 1 or 0 it returns.
 * Settings for backup, line numbers and sharing are set before either, because they decide which
 * buffers exist and where they live. The share-mode tests allocate into named memory and look at
 * it through a second mapping.
 */
#include "work/work_model.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "cut_fixture.h"
#include "platform/shared_memory.h"
#include "settings/services/view_services.h"

namespace korvel::test {
namespace {

using WorkModelTest = CutTest;

// 11 columns by 6 rows give 66 nodes with indices 0 to 65, so the watch point's 67 matches no
// node. Column 10 lies at 10 * 0.5 = 5.0.
TEST_F(WorkModelTest, DefiningAWorkMakesUntouchedStock) {
  DefineWork(11, 6, 0.5, 30, -5);
  EXPECT_EQ(gWorkState, 1);
  EXPECT_EQ(gWorkGrid.nodeCount, 66u);
  EXPECT_EQ(gWorkGrid.lastColumn, 10);
  EXPECT_DOUBLE_EQ(gWorkGrid.cellArea, 0.25);
  for (int i = 0; i < 66; ++i) EXPECT_EQ(gWorkHeights.current[i], 30.0f);
  EXPECT_EQ(gWorkHeights.current, gWorkHeights.bufferA.data());
  EXPECT_TRUE(gWorkHeights.bufferB.exists());
  EXPECT_TRUE(gCutLineNumbers.buffer.exists());
  EXPECT_DOUBLE_EQ(gWorkViewArrays.nodeCoordinates.data[10], 5.0);
  EXPECT_DOUBLE_EQ(gWorkBox.lowestZ, -5);
  EXPECT_EQ(gCutWatchPoint.nodeIndex, 67u);
}

// 1000 x 1000 and 500 x 2000 both need 1,000,000 nodes, so the per-node arrays must keep their
// addresses although the shape changes. Arrays sized by one side are judged separately: the
// coordinates grow to the longer side, 2000, and the side wall rows to 2000 + 2. The capacity
// takes the new grid's sides, even where an array is still larger.
TEST_F(WorkModelTest, ArraysOnlyGrowAndKeepWhatIsLargeEnough) {
  DefineWork(1000, 1000, 0.1, 10);
  const float* heights = gWorkHeights.bufferA.data();
  const std::uint8_t* attrs = gWorkAttributes.bufferA.data();
  const std::int32_t* lines = gCutLineNumbers.data();
  SetWorkGrid(500, 2000, 0.1);
  ASSERT_EQ(AllocateWorkArrays(1), 1);
  EXPECT_EQ(gWorkHeights.bufferA.data(), heights);
  EXPECT_EQ(gWorkAttributes.bufferA.data(), attrs);
  EXPECT_EQ(gCutLineNumbers.data(), lines);
  EXPECT_EQ(gWorkViewArrays.nodeCoordinates.count, 2000u);
  EXPECT_EQ(gWorkViewArrays.sideWallRows.count, 2002u);
  EXPECT_EQ(gWorkViewArrays.sideWallColumns.count, 1002u);  // kept from the larger grid
  EXPECT_DOUBLE_EQ(gWorkViewArrays.nodeCoordinates.data[1999], 1999 * 0.1);
  EXPECT_EQ(gWorkCapacity.columns, 500);
  EXPECT_EQ(gWorkCapacity.rows, 2000);
}

// Shrinking from 400 to 100 nodes reuses both buffers. Pointing current back at buffer A here
// would swap the heights in use for the other copy.
TEST_F(WorkModelTest, ReuseKeepsTheCurrentBufferOfAnUndo) {
  DefineWork(20, 20, 1, 10);
  gWorkHeights.current = gWorkHeights.bufferB.data();
  SetWorkGrid(10, 10, 1);
  ASSERT_EQ(AllocateWorkArrays(1), 1);
  EXPECT_EQ(gWorkHeights.current, gWorkHeights.bufferB.data());
}

TEST_F(WorkModelTest, DataLevelChoosesTheBackupAndLineLayers) {
  // DATA_LEVEL 4: neither backups nor line numbers.
  gDmfSettings.workDataLevel.keepBackup = 0;
  gDmfSettings.workDataLevel.keepLineNumbers = 0;
  DefineWork(100, 50, 1, 10);
  EXPECT_FALSE(gWorkHeights.bufferB.exists());
  EXPECT_FALSE(gCutLineNumbers.buffer.exists());
  ClearCutLineNumbers();  // nothing to clear, nothing breaks
  const std::uint64_t n = 5000, m = 100;
  // n is 100 * 50 nodes and m the longer side, which makes 49856 bytes in all.
  EXPECT_EQ(EstimateWorkMemory(), 8 * (100 + 2 + 50 + 2) + 8 * m + 4 * 100 + 9 * n + 8 * (300 + 3));
  gDmfSettings.workDataLevel.keepBackup = 1;
  gDmfSettings.workDataLevel.keepLineNumbers = 1;
  // The estimate follows the settings at once, before anything is allocated for them. The extra 9
  // bytes per node match a float height, an attribute byte and a 32-bit line number for each node.
  EXPECT_EQ(EstimateWorkMemory(),
            8 * (100 + 2 + 50 + 2) + 8 * m + 4 * 100 + 18 * n + 8 * (300 + 3));
  ASSERT_EQ(AllocateBasicModelGrid(), 1);
  // The basic model grid adds one float per node, so 18 * n becomes 22 * n.
  EXPECT_EQ(EstimateWorkMemory(),
            8 * (100 + 2 + 50 + 2) + 8 * m + 4 * 100 + 22 * n + 8 * (300 + 3));
  FreeWorkArrays();
  EXPECT_EQ(EstimateWorkMemory(), 0u);
  EXPECT_EQ(gWorkArraysAllocated, 0);
}

TEST_F(WorkModelTest, ResetRecentresTheViewAndSetsEyeDistanceAndBands) {
  // The view (a recorder here) would centre itself; this is where it did.
  gViewState.centre[0] = 50;
  gViewState.centre[1] = 10;
  gHeightColourBands.bands[1].mode = 1;
  gHeightColourBands.bands[1].lower = 7;
  gHeightColourBands.bands[1].upper = 8;
  DefineWork(101, 21, 1, 30, 0);
  EXPECT_DOUBLE_EQ(gViewState.eyeDistance, 1000);
  EXPECT_FLOAT_EQ(gHeightColourBands.bands[0].lower, 0);
  EXPECT_FLOAT_EQ(gHeightColourBands.bands[0].upper, 20);
  EXPECT_FLOAT_EQ(gHeightColourBands.bands[1].lower, 7) << "a band the user set stays";
  EXPECT_FLOAT_EQ(gHeightColourBands.bands[1].upper, 8);
  // A changed work keeps its heights, but the view values are reset again.
  gWorkHeights.current[5] = 1;
  gWorkState = 2;
  gViewState.centre[0] = 1;
  gViewState.centre[1] = 1;
  // In state 2 the reset must not refill the heights, or node 5 would go back to 30. The eye
  // distance is worked out again from the moved centre.
  ResetWorkHeights();
  EXPECT_EQ(gWorkHeights.current[5], 1.0f);
  EXPECT_EQ(recorder_->centreViewCalls, 2);
  EXPECT_DOUBLE_EQ(gViewState.eyeDistance, 300);
}

TEST_F(WorkModelTest, ClampRaisesOnlyHeightsBelowTheBottom) {
  DefineWork(3, 3, 1, 10, 2);
  gWorkHeights.current[0] = 1.5f;
  gWorkHeights.current[1] = 2.5f;
  ClampWorkToBottom();
  EXPECT_EQ(gWorkHeights.current[0], 2.0f);
  EXPECT_EQ(gWorkHeights.current[1], 2.5f);
  EXPECT_EQ(gWorkHeights.current[2], 10.0f);
}

// The 4.5 is a marker: it survives only if the second call neither reallocates nor refills the
// grid.
TEST_F(WorkModelTest, BasicModelGridIsKeptForTheSameNodeCount) {
  DefineWork(10, 10, 1, 10);
  ASSERT_EQ(AllocateBasicModelGrid(), 1);
  gBasicModelGrid.heights.data[7] = 4.5f;
  const float* first = gBasicModelGrid.heights.data.get();
  ASSERT_EQ(AllocateBasicModelGrid(), 1);
  EXPECT_EQ(gBasicModelGrid.heights.data.get(), first);
  EXPECT_EQ(gBasicModelGrid.heights.data[7], 4.5f);
  FreeBasicModelGrid();
  EXPECT_EQ(gBasicModelGrid.heights.data, nullptr);
}

// A side of zero gives no nodes, and 2e9 * 2e9 gives 4e18, far beyond 32 bits and any real memory.
// Both must be turned down before the first buffer is made.
TEST_F(WorkModelTest, ImpossibleGridsFailWithoutAllocating) {
  SetWorkGrid(0, 10, 1);
  EXPECT_EQ(AllocateWorkArrays(1), 0);
  SetWorkGrid(2000000000, 2000000000, 1);
  EXPECT_EQ(AllocateWorkArrays(1), 0);
  EXPECT_FALSE(gWorkHeights.bufferA.exists());
  EXPECT_EQ(gWorkArraysAllocated, 0);
}

class ShareModeTest : public CutTest {
 protected:
  void SetUp() override {
    CutTest::SetUp();
    gDmfSettings.workShareMode = 1;
    // The process id keeps test runs that go on at the same time from opening each other's memory.
    gDmfSettings.shareName = "korvel_work_" + std::to_string(getpid());
  }
  // Reads the size from the file system under /dev/shm. A result of 0 stands for an object that
  // does not exist as well as for an empty one.
  std::size_t ObjectSize(const char* suffix) {
    struct stat st {};
    std::string path = "/dev/shm" + SharedMemoryObjectName(gDmfSettings.shareName + suffix);
    return stat(path.c_str(), &st) == 0 ? static_cast<std::size_t>(st.st_size) : 0;
  }
};

// 200 * 100 nodes take 80000 bytes as floats, 20000 as attribute bytes and 80000 as 32-bit line
// numbers.
TEST_F(ShareModeTest, BufferAAndLinesLiveInNamedMemoryAndTheWorkCountsAsChanged) {
  DefineWork(200, 100, 1, 30);
  EXPECT_EQ(ObjectSize("_TOP"), 80000u);
  EXPECT_EQ(ObjectSize("_TOPC"), 20000u);
  EXPECT_EQ(ObjectSize("_TOPN"), 80000u);
  EXPECT_TRUE(gWorkHeights.bufferA.shared());
  EXPECT_FALSE(gWorkHeights.bufferB.shared());
  EXPECT_EQ(gWorkState, 2);

  // A partner sees the heights through the same name, without header.
  SharedMemoryMapping partner;
  std::string error;
  ASSERT_EQ(partner.Open(gDmfSettings.shareName + "_TOP", 80000, &error), 1) << error;
  EXPECT_EQ(static_cast<float*>(partner.data())[199], 30.0f);
  gWorkHeights.current[199] = 7.25f;
  EXPECT_EQ(static_cast<float*>(partner.data())[199], 7.25f);
}

// Private arrays stay when they are large enough, but a shared object must have exactly the grid's
// size: 100 * 100 floats are 40000 bytes.
TEST_F(ShareModeTest, ASmallerGridGetsViewsOfItsOwnSize) {
  DefineWork(200, 100, 1, 30);
  SetWorkGrid(100, 100, 1);
  ASSERT_EQ(AllocateWorkArrays(1), 1);
  EXPECT_EQ(ObjectSize("_TOP"), 40000u);
  EXPECT_EQ(gWorkHeights.current, gWorkHeights.bufferA.data());
}

// The partner has to open the name first, so that the object already exists with 1234 bytes when
// the work asks for 80000.
TEST_F(ShareModeTest, AViewOfAnotherSizeIsRefusedWithAMessage) {
  SharedMemoryMapping partner;
  std::string error;
  ASSERT_EQ(partner.Open(gDmfSettings.shareName + "_TOP", 1234, &error), 1) << error;
  SetWorkGrid(200, 100, 1);
  EXPECT_EQ(AllocateWorkArrays(1), 0);
  EXPECT_FALSE(gWorkHeights.bufferA.exists());
  ASSERT_EQ(recorder_->boxes.size(), 1u);
  EXPECT_EQ(recorder_->boxes[0].caption, "Work Size");
  EXPECT_NE(recorder_->boxes[0].text.find("1234"), std::string::npos);
  // The partner's mapping stays as it was.
  EXPECT_EQ(partner.size(), 1234u);
}

}  // namespace
}  // namespace korvel::test
