#include "work/work_heights.h"

#include <algorithm>
#include <cmath>

#include "cut_fixture.h"
#include "settings/controller/controller_reader.h"

namespace korvel::test {
namespace {

class HeightQueryTest : public CutTest {
 protected:
  void Fill(float z) {
    std::fill(gWorkHeights.current, gWorkHeights.current + gWorkGrid.nodeCount, z);
  }
  void Set(int ix, int iy, float z) { gWorkHeights.current[iy * gWorkGrid.nx + ix] = z; }
};

TEST_F(HeightQueryTest, FindsTheFirstNodeAboveTheTipInRowOrder) {
  DefineWork(10, 8, 1, 0, -5);
  gWorkBox.originX = 100;
  gCurrentWorkOffset[0] = 90;  // program x + 90 - 100 is the grid x
  gCurrentWorkOffset[2] = 1;
  gActiveTool.activeShift = 0.5f;
  Set(5, 2, 3);
  Set(1, 3, 3);
  const double a[2] = {10, 0}, b[2] = {19, 7};
  double out[2] = {-1, -1};
  // z 2 is 2.5 in the height frame: both nodes are above, row 2 wins.
  ASSERT_EQ(FindCellAboveHeight(a, b, 2, out, 1), 1);
  EXPECT_DOUBLE_EQ(out[0], 15);
  EXPECT_DOUBLE_EQ(out[1], 2);
  // Exactly at the converted height is not above.
  out[0] = out[1] = -1;
  EXPECT_EQ(FindCellAboveHeight(a, b, 2.5, out, 1), 0);
  EXPECT_EQ(out[0], -1);
  // The path-drawing modes and a missing work answer 0.
  EXPECT_EQ(FindCellAboveHeight(a, b, 0, out, 4), 0);
  EXPECT_EQ(FindCellAboveHeight(a, b, 0, out, 5), 0);
  EXPECT_EQ(FindCellAboveHeight(a, b, 0, out, 3), 1);
  // A rectangle ending less than a pitch before the first column still
  // scans column 0 (the last column is the integer part of -0.5).
  Fill(0);
  Set(0, 4, 9);
  const double c[2] = {5, 4}, d[2] = {9.5, 4};
  ASSERT_EQ(FindCellAboveHeight(c, d, 0, out, 1), 1);
  EXPECT_DOUBLE_EQ(out[0], 10);
  EXPECT_DOUBLE_EQ(out[1], 4);
  const double e[2] = {5, 4}, f[2] = {8.9, 4};  // ends more than a pitch before
  EXPECT_EQ(FindCellAboveHeight(e, f, 0, out, 1), 0);
  gWorkState = 0;
  EXPECT_EQ(FindCellAboveHeight(c, d, 0, out, 1), 0);
}

TEST_F(HeightQueryTest, TheToolRisesUntilItsOutlineTouchesTheHighestNode) {
  DefineWork(21, 21, 1, 0, -5);
  Fill(kNoMaterial);
  SetBall(5);
  Set(13, 10, 10);  // 3 from the axis: the ball rises 5 - sqrt(16) = 1 there
  ToolClearanceQuery q;
  q.x = 10;
  q.y = 10;
  q.s = 0;
  EXPECT_FLOAT_EQ(GetMaxWorkHeightUnderTool(q), 9.0f);
  q.s = 9.5;
  EXPECT_FLOAT_EQ(GetMaxWorkHeightUnderTool(q), 9.5f);
  // A flat end mill over a flat work: the work's height, or s above it.
  Fill(10);
  SetFlat(2);
  q.s = 3;
  EXPECT_FLOAT_EQ(GetMaxWorkHeightUnderTool(q), 10.0f);
  q.s = 12;
  EXPECT_FLOAT_EQ(GetMaxWorkHeightUnderTool(q), 12.0f);
  // Off the grid: s.
  q.x = -50;
  q.s = 4;
  EXPECT_FLOAT_EQ(GetMaxWorkHeightUnderTool(q), 4.0f);
}

TEST_F(HeightQueryTest, TheHolderCountsOnlyWhenTheCheckAsksForIt) {
  DefineWork(31, 31, 1, 0, -5);
  Fill(kNoMaterial);
  SetFlat(2);
  AddArbor(20, 30);  // its face 50 above the tip
  Set(21, 15, 10);   // 6 from the axis: beside the cutter, under the holder
  ToolClearanceQuery q;
  q.x = 15;
  q.y = 15;
  q.s = -100;
  gDefineSettings.arborCheckMode = 0;
  EXPECT_FLOAT_EQ(GetMaxWorkHeightUnderTool(q), -100.0f);
  gDefineSettings.arborCheckMode = 3;
  EXPECT_FLOAT_EQ(GetMaxWorkHeightUnderTool(q), -40.0f);
}

TEST_F(HeightQueryTest, TheShoulderRisesWithTheGridRadii) {
  DefineWork(21, 21, 1, 0, -5);
  Fill(kNoMaterial);
  SetFlat(2);
  AddShank(50, 10, 5, 4);  // the shoulder rises 5 from radius 2 to 4
  Set(13, 10, 10);         // 3 from the axis: 10 + 2.5 above the tip
  ToolClearanceQuery q;
  q.x = 10;
  q.y = 10;
  q.s = -100;
  gDefineSettings.arborCheckMode = 3;
  EXPECT_FLOAT_EQ(GetMaxWorkHeightUnderTool(q), -2.5f);
  // Without the holder check only the cutting part counts.
  gDefineSettings.arborCheckMode = 0;
  EXPECT_FLOAT_EQ(GetMaxWorkHeightUnderTool(q), -100.0f);
}

// A neck under a wider shank: flat up to each grid radius, then the neck's
// slope from the enlarged cutter radius and, beyond the neck's top, the
// shoulder's slope from the enlarged neck radius, on the bases L2 and
// L2 + L3.
TEST_F(HeightQueryTest, TheNeckAndTheShankRiseFromTheirGridRadii) {
  DefineWork(21, 21, 1, 0, -5);
  SetFlat(2);
  AddShank(50, 3, 2, 5);
  ActiveTool& t = gActiveTool;
  ActiveToolGeometry& g = t.geometry;
  t.length.kind = kLength3;
  g.neckTopRadius = 3;
  g.neckTopRadiusSq = 9;
  g.neckSlope = 2;
  g.shoulderSlope = 4;
  g.gridUpperRadius = 2.5;
  g.gridUpperRadiusSq = 6.25;
  g.gridNeckRadius = 3.4;
  g.gridNeckRadiusSq = 3.4 * 3.4;
  gDefineSettings.arborCheckMode = 3;
  struct Case {
    int dx, dy;
    double rise;  // of the outline over the tip at the node
  };
  const Case cases[] = {
      {2, 1, 3},                                // within the grid cutter radius
      {2, 2, 3 + (std::sqrt(8.0) - 2.5) * 2},   // the neck
      {3, 1, 5},                                // beyond the neck's top, within its grid radius
      {3, 2, 5 + (std::sqrt(13.0) - 3.4) * 4},  // the shank
  };
  for (const Case& c : cases) {
    Fill(kNoMaterial);
    Set(10 + c.dx, 10 + c.dy, 10);
    ToolClearanceQuery q;
    q.x = 10;
    q.y = 10;
    q.s = -100;
    EXPECT_NEAR(GetMaxWorkHeightUnderTool(q), 10 - c.rise, 1e-4) << c.dx << " " << c.dy;
  }
  // Without a neck the shoulder's slope runs from the grid cutter radius.
  t.length.kind = kLength2;
  Fill(kNoMaterial);
  Set(12, 12, 10);
  ToolClearanceQuery q;
  q.x = 10;
  q.y = 10;
  q.s = -100;
  EXPECT_NEAR(GetMaxWorkHeightUnderTool(q), 10 - (3 + (std::sqrt(8.0) - 2.5) * 4), 1e-4);
}

TEST_F(HeightQueryTest, TheAttachmentFootprintIsSquare) {
  DefineWork(81, 81, 1, 0, -5);
  Fill(kNoMaterial);
  SetFlat(2);
  AddArbor(20, 10);
  ActiveTool& t = gActiveTool;
  ActiveToolGeometry& g = t.geometry;
  t.attachmentMounted = 1;
  gActiveAttachment.squareCount = 2;
  g.attachmentHalfWidth[0] = g.outerRadius;
  g.attachmentHalfWidth[1] = 15;
  g.attachmentHalfWidth[2] = 30;
  g.attachmentOuterHalfWidth = 30;
  g.attachmentStepTop[0] = 60;
  g.attachmentStepTop[1] = 70;
  g.attachmentStepTop[2] = 90;
  // |dx| = |dy| = 29.5: farther from the axis than the outer half width, but
  // inside the outer square; its bottom is 70 above the tip.
  Set(69, 69, 10);
  ToolClearanceQuery q;
  q.x = 39.5;
  q.y = 39.5;
  q.s = -100;
  EXPECT_FLOAT_EQ(GetMaxWorkHeightUnderTool(q), -60.0f);
  // Inside the inner square: its bottom, 60 above the tip.
  Fill(kNoMaterial);
  Set(50, 50, 10);
  EXPECT_FLOAT_EQ(GetMaxWorkHeightUnderTool(q), -50.0f);
}

TEST_F(HeightQueryTest, AxisParallelMovesFollowTheToolAtEveryMovePitch) {
  DefineWork(41, 5, 0.5, 0, -5);
  Fill(0);
  SetFlat(0.1);
  gPitchSettings.movePitch = 3;
  // Length 10 at move pitch 3: samples at 0, 2.5, 5, 7.5 and 10.
  Set(5, 0, 8);  // x 2.5
  Set(6, 0, 9);  // x 3.0, between samples
  const double p[3] = {0, 0, -1}, q[3] = {10, 0, -2};
  EXPECT_FLOAT_EQ(GetMaxWorkHeightAlongSegment(p, q), 8.0f);
  // P = Q: the clearance at that point.
  const double r[3] = {2.5, 0, -1};
  EXPECT_FLOAT_EQ(GetMaxWorkHeightAlongSegment(r, r), 8.0f);
}

TEST_F(HeightQueryTest, EscapeHeightsNeverFallBelowTheMovesOwnEnds) {
  DefineWork(21, 21, 1, 0, -5);
  Fill(3);
  SetFlat(1);
  gPitchSettings.movePitch = 1;
  gCurrentWorkOffset[2] = 5;
  gActiveTool.activeShift = 2;
  // Wholly outside the grid, axis-parallel and diagonal: the higher end tip
  // in the height frame (3 + 5 - 2).
  const double a[3] = {-100, -100, 1}, b[3] = {-100, -50, 3}, c[3] = {-50, -80, 3};
  EXPECT_FLOAT_EQ(GetMaxWorkHeightAlongSegment(a, b), 6.0f);
  EXPECT_FLOAT_EQ(GetMaxWorkHeightAlongSegment(a, c), 6.0f);
  // Over a work cut through everywhere: nodes without material do not count.
  Fill(kNoMaterial);
  const double d[3] = {2, 2, -1}, e[3] = {15, 2, -1}, f[3] = {15, 12, -1};
  EXPECT_FLOAT_EQ(GetMaxWorkHeightAlongSegment(d, e), 2.0f);
  EXPECT_FLOAT_EQ(GetMaxWorkHeightAlongSegment(d, f), 2.0f);
  // Over material the material decides.
  Fill(3);
  EXPECT_FLOAT_EQ(GetMaxWorkHeightAlongSegment(d, e), 3.0f);
}

TEST_F(HeightQueryTest, DiagonalMovesTakeTheHighestNodeOfTheWidenedBox) {
  DefineWork(21, 21, 1, 0, -5);
  Fill(1);
  SetFlat(1);
  // A node at a corner of the box widened by the tool radius, away from the
  // path itself.
  Set(4, 11, 7);
  const double p[3] = {5, 5, -3}, q[3] = {10, 10, -3};
  EXPECT_FLOAT_EQ(GetMaxWorkHeightAlongSegment(p, q), 7.0f);
  Set(4, 11, 1);
  EXPECT_FLOAT_EQ(GetMaxWorkHeightAlongSegment(p, q), 1.0f);
  // The work axes of the controller map the offsets.
  gControllerSettings.workAxisIndices[0] = 1;
  gControllerSettings.workAxisIndices[1] = 0;
  gCurrentWorkOffset[1] = -4;  // first work axis: program x - 4 is the grid x
  Set(0, 5, 6);
  const double r[3] = {4, 4, -3}, s[3] = {4, 8, -3};  // along grid X 0, rows 4 to 8
  EXPECT_FLOAT_EQ(GetMaxWorkHeightAlongSegment(r, s), 6.0f);
}

}  // namespace
}  // namespace korvel::test
