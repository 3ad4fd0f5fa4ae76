/*
 * Runs the edits that change a whole work at once (turns, mirrors, crop, Z clip, move, Z shifts
 * and turning over) on grids of a few nodes and compares the result with values worked out by
 * hand. Heights are mostly formulas of column and row, so a node that lands in the wrong place
 * shows up as a wrong number. The edits read their settings from globals and change the global
 * work in place, so a test makes the work first, then adjusts nodes and settings, and calls the
 * edit last. Loops call Restart so that no case starts from the previous one's result. Several
 * tests run both with and without backup buffers, and both ways must give the same work.
 */
#include "work/work_edits.h"

#include <gtest/gtest.h>

#include <cmath>

#include "edit_fixture.h"
#include "settings/ini/define_settings.h"
#include "settings/ini/startup_settings.h"
#include "settings/services/view_services.h"
#include "work/work_model.h"

namespace korvel::test {
namespace {

// Adds a small work and a single call for turns and mirrors to the common fixture.
class WorkEditTest : public CutTest {
 protected:
  // A 3 x 2 work whose every node differs, origin (1, 2), pitch 0.5.
  void MakeSmallWork() {
    // The heights are 1, 2, 3 in row 0 and 11, 12, 13 in row 1, so each value names its source
    // node.
    MakeWork(
        3, 2, 0.5, [](int ix, int iy) { return static_cast<float>(10 * iy + ix + 1); }, 1, 2);
    NumberNodes();
  }
  // The backup is filled only when its buffers are kept, and again before each edit, so that it
  // matches the work as it stands just then.
  void RunEdit(int code, bool backups) {
    if (backups) FillBackupFromCurrent();
    gRotateMirrorCode = code;
    ASSERT_EQ(RotateMirrorWork(), 1);
  }
};

// The mappings are plain function pointers, which works because the lambdas in the table capture
// nothing.
struct RotateCase {
  int code;
  int nx, ny;
  // Destination of source node (x, y) on the 3 x 2 grid.
  int (*destX)(int x, int y);
  int (*destY)(int x, int y);
  double originX, originY;  // from origin (1, 2), maximum (2, 2.5)
};

// The work turns about the coordinate origin, not about its own centre. For kRotate90, (x, y) goes
// to (-y, x): the box from (1, 2) to (2, 2.5) then starts at (-2.5, 1), and node (2, 0) moves to
// column 1, row 2.
const RotateCase kRotateCases[] = {
    {kRotate90, 2, 3, [](int, int y) { return 1 - y; }, [](int x, int) { return x; }, -2.5, 1},
    {kRotate180, 3, 2, [](int x, int) { return 2 - x; }, [](int, int y) { return 1 - y; }, -2,
     -2.5},
    {kRotateMinus90, 2, 3, [](int, int y) { return y; }, [](int x, int) { return 2 - x; }, 2, -2},
    {kMirrorX, 3, 2, [](int x, int) { return 2 - x; }, [](int, int y) { return y; }, -2, 2},
    {kMirrorY, 3, 2, [](int x, int) { return x; }, [](int, int y) { return 1 - y; }, 1, -2.5},
};

TEST_F(WorkEditTest, RotationsAndMirrorsMoveEveryNodeWhereTheTableSays) {
  for (bool backups : {true, false}) {
    for (const RotateCase& c : kRotateCases) {
      SCOPED_TRACE(testing::Message() << "code " << c.code << " backups " << backups);
      Restart();
      // Set after Restart and before the work is made, so that the work is built with the buffer
      // setting under test.
      gDmfSettings.workDataLevel.keepBackup = backups ? 1 : 0;
      MakeSmallWork();
      const std::vector<float> before = Heights();
      const std::vector<std::uint8_t> attributesBefore = Attributes();
      RunEdit(c.code, backups);
      ASSERT_EQ(gWorkGrid.nx, c.nx);
      ASSERT_EQ(gWorkGrid.ny, c.ny);
      EXPECT_EQ(gWorkGrid.lastColumn, c.nx - 1);
      EXPECT_EQ(gWorkGrid.nodeCount, 6u);
      for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
          // The index uses the new column count, which is 2 after a quarter turn. Node (2, 0) of
          // kRotate90 thus lands at 2 * 2 + 1 = 5.
          const std::uint64_t to = static_cast<std::uint64_t>(c.destY(x, y)) * c.nx + c.destX(x, y);
          EXPECT_EQ(gWorkHeights.current[to], before[y * 3 + x]) << x << "," << y;
          EXPECT_EQ(gWorkAttributes.current[to], attributesBefore[y * 3 + x]);
        }
      }
      EXPECT_DOUBLE_EQ(gWorkBox.originX, c.originX);
      EXPECT_DOUBLE_EQ(gWorkBox.originY, c.originY);
      EXPECT_DOUBLE_EQ(gWorkDefinitionBox.minX, c.originX);
      EXPECT_DOUBLE_EQ(gWorkBox.maxX, c.originX + (c.nx - 1) * 0.5);
      EXPECT_DOUBLE_EQ(gWorkBox.maxY, c.originY + (c.ny - 1) * 0.5);
      EXPECT_DOUBLE_EQ(gWorkDefinitionBox.maxY, gWorkBox.maxY);
      // Line numbers do not travel with their nodes; the edit clears them.
      for (std::int32_t line : Lines()) EXPECT_EQ(line, 0);
      EXPECT_EQ(gWorkState, 2);
    }
  }
}

