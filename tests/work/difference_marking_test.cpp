/*
 * Compares a work with a basic model: which nodes get painted or penned, how marks grow by a
 * radius, what is measured at the cursor and which difference lines are drawn. A test makes the
 * work first, since the model is laid on the work's grid, and then changes single model nodes or
 * settings. Paint allocates the mark list, runs the pass and completes it when needed; results are
 * read from the attribute bytes and gDifferenceMarkedNodes. Cursor input and drawing pass through
 * gViewHooks, which the fixture ties to the variables of this namespace.
 */
#include "work/difference_marking.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "edit_fixture.h"
#include "settings/ini/define_settings.h"
#include "settings/services/view_services.h"
#include "settings/tools/active_tool.h"
#include "work/dmf_file.h"
#include "work/reference_model.h"
#include "work/work_offset.h"
#include "work_file_fixture.h"

namespace korvel::test {
namespace {

// Node reported by the cursor hook. A column of -1 stands for a cursor on no node, for which
// MeasureDifferenceAtCursor returns 1.
int gCursorColumn = -1, gCursorRow = -1;
struct Line {
  // Pen in force when the line arrived: 1 where the work stands above the model, 0 where it stands
  // below.
  int plus;
  std::int16_t xs[2], ys[2];
};
std::vector<Line> gLines;
// Counted apart from the lines, to show that the pen is chosen once per side and not once per
// line.
int gPenSelections = 0, gClipSelections = 0;
int gSelectedPen = -1;

class DifferenceTest : public WorkFileTest {
 protected:
  // The hooks capture nothing, so what they record lives outside the fixture object and outlasts a
  // test. It has to be reset here, also for a test that calls Restart in a loop.
  void Restart() override {
    WorkFileTest::Restart();
    gCursorColumn = gCursorRow = -1;
    gLines.clear();
    gPenSelections = gClipSelections = 0;
    gSelectedPen = -1;
    gViewHooks.cursorNode = [](int* c, int* r) {
      *c = gCursorColumn;
      *r = gCursorRow;
    };
    gViewHooks.selectViewClipRegion = [](void*) { ++gClipSelections; };
    gViewHooks.selectDifferencePen = [](void*, int plus) {
      ++gPenSelections;
      gSelectedPen = plus;
    };
    gViewHooks.drawDifferenceLine = [](void*, const std::int16_t* xs, const std::int16_t* ys) {
      gLines.push_back(Line{gSelectedPen, {xs[0], xs[1]}, {ys[0], ys[1]}});
    };
  }
  // The basic model: the work's heights plus dz, -100000 where given.
  void ModelFromWork(float dz) {
    ASSERT_EQ(AllocateBasicModelGrid(), 1);
    float* b = gBasicModelGrid.heights.data.get();
    for (std::uint64_t i = 0; i < gWorkGrid.nodeCount; ++i) b[i] = gWorkHeights.current[i] + dz;
  }
  // Fetched anew at each use, so that no pointer is held across FreeBasicModelGrid.
  float* Model() { return gBasicModelGrid.heights.data.get(); }
  int Paint() {
    EXPECT_EQ(AllocateDifferenceMarks(), 1);
    // A result of 2 leaves the pass to be completed by FinishDifferencePaint; 1 needs nothing
    // more. The result is handed on so that a test can tell the two ways apart.
    const int r = PaintDifferences();
    if (r == 2) FinishDifferencePaint();
    return r;
  }
  void SmoothWork() {
    // The steepest slopes are 2 * 0.1 / 0.25 = 0.8 along x and 0.15 / 0.25 = 0.6 along y. A height
    // offset of 0.05 is therefore still about 0.035 when measured square to the surface, well
    // above the margin of 0.01.
    MakeWork(40, 30, 0.25, [](int ix, int iy) {
      return static_cast<float>(2 * std::sin(ix * 0.1) + std::cos(iy * 0.15));
    });
  }
};

TEST_F(DifferenceTest, AWorkAgainstItselfIsUnmarkedAndAgainstALowerModelMarkedEverywhere) {
  for (int direction : {0, 1}) {
    SCOPED_TRACE(direction);
    Restart();
    gDefineSettings.offsetWorkerCount = 3;
    gDifferenceSettings.direction = direction;
    gDifferenceSettings.margin = 0.01;
    SmoothWork();
    ModelFromWork(0);
    EXPECT_EQ(Paint(), direction == 1 ? 2 : 1);
    for (std::uint8_t a : Attributes()) EXPECT_EQ(a, 0);
    for (std::int32_t m : gDifferenceMarkedNodes) EXPECT_EQ(m, 0);
    EXPECT_EQ(gWorkMarksState, 0);

    ModelFromWork(-0.05f);
    Paint();
    for (std::uint8_t a : Attributes()) EXPECT_EQ(a, kAttrPaint);
    for (std::int32_t m : gDifferenceMarkedNodes) EXPECT_EQ(m, 1);
    EXPECT_EQ(gWorkMarksState, 2);
    EXPECT_EQ(OffsetWorkersRunning(), 0);
    EXPECT_EQ(DifferencePaintPending(), 0);

    // The minus side sees nothing where the work stands above the model.
    gDifferenceSettings.side = -1;
    Paint();
    // All bytes held paint from the pass before, so the zeros also show that a pass clears nodes
    // it does not mark.
    for (std::uint8_t a : Attributes()) EXPECT_EQ(a, 0);
    ModelFromWork(0.05f);
    Paint();
    for (std::uint8_t a : Attributes()) EXPECT_EQ(a, kAttrPaint);
  }
}

TEST_F(DifferenceTest, TheHeightCheckAtTheMargin) {
  MakeWork(4, 1, 1.0, [](int, int) { return 10.0f; });
  ModelFromWork(0);
  Model()[0] = 10.0f - 0.02f;   // 0.02 above the model: marked
  Model()[1] = 10.0f - 0.005f;  // 0.005 above: not
  Model()[2] = kNoMaterial;     // not covered: the byte stays
  // Nodes 1 and 2 both start painted. That separates a node that was compared and cleared from one
  // that was skipped for want of a model height.
  gWorkAttributes.current[1] = kAttrPaint;
  gWorkAttributes.current[2] = kAttrPaint | 0x04;
  gDifferenceSettings.margin = 0.01;
  gDifferenceSettings.clearUnmarked = 1;
  EXPECT_EQ(Paint(), 1);
  EXPECT_EQ(AttrAt(0, 0), kAttrPaint);
  EXPECT_EQ(AttrAt(1, 0), 0);  // cleared: not marked
  EXPECT_EQ(AttrAt(2, 0), kAttrPaint | 0x04);
  EXPECT_EQ(gDifferenceMarkedNodes, (std::vector<std::int32_t>{1, 0, 0, 0}));
}

TEST_F(DifferenceTest, PenMarksReplaceThePenAndClearOnlyTheirOwn) {
  MakeWork(4, 1, 1.0, [](int, int) { return 5.0f; });
  ModelFromWork(0);
  Model()[0] = 4;  // hit
  // Bits beside the pen are set on purpose: a hit must swap pen 12 for pen 3 and keep the paint
  // bit and 0x30.
  gWorkAttributes.current[0] = kPenCodeTable[12] | kAttrPaint | 0x30;
  gWorkAttributes.current[1] = kPenCodeTable[9] | 0x80;
  gWorkAttributes.current[2] = kPenCodeTable[1];
  gDifferenceSettings.markByPen = 1;
  gDifferenceSettings.clearUnmarked = 1;
  gDifferenceSettings.pen = 3;
  Paint();
  EXPECT_EQ(AttrAt(0, 0), 0x06 | kAttrPaint | 0x30);
  EXPECT_EQ(AttrAt(2, 0), kPenCodeTable[1]);
  // Pen 9 is now the marking pen, so node 1, level with the model, counts as an old mark and loses
  // it. Node 2 carries pen 1 and is left alone.
  gDifferenceSettings.pen = 9;
  Paint();
  EXPECT_EQ(AttrAt(0, 0), kPenCodeTable[9] | kAttrPaint | 0x30);
  EXPECT_EQ(AttrAt(1, 0), 0x80);  // pen 9 cleared, bit 7 kept
  EXPECT_EQ(AttrAt(2, 0), kPenCodeTable[1]);
  // Keeping other colours leaves unmarked nodes alone.
  gWorkAttributes.current[1] = kPenCodeTable[9];
  gDifferenceSettings.clearUnmarked = 0;
  Paint();
  EXPECT_EQ(AttrAt(1, 0), kPenCodeTable[9]);
}

TEST_F(DifferenceTest, MarksGrowByTheRadiusInPlanAndInSpace) {
  MakeWork(11, 5, 0.5, [](int ix, int) { return ix >= 8 ? 3.0f : 0.0f; });
  ASSERT_EQ(AllocateDifferenceMarks(), 1);
  // Marks are set by hand, without a pass, so that only the growth is tested.
  gDifferenceMarkedNodes[NodeIndex(4, 2)] = 1;
  gDifferenceMarkedNodes[NodeIndex(7, 2)] = 1;
  // The radius is inclusive: two pitches of 0.5 make exactly 1.0 and are reached.
  ASSERT_EQ(DilateDifferenceMarks(kPaintMark, 1.0), 1);
  // From (4, 2): two nodes along the row, not three; the diagonal at
  // distance 0.71 is reached, (2, 3) at 1.12 is not.
  EXPECT_EQ(AttrAt(2, 2), kAttrPaint);
  EXPECT_EQ(AttrAt(1, 2), 0);
  EXPECT_EQ(AttrAt(5, 3), kAttrPaint);
  EXPECT_EQ(AttrAt(4, 4), kAttrPaint);
  EXPECT_EQ(AttrAt(2, 3), 0);
  // From (7, 2): the wall of 3 at column 8 stops the growth.
  EXPECT_EQ(AttrAt(8, 2), 0);
  EXPECT_EQ(AttrAt(6, 2), kAttrPaint);
  EXPECT_EQ(gWorkMarksState, 0);

  // From pen marks, with a pen; a radius below the pitch reaches nothing new.
  gWorkAttributes.current[NodeIndex(0, 0)] = kPenCodeTable[5];
  ASSERT_EQ(DilateMarks(5, 0.4), 1);
  EXPECT_EQ(AttrAt(1, 0), 0);
  ASSERT_EQ(DilateMarks(5, 0.5), 1);
  EXPECT_EQ(AttrAt(1, 0), kPenCodeTable[5]);
  EXPECT_EQ(AttrAt(0, 1), kPenCodeTable[5]);
  EXPECT_EQ(AttrAt(2, 0), 0);  // marks of this pass are no sources
  // Paint spreads from painted nodes only.
  ASSERT_EQ(DilateMarks(kPaintMark, 0.5), 1);
  EXPECT_EQ(AttrAt(1, 2) & kAttrPaint, kAttrPaint);
  // The neighbour (0, 1) carries only pen 5, and (1, 2) was painted in this same pass, so neither
  // hands paint on.
  EXPECT_EQ(AttrAt(0, 2) & kAttrPaint, 0);
}

TEST_F(DifferenceTest, MeasuringAtTheCursor) {
  MakeWork(9, 9, 1.0, [](int, int) { return 10.0f; });
  ModelFromWork(-0.5f);
  Model()[NodeIndex(1, 1)] = kNoMaterial;
  float dh = 99, dist = 99;
  double foot[3], nearest[3];
  gCursorColumn = -1;
  EXPECT_EQ(MeasureDifferenceAtCursor(&dh, &dist, foot, nearest), 1);
  EXPECT_EQ(dh, 0);
  gCursorColumn = gCursorRow = 1;
  // Code 2 tells that the model has no height under the cursor, code 1 that there is no cursor
  // node.
  EXPECT_EQ(MeasureDifferenceAtCursor(&dh, &dist, foot, nearest), 2);
  gCursorColumn = gCursorRow = 4;
  // Within a pitch: the height difference is the distance.
  EXPECT_EQ(MeasureDifferenceInMemory(&dh, &dist, foot, nearest), 0);
  EXPECT_FLOAT_EQ(dh, 0.5f);
  EXPECT_FLOAT_EQ(dist, 0.5f);
  EXPECT_DOUBLE_EQ(foot[0], 4.0);
  EXPECT_DOUBLE_EQ(foot[2], 9.5);
  // Below 0.000001: nothing.
  Model()[NodeIndex(4, 4)] = 10.0f;
  EXPECT_EQ(MeasureDifferenceInMemory(&dh, &dist, foot, nearest), 0);
  EXPECT_EQ(dh, 0);
  EXPECT_EQ(dist, 0);
  // Deep below the cursor, with a model node beside at the work's height
  // less 1: the nearest model point is that node, not the one below.
  for (std::uint64_t i = 0; i < gWorkGrid.nodeCount; ++i)
    if (Model()[i] != kNoMaterial) Model()[i] = 4.0f;
  Model()[NodeIndex(5, 4)] = 9.0f;
  EXPECT_EQ(MeasureDifferenceInMemory(&dh, &dist, foot, nearest), 0);
  EXPECT_FLOAT_EQ(dh, 6.0f);
  // One pitch across and 10 - 9 = 1 down give sqrt(2), shorter than the 6 straight down. dh stays
  // the difference at the cursor's own node.
  EXPECT_FLOAT_EQ(dist, static_cast<float>(std::sqrt(2.0)));
  EXPECT_DOUBLE_EQ(nearest[0], 5.0);
  EXPECT_DOUBLE_EQ(nearest[2], 9.0);
  // Untouched stock: the height difference, no search.
  gWorkState = 1;
  EXPECT_EQ(MeasureDifferenceInMemory(&dh, &dist, foot, nearest), 0);
  EXPECT_FLOAT_EQ(dist, 6.0f);
}

TEST_F(DifferenceTest, MeasuringFromTheModelFileGivesWhatMemoryGives) {
  MakeWork(9, 9, 1.0, [](int ix, int iy) { return static_cast<float>(ix + iy); });
  const std::string path = dir.File("model.dmf");
  // Written before the work is cut, so the model keeps the uncut heights. Loading it back gives
  // memory and file the same values, which the exact comparisons below rely on.
  ASSERT_EQ(WriteDmfFile(path), 1);
  ASSERT_EQ(LoadReferenceModel(nullptr, path, &gBasicModelGrid.heights), 1);
  // The work cut down near the middle.
  for (int iy = 3; iy <= 5; ++iy)
    for (int ix = 3; ix <= 5; ++ix) gWorkHeights.current[NodeIndex(ix, iy)] -= 4.5f;
  gBasicModelPath = path;
  // Columns 4 and 5 lie in the cut, 0 and 8 outside it.
  for (int c : {0, 4, 5, 8}) {
    gCursorColumn = c;
    gCursorRow = 4;
    float dhMemory, distMemory, dhFile, distFile;
    double footMemory[3], nearestMemory[3], footFile[3], nearestFile[3];
    ASSERT_EQ(MeasureDifferenceInMemory(&dhMemory, &distMemory, footMemory, nearestMemory), 0);
    // Without the grid in memory the measurement has to read gBasicModelPath. The grid is loaded
    // again at the end of each round for the next column.
    FreeBasicModelGrid();
    ASSERT_EQ(MeasureDifferenceAtCursor(&dhFile, &distFile, footFile, nearestFile), 0);
    EXPECT_EQ(dhFile, dhMemory);
    EXPECT_EQ(distFile, distMemory);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(nearestFile[i], nearestMemory[i]);
    ASSERT_EQ(LoadReferenceModel(nullptr, path, &gBasicModelGrid.heights), 1);
  }
  FreeBasicModelGrid();
  float dh, dist;
  double foot[3], nearest[3];
  // Only a plain DMF can be measured from its file.
  gBasicModelPath = dir.Write("model.stl", "solid x\nendsolid x\n");
  EXPECT_EQ(MeasureDifferenceAtCursor(&dh, &dist, foot, nearest), 1);
  gBasicModelPath = dir.File("missing.dmf");
  EXPECT_EQ(MeasureDifferenceAtCursor(&dh, &dist, foot, nearest), 1);
  // Another grid: the answer of the grid check.
  gBasicModelPath = path;
  gWorkBox.originX += 1;
  EXPECT_EQ(MeasureDifferenceAtCursor(&dh, &dist, foot, nearest), 2);
}

TEST_F(DifferenceTest, DifferenceLinesFollowTheSideTheStepAndTheVisibleRange) {
  MakeWork(5, 3, 1.0, [](int, int) { return 2.0f; });
  ModelFromWork(0);
  Model()[NodeIndex(1, 0)] = 3;  // the work below the model
  Model()[NodeIndex(3, 0)] = 1;  // the work above
  Model()[NodeIndex(4, 2)] = 1;
  gDisplayGrid.step = 1;
  gDisplayGrid.minColumn = 0;
  gDisplayGrid.maxColumn = 4;
  gDisplayGrid.minRow = 0;
  gDisplayGrid.maxRow = 2;
  EXPECT_EQ(DrawDifferenceLines(nullptr, 1), 0);
  EXPECT_EQ(gClipSelections, 1);
  ASSERT_EQ(gLines.size(), 2u);
  for (const Line& l : gLines) EXPECT_EQ(l.plus, 1);
  EXPECT_EQ(gPenSelections, 1);
  EXPECT_EQ(gLines[0].xs[0], 3);

  gLines.clear();
  gPenSelections = 0;
  DrawDifferenceLines(nullptr, 0);
  ASSERT_EQ(gLines.size(), 3u);
  // Side 0 draws in two runs, first the nodes below the model and then those above, hence two pen
  // selections for three lines.
  EXPECT_EQ(gLines[0].plus, 0);
  EXPECT_EQ(gLines[1].plus, 1);
  EXPECT_EQ(gPenSelections, 2);

  gLines.clear();
  DrawDifferenceLines(nullptr, -1);
  ASSERT_EQ(gLines.size(), 1u);
  EXPECT_EQ(gLines[0].plus, 0);

  // Out of the visible range: nothing.
  gLines.clear();
  // The row limit drops node (4, 2) and the column limit drops (1, 0), which leaves (3, 0).
  gDisplayGrid.maxRow = 1;
  gDisplayGrid.minColumn = 2;
  DrawDifferenceLines(nullptr, 0);
  ASSERT_EQ(gLines.size(), 1u);
  EXPECT_EQ(gLines[0].xs[0], 3);
}

}  // namespace
}  // namespace korvel::test
