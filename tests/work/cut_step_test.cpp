// What one step reports and marks: contact flags, paint, direction bits,
// line numbers, the damage rectangle, the stop point, and what it does with
// bad input.
#include <algorithm>
#include <cmath>
#include <limits>

#include "cut_fixture.h"
#include "settings/controller/controller_reader.h"
#include "settings/files/definition_files.h"
#include "settings/services/nc_shared.h"
#include "settings/services/run_state.h"
#include "settings/services/shell_services.h"
#include "settings/tools/tool_table_reader.h"
#include "support/temp_dir.h"

namespace korvel::test {
namespace {

int CountPainted() {
  int n = 0;
  for (std::uint64_t i = 0; i < gWorkGrid.nodeCount; ++i) n += gWorkAttributes.current[i] & 1;
  return n;
}

TEST_F(CutTest, SideCodeNeedsALinearStepInTheXyPlaneWithoutZ) {
  struct Case {
    int motion, plane;
    double x, y, z;
    int code;
  } cases[] = {
      {1, 17, 0.1, 0, 0, 1},    {1, 17, -0.1, 0, 0, -1},  {0, 17, 0, 0.1, 0, 2},
      {1, -17, 0, -0.1, 0, -2}, {1, 17, 0.1, 0, 0.01, 0}, {1, 18, 0.1, 0, 0, 0},
      {2, 17, 0.1, 0, 0, 0},    {1, 17, 0.1, 0.1, 0, 0},  {1, 17, 0, 0, -1, 0},
  };
  for (const Case& c : cases) {
    gCurrentMove.motionMode = c.motion;
    gCurrentMove.planeCode = c.plane;
    EXPECT_EQ(StepSideCode(c.x, c.y, c.z), c.code) << c.motion << " " << c.plane << " " << c.x;
  }
}

TEST_F(CutTest, FootprintBoxAndItsMisses) {
  int fc = 0, lc = 0, fr = 0, lr = 0;
  ASSERT_EQ(GetToolFootprintCells(5.5, 5.5, 2, 1, 20, 20, 0, 0, 0, &fc, &lc, &fr, &lr), 1);
  EXPECT_EQ(fc, 4);
  EXPECT_EQ(lc, 7);
  EXPECT_EQ(fr, 4);
  EXPECT_EQ(lr, 7);
  // Along +X the box starts at the previous position.
  ASSERT_EQ(GetToolFootprintCells(5.5, 5.5, 2, 1, 20, 20, 1, 0.7, 0, &fc, &lc, &fr, &lr), 1);
  EXPECT_EQ(fc, 5);
  EXPECT_EQ(lc, 7);
  ASSERT_EQ(GetToolFootprintCells(5.5, 5.5, 2, 1, 20, 20, -2, 0, -1.6, &fc, &lc, &fr, &lr), 1);
  EXPECT_EQ(fr, 4);
  EXPECT_EQ(lr, 7);
  EXPECT_EQ(GetToolFootprintCells(25, 5, 2, 1, 20, 20, 0, 0, 0, &fc, &lc, &fr, &lr), 0);
  EXPECT_EQ(GetToolFootprintCells(-2.5, 5, 2, 1, 20, 20, 0, 0, 0, &fc, &lc, &fr, &lr), 0);
  EXPECT_EQ(GetToolFootprintCells(5, -0.5, 0.4, 1, 20, 20, 0, 0, 0, &fc, &lc, &fr, &lr), 0);
  EXPECT_EQ(GetToolFootprintCells(NAN, 5, 2, 1, 20, 20, 0, 0, 0, &fc, &lc, &fr, &lr), 0);
  EXPECT_EQ(GetToolFootprintCells(5, 5, 2, 0, 20, 20, 0, 0, 0, &fc, &lc, &fr, &lr), 0);
  // A box far beyond the grid is held to it.
  ASSERT_EQ(GetToolFootprintCells(19, 5, 1e300, 1, 20, 20, 0, 0, 0, &fc, &lc, &fr, &lr), 1);
  EXPECT_EQ(fc, -1);
  EXPECT_EQ(lc, 20);
}

TEST_F(CutTest, ToolBeyondTheLastColumnIsClampedToTheGrid) {
  DefineWork(10, 10, 1, 10);
  SetFlat(3);
  StepTo(9.5, 5, 9, 9.5, 5, 20);
  EXPECT_EQ(HeightAt(9, 5), 9.0f);
  EXPECT_EQ(HeightAt(7, 5), 9.0f);
  EXPECT_EQ(HeightAt(6, 5), 10.0f);
}

TEST_F(CutTest, TipAboveTheTopCutsNothingButResetsTheResults) {
  DefineWork(20, 20, 1, 10);
  SetFlat(3);
  gCutStepResults.somethingCut = 1;
  gCutStepResults.holderFlag = 1;
  gCutStepResults.removedVolume = 5;
  gScreenDamageRect = {10, 10, 0, 0};
  StepTo(10, 10, 10.5, 10, 10, 20);
  EXPECT_EQ(gCutStepResults.somethingCut, 0);
  EXPECT_EQ(gCutStepResults.holderFlag, 0);
  EXPECT_EQ(gCutStepResults.removedVolume, 0);
  EXPECT_EQ(gCutStepResults.directionSummary, -1);
  EXPECT_EQ(gScreenDamageRect.maxX, kDamageEmptyMax);
  EXPECT_EQ(gScreenDamageRect.minY, kDamageEmptyMin);
  for (std::uint64_t i = 0; i < gWorkGrid.nodeCount; ++i) EXPECT_EQ(gWorkHeights.current[i], 10.0f);
  EXPECT_EQ(gWorkState, 1);
}

TEST_F(CutTest, MaterialEqualToTheToolSurfaceIsNotCut) {
  DefineWork(20, 20, 1, 10);
  SetFlat(3);
  gWorkAttributes.current[10 * 20 + 10] = 0x81;
  StepTo(10, 10, 10, 10, 10, 20);
  EXPECT_EQ(gCutStepResults.somethingCut, 0);
  EXPECT_EQ(AttrAt(10, 10), 0x81);
  EXPECT_EQ(gWorkState, 1);
}

TEST_F(CutTest, CutBytesGetDirectionAndPenAndKeepTheForeignBit) {
  DefineWork(40, 40, 0.5, 10);
  SetBall(3);
  gWorkAttributes.current[20 * 40 + 20] = 0x81;  // paint and the foreign bit
  StepTo(10, 10, 8, 10, 10, 20);
  EXPECT_EQ(AttrAt(20, 20), 0x80 | 0x30 | kPenCodeTable[3]);
  EXPECT_EQ(gCutStepResults.directionSummary, 1);
  // A step along +X: nodes above the path lie left of the travel.
  StepTo(10.5, 10, 7.5, 10, 10, 8);
  EXPECT_EQ(AttrAt(21, 22) & 0x30, 0x10);
  EXPECT_EQ(AttrAt(21, 18) & 0x30, 0x20);
  EXPECT_EQ(AttrAt(21, 20) & 0x30, 0x00);  // on the line of travel
  EXPECT_EQ(gCutStepResults.directionSummary, 0);
}

TEST_F(CutTest, FastRunWritesThePenCodeAloneAndNoSummary) {
  DefineWork(40, 40, 0.5, 10);
  SetBall(3);
  gRunModes.fastRun = 1;
  gWorkAttributes.current[20 * 40 + 20] = 0x81;
  StepTo(10, 10, 8, 10, 10, 20);
  EXPECT_EQ(AttrAt(20, 20), kPenCodeTable[3]);
  EXPECT_EQ(gCutStepResults.directionSummary, -1);
  EXPECT_EQ(gCutStepResults.somethingCut, 1);
}

TEST_F(CutTest, LineNumbersOfTheMainFileInsideSubprogramsAndNegated) {
  DefineWork(20, 20, 1, 10);
  SetFlat(1);
  gCurrentMove.linesRead = 120;
  gCurrentMove.mainFileLine = 7;
  StepTo(5, 5, 9, 5, 5, 20);
  EXPECT_EQ(gCutLineNumbers.data()[5 * 20 + 5], 120);
  gCurrentMove.subprogramDepth = 1;
  StepTo(10, 10, 9, 10, 10, 20);
  EXPECT_EQ(gCutLineNumbers.data()[10 * 20 + 10], 7);
  gCurrentMove.negateLineNumbers = 1;
  StepTo(15, 15, 9, 15, 15, 20);
  EXPECT_EQ(gCutLineNumbers.data()[15 * 20 + 15], -7);
  EXPECT_EQ(gCutLineNumbers.data()[0], 0);
}

TEST_F(CutTest, HolderAndNeckContactsByTheHolderCheck) {
  // Flat cutter radius 5 of length 20, shoulder from 20 over 6 to a shank of
  // radius 8, holder face at 30 with a holder of radius 20.
  struct Case {
    int mode;
    double z0;
    int taper, holder;
    float neckHeight, holderHeight;  // node at r = 6.5 and r = 12
  } cases[] = {
      {0, -15, 0, 0, 10, 10},  // neck passes through without cutting
      {3, -15, 1, 0, 8, 10},   // neck cuts to its surface and alarms
      {3, -25, 1, 1, -2, 5},   // deeper: the holder too
      {2, -25, 0, 0, -2, 5},   // CUT: cuts, no alarm
      {1, -15, 0, 0, 10, 10},  // OUTPUT: measures only
  };
  for (const Case& c : cases) {
    ResetWorkState();
    gDefineSettings.arborCheckMode = c.mode;
    DefineWork(81, 81, 0.5, 10);
    SetFlat(5, 20);
    AddShank(30, 20, 6, 8);
    AddArbor(40, 50);
    StepTo(20, 20, c.z0, 20, 20, 40);
    EXPECT_EQ(gCutStepResults.taperFlag, c.taper) << c.mode << " " << c.z0;
    EXPECT_EQ(gCutStepResults.holderFlag, c.holder) << c.mode << " " << c.z0;
    EXPECT_EQ(HeightAt(40, 40), static_cast<float>(c.z0)) << c.mode;
    EXPECT_FLOAT_EQ(HeightAt(53, 40), c.neckHeight) << c.mode << " " << c.z0;    // r = 6.5
    EXPECT_FLOAT_EQ(HeightAt(64, 40), c.holderHeight) << c.mode << " " << c.z0;  // r = 12
    if (c.mode == 2) {
      // A contact that only cuts paints the node alone.
      EXPECT_EQ(AttrAt(64, 40) & 1, 1);
      EXPECT_EQ(AttrAt(80, 60) & 1, 0);  // beyond the holder
      EXPECT_EQ(gWorkMarksState, 0);
    }
    if (c.taper) {
      EXPECT_EQ(AttrAt(53, 40) & 1, 1);
      EXPECT_EQ(gWorkMarksState, 2);
      EXPECT_GT(gInterferenceExtent.largestDistance, 6);
      EXPECT_LE(gInterferenceExtent.smallestDistance, 5.5);
    }
  }
}

// The clearance test of a rapid move meets a cutting neck at the neck's own
// surface, a cutting shoulder at the shoulder's: one node 2.83 from the axis
// at 5.5 above the tip, between the two.
TEST_F(CutTest, TheClearanceTestMeetsACuttingNeckAtItsSurface) {
  struct Case {
    int kind;
    int contact;
    float height;  // of the node after the step
  } cases[] = {
      {kLength3A, 1, static_cast<float>(3 + (std::sqrt(8.0) - 2) * 2)},
      {kLength2A, 0, 5.5f},
  };
  for (const Case& c : cases) {
    ResetWorkState();
    DefineWork(21, 21, 1, 10);
    std::fill(gWorkHeights.current, gWorkHeights.current + gWorkGrid.nodeCount, -20.0f);
    gWorkHeights.current[12 * 21 + 12] = 5.5f;
    SetFlat(2);
    AddShank(50, 3, 2, 5);
    ActiveTool& t = gActiveTool;
    ActiveToolGeometry& g = t.geometry;
    t.length.kind = c.kind;
    g.neckTopRadius = 3;
    g.neckTopRadiusSq = 9;
    g.neckSlope = 2;
    g.shoulderSlope = 4;
    gCurrentMove.motionMode = 0;
    gDefineSettings.toolClearanceMode = 1;
    StepTo(10, 10, 0, 10, 10, 20);
    EXPECT_EQ(gCutStepResults.clearanceContactFlag, c.contact) << c.kind;
    EXPECT_FLOAT_EQ(HeightAt(12, 12), c.height) << c.kind;
  }
}

TEST_F(CutTest, OutputModeMeasuresTheUnderNeckLength) {
  gDefineSettings.arborCheckMode = 1;
  DefineWork(81, 81, 0.5, 10);
  SetFlat(5, 20);
  AddShank(30, 20, 6, 8);
  // Material stands 25 above the tip at the neck: it needs an under-neck
  // length of 25 at the neck's start radius.
  StepTo(20, 20, -15, 20, 20, 40);
  EXPECT_GT(gToolLengthReport.underNeckLength, 20);
  EXPECT_EQ(gCutStepResults.taperFlag, 0);
}

TEST_F(CutTest, OverLengthWhenMaterialStandsAboveTheCuttingLength) {
  gDefineSettings.heightCheckMode = 2;
  DefineWork(40, 40, 0.5, 10);
  SetFlat(3, 10);
  StepTo(10, 10, 2, 10, 10, 20);
  EXPECT_EQ(gCutStepResults.overLengthFlag, 0);
  StepTo(10, 10, -2, 10, 10, 2);
  EXPECT_EQ(gCutStepResults.overLengthFlag, 0);  // the first cut lowered it to 2
  StepTo(15, 15, -2.5, 15, 15, 20);
  EXPECT_EQ(gCutStepResults.overLengthFlag, 1);
  EXPECT_EQ(AttrAt(30, 30) & 1, 1);
  gDefineSettings.heightCheckMode = 1;
  StepTo(5, 15, -3, 5, 15, 20);
  EXPECT_EQ(gCutStepResults.overLengthFlag, 0);
  EXPECT_DOUBLE_EQ(gToolLengthReport.cuttingHeight, 13);
}

TEST_F(CutTest, RapidMoveCheckPaintsEveryCutNode) {
  DefineWork(40, 40, 0.5, 10);
  SetFlat(2);
  gCutRunState.rapidCheckMove = 1;
  StepTo(10, 10, 9, 10, 10, 20);
  EXPECT_EQ(gWorkMarksState, 2);
  EXPECT_EQ(AttrAt(20, 20) & 1, 1);
  EXPECT_EQ(AttrAt(20, 25) & 1, 1);  // neighbour of the last cut node
  EXPECT_EQ(AttrAt(20, 27) & 1, 0);
  EXPECT_NEAR(gInterferenceExtent.largestDistance, 2, 1e-9);
  EXPECT_EQ(gInterferenceExtent.smallestDistance, 0);
}

TEST_F(CutTest, RadiusOffsetAlarmPaintsWithThePenkiOption) {
  DefineWork(40, 40, 0.5, 10);
  SetFlat(2);
  gRadiusOffsetAlarmActive = 1;
  StepTo(10, 10, 9, 10, 10, 20);
  EXPECT_EQ(CountPainted(), 0);
  gControllerSettings.radiusOffsetPaint = 1;
  StepTo(10, 10, 8, 10, 10, 9);
  EXPECT_GT(CountPainted(), 50);
}

TEST_F(CutTest, MarkPaintAroundStaysInsideTheGrid) {
  DefineWork(5, 5, 1, 10);
  MarkPaintAround(0, 0, 0);
  EXPECT_EQ(CountPainted(), 4);
  ClearWorkAttributes();
  MarkPaintAround(12, 2, 2);
  EXPECT_EQ(CountPainted(), 9);
  ClearWorkAttributes();
  MarkPaintAround(24, 4, 4);
  EXPECT_EQ(CountPainted(), 4);
}

TEST_F(CutTest, InterferenceExtentKeepsTheSmallestAndLargest) {
  gCurrentToolNumber = 7;
  gToolPosition.controlPoint[0] = 3;
  RecordInterferenceExtent(25, 4, 1);
  RecordInterferenceExtent(1, 2, 1);
  RecordInterferenceExtent(4, 9, 1);
  EXPECT_EQ(gInterferenceExtent.toolNumber, 7);
  EXPECT_DOUBLE_EQ(gInterferenceExtent.smallestDistance, 1);
  EXPECT_DOUBLE_EQ(gInterferenceExtent.smallestHeight, 1);
  EXPECT_DOUBLE_EQ(gInterferenceExtent.largestDistance, 5);
  EXPECT_DOUBLE_EQ(gInterferenceExtent.largestHeight, 3);
  EXPECT_DOUBLE_EQ(gInterferenceExtent.position[0], 3);
}

// The extent names the tool that made it; a new tool table may give that
// number another tool, so after a read the extent belongs to none.
TEST_F(CutTest, AToolTableReadMakesTheInterferenceExtentForgetItsTool) {
  gCurrentToolNumber = 7;
  RecordInterferenceExtent(4, 2, 1);
  ASSERT_EQ(gInterferenceExtent.toolNumber, 7);
  ASSERT_EQ(AllocToolTable(20), 1);
  TempDir dir;
  gDefinitionFileState.entries[kDefTtl].path = dir.Write("atc.ttl", "MAGAZINE 7 BALL 6, 20\n");
  ASSERT_EQ(ReadToolTable(), 1);
  EXPECT_EQ(gInterferenceExtent.toolNumber, -1);
  EXPECT_DOUBLE_EQ(gInterferenceExtent.largestDistance, 2);  // the rest stays
}

TEST_F(CutTest, DamageRectangleByCallType) {
  DefineWork(40, 40, 0.5, 10);
  SetFlat(1);
  recorder_->projectScale = 10;
  // The view has drawn the stock: every node holds its projection.
  std::int16_t* px = gWorkViewArrays.projectedNodes.data.get();
  for (int i = 0; i < 1600; ++i) {
    px[i] = static_cast<std::int16_t>(i % 40 * 5);
    px[1600 + i] = static_cast<std::int16_t>(i / 40 * 5);
  }
  StepTo(5, 5, 9, 5, 5, 20);
  EXPECT_EQ(gScreenDamageRect.minX, 40);
  EXPECT_EQ(gScreenDamageRect.maxX, 60);
  EXPECT_EQ(gScreenDamageRect.minY, 40);
  EXPECT_EQ(gScreenDamageRect.maxY, 60);
  // A displayed node also widens by where it was drawn before.
  px[10 * 40 + 10] = 300;
  StepTo(5, 5, 8, 5, 5, 9);
  EXPECT_EQ(gScreenDamageRect.maxX, 300);
  // Skip cutting keeps the rectangle over the steps of a move.
  StepTo(10, 10, 9, 10, 10, 20, 2, 1);
  StepTo(12, 10, 9, 10, 10, 9, 2, 2);
  EXPECT_EQ(gScreenDamageRect.maxX, 130);
  EXPECT_EQ(gScreenDamageRect.minX, 90);
  // Cut-and-show-result neither resets nor projects.
  const auto projections = recorder_->projections.load();
  StepTo(15, 15, 9, 15, 15, 20, 3, 0);
  EXPECT_EQ(recorder_->projections.load(), projections);
  EXPECT_EQ(gScreenDamageRect.maxX, 130);
  EXPECT_EQ(HeightAt(30, 30), 9.0f);
}

TEST_F(CutTest, MinimisedWindowCutsWithoutProjectionOrStopPoint) {
  DefineWork(40, 40, 0.5, 10);
  SetFlat(1);
  gCutRunState.mainWindowIconic = 1;
  gCutWatchPoint.nodeIndex = 10 * 40 + 10;
  StepTo(5, 5, 9, 5, 5, 20);
  EXPECT_EQ(HeightAt(10, 10), 9.0f);
  EXPECT_EQ(recorder_->projections.load(), 0);
  EXPECT_EQ(gScreenDamageRect.maxX, kDamageEmptyMax);
  EXPECT_EQ(gCutRunState.cutStopRequest, 0);
}

TEST_F(CutTest, StopPointFiresOncePerLine) {
  DefineWork(40, 40, 0.5, 10);
  SetFlat(1);
  gCutWatchPoint.nodeIndex = 10 * 40 + 10;
  gCurrentMove.mainFileLine = 5;
  StepTo(5, 5, 9, 5, 5, 20);
  EXPECT_EQ(gCutRunState.cutStopRequest, 1);
  EXPECT_EQ(gCutWatchPoint.lastStopLine, 5);
  gCutRunState.cutStopRequest = 0;
  StepTo(5, 5, 8, 5, 5, 9);
  EXPECT_EQ(gCutRunState.cutStopRequest, 0);
  gCurrentMove.mainFileLine = 6;
  StepTo(5, 5, 7, 5, 5, 8);
  EXPECT_EQ(gCutRunState.cutStopRequest, 1);
  // First-cut-only: the node no longer has its picked height.
  gCutRunState.cutStopRequest = 0;
  gCutWatchPoint.firstCutOnly = 1;
  gCutWatchPoint.pickedHeight = 10;
  gCurrentMove.mainFileLine = 7;
  StepTo(5, 5, 6, 5, 5, 7);
  EXPECT_EQ(gCutRunState.cutStopRequest, 0);
}

// A tool just left of column 0 moving +X: the node at column 0 lies ahead of
// the tool, so it gets the ball's surface at its true distance, not the
// surface directly under the path.
TEST_F(CutTest, ToolJustLeftOfTheGridDoesNotOvercutColumnZero) {
  DefineWork(10, 10, 1, 10);
  SetBall(2);
  StepTo(-0.4, 5, 7, -0.9, 5, 7);
  EXPECT_EQ(gCutStepParameters.sideCode, 1);
  EXPECT_NEAR(HeightAt(0, 5), 7 + 2 - std::sqrt(4 - 0.16), 4e-6);
}

TEST_F(CutTest, BadPositionsAndToolsCutNothingOutsideTheArrays) {
  DefineWork(2, 2, 1, 10);
  SetBall(5);
  const double bad[] = {1e300, -1e300, NAN, std::numeric_limits<double>::infinity()};
  for (double v : bad) {
    StepTo(v, 0.5, 5, v, 0.5, 20);
    StepTo(0.5, v, 5, 0.5, v, 20);
    StepTo(0.5, 0.5, v, 0.5, 0.5, 20);
  }
  for (int i = 0; i < 4; ++i) EXPECT_EQ(gWorkHeights.current[i], 10.0f);
  StepTo(0.5, 0.5, 5, 0.5, 0.5, 20);
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(gWorkHeights.current[i], 5 + 5 - std::sqrt(25 - 0.5), 4e-6) << i;
  }
  // Zero and negative radii: at most the node under the tip, never a NaN.
  SetBall(0);
  StepTo(1, 1, 2, 1, 1, 20);
  EXPECT_EQ(gWorkHeights.current[3], 2.0f);
  SetBall(-3);
  StepTo(0, 0, 1, 0, 0, 20);
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(std::isnan(gWorkHeights.current[i]));
  // A zero pitch is refused.
  SetFlat(1);
  CutGrid unpitched = CurrentCutGrid();
  unpitched.lineNumbers = nullptr;
  unpitched.nx = unpitched.ny = 2;
  unpitched.pitch = unpitched.cellArea = 0;
  CutAtToolPosition(unpitched, 1, 1, 0, 0, 0);
  EXPECT_EQ(gCutStepResults.somethingCut, 0);
}

}  // namespace
}  // namespace korvel::test