// Quarter turns pass through a 4 x 7 grid on the way back to 7 x 4, so a mix-up of rows and
// columns cannot cancel out unseen. The heights are compared by their bits, because an edit may
// move them but must not recompute them.
TEST_F(WorkEditTest, TurnsThatMakeAFullCircleGiveTheWorkBack) {
  struct Circle {
    int code;
    int times;
  };
  for (bool backups : {true, false}) {
    for (Circle c : {Circle{kRotate90, 4}, Circle{kRotateMinus90, 4}, Circle{kRotate180, 2},
                     Circle{kMirrorX, 2}, Circle{kMirrorY, 2}}) {
      SCOPED_TRACE(testing::Message() << "code " << c.code << " backups " << backups);
      Restart();
      gDmfSettings.workDataLevel.keepBackup = backups ? 1 : 0;
      // Asymmetric in both directions, with a node without material.
      MakeWork(
          7, 4, 0.25,
          [](int ix, int iy) { return static_cast<float>(std::sin(ix * 1.3 + iy * iy)); }, 0.5,
          -1.25);
      gWorkHeights.current[5] = kNoMaterial;
      NumberNodes();
      const std::vector<float> heights = Heights();
      const std::vector<std::uint8_t> attributes = Attributes();
      const WorkBox box = gWorkBox;
      for (int i = 0; i < c.times; ++i) RunEdit(c.code, backups);
      EXPECT_EQ(gWorkGrid.nx, 7);
      EXPECT_TRUE(SameFloatBits(Heights(), heights));
      EXPECT_EQ(Attributes(), attributes);
      EXPECT_DOUBLE_EQ(gWorkBox.originX, box.originX);
      EXPECT_DOUBLE_EQ(gWorkBox.originY, box.originY);
      EXPECT_DOUBLE_EQ(gWorkBox.maxX, box.maxX);
      EXPECT_DOUBLE_EQ(gWorkBox.maxY, box.maxY);
    }
  }
}

// The refusal must come before anything is changed: one message box, a result of 0, and the same
// grid and heights as before.
TEST_F(WorkEditTest, AWorkOfOneRowIsNotTurned) {
  MakeWork(5, 1, 1.0, [](int ix, int) { return static_cast<float>(ix); });
  const std::vector<float> before = Heights();
  gRotateMirrorCode = kRotate90;
  EXPECT_EQ(RotateMirrorWork(), 0);
  ASSERT_EQ(recorder_->boxes.size(), 1u);
  EXPECT_EQ(recorder_->boxes[0].caption, "Rotation and Mirror");
  EXPECT_EQ(gWorkGrid.nx, 5);
  EXPECT_EQ(gWorkGrid.ny, 1);
  EXPECT_EQ(Heights(), before);
}

