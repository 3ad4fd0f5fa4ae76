/*
 * Drives the arc, feed and rotation work that is done when a block ends, and checks the move it
 * leaves in the global gCurrentMove. Most tests go through ParseFrom, which places the tool,
 * resets the interpreter and then parses block by block; the last two hand finished moves to
 * ApplyReaderBlock, with no NC text involved. Results are read back from shared globals (the move,
 * the modal state, the error code), so settings have to be made before the parse, and a new start
 * point goes with a new reset.
 */
#include "nc/block_end.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "nc/block_parser.h"
#include "nc/motion_fixture.h"

namespace korvel::test {
namespace {

constexpr double kPi = 3.141592653589793;

class BlockEndTest : public MotionTest {
 protected:
  // Parses blocks as the producer does, from the tool at start.
  void ParseFrom(const double start[3], const std::vector<std::string>& blocks) {
    // The point must be in place before the reset, because the interpreter starts from it:
    // RotationSetUp gets its centre (3, 4) this way, with no axis word in the block.
    for (int a = 0; a < 3; ++a) gToolPosition.controlPoint[a] = start[a];
    ResetInterpreter();
    for (std::string b : blocks) {
      b += '\n';
      // Both calls come before the parser sees the text, so that words of the block before do not
      // count as given in this one.
      ClearPerBlockFields();
      MarkBlockStartForArcForm();
      ParseBlock(b.c_str());
    }
  }
  // One NaN or infinity in any component fails the check, since arithmetic would carry it from a
  // centre into vectors, angle and length.
  static bool AllFinite() {
    const CurrentMove& mv = gCurrentMove;
    const double* points[] = {mv.blockStart, mv.blockEnd, mv.blockCentre, mv.centreToStart,
                              mv.centreToEnd};
    for (const double* p : points) {
      for (int a = 0; a < 3; ++a) {
        if (!std::isfinite(p[a])) return false;
      }
    }
    return std::isfinite(mv.arcAngle) && std::isfinite(mv.length) &&
           std::isfinite(mv.startRadius) && std::isfinite(mv.endRadius);
  }
};

// One arc block with its expected result. A negative angle or length means that the value is not
// compared, and the centre counts only when error is 0.
struct ArcCase {
  const char* what;
  std::function<void()> setup;
  double start[3];
  const char* block;
  double centre[3];
  double angle;
  double length;
  int error;
};

TEST_F(BlockEndTest, ArcGeometry) {
  // Half the chord of 0.01 over the radius gives an angle of about 1e-8. Its cosine rounds to
  // exactly 1 in a double, so an angle taken through the arc cosine would come out as 0; the sine
  // keeps it.
  const double flatAngle = 2 * std::asin(0.005 / 1000000.0);
  // Numbers without a point are millimetres here: X10 with R5 has its centre at 5. In the two
  // cases ending at Y5.01 the end radius is 5.01 against 5, a gap of 0.01 that exceeds the
  // tolerance of 0.005 but passes the default one.
  const std::vector<ArcCase> cases = {
      {"half circle by R", [] {}, {0, 0, 0}, "G17 G02 X10 Y0 R5", {5, 0, 0}, kPi, 5 * kPi, 0},
      {"a negative R on a half circle has the same centre",
       [] {},
       {0, 0, 0},
       "G02 X10 Y0 R-5",
       {5, 0, 0},
       kPi,
       5 * kPi,
       0},
      {"full circle by centre",
       [] {},
       {0, 0, 0},
       "G03 X0 Y0 I-5 J0",
       {-5, 0, 0},
       2 * kPi,
       10 * kPi,
       0},
      {"three quarters clockwise",
       [] {},
       {10, 0, 0},
       "G02 X0 Y10 I-10 J0",
       {0, 0, 0},
       1.5 * kPi,
       15 * kPi,
       0},
      {"a quarter counter-clockwise",
       [] {},
       {10, 0, 0},
       "G03 X0 Y10 I-10 J0",
       {0, 0, 0},
       0.5 * kPi,
       5 * kPi,
       0},
      {"a very flat arc stays tiny",
       [] {},
       {0, 0, 0},
       "G02 X0.01 Y0 R1000000.",
       {0.005, -1000000.0, 0},
       flatAngle,
       1000000.0 * flatAngle,
       0},
      {"an end within half an increment of the start is a full circle",
       [] {},
       {0, 0, 0},
       "G03 X0.0001 Y0 I-5 J0",
       {-5, 0, 0},
       2 * kPi,
       -1,
       0},
      {"an R a hair short of the half chord meets it",
       [] {},
       {0, 0, 0},
       "G02 X10 Y0 R4.999",
       {5, 0, 0},
       kPi,
       5 * kPi,
       0},
      {"end off the circle with a tolerance of 0.005",
       [] { gControllerSettings.arcRadiusTolerance = 0.005f; },
       {10, 0, 0},
       "G03 X5 Y5.01 I-5 J0",
       {5, 0, 0},
       -1,
       -1,
       kNcErrorArcRadius},
      {"end off the circle with the default tolerance",
       [] {},
       {10, 0, 0},
       "G03 X5 Y5.01 I-5 J0",
       {5, 0, 0},
       0.5 * kPi,
       -1,
       0},
      {"a centre on the start point",
       [] {},
       {0, 0, 0},
       "G02 X10 Y0 I0 J0",
       {0, 0, 0},
       0,
       0,
       kNcErrorArcRadius},
      {"an R shorter than half the chord",
       [] {},
       {0, 0, 0},
       "G02 X10 Y0 R4",
       {0, 0, 0},
       0,
       0,
       kNcErrorArcRadius},
      {"no centre and no R", [] {}, {0, 0, 0}, "G02 X10 Y0", {0, 0, 0}, 0, 0, kNcErrorArcRadius},
      {"an arc word without motion is no arc", [] {}, {0, 0, 0}, "G02 F100", {0, 0, 0}, 0, 0, 0},
  };
  for (const ArcCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The framework runs SetUp once per test, not per table row. Without this call the tolerance
    // of 0.005 would still hold in the next row, which expects the default.
    SetUp();
    c.setup();
    ParseFrom(c.start, {c.block});
    const CurrentMove& mv = gCurrentMove;
    EXPECT_EQ(gNcErrorCode, c.error);
    EXPECT_TRUE(AllFinite());
    // A refused arc has no meaningful centre, so nothing but its finiteness is asked.
    if (c.error == 0) {
      for (int a = 0; a < 3; ++a) EXPECT_NEAR(mv.blockCentre[a], c.centre[a], 1e-9) << a;
    }
    if (c.angle >= 0) {
      EXPECT_NEAR(mv.arcAngle, c.angle, 1e-12);
    }
    if (c.length >= 0) {
      EXPECT_NEAR(mv.length, c.length, 1e-9);
    }
  }
}

TEST_F(BlockEndTest, ArcVectorsAndHelix) {
  const double start[3] = {10, 0, 2};
  ParseFrom(start, {"G17 G03 X0 Y10 Z-3 I-10 J0 F40"});
  const CurrentMove& mv = gCurrentMove;
  EXPECT_EQ(gNcErrorCode, 0);
  EXPECT_DOUBLE_EQ(mv.blockCentre[2], 2.0);  // the centre lies in the start's plane
  // The rise is end Z minus start Z: -3 - 2 = -5.
  EXPECT_DOUBLE_EQ(mv.helixRise, -5.0);
  EXPECT_DOUBLE_EQ(mv.arcNormal[2], 1.0);
  // Both are unit vectors: (10, 0) from centre to start over the radius 10 gives (1, 0), and the
  // end gives (0, 1).
  EXPECT_DOUBLE_EQ(mv.centreToStart[0], 1.0);
  EXPECT_DOUBLE_EQ(mv.centreToEnd[1], 1.0);
  EXPECT_DOUBLE_EQ(mv.startRadius, 10.0);
  EXPECT_DOUBLE_EQ(mv.endRadius, 10.0);
  // Cross product of the two unit vectors in the plane: 1 * 1 - 0 * 0 = 1 for a quarter turn
  // counter-clockwise.
  EXPECT_DOUBLE_EQ(mv.planeCross, 1.0);
  EXPECT_EQ(mv.arcProduced, 1);
}

TEST_F(BlockEndTest, ReversedPlaneExchangesTheArcDirection) {
  // Z-CODE reversed: G17 is seen from below, and G02 becomes a G03.
  gControllerSettings.planeCodeTable[0] = -17;
  const double start[3] = {10, 0, 0};
  ParseFrom(start, {"G17 G02 X0 Y10 I-10 J0"});
  EXPECT_EQ(gCurrentMove.motionMode, 3);
  // Run as G02 the way from (10, 0) to (0, 10) would sweep 1.5 pi; as G03 it is the short quarter.
  EXPECT_NEAR(gCurrentMove.arcAngle, 0.5 * kPi, 1e-12);
}

TEST_F(BlockEndTest, ZeroFeed) {
  gControllerSettings.checkZeroFeed = 1;
  const double origin[3] = {0, 0, 0};
  // X0 is where the tool already stands, so F0 does no harm: nothing moves.
  ParseFrom(origin, {"G01 X0 F0"});
  EXPECT_EQ(gNcErrorCode, 0);
  // A rapid move does not run at the programmed feed, so the check leaves it alone.
  ParseFrom(origin, {"G00 X10"});
  EXPECT_EQ(gNcErrorCode, 0);
  ParseFrom(origin, {"G01 X10 F0"});
  EXPECT_EQ(gNcErrorCode, kNcErrorZeroFeed);
  gControllerSettings.checkZeroFeed = 0;
  // The error of the block before does not carry over into this parse, so the 0 is this block's
  // own result.
  ParseFrom(origin, {"G01 X10 F0"});
  EXPECT_EQ(gNcErrorCode, 0);
}

TEST_F(BlockEndTest, RotationSetUp) {
  const double start[3] = {3, 4, 0};
  // No X or Y is given, so the centre falls back to the tool's point.
  ParseFrom(start, {"G68 R30."});
  const InterpreterModalState& m = gInterpreterModalState;
  EXPECT_EQ(m.RotationState, 2);
  EXPECT_EQ(m.RotationCount, 1);
  EXPECT_DOUBLE_EQ(m.Rotations[0].centre[0], 3.0);
  EXPECT_DOUBLE_EQ(m.Rotations[0].centre[1], 4.0);
  EXPECT_NEAR(m.Rotations[0].sine, 0.5, 1e-12);
  EXPECT_NEAR(m.Rotations[0].cosine, std::sqrt(0.75), 1e-12);
  EXPECT_DOUBLE_EQ(gCurrentMove.blockEnd[0], 3.0);  // no motion

  // R0 takes ROTATION ANGLE; 0 there switches the rotation off.
  ParseFrom(start, {"G68 R0"});
  EXPECT_EQ(m.RotationState, 0);
  EXPECT_EQ(m.RotationCount, 0);
  // With 45 in the setting the same R0 block now turns by 45 degrees.
  gControllerSettings.rotationAngle = 45;
  ParseFrom(start, {"G68 R0"});
  EXPECT_EQ(m.RotationState, 2);
  EXPECT_DOUBLE_EQ(m.Rotations[0].angle, 45.0);
}

TEST_F(BlockEndTest, AnInPlaneRotationAfterAnAxisRotationTakesTheFirstSlot) {
  const double start[3] = {0, 0, 0};
  ParseFrom(start, {"G68 X0 Y0 Z0 I1 R90.", "G00 X7 Y8", "G68 R30."});
  const InterpreterModalState& m = gInterpreterModalState;
  // The count stays 1: the axis rotation of the first block is replaced, not kept beneath the new
  // one.
  EXPECT_EQ(m.RotationCount, 1);
  EXPECT_EQ(m.Rotations[0].axisKind, 0);
  EXPECT_DOUBLE_EQ(m.Rotations[0].angle, 30.0);
  // The centre of the rotation being defined is the point it was given at.
  EXPECT_DOUBLE_EQ(m.Rotations[0].centre[0], 7.0);
  EXPECT_DOUBLE_EQ(m.Rotations[0].centre[1], 8.0);
}

TEST_F(BlockEndTest, ReaderPluginBlocks) {
  ReaderBlockMove arc;
  arc.code = 2;
  arc.planeCode = 17;
  arc.end[0] = 10;
  arc.centre[0] = 5;
  arc.feed = 300;
  ApplyReaderBlock(arc);
  const CurrentMove& mv = gCurrentMove;
  EXPECT_EQ(mv.motionMode, 2);
  EXPECT_DOUBLE_EQ(mv.feed, 300.0);
  EXPECT_NEAR(mv.arcAngle, kPi, 1e-12);
  EXPECT_NEAR(mv.length, 5 * kPi, 1e-9);

  ReaderBlockMove line;
  line.code = 1;
  line.end[1] = 4;
  ApplyReaderBlock(line);
  // mv refers to the global move, so it now shows the line. Its start is the arc's end at X10:
  // successive reader blocks chain by themselves.
  EXPECT_DOUBLE_EQ(mv.blockStart[0], 10.0);
  EXPECT_DOUBLE_EQ(mv.blockEnd[1], 4.0);
  EXPECT_DOUBLE_EQ(mv.arcAngle, 0.0);

  ReaderBlockMove tool;
  // Here the code is no motion code but a tool change, to tool 1007 - 1000 = 7.
  tool.code = 1007;
  ApplyReaderBlock(tool);
  EXPECT_EQ(gInterpreterModalState.ProgrammedTool, 7);
  EXPECT_EQ(gInterpreterModalState.SelectedTool, 7);
  EXPECT_EQ(mv.motionMode, 1);  // a tool change is no move
}

TEST_F(BlockEndTest, APluginCentreThatIsNoNumberReachesNoMove) {
  // Off the plane the centre only follows the start; in the plane it is no
  // circle at all.
  ReaderBlockMove arc;
  arc.code = 3;
  arc.planeCode = 17;
  arc.end[0] = 10;
  arc.centre[0] = 5;
  arc.centre[2] = std::nan("");
  arc.feed = 100;
  ApplyReaderBlock(arc);
  EXPECT_TRUE(AllFinite());
  EXPECT_DOUBLE_EQ(gCurrentMove.blockCentre[2], 0.0);
  EXPECT_NEAR(gCurrentMove.arcAngle, kPi, 1e-12);
  EXPECT_EQ(gNcErrorCode, 0);

  arc.centre[2] = 0;
  // Y lies in the G17 plane, so this NaN enters the radius. Comparisons with NaN are false, so a
  // bare "gap > tolerance" test would let the arc pass.
  arc.centre[1] = std::nan("");
  ApplyReaderBlock(arc);
  EXPECT_TRUE(AllFinite());
  EXPECT_EQ(gNcErrorCode, kNcErrorArcRadius);

  ReaderBlockMove line;
  line.code = 1;
  line.end[0] = 3;
  // A line has no use for a centre, and a NaN left there must not leak into its vectors or length.
  line.centre[0] = std::nan("");
  ApplyReaderBlock(line);
  EXPECT_TRUE(AllFinite());
}

}  // namespace
}  // namespace korvel::test
