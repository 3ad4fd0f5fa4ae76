// The backup, the undo that swaps it back and forth, the automatic pitch, the
// thinning, and the volume removed since the backup.
#include "work/work_backup.h"

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "cut_fixture.h"
#include "platform/shared_memory.h"
#include "settings/ini/startup_settings.h"
#include "settings/services/nc_shared.h"
#include "settings/services/run_state.h"
#include "settings/services/view_services.h"
#include "work/tool_length_report.h"

namespace korvel::test {
namespace {

// Holds deep copies of the node arrays, so a snapshot stays valid when the buffers are swapped,
// overwritten or reallocated afterwards.
struct WorkSnapshot {
  std::vector<float> heights;
  std::vector<std::uint8_t> attributes;
  WorkGrid grid;
  WorkBox box;
  double controlPoint[3];
  double offset[3];
  int marks, state;
};

// Reads through the current pointers, so it records whichever buffer is live at the time of the
// call. The cut line numbers are left out, because the undo clears them instead of bringing them
// back.
WorkSnapshot Take() {
  WorkSnapshot s;
  const std::uint64_t n = gWorkGrid.nodeCount;
  s.heights.assign(gWorkHeights.current, gWorkHeights.current + n);
  s.attributes.assign(gWorkAttributes.current, gWorkAttributes.current + n);
  s.grid = gWorkGrid;
  s.box = gWorkBox;
  std::copy(gToolPosition.controlPoint, gToolPosition.controlPoint + 3, s.controlPoint);
  std::copy(gCurrentWorkOffset, gCurrentWorkOffset + 3, s.offset);
  s.marks = gWorkMarksState;
  s.state = gWorkState;
  return s;
}

// The size check must come first, since the memcmp takes its length from the first snapshot and
// would otherwise read past a smaller second one. Comparing bytes also tells 0 from -0, which a
// float comparison would not.
void ExpectSame(const WorkSnapshot& a, const WorkSnapshot& b) {
  ASSERT_EQ(a.heights.size(), b.heights.size());
  EXPECT_EQ(std::memcmp(a.heights.data(), b.heights.data(), a.heights.size() * sizeof(float)), 0);
  EXPECT_EQ(a.attributes, b.attributes);
  EXPECT_EQ(a.grid.nx, b.grid.nx);
  EXPECT_EQ(a.grid.ny, b.grid.ny);
  EXPECT_EQ(a.grid.gridPitch, b.grid.gridPitch);
  EXPECT_EQ(a.box.originX, b.box.originX);
  EXPECT_EQ(a.box.maxX, b.box.maxX);
  EXPECT_EQ(a.box.topZ, b.box.topZ);
  EXPECT_EQ(a.box.bottomZ, b.box.bottomZ);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(a.controlPoint[i], b.controlPoint[i]);
    EXPECT_EQ(a.offset[i], b.offset[i]);
  }
  EXPECT_EQ(a.marks, b.marks);
  EXPECT_EQ(a.state, b.state);
}

class BackupTest : public CutTest {
 protected:
  // Changes each kind of state that a snapshot holds and an undo has to restore: a plunge for
  // heights and attributes, then a control point and a work offset set by hand. The nonzero
  // linesRead gives the cut a line number to record.
  void CutSomething() {
    SetBall(2);
    gCurrentMove.linesRead = 33;
    gDefineSettings.arborCheckMode = 0;
    gDefineSettings.heightCheckMode = 2;
    gActiveTool.tool.h = 0.5f;  // paints what stands above it
    StepTo(5, 5, 8, 5, 5, 20);
    gToolPosition.controlPoint[0] = 1.5;
    gCurrentWorkOffset[2] = 0.25;
  }
};

// The second swap must bring the cut back, so the undo also works as a redo. Node (50, 50) lies at
// (5, 5) under the plunge; its line number is 0 after both swaps, even when the cut heights have
// returned.
TEST_F(BackupTest, UndoTwiceGivesTheWorkBackBitwise) {
  DefineWork(101, 81, 0.1, 10);
  SaveWorkBackup();
  const WorkSnapshot before = Take();
  CutSomething();
  const WorkSnapshot after = Take();
  ASSERT_NE(after.heights, before.heights);
  SwapWorkBackup();
  ExpectSame(Take(), before);
  EXPECT_EQ(gCutLineNumbers.data()[50 * 101 + 50], 0);
  SwapWorkBackup();
  ExpectSame(Take(), after);
  EXPECT_EQ(gCutLineNumbers.data()[50 * 101 + 50], 0);
}

// With a count of 3 and no edges kept, columns 0, 3, ... 99 remain, which is 100 / 3 + 1 = 34, and
// rows give 50 / 3 + 1 = 17. The undo must therefore restore the node counts and the pitch as well
// as the heights.
TEST_F(BackupTest, UndoAfterThinningRestoresTheFineGridAndRecentresTheView) {
  DefineWork(101, 51, 0.1, 10);
  gWorkBox.originX = 2;
  gWorkBox.maxX = 12;
  for (std::uint64_t i = 0; i < gWorkGrid.nodeCount; ++i) gWorkHeights.current[i] = i * 0.001f;
  SaveWorkBackup();
  const WorkSnapshot fine = Take();
  gDefineSettings.thinCount = 3;
  gDefineSettings.thinXEdge = gDefineSettings.thinYEdge = 0;
  ThinWorkGrid();
  EXPECT_EQ(gWorkGrid.nx, 34);
  EXPECT_EQ(gWorkGrid.ny, 17);
  EXPECT_DOUBLE_EQ(gWorkGrid.gridPitch, 0.3);
  // The cropping of a thinned work may move its origin; the undo moves the
  // view back by the change.
  gWorkBox.originX = 5;
  // The origin goes back from 5 to 2, so the centre moves by 3, from 40 to 43.
  gViewState.centre[0] = 40;
  SwapWorkBackup();
  ExpectSame(Take(), fine);
  EXPECT_DOUBLE_EQ(gViewState.centre[0], 43);
  EXPECT_DOUBLE_EQ(gPitchSettings.gridPitch, 0.1);
}

// Keeping the edges adds one column and one row: the new column 34 would be source column 102 and
// takes column 100 instead. The pitch stays uniform, so the box grows to 34 * 3 = 102 although the
// source ended at 100.
TEST_F(BackupTest, ThinningKeepsEveryNthNodeAndTheEdgesWhenAsked) {
  DefineWork(101, 51, 1, 10);
  auto value = [](int ix, int iy) { return static_cast<float>(ix + 1000 * iy); };
  for (int iy = 0; iy < 51; ++iy)
    for (int ix = 0; ix < 101; ++ix) gWorkHeights.current[iy * 101 + ix] = value(ix, iy);
  gCutLineNumbers.data()[50 * 101 + 100] = 77;
  gDefineSettings.thinCount = 3;
  gDefineSettings.thinXEdge = gDefineSettings.thinYEdge = 1;
  ThinWorkGrid();
  ASSERT_EQ(gWorkGrid.nx, 35);
  ASSERT_EQ(gWorkGrid.ny, 18);
  EXPECT_DOUBLE_EQ(gWorkBox.maxX, 34 * 3.0);
  EXPECT_DOUBLE_EQ(gWorkBox.maxY, 17 * 3.0);
  for (int j = 0; j < 18; ++j) {
    for (int i = 0; i < 35; ++i) {
      ASSERT_EQ(HeightAt(i, j), value(std::min(3 * i, 100), std::min(3 * j, 50))) << i << "," << j;
    }
  }
  EXPECT_EQ(gCutLineNumbers.data()[17 * 35 + 34], 77);
}

// With no backup to go back to, the swap must leave the cut at 5 and the removed volume must come
// out as 0.
TEST_F(BackupTest, NothingIsKeptWithoutBackupBuffers) {
  gDmfSettings.workDataLevel.keepBackup = 0;
  DefineWork(21, 21, 1, 10);
  SaveWorkBackup();
  SetFlat(2);
  StepTo(10, 10, 5, 10, 10, 20);
  SwapWorkBackup();
  EXPECT_EQ(HeightAt(10, 10), 5.0f);
  ComputeRemovedVolume();
  EXPECT_EQ(gTotalRemovedVolume, 0);
}

// The process id in the share name keeps test processes running at the same time from mapping each
// other's memory. The share settings are made here, before a test defines its work.
class ShareBackupTest : public BackupTest {
 protected:
  void SetUp() override {
    BackupTest::SetUp();
    gDmfSettings.workShareMode = 1;
    gDmfSettings.shareName = "korvel_backup_" + std::to_string(getpid());
  }
};

// The partner sees buffer A: an undo must change what it sees, and the next
// backup must not copy an old state over the shared view.
TEST_F(ShareBackupTest, UndoExchangesTheContentsSoThePartnerSeesTheLiveWork) {
  DefineWork(41, 41, 0.25, 10);
  SaveWorkBackup();
  SharedMemoryMapping partner;
  std::string error;
  ASSERT_EQ(partner.Open(gDmfSettings.shareName + "_TOP", 41 * 41 * sizeof(float), &error), 1)
      << error;
  const float* seen = static_cast<const float*>(partner.data());
  CutSomething();
  const float cut = HeightAt(20, 20);
  // Makes sure the plunge really cut this node; otherwise the comparisons with the partner's view
  // would hold without proving anything.
  ASSERT_LT(cut, 10.0f);
  EXPECT_EQ(seen[20 * 41 + 20], cut);
  SwapWorkBackup();
  // The live work must still be in buffer A after the undo, because that is the memory the partner
  // has mapped. Swapping only the pointers would leave the partner looking at the cut state.
  EXPECT_EQ(gWorkHeights.current, gWorkHeights.bufferA.data());
  EXPECT_EQ(seen[20 * 41 + 20], 10.0f);
  SwapWorkBackup();
  EXPECT_EQ(seen[20 * 41 + 20], cut);
}

TEST_F(CutTest, AutomaticPitchFromTheNodeBudget) {
  struct Case {
    double w, h;
    int budget;
    double minimum;
    double before, pitch;
  } cases[] = {
      {100, 100, 20000, 0, 0.3, 1.0},  // 0.5 gives 201 x 201, 1.0 gives 10201
      {1e6, 1e6, 20000, 0, 0.3, 0.3},  // even 10 is over the budget
      {100, 100, 20000, 2, 0.3, 2.0},  // the minimum pitch wins
      {1, 1, 20000, 0, 0.3, 0.01},     // 101 x 101
      {0, 0, 4, 0, 0.3, 0.001},        // a box of nothing: 2 x 2 nodes
  };
  for (const Case& c : cases) {
    gPitchSettings.pitchAuto = 1;
    gPitchSettings.autoPitchCellBudget = c.budget;
    gPitchSettings.minimumWorkPitch = c.minimum;
    gPitchSettings.configuredPitch = c.before;
    gPitchSettings.movePitchAuto = 1;
    gPitchSettings.movePitchFactor = 1.5;
    // The box starts at -3, so the pitch comes out right only if it is worked out from the box's
    // width and height and not from its maximum.
    gWorkDefinitionBox.minX = gWorkDefinitionBox.minY = -3;
    gWorkDefinitionBox.maxX = -3 + c.w;
    gWorkDefinitionBox.maxY = -3 + c.h;
    ChooseAutoPitch();
    EXPECT_DOUBLE_EQ(gPitchSettings.configuredPitch, c.pitch) << c.w;
    EXPECT_DOUBLE_EQ(gPitchSettings.gridPitch, c.pitch) << c.w;
    EXPECT_DOUBLE_EQ(gPitchSettings.movePitch, 1.5 * c.pitch) << c.w;
  }
  // Without AUTO the configured pitch is the grid pitch.
  gPitchSettings.pitchAuto = 0;
  // The move pitch of 7 must survive, since its own AUTO is off too and the factor of 1.5 no
  // longer applies.
  gPitchSettings.configuredPitch = 0.25;
  gPitchSettings.movePitchAuto = 0;
  gPitchSettings.movePitch = 7;
  ChooseAutoPitch();
  EXPECT_EQ(gPitchSettings.gridPitch, 0.25);
  EXPECT_EQ(gPitchSettings.movePitch, 7);
}

TEST_F(BackupTest, RemovedVolumeAgainstTheAnalyticVolume) {
  DefineWork(301, 301, 0.1, 10);
  SaveWorkBackup();
  ComputeRemovedVolume();
  EXPECT_EQ(gTotalRemovedVolume, 0);
  // A 1 x 1 x 1 pocket: one node under each plunge of a thin flat end mill.
  SetFlat(0.04);
  // The 100 plunges each lower one node by 1, and an inner node stands for 0.1 * 0.1 of area, so
  // the sum is 100 * 0.01 * 1 = 1. Removed material counts as negative.
  for (int i = 0; i < 10; ++i) {
    for (int j = 0; j < 10; ++j) StepTo(10 + i * 0.1, 10 + j * 0.1, 9, 10, 10, 20);
  }
  ComputeRemovedVolume();
  EXPECT_NEAR(gTotalRemovedVolume, -1.0, 1e-6);
  // A sphere's cap, cut by a ball: V = pi h^2 (3R - h) / 3.
  DefineWork(301, 301, 0.02, 10);
  // The new work needs a new backup before the cut, as the volume is the difference from the
  // backup. The cap has a radius of sqrt(4 - 1) = 1.73 and so fits inside the 6 x 6 work.
  SaveWorkBackup();
  SetBall(2);
  StepTo(3, 3, 9, 3, 3, 20);
  ComputeRemovedVolume();
  const double h = 1, R = 2;
  EXPECT_NEAR(gTotalRemovedVolume, -std::numbers::pi * h * h * (3 * R - h) / 3, 2e-3);
  // Edge nodes count half, corners a quarter.
  DefineWork(3, 3, 1, 10);
  SaveWorkBackup();
  // Lowering all nine nodes by 1 must give the area of the box times the depth, 2 * 2 * 1 = 4,
  // which is what the weights 1 + 2 + 1 add up to.
  for (std::uint64_t i = 0; i < 9; ++i) gWorkHeights.current[i] = 9;
  ComputeRemovedVolume();
  EXPECT_DOUBLE_EQ(gTotalRemovedVolume, -(4 * 0.25 + 4 * 0.5 + 1));
}

}  // namespace
}  // namespace korvel::test