TEST_F(WorkEditTest, CropKeepsTheNodesWhereTheyLie) {
  // 11 x 6 nodes at pitch 1 from (10, 20).
  MakeWork(
      11, 6, 1.0, [](int ix, int iy) { return static_cast<float>(100 * iy + ix); }, 10, 20);
  NumberNodes();
  // These Z limits lie outside the heights of the work, so the expected result depends on the
  // rectangle alone.
  gXyzCutSettings.zCut = 1e6f;
  gXyzCutSettings.zMinimum = static_cast<float>(gWorkBox.lowestZ);
  const std::vector<std::int32_t> lines = Lines();
  gViewState.centre[0] = 50;
  gViewState.centre[1] = 60;
  FillBackupFromCurrent();
  // The rectangle's corners lie 0.35 beside nodes 2 and 1.
  ASSERT_EQ(CropWork(12.05, 20.95, 18.0, 25.0), 1);
  EXPECT_EQ(gWorkGrid.nx, 7);  // columns 2 to 8
  EXPECT_EQ(gWorkGrid.ny, 5);  // rows 1 to 5
  // The corner (12.05, 20.95) is 2.05 and 0.95 pitches from the origin (10, 20) and snaps to
  // column 2, row 1. The new origin is that node's position, not the corner that was asked for.
  EXPECT_DOUBLE_EQ(gWorkBox.originX, 12.0);
  EXPECT_DOUBLE_EQ(gWorkBox.originY, 21.0);
  EXPECT_DOUBLE_EQ(gWorkBox.maxX, 18.0);
  EXPECT_DOUBLE_EQ(gWorkBox.maxY, 25.0);
  EXPECT_DOUBLE_EQ(gWorkDefinitionBox.minX, 12.0);
  EXPECT_DOUBLE_EQ(gWorkDefinitionBox.maxY, 25.0);
  // The origin moved by 2 and 1, and the view centre goes back by the same amounts, from (50, 60)
  // to (48, 59).
  EXPECT_DOUBLE_EQ(gViewState.centre[0], 48.0);
  EXPECT_DOUBLE_EQ(gViewState.centre[1], 59.0);
  for (int iy = 0; iy < 5; ++iy) {
    for (int ix = 0; ix < 7; ++ix) {
      EXPECT_EQ(HeightAt(ix, iy), static_cast<float>(100 * (iy + 1) + ix + 2));
      EXPECT_EQ(gCutLineNumbers.data()[NodeIndex(ix, iy)], lines[(iy + 1) * 11 + ix + 2]);
    }
  }
  // The top is found again from the nodes that remain: row 5, column 8 gives 508, while the old
  // highest node, 510 in column 10, was cut off.
  EXPECT_DOUBLE_EQ(gWorkBox.topZ, 508.0);
}

// Without backup buffers there is no second copy of the heights to read from. The first crop must
// change nothing; the second keeps columns 4 and 5, so each row's pair has to move to a new place
// in the shorter rows.
TEST_F(WorkEditTest, CropOfTheWholeGridAndOfTheLastTwoColumnsWithoutBackups) {
  gDmfSettings.workDataLevel.keepBackup = 0;
  MakeWork(6, 4, 0.5, [](int ix, int iy) { return static_cast<float>(10 * iy + ix); });
  gXyzCutSettings.zCut = 1e6f;
  gXyzCutSettings.zMinimum = static_cast<float>(gWorkBox.lowestZ);
  const std::vector<float> before = Heights();
  ASSERT_EQ(CropWork(0, 0, 2.5, 1.5), 1);
  EXPECT_EQ(Heights(), before);
  ASSERT_EQ(CropWork(2.0, 0, 2.5, 1.5), 1);
  EXPECT_EQ(gWorkGrid.nx, 2);
  EXPECT_EQ(gWorkGrid.ny, 4);
  EXPECT_DOUBLE_EQ(gWorkBox.originX, 2.0);
  for (int iy = 0; iy < 4; ++iy) {
    EXPECT_EQ(HeightAt(0, iy), 10 * iy + 4);
    EXPECT_EQ(HeightAt(1, iy), 10 * iy + 5);
  }
}

