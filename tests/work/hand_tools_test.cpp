/*
 * Drives the hand tool strokes on small works by faking the mouse and checks what each stroke
 * leaves in the heights, attributes, line numbers and stroke log. The fixture's hooks answer from
 * file-level variables, so a test sets the mouse first and then makes the stroke call that reads
 * it. One call stands for one mouse event, and the stroke state carries over from call to call, so
 * the order of events within a test matters. The tests build their works and compare nodes through
 * the helpers of the edit fixture.
 */
#include "work/hand_tools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "edit_fixture.h"
#include "settings/ini/define_settings.h"
#include "settings/services/nc_shared.h"
#include "settings/services/shell_services.h"
#include "settings/services/view_services.h"
#include "settings/tools/active_tool.h"

namespace korvel::test {
namespace {

// At namespace scope because the hook lambdas capture nothing; Restart sets them back so that no
// test sees another's mouse or counts.
int gMouseColumn = -1, gMouseRow = -1;
int gPreviousY = 0, gCurrentY = 0;
std::vector<int> gEnabledCommands;
int gGrinderCursors = 0;

class HandToolTest : public CutTest {
 protected:
  // The base restart runs first, and the hooks and stroke buffers are set up on top of it.
  void Restart() override {
    CutTest::Restart();
    gMouseColumn = gMouseRow = -1;
    gPreviousY = gCurrentY = 0;
    gEnabledCommands.clear();
    gGrinderCursors = 0;
    gViewHooks.getCellUnderCursor = [](int* c, int* r) {
      *c = gMouseColumn;
      *r = gMouseRow;
    };
    // X stays 0 in both positions, so only the vertical movement differs between events.
    gViewHooks.cursorPositions = [](int* px, int* py, int* cx, int* cy) {
      *px = *cx = 0;
      *py = gPreviousY;
      *cy = gCurrentY;
    };
    gShellHooks.enableMenuCommand = [](int id) { gEnabledCommands.push_back(id); };
    gShellHooks.showGrinderCursor = [] { ++gGrinderCursors; };
    gDefineSettings.soundEnabled = 1;
    ASSERT_EQ(AllocateStrokeBuffers(), 1);
  }
  void MouseAt(int column, int row) {
    gMouseColumn = column;
    gMouseRow = row;
  }
  int SoundsNamed(const char* name) {
    int n = 0;
    for (const SoundCall& s : recorder_->sounds) n += s.name == name;
    return n;
  }
  // Points lie as packed x, y, z triples: point 1 starts at element 3.
  const float* Point(int i) { return gStrokeLog.points.data() + 3 * i; }
};

TEST_F(HandToolTest, AWeldingClickRaisesTheDiscAndLogsItsPoint) {
  MakeWork(
      11, 11, 1.0, [](int ix, int iy) { return ix == 5 && iy == 5 ? 1.0f : 2.0f; }, 100, 200);
  NumberNodes();
  // Set above the 2.0 of the highest nodes but below the 2.5 they reach, so the final check shows
  // that the stroke raised the top itself.
  gWorkBox.topZ = 2.2;
  gDefineSettings.weldingPen = 9;
  gCurrentWorkOffset[0] = 10;
  gCurrentWorkOffset[1] = 20;
  gCurrentWorkOffset[2] = 1;
  const std::vector<float> before = Heights();
  const std::vector<std::uint8_t> attributes = Attributes();
  MouseAt(5, 5);
  ApplyHandToolStroke(nullptr, kHandWelding, 0.5f, 5.0f);
  int raised = 0;
  for (int iy = 0; iy < 11; ++iy) {
    for (int ix = 0; ix < 11; ++ix) {
      const std::uint64_t i = NodeIndex(ix, iy);
      const int d2 = (ix - 5) * (ix - 5) + (iy - 5) * (iy - 5);
      // Size 5 at pitch 1 gives a radius of 2.5, squared 6.25, so whole squared distances up to 6
      // are inside. The 5 x 5 block loses its four corners, at 4 + 4 = 8, which leaves 21 nodes.
      if (std::abs(ix - 5) <= 2 && std::abs(iy - 5) <= 2 && d2 <= 6) {
        EXPECT_EQ(gWorkHeights.current[i], before[i] + 0.5f) << ix << "," << iy;
        EXPECT_EQ(gWorkAttributes.current[i], kPenCodeTable[9]);
        // NumberNodes starts at 1, so a 0 here can only come from the stroke.
        EXPECT_EQ(gCutLineNumbers.data()[i], 0);
        ++raised;
      } else {
        EXPECT_EQ(gWorkHeights.current[i], before[i]);
        EXPECT_EQ(gWorkAttributes.current[i], attributes[i]);
      }
    }
  }
  EXPECT_EQ(raised, 21);
  // Nodes beside the centre stand highest: the top follows them.
  EXPECT_DOUBLE_EQ(gWorkBox.topZ, 2.5);
  ASSERT_EQ(gStrokeLog.count, 1);
  EXPECT_EQ(gStrokeLog.flags[0], 1);
  // The log holds positions relative to the work offset: 100 + 5 - 10 = 95, 200 + 5 - 20 = 185,
  // and the raised centre 1.5 - 1 = 0.5.
  EXPECT_FLOAT_EQ(Point(0)[0], 95.0f);
  EXPECT_FLOAT_EQ(Point(0)[1], 185.0f);
  EXPECT_FLOAT_EQ(Point(0)[2], 0.5f);
  EXPECT_EQ(gHandToolStrokeState.lastColumn, 5);
  EXPECT_EQ(SoundsNamed("welding"), 1);
  EXPECT_FALSE(gEnabledCommands.empty());
  EXPECT_EQ(gEnabledCommands[0], kCmdPaintWholeSurface);
  EXPECT_EQ(recorder_->redrawRequests, 1);
  EXPECT_EQ(recorder_->mainDcAcquired, 1);
  EXPECT_EQ(recorder_->mainDcReleased, 1);
  EXPECT_EQ(gHandToolStrokeState.redrawColourState, 0);
  EXPECT_EQ(gWorkState, 2);
}

TEST_F(HandToolTest, HoldingStillDoesNothingButANewStrokeOnTheSameNodeActs) {
  MakeWork(9, 9, 1.0, [](int, int) { return 3.0f; });
  MouseAt(4, 4);
  ApplyHandToolStroke(nullptr, kHandPaper, -0.1f, 1.0f);
  ApplyHandToolStroke(nullptr, kHandPaper, -0.1f, 1.0f);
  // One step of 0.1 from 3.0, not two: the second call found the mouse on the same node.
  EXPECT_FLOAT_EQ(HeightAt(4, 4), 2.9f);
  EXPECT_EQ(gStrokeLog.count, 1);
  // The cursor leaves the work: the stroke ends there.
  MouseAt(-1, -1);
  ApplyHandToolStroke(nullptr, kHandPaper, -0.1f, 1.0f);
  // Leaving the work adds no point but clears the flag of the last one logged, which is 1 while
  // the stroke goes on.
  EXPECT_EQ(gStrokeLog.flags[0], 0);
  EXPECT_EQ(gStrokeLog.count, 1);
  // Back on the node where it ended: a new stroke, and it acts.
  MouseAt(4, 4);
  ApplyHandToolStroke(nullptr, kHandPaper, -0.1f, 1.0f);
  EXPECT_FLOAT_EQ(HeightAt(4, 4), 2.8f);
  EXPECT_EQ(gStrokeLog.count, 2);
  // Paper acts once per event however far the mouse went.
  MouseAt(8, 0);
  ApplyHandToolStroke(nullptr, kHandPaper, -0.1f, 1.0f);
  EXPECT_FLOAT_EQ(HeightAt(8, 0), 2.9f);
  EXPECT_FLOAT_EQ(HeightAt(6, 2), 3.0f);
  // Nothing without an amount or a work.
  ApplyHandToolStroke(nullptr, kHandPaper, 0, 1.0f);
  // The third point is the one at (8, 0); the zero amount logged none.
  EXPECT_EQ(gStrokeLog.count, 3);
}

TEST_F(HandToolTest, TheGrinderLevelsToTheFirstNodeItLowers) {
  // Column 6 is a dip and column 9 a bump, to tell levelling from lowering by a fixed amount.
  MakeWork(12, 3, 1.0, [](int ix, int) { return ix == 9 ? 10.5f : (ix == 6 ? 9.5f : 10.0f); });
  MouseAt(1, 1);
  ApplyHandToolStroke(nullptr, kHandGrinder, -1.0f, 1.0f);
  EXPECT_FLOAT_EQ(HeightAt(1, 1), 9.0f);
  EXPECT_FLOAT_EQ(gHandToolStrokeState.grinderLevel, 9.0f);
  EXPECT_EQ(gGrinderCursors, 1);
  EXPECT_EQ(SoundsNamed("grinder2"), 1);
  // A drag across: every step between the events, down to the level.
  MouseAt(10, 1);
  ApplyHandToolStroke(nullptr, kHandGrinder, -1.0f, 1.0f);
  for (int ix = 1; ix <= 10; ++ix) {
    // The first node sets the level at 10 - 1 = 9. The dip would go to 8.5 by the full amount but
    // stops at 9, while the bump, which one step would bring only to 9.5, stays as it was.
    const float want = ix == 9 ? 10.5f : 9.0f;
    EXPECT_FLOAT_EQ(HeightAt(ix, 1), want) << ix;
  }
  EXPECT_FLOAT_EQ(HeightAt(11, 1), 10.0f);
  EXPECT_FLOAT_EQ(HeightAt(0, 1), 10.0f);
  EXPECT_EQ(gStrokeLog.count, 2);
  EXPECT_FLOAT_EQ(Point(1)[2], 9.0f);  // the level
  // Set by hand, so that ending the stroke has a running grinder to switch off.
  gHandToolActive.grinder = 1;
  EndHandToolStroke();
  EXPECT_EQ(gHandToolStrokeState.grinderLevel, kNoGrinderLevel);
  EXPECT_EQ(gHandToolActive.grinder, 0);
  EXPECT_EQ(recorder_->sounds.back().name, "grindoff");
}

TEST_F(HandToolTest, TheBrushPaintsABandAndTheSpatulaScrapesOnlyPushedUp) {
  MakeWork(20, 5, 1.0, [](int, int) { return 1.0f; });
  gHandToolActive.mouseMode = kMouseModeBrush;
  gHandToolActive.brush = 1;
  MouseAt(1, 2);
  StrokeBrushOrSpatula(nullptr, 1.0f);
  MouseAt(15, 2);
  StrokeBrushOrSpatula(nullptr, 1.0f);
  // The masked attribute is compared with a bool, which holds only while kAttrPaint is 1. Two
  // events paint all the columns between them.
  for (int ix = 0; ix < 20; ++ix) EXPECT_EQ(AttrAt(ix, 2) & kAttrPaint, ix >= 1 && ix <= 15) << ix;
  EXPECT_EQ(AttrAt(5, 1), 0);
  EXPECT_EQ(gWorkMarksState, 2);
  EXPECT_EQ(gStrokeLog.count, 2);
  EXPECT_EQ(SoundsNamed("hake"), 2);
  gHandToolActive.brush = 0;
  EndHandToolStroke();

  // The spatula: the press only notes where it starts.
  gHandToolActive.mouseMode = kMouseModeSpatula;
  MouseAt(3, 2);
  StrokeBrushOrSpatula(nullptr, 1.0f);
  EXPECT_EQ(SoundsNamed("hera1"), 1);
  EXPECT_EQ(gStrokeLog.count, 2);
  EXPECT_EQ(AttrAt(3, 2), kAttrPaint);
  // From here on the calls count as a drag instead of the press.
  gHandToolActive.spatula = 1;
  // Pulled down the screen: nothing scraped (but the point is logged).
  gPreviousY = 100;
  // Screen Y grows downwards, so 100 to 120 is a pull and 120 to 90 further on is a push.
  gCurrentY = 120;
  MouseAt(6, 2);
  StrokeBrushOrSpatula(nullptr, 1.0f);
  EXPECT_EQ(AttrAt(5, 2), kAttrPaint);
  EXPECT_EQ(gStrokeLog.count, 3);
  // Pushed up: scraped on the way from where the last call ended.
  gPreviousY = 120;
  gCurrentY = 90;
  MouseAt(9, 2);
  StrokeBrushOrSpatula(nullptr, 1.0f);
  // Scraping starts after column 6, not column 3, because the pull moved the stroke's last
  // position on without scraping.
  for (int ix = 7; ix <= 9; ++ix) EXPECT_EQ(AttrAt(ix, 2), 0) << ix;
  EXPECT_EQ(AttrAt(6, 2), kAttrPaint);
  EXPECT_EQ(SoundsNamed("hera2"), 1);
}

TEST_F(HandToolTest, TheStrokeLogGrowsBeyondItsFirstSize) {
  MakeWork(200, 200, 1.0, [](int, int) { return 5.0f; });
  gDefineSettings.soundEnabled = 0;
  gHandToolActive.mouseMode = kMouseModeBrush;
  gHandToolActive.brush = 1;
  for (int i = 0; i < 10001; ++i) {
    // Walks the work row by row, so each event lands on a new node; the last, i = 10000, is at
    // column 0, row 50.
    MouseAt(i % 200, (i / 200) % 200);
    StrokeBrushOrSpatula(nullptr, 1.0f);
  }
  EXPECT_EQ(gStrokeLog.count, 10001);
  // The first point must still be readable after the log has grown.
  EXPECT_FLOAT_EQ(Point(0)[0], 0.0f);
  EXPECT_FLOAT_EQ(Point(10000)[0], 0.0f);
  EXPECT_FLOAT_EQ(Point(10000)[1], 50.0f);
  EXPECT_TRUE(recorder_->boxes.empty());
  EXPECT_TRUE(recorder_->sounds.empty());
}

}  // namespace
}  // namespace korvel::test