namespace korvel::test {
namespace {

TEST_F(CutTest, MountedAttachmentCutsItsSquareAndAlarms) {
  DefineWork(141, 141, 0.5, 10);
  SetFlat(5);
  gActiveTool.length.L[0] = 10;
  ActiveToolGeometry& g = gActiveTool.geometry;
  g.arborStepTop[0] = g.assemblyTop = 10;
  gActiveTool.attachmentMounted = 1;
  gActiveAttachment.defined = 1;
  gActiveAttachment.squareCount = 1;
  g.attachmentHalfWidth[0] = g.outerRadius;
  g.attachmentHalfWidth[1] = g.attachmentOuterHalfWidth = 30;
  g.attachmentStepTop[0] = 10;
  g.attachmentStepTop[1] = 30;
  StepTo(35, 35, -5, 35, 35, 40);
  EXPECT_EQ(gCutStepResults.attachmentFlag, 1);
  EXPECT_EQ(HeightAt(70, 70), -5.0f);   // under the cutter
  EXPECT_EQ(HeightAt(128, 128), 5.0f);  // corner of the square, (29, 29) off the axis
  EXPECT_EQ(HeightAt(132, 70), 10.0f);  // beyond the square
  EXPECT_EQ(AttrAt(128, 128) & 1, 1);
}

}  // namespace
}  // namespace korvel::test
