/*
 * Checks the step that makes a table slot the active tool. SelectCurrentTool takes a slot, a flag
 * for the display selection and a grid pitch, and leaves its results in gActiveTool and
 * gActiveAttachment. A typical test fills the global tables through Define and Length or by direct
 * writes, selects the slot and reads the derived radii, heights and slopes through g(). Tables and
 * modes are shared state, so a changed record or mode shows after the next selection, or after
 * ToolGridMargins for the clearance margins.
 */
#include "settings/tools/active_tool.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <numbers>

#include "settings/services/run_state.h"
#include "settings/services/settings_state.h"
#include "settings/services/shell_services.h"
#include "support/program_start.h"
#include "support/recorders.h"

namespace korvel {
namespace {

constexpr double kDeg = std::numbers::pi / 180.0;

// Expected grid-enlarged radius for radius r at pitch p: one pitch outward and half a pitch
// sideways, joined by Pythagoras. With r = 5 and p = 0.5 it is sqrt(5.5 * 5.5 + 0.25 * 0.25) =
// 5.50568, a margin of 0.50568. At p = 0 it is r itself.
double GridR(double r, double p) {
  return std::sqrt((r + p) * (r + p) + p * p / 4);
}

// Gives the tests a started program with a tool table of 20 slots and short helpers to fill it.
// Define returns a reference into the global table, so later writes through it count at the next
// selection.
class ActiveToolTest : public test::ProgramStart {
 protected:
  void SetUp() override {
    // The base set-up comes first, so that the table is allocated in a started program. If the
    // allocation fails, the fatal assertion keeps the test body from running, and Define never
    // indexes a missing table.
    ProgramStart::SetUp();
    ASSERT_EQ(AllocToolTable(20), 1);
  }