// The work spans 0 to 2.5 by 0 to 1.5. A y of -0.2 is refused although its nearest row would be 0,
// and a rectangle without width is refused too. NaN compares false with everything, so a check
// written only as "too small or too large" would let it through. Each refusal shows one box and
// leaves the work alone.
TEST_F(WorkEditTest, CropRectanglesOutsideReversedOrTooNarrowAreRefused) {
  struct Rect {
    double x0, y0, x1, y1;
  };
  for (Rect r : {Rect{-1, 0, 2, 1}, Rect{0, 0, 3.0, 1}, Rect{0, -0.2, 2, 1}, Rect{0, 0, 2, 2.0},
                 Rect{2, 0, 1, 1}, Rect{0, 1, 2, 0}, Rect{1, 0, 1, 1}, Rect{NAN, 0, 2, 1},
                 Rect{0, 0, INFINITY, 1}}) {
    SCOPED_TRACE(testing::Message() << r.x0 << " " << r.y0 << " " << r.x1 << " " << r.y1);
    Restart();
    MakeWork(6, 4, 0.5, [](int ix, int iy) { return static_cast<float>(10 * iy + ix); });
    const std::vector<float> before = Heights();
    EXPECT_EQ(CropWork(r.x0, r.y0, r.x1, r.y1), 0);
    EXPECT_EQ(recorder_->boxes.size(), 1u);
    EXPECT_EQ(gWorkGrid.nx, 6);
    EXPECT_EQ(gWorkGrid.ny, 4);
    EXPECT_EQ(Heights(), before);
  }
}

TEST_F(WorkEditTest, ClipDropsTheCutPartToTheBottomAndNoNodeStaysBelowTheNewBottom) {
  // Bottom -10; heights 0, 5, 10, 15 and a node without material.
  struct Case {
    // With cutToBottom off, heights above the cut at 8 drop to 8; with it on, they drop to the new
    // bottom. Nodes under zMinimum are raised to it, as 0 becomes 2 in the last case, and a node
    // without material keeps its mark.
    int cutToBottom, bottomToMinimum;
    float zMinimum;
    float expect[5];
  };
  const Case cases[] = {
      {0, 0, -10, {0, 5, 8, 8, kNoMaterial}},
      {1, 0, -10, {0, 5, -10, -10, kNoMaterial}},
      // The minimum above the old bottom: the cut part follows to it.
      {1, 0, -4, {0, 5, -4, -4, kNoMaterial}},
      {1, 1, -12, {0, 5, -12, -12, kNoMaterial}},
      {0, 0, 2, {2, 5, 8, 8, kNoMaterial}},
  };
  for (const Case& c : cases) {
    Restart();
    MakeWork(5, 2, 1.0, [](int ix, int) { return static_cast<float>(5 * ix); });
    gWorkHeights.current[4] = kNoMaterial;
    NumberNodes();
    gXyzCutSettings.zCut = 8;
    gXyzCutSettings.cutToBottom = c.cutToBottom;
    gXyzCutSettings.bottomToMinimum = c.bottomToMinimum;
    gXyzCutSettings.zMinimum = c.zMinimum;
    gWorkMarksState = 1;
    ClipWorkZ();
    for (int ix = 0; ix < 5; ++ix) EXPECT_EQ(HeightAt(ix, 0), c.expect[ix]) << ix;
    // Only a node whose height was changed loses its attribute: node 2 was cut, while node 1 at 5
    // lies between the limits in all the cases.
    EXPECT_EQ(AttrAt(2, 0), 0);
    EXPECT_NE(AttrAt(1, 0), 0);  // left alone
    EXPECT_EQ(gWorkMarksState, 2);
    // The bottom becomes zMinimum in each case, whether bottomToMinimum is set or not. The top is
    // the cut height 8 even where the cut nodes fell to the bottom and the highest one left is 5.
    EXPECT_DOUBLE_EQ(gWorkBox.bottomZ, c.zMinimum);
    EXPECT_DOUBLE_EQ(gWorkBox.lowestZ, c.zMinimum);
    EXPECT_DOUBLE_EQ(gWorkBox.topZ, 8);
  }
}