  // Defines a slot with a shape and, when kind is given, a LENGTH record.
  ToolRecord& Define(int slot, int type, float D, float R = 0, float h = 30) {
    ToolRecord& t = gToolTable.tools[slot];
    // Clearing the record drops what an earlier Define or test step left in it, such as beta or a
    // profile. Length, arbor, pen and shift data live in other arrays and stay.
    t = ToolRecord{};
    t.defined = 1;
    t.type = type;
    t.D = D;
    t.R = R;
    t.h = h;
    if (type == kToolBall) t.f = R;
    // The flat bottom of a bull mill ends where its corner begins: D = 10 and R = 2 give e = 5 - 2
    // = 3 and f = 2.
    if (type == kToolBull) {
      t.e = D / 2 - R;
      t.f = R;
    }
    return t;
  }
  // Fills L from index 0 and leaves the entries after the list as they were, so the list must not
  // be longer than L. L[0] is the tool length and L[5] the shank diameter: 16 gives a shank radius
  // of 8.
  void Length(int slot, int kind, std::initializer_list<float> values) {
    ToolLengthRecord& l = gToolTable.lengths[slot];
    l.kind = kind;
    int i = 0;
    for (float v : values) l.L[i++] = v;
  }
  const ActiveToolGeometry& g() const { return gActiveTool.geometry; }
};

TEST_F(ActiveToolTest, ShapesByType) {
  // btr is the radius where the bottom meets the corner, ccr and cch place the centre of the
  // corner arc, and upper is the radius at the top of the cutting part. A bull mill with D = 10
  // and R = 2 has btr = ccr = 3, cch = 2 and upper = 5.
  struct Case {
    const char* what;
    int type;
    float D, R, e, f, beta;
    double btr, ccr, cch, upper;
  };
  // Diameter, at tip height, of a 5 degree cone that touches a tip ball of radius 1: 2 * 0.91284 /
  // 0.99619 = 1.83266. Over the height 20 the radius grows from 0.91633 by 20 * 0.08749 = 1.74977
  // to 2.66610.
  const double taperD = 2 * (1 - std::sin(5 * kDeg)) / std::cos(5 * kDeg);
  // The ball-like bull has a flat of just 0.0005, yet its tangent radius must be 0. The tolerance
  // of 1e-6 would not hide 0.0005, so the selection has to treat so small a flat as none.
  const Case cases[] = {
      {"flat", kToolFlat, 10, 0, 0, 0, 0, 5, 5, 0, 5},
      {"bull", kToolBull, 10, 2, 3, 2, 0, 3, 3, 2, 5},
      {"ball-like bull", kToolBull, 10, 4.9995f, 0.0005f, 4.9995f, 0, 0, 0, 4.9995f, 5},
      {"ball", kToolBall, 10, 5, 0, 5, 0, 0, 0, 5, 5},
      {"taper ball", kToolTaperBall, static_cast<float>(taperD), 1, 0, 0, 5, 0, 0, 1,
       taperD / 2 + 20 * std::tan(5 * kDeg)},
      {"vertical", kToolVertical, 8, 0, 0, 0, 0, 4, 4, 0, 4},
      {"oval", kToolOval, 10, 0, 5, 3, 0, 5, 5, 3, 5},
      {"kegaki", kToolKegaki, 6, 0, 0, 0, 0, 3, 3, 0, 3},
      {"radius", kToolRadius, 20, 3, 4.76393f, 1, 0, 7, 7, 3, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ToolRecord& t = Define(3, c.type, c.D, c.R, c.type == kToolTaperBall ? 20 : 30);
    // Replaces the e and f that Define derived, so that the oval, the radius mill and the
    // near-ball case run with the values of their table row.
    t.e = c.e;
    t.f = c.f;
    t.beta = c.beta;
    ASSERT_EQ(SelectCurrentTool(3, 1, 0), 1);
    EXPECT_NEAR(g().bottomTangentRadius, c.btr, 1e-6);
    EXPECT_NEAR(g().cornerCentreRadius, c.ccr, 1e-6);
    EXPECT_NEAR(g().cornerCentreHeight, c.cch, 1e-6);
    EXPECT_NEAR(g().upperRadius, c.upper, 1e-5);
    EXPECT_DOUBLE_EQ(g().upperRadiusSq, g().upperRadius * g().upperRadius);
    EXPECT_DOUBLE_EQ(g().bottomTangentRadiusSq, g().bottomTangentRadius * g().bottomTangentRadius);
    EXPECT_DOUBLE_EQ(g().shankRadius, g().upperRadius);  // no length data
  }
  // The geometry still belongs to the last case, the radius mill, whose 20 / 2 is exact.
  EXPECT_NEAR(g().upperRadius, 10, 0);
  // The radius mill's recess square is formed in single precision.
  EXPECT_EQ(g().recessRadiusSq, static_cast<double>(4.76393f * 4.76393f));
}

TEST_F(ActiveToolTest, TaperBallSideLine) {
  const double D = 2 * (1 - std::sin(5 * kDeg)) / std::cos(5 * kDeg);
  ToolRecord& t = Define(1, kToolTaperBall, static_cast<float>(D), 1, 20);
  t.beta = 5;
  ASSERT_EQ(SelectCurrentTool(1, 0, 0), 1);
  EXPECT_NEAR(g().upperRadius, 2.66610, 1e-5);
  // Half-angle form of the tangent point: m is 47.5, and sin 5 / tan 47.5 = 0.07986 added to
  // 0.91633 gives 0.99619. That equals cos 5, the radius at which a unit ball meets a side of 5
  // degrees.
  const double m = (0 + 5) / 2.0 + 45;
  EXPECT_NEAR(g().sideTangentRadius, t.D / 2.0 + std::sin(5 * kDeg) / std::tan(m * kDeg), 1e-9);
  EXPECT_NEAR(g().sideCotangent, 1 / std::tan(5 * kDeg), 1e-9);
  // The side line passes through the tangent point of the corner arc (D is
  // stored in single precision).
  const double rt = g().sideTangentRadius;
  // Height of the lower half of the corner circle at the tangent radius. With its centre at height
  // 1 on the axis and radius 1 this is 1 - sin 5 = 0.91284, and the side line must reach the same
  // height there.
  const double arcZ =
      g().cornerCentreHeight -
      std::sqrt(g().cornerRadiusSq - (rt - g().cornerCentreRadius) * (rt - g().cornerCentreRadius));
  EXPECT_NEAR(g().sideCotangent * rt + g().sideLineOffset, arcZ, 1e-6);
}

// A corner of R = 2 rounds an elliptical bottom with half axes 8 and 3 into the side. The test
// does not state the join as a number but checks what defines it: ellipse and circle have the same
// height and the same slope there.
TEST_F(ActiveToolTest, OvalWithCornerIsTangentToItsEllipse) {
  ToolRecord& t = Define(2, kToolOval, 10, 2, 30);
  t.e = 8;
  t.f = 3;
  ASSERT_EQ(SelectCurrentTool(2, 0, 0), 1);
  const double r0 = 5, R = 2, e = 8, f = 3;
  const double x = g().bottomTangentRadius;
  // The join must lie on the corner arc, between its centre at radius 3 and the side at radius 5.
  // Past 5 the value under the root in circleZ would be negative.
  ASSERT_GT(x, r0 - R);
  ASSERT_LT(x, r0);
  const double xc = g().cornerCentreRadius;
  EXPECT_DOUBLE_EQ(xc, r0 - R);
  // Same height and same slope at the join.
  const double ellipseZ = f - f * std::sqrt(1 - x * x / (e * e));
  EXPECT_NEAR(g().ovalJoinHeight, ellipseZ, 1e-9);
  const double circleZ = g().cornerCentreHeight - std::sqrt(R * R - (x - xc) * (x - xc));
  EXPECT_NEAR(circleZ, ellipseZ, 1e-9);
  const double ellipseSlope = f * x / (e * e * std::sqrt(1 - x * x / (e * e)));
  const double circleSlope = (x - xc) / std::sqrt(R * R - (x - xc) * (x - xc));
  EXPECT_NEAR(ellipseSlope, circleSlope, 1e-6);
  EXPECT_EQ(g().bottomSlope, -1);
  EXPECT_EQ(GetToolTypeName(gActiveTool.tool, true), "Oval-R Mill");
}

// With e = f = 6 the bottom is part of a circle, and the join can be worked out by hand. The
// centres are 6 - 1 = 5 apart and 4 apart sideways, so the join lies at 6 * 4 / 5 = 4.8, inside
// the tested range.
TEST_F(ActiveToolTest, CircularOvalBottomUsesTheQuadratic) {
  ToolRecord& t = Define(2, kToolOval, 10, 1, 30);
  t.e = 6;
  t.f = 6;
  ASSERT_EQ(SelectCurrentTool(2, 0, 0), 1);
  const double x = g().bottomTangentRadius;
  EXPECT_GT(x, 4);
  EXPECT_LT(x, 5);
  EXPECT_TRUE(std::isfinite(g().cornerCentreHeight));
}

// The bottom shape must not matter for the grid radii: ball and bull with D = 10 both expect
// 5.50568 at pitch 0.5.
TEST_F(ActiveToolTest, GridRadiiAtTwoPitches) {
  struct Case {
    const char* what;
    int type;
    float D, R;
  };
  const Case cases[] = {{"ball", kToolBall, 10, 5},
                        {"flat", kToolFlat, 12, 0},
                        {"bull", kToolBull, 10, 2},
                        {"vertical", kToolVertical, 8, 0},
                        {"radius", kToolRadius, 20, 3}};
  for (const Case& c : cases) {
    for (double pitch : {0.5, 0.1}) {
      SCOPED_TRACE(std::string(c.what) + " pitch " + std::to_string(pitch));
      Define(4, c.type, c.D, c.R);
      Length(4, kLength1, {100});
      ASSERT_EQ(SelectCurrentTool(4, 0, pitch), 1);
      const double ru = c.D / 2.0;
      EXPECT_DOUBLE_EQ(g().gridUpperRadius, GridR(ru, pitch));
      EXPECT_DOUBLE_EQ(g().gridUpperRadiusSq, g().gridUpperRadius * g().gridUpperRadius);
      EXPECT_DOUBLE_EQ(g().gridUpperMargin, g().gridUpperRadius - ru);
      // No neck or shank diameter is given, so both take the enlarged upper radius.
      EXPECT_DOUBLE_EQ(g().gridNeckRadius, g().gridUpperRadius);
      EXPECT_DOUBLE_EQ(g().gridShankRadius, g().gridUpperRadius);
      EXPECT_DOUBLE_EQ(g().toolClearanceMargin, 0);  // TOOL CLEARANCE NO
      EXPECT_DOUBLE_EQ(g().clearedUpperRadius, ru);
    }
  }
  // LENGTH TYPE 3 measures without the grid.
  gDefineSettings.lengthType = 3;
  // Slot 4 still holds the radius mill with D = 20, so the plain radius 10 is expected although
  // the pitch is 0.5.
  ASSERT_EQ(SelectCurrentTool(4, 0, 0.5), 1);
  EXPECT_DOUBLE_EQ(g().gridUpperRadius, 10);
}

TEST_F(ActiveToolTest, ToolClearanceModes) {
  Define(1, kToolFlat, 10);
  Length(1, kLength2A, {100, 20, 5, 0, 0, 16});
  gDefineSettings.toolClearanceMode = kClearanceYes;
  ASSERT_EQ(SelectCurrentTool(1, 0, 0.5), 1);
  EXPECT_NEAR(g().toolClearanceMargin, 0.50568, 1e-5);
  // The shank gets a margin from its own radius 16 / 2 = 8: 8.50368 - 8 = 0.50368. This is a
  // little less than at the cutter, because the sideways half pitch weighs less at a larger
  // radius.
  EXPECT_NEAR(g().shankClearanceMargin, GridR(8, 0.5) - 8, 1e-12);
  EXPECT_DOUBLE_EQ(g().clearedUpperRadius, 5 + g().toolClearanceMargin);
  gDefineSettings.toolClearanceMode = kClearanceFixed;
  gDefineSettings.toolClearance = 0.3;
  // Recomputes the margins of the tool that is already active, so a changed mode needs no new
  // selection. The fixed value replaces both grid margins.
  ToolGridMargins(0.5);
  EXPECT_DOUBLE_EQ(g().toolClearanceMargin, 0.3);
  EXPECT_DOUBLE_EQ(g().shankClearanceMargin, 0.3);
  // fastRun beats the clearance mode: 0.3 is still set, but both margins drop to 0.
  gRunModes.fastRun = 1;
  ToolGridMargins(0.5);
  EXPECT_DOUBLE_EQ(g().toolClearanceMargin, 0);
  EXPECT_DOUBLE_EQ(g().shankClearanceMargin, 0);
  gRunModes.fastRun = 0;
  gDefineSettings.toolClearanceMode = kClearanceNo;
  // Cut optimizing brings the grid margin back although the mode says no clearance. fastRun was
  // cleared before, so it cannot force the margin to 0.
  gRunModes.optimizeCutActive = 1;
  ToolGridMargins(0.5);
  EXPECT_NEAR(g().toolClearanceMargin, 0.50568, 1e-5);
}

// Slopes here are height over radius, so a 45 degree shoulder has slope 1 and a steeper wall a
// larger one.
TEST_F(ActiveToolTest, ShoulderAndNeck) {
  // LENGTH2A raises the cutting length to L2 + L3 in the table and the copy.
  Define(1, kToolFlat, 10, 0, 30);
  Length(1, kLength2A, {100, 40, 5, 0, 0, 16});
  ASSERT_EQ(SelectCurrentTool(1, 0, 0), 1);
  EXPECT_FLOAT_EQ(gActiveTool.tool.h, 45);
  EXPECT_FLOAT_EQ(gToolTable.tools[1].h, 45);
  EXPECT_DOUBLE_EQ(g().shankRadius, 8);
  // Shoulder height 5 over the step from tool radius 5 to shank radius 8.
  EXPECT_DOUBLE_EQ(g().shoulderSlope, 5.0 / 3.0);
  // The squared cutting radius takes the shank radius 8 here, whereas LENGTH3 below keeps the tool
  // radius 5.
  EXPECT_DOUBLE_EQ(g().cuttingRadiusSq, 64);

  // LENGTH3 with a cylindrical neck.
  Define(2, kToolFlat, 10, 0, 30);
  Length(2, kLength3, {100, 30, 10, 0, 45, 16});
  ASSERT_EQ(SelectCurrentTool(2, 0, 0), 1);
  // A neck angle of 0 has no finite height over radius, so DBL_MAX marks the vertical neck.
  EXPECT_EQ(g().neckSlope, DBL_MAX);
  EXPECT_DOUBLE_EQ(g().neckTopRadius, g().upperRadius);
  EXPECT_NEAR(g().shoulderSlope, 1, 1e-12);
  // The shoulder climbs from radius 5 to 8 at slope 1, so the shank starts at 10 + 3 = 13.
  EXPECT_NEAR(g().shankStartHeight, 10 + 3 * g().shoulderSlope, 1e-12);
  EXPECT_DOUBLE_EQ(g().cuttingRadiusSq, 25);

  // LENGTH3A with a tapered neck raises h to L2 + the shank start.
  Define(3, kToolFlat, 10, 0, 30);
  Length(3, kLength3A, {100, 30, 10, 2, 45, 16});
  ASSERT_EQ(SelectCurrentTool(3, 0, 0), 1);
  // The neck widens by 10 * tan 2 = 0.34921 to 5.34921. That leaves 2.65079 for the 45 degree
  // shoulder, so the shank starts at 12.65079 and h becomes 42.65079.
  const double neckTop = 5 + 10 * std::tan(2 * kDeg);
  EXPECT_NEAR(g().neckTopRadius, neckTop, 1e-12);
  EXPECT_NEAR(g().neckSlope, 1 / std::tan(2 * kDeg), 1e-9);
  EXPECT_NEAR(g().shankStartHeight, 10 + (8 - neckTop), 1e-9);
  EXPECT_NEAR(gActiveTool.tool.h, 30 + g().shankStartHeight, 1e-5);
}

TEST_F(ActiveToolTest, ArborClearanceGrowsTheCopyOnly) {
  Define(1, kToolFlat, 10);
  Length(1, kLength1, {100});
  ArborRecord& a = gToolTable.arbors[1];
  a.defined = 1;
  a.form = 0;
  a.stepCount = 2;
  a.diameters[0] = 40;
  a.heights[0] = 20;
  a.diameters[1] = 60;
  a.heights[1] = 30;
  gDefineSettings.arborClearanceMode = kClearanceFixed;
  gDefineSettings.arborClearance = 0.5;
  ASSERT_EQ(SelectCurrentTool(1, 0, 0.2), 1);
  // The fixed clearance counts on both sides of the diameter: 40 + 2 * 0.5 = 41. If the table
  // record grew as well, repeated selections would widen the arbor again and again.
  EXPECT_FLOAT_EQ(gActiveTool.arbor.diameters[0], 41);
  EXPECT_FLOAT_EQ(gToolTable.arbors[1].diameters[0], 40);
  gDefineSettings.arborClearanceMode = kClearanceYes;
  ASSERT_EQ(SelectCurrentTool(1, 0, 0.2), 1);
  // Now the pitch decides: 2 * sqrt(20.2 * 20.2 + 0.1 * 0.1) = 40.40050.
  EXPECT_NEAR(gActiveTool.arbor.diameters[0], 40.40050, 1e-4);
  // Pitch 0: no clearance.
  ASSERT_EQ(SelectCurrentTool(1, 1, 0), 1);
  EXPECT_FLOAT_EQ(gActiveTool.arbor.diameters[0], 40);
  // The stack.
  EXPECT_DOUBLE_EQ(g().arborStepTop[0], 100);
  EXPECT_DOUBLE_EQ(g().arborStepTop[1], 120);
  EXPECT_DOUBLE_EQ(g().arborStepTop[2], 150);
  EXPECT_DOUBLE_EQ(g().assemblyTop, 150);
  EXPECT_DOUBLE_EQ(g().arborStepRadius[1], 20);
  EXPECT_DOUBLE_EQ(g().arborStepRadius[2], 30);
  EXPECT_DOUBLE_EQ(g().outerRadius, 30);
  EXPECT_DOUBLE_EQ(g().outerRadiusSq, 900);
  EXPECT_DOUBLE_EQ(g().arborStepRadiusSq[2], 900);
}

TEST_F(ActiveToolTest, HolderFormsEndTheirStacks) {
  Define(1, kToolFlat, 10);
  Length(1, kLength1, {50});
  ArborRecord& a = gToolTable.arbors[1];
  a.defined = 1;
  a.form = 2;  // ARBOR3 30, 10, 0, 40, 20, 1, 50
  a.stepCount = 2;
  a.diameters[0] = 30;
  a.heights[0] = 10;
  a.kinds[0] = 0;
  a.diameters[1] = 40;
  a.heights[1] = 20;
  a.kinds[1] = 1;
  a.diameters[2] = 50;
  ASSERT_EQ(SelectCurrentTool(1, 0, 0.5), 1);
  EXPECT_DOUBLE_EQ(g().arborStepRadius[1], 15);
  EXPECT_DOUBLE_EQ(g().arborStepRadius[2], 20);
  // Form 2 closes with one diameter more than stepCount: diameters[2] = 50 gives radius 25 at
  // index 3 and sets the outer radius. Form 1 below ends with the second diameter, so its outer
  // radius is 20.
  EXPECT_DOUBLE_EQ(g().arborStepRadius[3], 25);
  EXPECT_DOUBLE_EQ(g().outerRadius, 25);
  EXPECT_DOUBLE_EQ(g().arborStepRadius[0], 5);  // the shank, not the grid radius
  EXPECT_DOUBLE_EQ(g().assemblyTop, 80);
  // ARBOR2 starts its outline at the grid-enlarged shank.
  a.form = 1;
  ASSERT_EQ(SelectCurrentTool(1, 0, 0.5), 1);
  EXPECT_DOUBLE_EQ(g().arborStepRadius[0], GridR(5, 0.5));
  EXPECT_DOUBLE_EQ(g().outerRadius, 20);
}

TEST_F(ActiveToolTest, AttachmentIsMountedOnToolsWithLengthData) {
  gAttachmentTable.attachmentCount = 1;
  // initialAttachment names the record by its index, so record 2 is found although the count is 1.
  AttachmentRecord& r = gAttachmentTable.records[2];
  r.defined = 1;
  r.squareCount = 2;
  r.widths[0] = 30;
  r.heights[0] = 20;
  r.widths[1] = 50;
  r.heights[1] = 10;
  gMachineSettings.initialAttachment = 2;
  Define(1, kToolFlat, 10);
  Length(1, kLength1, {100});
  gDefineSettings.arborClearanceMode = kClearanceFixed;
  gDefineSettings.arborClearance = 1;
  ASSERT_EQ(SelectCurrentTool(1, 0, 0.5), 1);
  EXPECT_EQ(gActiveTool.attachmentMounted, 1);
  EXPECT_FLOAT_EQ(gActiveAttachment.widths[0], 32);  // grown, the table keeps 30
  EXPECT_FLOAT_EQ(gAttachmentTable.records[2].widths[0], 30);
  // The display keeps the given width, 30 / 2 = 15, while attachmentHalfWidth uses the grown ones,
  // 32 / 2 = 16 and 52 / 2 = 26.
  EXPECT_DOUBLE_EQ(g().attachmentDisplayHalfWidth[0], 15);
  EXPECT_DOUBLE_EQ(g().attachmentHalfWidth[0], 5);  // the outer radius below
  EXPECT_DOUBLE_EQ(g().attachmentHalfWidth[1], 16);
  EXPECT_DOUBLE_EQ(g().attachmentHalfWidth[2], 26);
  EXPECT_DOUBLE_EQ(g().attachmentOuterHalfWidth, 26);
  // No arbor is defined, so the attachment stands directly on the tool length: 100 + 20 + 10 =
  // 130.
  EXPECT_DOUBLE_EQ(g().attachmentStepTop[0], 100);
  EXPECT_DOUBLE_EQ(g().attachmentStepTop[2], 130);
  // Selected again: grown once, not twice.
  ASSERT_EQ(SelectCurrentTool(1, 0, 0.5), 1);
  EXPECT_FLOAT_EQ(gActiveAttachment.widths[0], 32);
  // Without length data there is no attachment.
  Define(2, kToolFlat, 10);
  ASSERT_EQ(SelectCurrentTool(2, 0, 0.5), 1);
  EXPECT_EQ(gActiveAttachment.defined, 0);
  EXPECT_EQ(gActiveTool.attachmentMounted, 0);
  // No holder check: nothing mounted.
  gDefineSettings.arborCheckMode = 0;
  ASSERT_EQ(SelectCurrentTool(1, 0, 0.5), 1);
  EXPECT_EQ(gActiveTool.attachmentMounted, 0);
}

// A refused selection returns 0 and must not leave a half-changed tool. Slot 7 lies in the table
// but is undefined; 99 and -1 lie outside its 20 slots.
TEST_F(ActiveToolTest, UndefinedSlotLeavesTheWholeTool) {
  Define(1, kToolBall, 10, 5);
  Length(1, kLength1, {80});
  gToolTable.pen[1] = 3;
  ASSERT_EQ(SelectCurrentTool(1, 0, 0.5), 1);
  // This has to be a copy. A reference would follow later changes, and the comparisons below would
  // always hold.
  const ActiveToolGeometry before = g();
  EXPECT_EQ(SelectCurrentTool(7, 0, 0.5), 0);
  EXPECT_EQ(SelectCurrentTool(99, 0, 0.5), 0);  // not a slot
  EXPECT_EQ(SelectCurrentTool(-1, 0, 0.5), 0);
  EXPECT_EQ(gActiveTool.tool.defined, 1);
  EXPECT_EQ(gActiveTool.tool.type, kToolBall);
  EXPECT_EQ(g().upperRadius, 5);
  EXPECT_EQ(g().gridUpperRadius, before.gridUpperRadius);
  EXPECT_EQ(g().cornerCentreHeight, before.cornerCentreHeight);
  EXPECT_EQ(gActiveTool.activePen, 3);
}

TEST_F(ActiveToolTest, ShiftPenAndSlotZero) {
  Define(1, kToolFlat, 10);
  gToolTable.pen[1] = 9;
  gToolTable.shift[1] = 1.5f;
  gActiveColors.slots[9] = 0x123456;
  ASSERT_EQ(SelectCurrentTool(1, 0, 0), 1);
  // Selecting a tool copies the colour of its pen into the active-pen slot.
  EXPECT_EQ(gActiveColors.slots[kColorActivePen], 0x123456u);
  EXPECT_FLOAT_EQ(gActiveTool.activeShift, 1.5f);
  EXPECT_EQ(gActiveTool.activePen, 9);
  EXPECT_EQ(gActiveTool.activePenCode, 0x42);
  gActiveTool.temporaryToolActive = 1;
  Define(0, kToolFlat, 4);
  // Markers for missing data differ in effect: kNoShiftGiven sets the shift to 0, whereas pen -1
  // keeps pen 9 of the tool before.
  gToolTable.shift[0] = kNoShiftGiven;
  gToolTable.pen[0] = -1;
  ASSERT_EQ(SelectCurrentTool(0, 0, 0), 1);
  EXPECT_FLOAT_EQ(gActiveTool.activeShift, 0);
  EXPECT_EQ(gActiveTool.activePen, 9);
  EXPECT_EQ(gActiveTool.activePenCode, 0x42);
  EXPECT_EQ(gActiveTool.temporaryToolActive, 1);  // only slots above 0 clear it
  ASSERT_EQ(SelectCurrentTool(1, 0, 0), 1);
  EXPECT_EQ(gActiveTool.temporaryToolActive, 0);
}

TEST_F(ActiveToolTest, FeedLimits) {
  Define(1, kToolFlat, 10);
  gMachineSettings.axisMaxFeedrates[1] = 12000;
  ASSERT_EQ(SelectCurrentTool(1, 0, 0), 1);
  // Without feed data the floor is 50 and the ceiling is the axis limit set above.
  EXPECT_FLOAT_EQ(gActiveTool.optimizeFeedFloor, 50);
  EXPECT_FLOAT_EQ(gActiveTool.optimizeFeedCeiling, 12000);
  ToolFeedOptRecord& o = gToolTable.feedOpt[1];
  o.given[0] = 1;
  o.yValues[0][0] = 100;
  ASSERT_EQ(SelectCurrentTool(1, 0, 0), 1);
  EXPECT_FLOAT_EQ(gActiveTool.optimizeFeedCeiling, 100);  // no pair: the base
  // With two pairs the ceiling moves from the base value 100 to 60, the value of the second pair.
  o.pairCount[0] = 2;
  o.yValues[0][1] = 80;
  o.yValues[0][2] = 60;
  ASSERT_EQ(SelectCurrentTool(1, 0, 0), 1);
  EXPECT_FLOAT_EQ(gActiveTool.optimizeFeedFloor, 100);
  EXPECT_FLOAT_EQ(gActiveTool.optimizeFeedCeiling, 60);
}

TEST_F(ActiveToolTest, ToolTopPenAndDisplayProfile) {
  // The recorder has to exist before the first selection, because it counts the pen and display
  // calls that the selection makes.
  test::ServiceRecorder rec;
  Define(1, kToolFlat, 10);
  gToolTable.pen[1] = 4;
  gActiveColors.slots[4] = 0x00FF00;
  ASSERT_EQ(SelectCurrentTool(1, 1, 0), 1);
  ASSERT_EQ(rec.toolTopPens.size(), 1u);
  EXPECT_EQ(rec.toolTopPens[0], 0x8000FFu);  // SPECIFIED: the TOOL-TOP colour
  EXPECT_EQ(rec.toolDisplayBuilds, 1);
  gColorModes.toolTopColorMode = 0;  // PEN
  ASSERT_EQ(SelectCurrentTool(1, 1, 0), 1);
  EXPECT_EQ(rec.toolTopPens.back(), 0x00FF00u);
  // The cutting selection and a switched-off display leave the pen alone.
  ASSERT_EQ(SelectCurrentTool(1, 0, 0.5), 1);
  gDefineSettings.toolDisplay = 0;
  ASSERT_EQ(SelectCurrentTool(1, 1, 0), 1);
  // Both counts stay at 2, from the two display selections made while toolDisplay was on.
  EXPECT_EQ(rec.toolTopPens.size(), 2u);
  EXPECT_EQ(rec.toolDisplayBuilds, 2);
}

TEST_F(ActiveToolTest, ImportedToolWithoutHolderRecord) {
  ToolRecord& t = Define(1, kToolImportDxf, 10, 0, 20);
  auto profile = std::make_shared<ToolProfile>(3);
  (*profile)[0].segmentClass = 1;
  (*profile)[1].segmentClass = 2;
  (*profile)[2].segmentClass = 3;
  t.profile = profile;
  t.profileSegmentCount = 3;
  gToolTable.lengths[1].L[0] = 40;  // from the profile, kind stays 0
  gToolTable.lengths[1].L[5] = 8;
  // The arbor is filled in but not marked as defined, and it still counts for an imported tool:
  // the assembly ends at 40 + 20 = 60 and the attachment at 70.
  gToolTable.arbors[1].diameters[0] = 30;
  gToolTable.arbors[1].heights[0] = 20;
  gAttachmentTable.attachmentCount = 1;
  gAttachmentTable.records[0].defined = 1;
  gAttachmentTable.records[0].squareCount = 1;
  gAttachmentTable.records[0].widths[0] = 60;
  gAttachmentTable.records[0].heights[0] = 10;
  gDefineSettings.arborClearanceMode = kClearanceFixed;
  gDefineSettings.arborClearance = 1;
  ASSERT_EQ(SelectCurrentTool(1, 0, 0.5), 1);
  // The profile carries shank and holder: the attachment is kept.
  EXPECT_EQ(gActiveAttachment.defined, 1);
  EXPECT_DOUBLE_EQ(g().assemblyTop, 60);
  EXPECT_DOUBLE_EQ(g().arborStepTop[1], 60);
  EXPECT_FLOAT_EQ(gActiveTool.arbor.diameters[0], 32);
  EXPECT_DOUBLE_EQ(g().attachmentStepTop[1], 70);
}

// Runs without the fixture, so it starts the program state itself and resets it at the end.
// Otherwise the fixed clearance would carry over to later tests.
TEST(ActiveToolHelpers, EnlargedDiameterAndShapeRoot) {
  test::StartAsProgram();
  EXPECT_NEAR(EnlargedToolDiameter(40, 0.2), 40.40050, 1e-4);
  gDefineSettings.arborClearanceMode = kClearanceFixed;
  gDefineSettings.arborClearance = 0.5;
  EXPECT_FLOAT_EQ(EnlargedToolDiameter(40, 0.2), 41);
  // No root inside the corner: 0; no ellipse: 0.
  EXPECT_EQ(PickShapeRoot(0, 3, 2, 10), 0);
  EXPECT_EQ(PickShapeRoot(-1, 3, 2, 10), 0);
  ResetSettingsState();
}

}  // namespace
}  // namespace korvel