TEST_F(WorkEditTest, MoveByShiftAndToPosition) {
  MakeWork(
      4, 3, 0.5, [](int ix, int iy) { return static_cast<float>(ix + iy); }, 1, 1);
  gWorkHeights.current[3] = kNoMaterial;
  NumberNodes();
  gWorkBox.lowestZ = -2;  // above the bottom -10
  const std::vector<std::uint8_t> attributes = Attributes();
  FillBackupFromCurrent();
  // Mode 1 adds the shift to the heights and the box alike: node (1, 1) goes from 2 to 7 and the
  // bottom from -10 to -5. The node without material must keep its exact mark, or it would turn
  // into a real height.
  gWorkMoveSettings.mode = 1;
  gWorkMoveSettings.shift[0] = 2;
  gWorkMoveSettings.shift[1] = -1;
  gWorkMoveSettings.shift[2] = 5;
  MoveWork();
  EXPECT_EQ(HeightAt(1, 1), 7);
  EXPECT_EQ(gWorkHeights.current[3], kNoMaterial);
  EXPECT_DOUBLE_EQ(gWorkBox.originX, 3);
  EXPECT_DOUBLE_EQ(gWorkBox.originY, 0);
  EXPECT_DOUBLE_EQ(gWorkBox.maxX, 4.5);
  EXPECT_DOUBLE_EQ(gWorkBox.bottomZ, -5);
  EXPECT_DOUBLE_EQ(gWorkBox.lowestZ, 3);
  EXPECT_DOUBLE_EQ(gWorkBox.topZ, 10);
  EXPECT_DOUBLE_EQ(gWorkDefinitionBox.minZ, -5);
  EXPECT_EQ(Attributes(), attributes);

  FillBackupFromCurrent();
  // Mode 2 gives the place where the origin and the lowest point shall end up. The lowest point is
  // at 3 and must reach 0, so the heights change by -3; the bottom is then set to 0 as well, not
  // to -5 - 3 = -8.
  gWorkMoveSettings.mode = 2;
  gWorkMoveSettings.position[0] = -1;
  gWorkMoveSettings.position[1] = -2;
  gWorkMoveSettings.position[2] = 0;
  MoveWork();
  EXPECT_EQ(HeightAt(1, 1), 4);  // 7 + 0 - 3
  EXPECT_DOUBLE_EQ(gWorkBox.originX, -1);
  EXPECT_DOUBLE_EQ(gWorkBox.maxY, -1);
  EXPECT_DOUBLE_EQ(gWorkBox.bottomZ, 0);
  EXPECT_DOUBLE_EQ(gWorkBox.lowestZ, 0);
  EXPECT_DOUBLE_EQ(gWorkBox.topZ, 7);
}

TEST_F(WorkEditTest, ZShiftsClearAttributesAndFollowTheBox) {
  MakeWork(4, 2, 1.0, [](int ix, int) { return static_cast<float>(ix); });
  NumberNodes();
  gWorkAttributes.current[1] |= kAttrPaint;
  // The complement is worked out as an int, so the cast brings it back to a byte before the mask
  // is applied.
  gWorkAttributes.current[2] &= static_cast<std::uint8_t>(~kAttrPaint);
  gWorkBox.lowestZ = 0;
  gWorkMarksState = 2;
  FillBackupFromCurrent();
  gDefineSettings.offsetValue = -4;
  // Only painted nodes move: node 1 goes from 1 to -3 and loses its attribute, while node 2 keeps
  // both its height and its attribute. The bottom ends at the new lowest point, -4.
  ShiftPaintedCellsZ();
  EXPECT_EQ(HeightAt(1, 0), -3);
  EXPECT_EQ(HeightAt(2, 0), 2);
  EXPECT_EQ(AttrAt(1, 0), 0);
  EXPECT_NE(AttrAt(2, 0), 0);
  EXPECT_EQ(gWorkMarksState, 0);
  EXPECT_EQ(HeightAt(0, 1), -4);
  EXPECT_DOUBLE_EQ(gWorkBox.lowestZ, -4);
  EXPECT_DOUBLE_EQ(gWorkBox.bottomZ, -4);
  EXPECT_DOUBLE_EQ(gWorkBox.topZ, 3);

  FillBackupFromCurrent();
  gDefineSettings.offsetValue = 5;
  // Works on top of the first shift, so node (1, 0) goes from -3 to 2. This shift takes painted
  // and unpainted nodes alike and clears all attributes and line numbers.
  ShiftAllCellsZ();
  EXPECT_EQ(HeightAt(3, 1), 8);
  EXPECT_EQ(HeightAt(1, 0), 2);
  for (std::uint8_t a : Attributes()) EXPECT_EQ(a, 0);
  for (std::int32_t l : Lines()) EXPECT_EQ(l, 0);
  EXPECT_DOUBLE_EQ(gWorkBox.topZ, 8);
}

TEST_F(WorkEditTest, TurnOverMakesThePressMould) {
  for (bool backups : {true, false}) {
    Restart();
    gDmfSettings.workDataLevel.keepBackup = backups ? 1 : 0;
    // A flat untouched block of top 30 and bottom 0.
    DefineWork(4, 3, 1.0, 30, 0);
    ASSERT_EQ(TurnOverWork(1), 1);
    for (float h : Heights()) EXPECT_EQ(h, 10);
    EXPECT_DOUBLE_EQ(gWorkBox.topZ, 30);
  }
  // The new height is the base minus the old one, and the rows change places: (2, 2) with 6
  // becomes 16 - 6 = 10 at (2, 0), and (0, 0) with 0 becomes 16 at (0, 2).
  Restart();
  MakeWork(4, 3, 1.0, [](int ix, int iy) { return static_cast<float>(ix + 2 * iy); });
  gWorkBox.bottomZ = 0;
  gWorkHeights.current[NodeIndex(3, 2)] = kNoMaterial;
  // Both nodes lie in the middle row of three, which mirrors onto itself, so their attributes are
  // checked at the same place afterwards. Keeping the pen colour preserves only some of the bits:
  // 0xFF comes out as 0x4E, and 0x41 loses its paint bit and becomes 0x40.
  gWorkAttributes.current[NodeIndex(0, 1)] = 0xFF;
  gWorkAttributes.current[NodeIndex(1, 1)] = 0x41;  // pen 8 and paint
  gTurnOverSettings.keepPenColour = 1;
  ASSERT_EQ(TurnOverWork(2), 1);
  // Highest 6 (node (2, 2)): base 16; rows mirror.
  EXPECT_EQ(HeightAt(2, 0), 10);
  EXPECT_EQ(HeightAt(0, 2), 16);
  EXPECT_EQ(HeightAt(3, 0), 16);  // no material: the mould's top surface
  EXPECT_EQ(AttrAt(0, 1), 0x4E);
  EXPECT_EQ(AttrAt(1, 1), 0x40);
  EXPECT_DOUBLE_EQ(gWorkBox.topZ, 16);
}

}  // namespace
}  // namespace korvel::test
