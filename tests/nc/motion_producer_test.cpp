/*
 * Runs short NC programs through the interpreter step by step and compares the moves that come out
 * with hand-worked lists. A table of programs drives one parameterised test, which sets up
 * globals, runs the text and checks moves and error code. The tests after it call the stepping,
 * queue, transform and history functions directly, because they need to look at shared state
 * between two steps. That state lives in globals such as gCurrentMove and gInterpreterModalState,
 * which the next step overwrites, so values are copied or checked before stepping on.
 */
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "nc/block_end.h"
#include "nc/coordinate_systems.h"
#include "nc/motion_fixture.h"

namespace korvel::test {
namespace {

// Distance from the middle of a chord of length 10 to the centre of a circle of radius 10:
// sqrt(10*10 - 5*5). For G02 from X20 to X30 with R10 the centre lies below the chord, at (25,
// -8.66). G03 or a negative R puts it on the other side.
constexpr double kS3 = 8.660254037844386;  // sqrt(75)

// A row of moves reads mode, start, end, arc centre, feed. Straight moves leave the centre empty.
// Rapid moves carry the modal feed too, so their last value is 0 until an F word has been read
// and, for example, 100 after F100.
struct ProgramCase {
  const char* name;
  // Must be callable without arguments. It runs inside the test body, not when the table is built,
  // so a case can write to globals without touching the other rows.
  std::function<void()> setup;  // controller and table values before the run
  const char* program;
  // Coordinates are those of the work system in force, after rotation, mirror and length offset. A
  // start equals the end before it unless a block between them moved the origin: after G92 X0 Y0
  // at (10, 10) the next move starts at (0, 0).
  std::vector<Move> moves;  // every move that goes somewhere, in order
  // Left at 0, the run must finish without an error. With an error, the moves still list what was
  // cut before the failing block, and nothing after it may appear.
  int error = 0;            // NC error that ends the run
};

// Gives rows that need no special settings something to call, so the test can invoke setup without
// checking for an empty function.
void NoSetup() {}

// Work systems: G54 at the machine origin, G55 at (100, 50, 0).
void TwoWorkSystems() {
  // The first index is the work system, with 1 for G54 and 2 for G55, and the second is the axis.
  // A machine position of (10, 10) therefore reads as (10 - 100, 10 - 50) = (-90, -40) once G55 is
  // active.
  gWorkCoordinateTable.entry[2][0] = 100;
  gWorkCoordinateTable.entry[2][1] = 50;
}

// The table is a local static, built on the first call. Both the test body and the suite
// instantiation go through this function, so neither depends on the order in which globals are
// initialised. The position of a row is its test parameter.
const std::vector<ProgramCase>& Cases() {
  static const std::vector<ProgramCase> cases = {
      {"AbsoluteLines",
       NoSetup,
       "G90 G01 X10 Y0 F100\n"
       "Y20\n"
       "X0 Z-5\n",
       {{1, {0, 0, 0}, {10, 0, 0}, {}, 100},
        {1, {10, 0, 0}, {10, 20, 0}, {}, 100},
        {1, {10, 20, 0}, {0, 20, -5}, {}, 100}}},
      {"IncrementalLines",
       NoSetup,
       "G91 G01 X5 F200\n"
       "X5 Y-2\n"
       "G90 X0\n",
       {{1, {0, 0, 0}, {5, 0, 0}, {}, 200},
        {1, {5, 0, 0}, {10, -2, 0}, {}, 200},
        {1, {10, -2, 0}, {0, -2, 0}, {}, 200}}},
      {"RapidThenFeed",
       NoSetup,
       "G00 X1 Y2 Z3\n"
       "G01 Z0 F50\n",
       {{0, {0, 0, 0}, {1, 2, 3}, {}, 0}, {1, {1, 2, 3}, {1, 2, 0}, {}, 50}}},
      {"CommentsAndModalBlocksMakeNoMove",
       NoSetup,
       "(just a comment)\n"
       "G90 G17\n"
       "\n"
       "G01 X3 F10\n",
       {{1, {0, 0, 0}, {3, 0, 0}, {}, 10}}},
      // The tool rests at X10 Y10 of G54 = machine (10, 10); in G55 that is
      // (-90, -40), and G91 X5 moves 5 from there.
      {"WorkSystemChangeThenIncremental",
       TwoWorkSystems,
       "G90 G00 X10 Y10\n"
       "G55\n"
       "G91 G01 X5 F100\n"
       "Y-5\n",
       {{0, {0, 0, 0}, {10, 10, 0}, {}, 0},
        {1, {-90, -40, 0}, {-85, -40, 0}, {}, 100},
        {1, {-85, -40, 0}, {-85, -45, 0}, {}, 100}}},
      {"WorkSystemChangeThenAbsolute",
       TwoWorkSystems,
       "G00 X10 Y10\n"
       "G55 G01 X0 Y0 F100\n",
       {{0, {0, 0, 0}, {10, 10, 0}, {}, 0}, {1, {-90, -40, 0}, {0, 0, 0}, {}, 100}}},
      {"ArcByCentreXY",
       NoSetup,
       "G17 G00 X10 Y0\n"
       "G03 X0 Y10 I-10 J0 F50\n"
       "G02 X10 Y0 I0 J-10\n",
       {{0, {0, 0, 0}, {10, 0, 0}, {}, 0},
        {3, {10, 0, 0}, {0, 10, 0}, {0, 0, 0}, 50},
        {2, {0, 10, 0}, {10, 0, 0}, {0, 0, 0}, 50}}},
      {"ArcByCentreZX",
       NoSetup,
       "G18 G00 X10 Z0\n"
       "G02 X0 Z10 I-10 K0 F50\n",
       {{0, {0, 0, 0}, {10, 0, 0}, {}, 0}, {2, {10, 0, 0}, {0, 0, 10}, {0, 0, 0}, 50}}},
      {"ArcByCentreYZ",
       NoSetup,
       "G19 G00 Y10 Z0 X7\n"
       "G03 Y0 Z10 J-10 K0 F50\n",
       {{0, {0, 0, 0}, {7, 10, 0}, {}, 0}, {3, {7, 10, 0}, {7, 0, 10}, {7, 0, 0}, 50}}},
      {"ArcByRadiusXY",
       NoSetup,
       "G17 G02 X10 Y0 R5 F80\n"
       "G02 X20 Y0 R-5\n"
       "G02 X30 Y0 R10\n"
       "G03 X40 Y0 R10\n"
       "G02 X50 Y0 R-10\n",
       {{2, {0, 0, 0}, {10, 0, 0}, {5, 0, 0}, 80},
        {2, {10, 0, 0}, {20, 0, 0}, {15, 0, 0}, 80},
        {2, {20, 0, 0}, {30, 0, 0}, {25, -kS3, 0}, 80},
        {3, {30, 0, 0}, {40, 0, 0}, {35, kS3, 0}, 80},
        {2, {40, 0, 0}, {50, 0, 0}, {45, kS3, 0}, 80}}},
      {"ArcByRadiusZX",
       NoSetup,
       "G18 G02 X10 Z0 R10 F80\n",
       {{2, {0, 0, 0}, {10, 0, 0}, {5, 0, kS3}, 80}}},
      {"ArcByRadiusYZ",
       NoSetup,
       "G19 G03 Y10 Z0 R10 F80\n",
       {{3, {0, 0, 0}, {0, 10, 0}, {0, 5, kS3}, 80}}},
      // HEIDENHAIN keeps its centre for later arc blocks.
      {"HeidenhainModalCentre",
       [] { gControllerSettings.controllerFamily = kFamilyHeidenhain; },
       "G01 X10 F100\n"
       "G02 X20 I15 J0\n"
       "G02 X10\n",
       {{1, {0, 0, 0}, {10, 0, 0}, {}, 100},
        {2, {10, 0, 0}, {20, 0, 0}, {15, 0, 0}, 100},
        {2, {20, 0, 0}, {10, 0, 0}, {15, 0, 0}, 100}}},
      {"FullCircle",
       NoSetup,
       "G17 G03 X0 Y0 I-5 J0 F60\n",
       {{3, {0, 0, 0}, {0, 0, 0}, {-5, 0, 0}, 60}}},
      {"HelicalArc",
       NoSetup,
       "G00 X10\n"
       "G17 G03 X0 Y10 Z-5 I-10 J0 F40\n",
       {{0, {0, 0, 0}, {10, 0, 0}, {}, 0}, {3, {10, 0, 0}, {0, 10, -5}, {0, 0, 0}, 40}}},
      {"ArcRadiusError",
       [] { gControllerSettings.arcRadiusTolerance = 0.005f; },
       "G00 X10\n"
       "G02 X0 Y10.01 I-10 J0 F40\n"
       "G01 X0 Y0\n",
       {{0, {0, 0, 0}, {10, 0, 0}, {}, 0}},
       kNcErrorArcRadius},
      {"ArcEndOffTheCircleWithTheDefaultTolerance",
       NoSetup,
       "G00 X10\n"
       "G02 X0 Y10.01 I-10 J0 F40\n",
       {{0, {0, 0, 0}, {10, 0, 0}, {}, 0}, {2, {10, 0, 0}, {0, 10.01, 0}, {0, 0, 0}, 40}}},
      {"ArcWithoutCentreOrRadius",
       NoSetup,
       "G01 X5 F10\n"
       "G02 X10 Y0 I2.5 J0\n"
       "G02 X15 Y0\n",
       {{1, {0, 0, 0}, {5, 0, 0}, {}, 10}, {2, {5, 0, 0}, {10, 0, 0}, {7.5, 0, 0}, 10}},
       kNcErrorArcRadius},
      {"RadiusShorterThanHalfTheChord", NoSetup, "G02 X10 Y0 R4 F10\n", {}, kNcErrorArcRadius},
      {"ZeroFeed",
       [] { gControllerSettings.checkZeroFeed = 1; },
       "G00 X5\n"
       "G01 X5 F0\n"
       "G01 X10\n",
       {{0, {0, 0, 0}, {5, 0, 0}, {}, 0}},
       kNcErrorZeroFeed},
      {"ZeroFeedFullCircle",
       [] { gControllerSettings.checkZeroFeed = 1; },
       "G03 X0 Y0 I-5 J0\n",
       {},
       kNcErrorZeroFeed},
      {"RotationAboutAGivenCentre",
       NoSetup,
       "G00 X10 Y0\n"
       "G68 X0 Y0 R90.\n"
       "G01 X10 Y0 F100\n"
       "X20\n"
       "G69\n"
       "G01 X0 Y0\n",
       {{0, {0, 0, 0}, {10, 0, 0}, {}, 0},
        {1, {10, 0, 0}, {0, 10, 0}, {}, 100},
        {1, {0, 10, 0}, {0, 20, 0}, {}, 100},
        {1, {0, 20, 0}, {0, 0, 0}, {}, 100}}},
      {"RotationAboutTheCurrentPosition",
       NoSetup,
       "G00 X10 Y0\n"
       "G68 R90.\n"
       "G01 X20 F100\n",
       {{0, {0, 0, 0}, {10, 0, 0}, {}, 0}, {1, {10, 0, 0}, {10, 10, 0}, {}, 100}}},
      {"RotatedArc",
       NoSetup,
       "G68 X0 Y0 R90.\n"
       "G00 X10 Y0\n"
       "G03 X0 Y10 I-10 J0 F30\n",
       {{0, {0, 0, 0}, {0, 10, 0}, {}, 0}, {3, {0, 10, 0}, {-10, 0, 0}, {0, 0, 0}, 30}}},
      // After G69 the programmed position is where the tool is, so a G91
      // word moves from there.
      {"RotationCancelThenIncremental",
       NoSetup,
       "G68 X0 Y0 R90.\n"
       "G01 X10 Y0 F100\n"
       "G69\n"
       "G91 X5\n",
       {{1, {0, 0, 0}, {0, 10, 0}, {}, 100}, {1, {0, 10, 0}, {5, 10, 0}, {}, 100}}},
      {"RotationCancelUnderAMirror",
       NoSetup,
       "G51.1 X0\n"
       "G68 X0 Y0 R90.\n"
       "G01 X10 Y0 F100\n"
       "G69\n"
       "G91 X5\n",
       {{1, {0, 0, 0}, {0, 10, 0}, {}, 100}, {1, {0, 10, 0}, {-5, 10, 0}, {}, 100}}},
      {"RotationCancelWithoutARotationTakesNothing",
       NoSetup,
       "G51.1 X0\n"
       "G01 X10 F100\n"
       "G69\n"
       "G91 X5\n",
       {{1, {0, 0, 0}, {-10, 0, 0}, {}, 100}, {1, {-10, 0, 0}, {-15, 0, 0}, {}, 100}}},
      {"RotationWithAxisLetterMakesNoMoveToZero",
       NoSetup,
       "G00 X5 Y5 Z5\n"
       "G68 K1 R90.\n"
       "G01 X10 Y0 F100\n",
       {{0, {0, 0, 0}, {5, 5, 5}, {}, 0}, {1, {5, 5, 5}, {0, 10, 5}, {}, 100}}},
      // Blocks that only set up or cancel a transform make no motion, even
      // when an arc is modal and the block carries centre words.
      {"TransformBlocksWithCentreWordsCutNoArc",
       NoSetup,
       "G02 X10 Y0 I5 F100\n"
       "G69 I5\n"
       "G68 I5 G68 R90.\n"
       "G69\n"
       "G51.1 Y0 J5\n"
       "G50.1 Y0 J5\n",
       {{2, {0, 0, 0}, {10, 0, 0}, {5, 0, 0}, 100}}},
      {"RotationOffByZeroAngle",
       NoSetup,
       "G68 R0\n"
       "G01 X10 F100\n",
       {{1, {0, 0, 0}, {10, 0, 0}, {}, 100}}},
      {"MirrorX",
       NoSetup,
       "G51.1 X0\n"
       "G01 X10 Y5 F100\n"
       "G02 X20 Y5 I5 J0\n"
       "X30 Y5 I5 J0\n"
       "G50.1 X0\n"
       "G01 X0 Y0\n",
       {{1, {0, 0, 0}, {-10, 5, 0}, {}, 100},
        {3, {-10, 5, 0}, {-20, 5, 0}, {-15, 5, 0}, 100},
        {3, {-20, 5, 0}, {-30, 5, 0}, {-25, 5, 0}, 100},
        {1, {-30, 5, 0}, {0, 0, 0}, {}, 100}}},
      {"MirrorBothPlaneAxesKeepsTheArcDirection",
       NoSetup,
       "G51.1 X0 Y0\n"
       "G00 X10 Y0\n"
       "G03 X0 Y10 I-10 J0 F20\n",
       {{0, {0, 0, 0}, {-10, 0, 0}, {}, 0}, {3, {-10, 0, 0}, {0, -10, 0}, {0, 0, 0}, 20}}},
      {"MirrorSetWhileAwayFromTheCentreMakesNoMove",
       NoSetup,
       "G00 X10\n"
       "G51.1 X0\n"
       "G01 X20 F100\n",
       {{0, {0, 0, 0}, {10, 0, 0}, {}, 0}, {1, {10, 0, 0}, {-20, 0, 0}, {}, 100}}},
      {"LengthOffset",
       [] { gToolOffsetTables.hValue[1] = 5; },
       "G90 G00 X0 Y0 Z50\n"
       "G43 H1 Z10\n"
       "G01 X10 F100\n"
       "G49 Z50\n",
       {{0, {0, 0, 0}, {0, 0, 50}, {}, 0},
        {0, {0, 0, 50}, {0, 0, 15}, {}, 0},
        {1, {0, 0, 15}, {10, 0, 15}, {}, 100},
        {1, {10, 0, 15}, {10, 0, 50}, {}, 100}}},
      {"LengthOffsetNegativeDirection",
       [] {
         // Offset and wear add up to 4 + (-1) = 3, and G44 subtracts the sum, so the programmed
         // Z10 ends at 10 - 3 = 7.
         gToolOffsetTables.hValue[2] = 4;
         gToolOffsetTables.hWear[2] = -1;
       },
       "G44 H2 G00 Z10\n",
       {{0, {0, 0, 0}, {0, 0, 7}, {}, 0}}},
      {"LocalShiftKeepsTheToolInPlace",
       NoSetup,
       "G00 X10 Y10\n"
       "G52 X5 Y0\n"
       "G01 X10 F100\n"
       "G91 X1\n",
       {{0, {0, 0, 0}, {10, 10, 0}, {}, 0},
        {1, {5, 10, 0}, {10, 10, 0}, {}, 100},
        {1, {10, 10, 0}, {11, 10, 0}, {}, 100}}},
      {"CoordinateSetting",
       NoSetup,
       "G00 X10 Y10\n"
       "G92 X0 Y0\n"
       "G01 X5 F100\n",
       {{0, {0, 0, 0}, {10, 10, 0}, {}, 0}, {1, {0, 0, 0}, {5, 0, 0}, {}, 100}}},
      {"CoordinateSettingUnderLengthOffset",
       [] { gToolOffsetTables.hValue[1] = 5; },
       "G43 H1 G00 Z0\n"
       "G92 X0 Y0\n"
       "G01 X5 Z0 F100\n",
       {{0, {0, 0, 0}, {0, 0, 5}, {}, 0}, {1, {0, 0, 5}, {5, 0, 5}, {}, 100}}},
      {"MachineCoordinates",
       [] { gWorkCoordinateTable.entry[1][2] = -300; },
       "G53 Z0\n",
       {{0, {0, 0, 0}, {0, 0, 300}, {}, 0}}},
      {"ReferenceReturnToADefinedPoint",
       [] {
         // The X values here and in the point below must have no effect, because G28 names Z
         // alone. The expected moves hold X at 5 throughout the return.
         gWorkCoordinateTable.entry[1][0] = 10;
         // The reference point is in machine coordinates, so the return ends at work Z 200 -
         // (-100) = 300, after passing the programmed intermediate Z30.
         gWorkCoordinateTable.entry[1][2] = -100;
         // Marks the first reference point as defined. The cases that leave this flag alone expect
         // the return to go back to where the run started instead.
         gReferencePoints.given[0] = 1;
         gReferencePoints.point[0][0] = 500;
         gReferencePoints.point[0][2] = 200;
       },
       "G00 X5 Z20\n"
       "G28 Z30\n"
       "G01 X6 F100\n",
       {{0, {0, 0, 0}, {5, 0, 20}, {}, 0},
        {0, {5, 0, 20}, {5, 0, 30}, {}, 0},
        {0, {5, 0, 30}, {5, 0, 300}, {}, 0},
        {1, {5, 0, 300}, {6, 0, 300}, {}, 100}}},
      {"ReferenceReturnWithoutAPointGoesToTheProgramStart",
       [] { gWorkCoordinateTable.entry[1][0] = 7; },
       "G00 X10 Y10 Z50\n"
       "G92 X0 Y0 Z50\n"
       "G01 X20 Y5 F100\n"
       "G28 X30 Y5\n",
       {{0, {0, 0, 0}, {10, 10, 50}, {}, 0},
        {1, {0, 0, 50}, {20, 5, 50}, {}, 100},
        {0, {20, 5, 50}, {30, 5, 50}, {}, 100},
        {0, {30, 5, 50}, {0, 0, 50}, {}, 100}}},
      {"ReferenceReturnWithoutAPointGoesBackToTheRunStart",
       [] { gWorkCoordinateTable.entry[1][0] = 7; },
       "G00 X10 Y10\n"
       "G28 X20\n",
       {{0, {0, 0, 0}, {10, 10, 0}, {}, 0},
        {0, {10, 10, 0}, {20, 10, 0}, {}, 0},
        {0, {20, 10, 0}, {0, 10, 0}, {}, 0}}},
      // A reference return is one-shot: the feed mode before it is modal again.
      {"ReferenceReturnIsOneShot",
       NoSetup,
       "G01 X5 F100\n"
       "G28 Z30\n"
       "X6\n",
       {{1, {0, 0, 0}, {5, 0, 0}, {}, 100},
        {0, {5, 0, 0}, {5, 0, 30}, {}, 100},
        {0, {5, 0, 30}, {5, 0, 0}, {}, 100},
        {1, {5, 0, 0}, {6, 0, 0}, {}, 100}}},
      // Scaling by 2 doubles the radius with the end point.
      {"RadiusUnderScaling",
       NoSetup,
       "G51 X0 Y0 P2.\n"
       "G02 X20 Y0 R10 F80\n",
       {{2, {0, 0, 0}, {40, 0, 0}, {20, 0, 0}, 80}}},
      {"CycleBlocksDrillEachHole",
       NoSetup,
       "G00 X1 Y1 Z10\n"
       "G81 X5 Y5 Z-3 R2 F100\n"
       "X8\n"
       "G80\n",
       {{0, {0, 0, 0}, {1, 1, 10}, {}, 0},
        {0, {1, 1, 10}, {5, 5, 10}, {}, 100},
        {0, {5, 5, 10}, {5, 5, 2}, {}, 100},
        {1, {5, 5, 2}, {5, 5, -3}, {}, 100},
        {0, {5, 5, -3}, {5, 5, 10}, {}, 100},
        {0, {5, 5, 10}, {8, 5, 10}, {}, 100},
        {0, {8, 5, 10}, {8, 5, 2}, {}, 100},
        {1, {8, 5, 2}, {8, 5, -3}, {}, 100},
        {0, {8, 5, -3}, {8, 5, 10}, {}, 100}}},
      // Left of the path by 3: the start-up move ends where the offset of the
      // next block begins, the cancel goes back to the programmed point.
      {"CompensatedContour",
       [] { gToolOffsetTables.dValue[1] = 3; },
       "G41 D1 G01 X10 F100\n"
       "Y10\n"
       "G40 X0 Y0\n",
       {{1, {0, 0, 0}, {7, 0, 0}, {}, 100},
        {1, {7, 0, 0}, {7, 10, 0}, {}, 100},
        {1, {7, 10, 0}, {0, 0, 0}, {}, 100}}},
      // Without a D word the value is 0: the programmed path.
      {"CompensationWithoutADWord",
       [] { gToolOffsetTables.dValue[1] = 3; },
       "G41 G01 X10 F100\n"
       "Y10\n"
       "G40 X0 Y0\n",
       {{1, {0, 0, 0}, {10, 0, 0}, {}, 100},
        {1, {10, 0, 0}, {10, 10, 0}, {}, 100},
        {1, {10, 10, 0}, {0, 0, 0}, {}, 100}}},
      {"StartCode",
       [] { gControllerSettings.endOfRecordChar = '%'; },
       "G01 X99 F1\n"
       "%\n"
       "G01 X10 F100\n"
       "%\n"
       "G01 X20\n",
       {{1, {0, 0, 0}, {10, 0, 0}, {}, 100}}},
      {"NoStartCodeNoMove",
       [] { gControllerSettings.endOfRecordChar = '%'; },
       "G01 X10 F100\n"
       "X20\n",
       {}},
  };
  return cases;
}

// The parameter is an index into Cases() rather than the case itself, so the test and the name
// generator look up the same row. MotionTest supplies Run and ExpectMoves.
class ProgramTable : public MotionTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(ProgramTable, ProducesExactlyTheseMoves) {
  const ProgramCase& c = Cases()[GetParam()];
  // Has to come before Run, since the interpreter uses these settings and tables while it works
  // through the program.
  c.setup();
  const std::vector<Move> moves = Run(c.program);
  ExpectMoves(moves, c.moves);
  // Checked for good programs as well, where it must be 0. A run that fails after its last
  // expected move would otherwise pass on the move list alone.
  EXPECT_EQ(gNcErrorCode, c.error);
}

// The same contour programmed in two work systems is the same path on the
// machine, shifted by the difference of the two origins.
TEST_F(MotionTest, SameContourInTwoWorkSystems) {
  // The G54 origin is (3, 0) and the G55 origin (103, 50), so the two passes must lie exactly
  // (100, 50) apart on the machine. An origin away from zero in G54 also shows whether its offset
  // is applied.
  gWorkCoordinateTable.entry[1][0] = 3;
  gWorkCoordinateTable.entry[2][0] = 103;
  gWorkCoordinateTable.entry[2][1] = 50;
  const std::string program =
      ReadWholeFile(std::string(KORVEL_TEST_DATA_DIR) + "/nc/motion/same_contour_two_systems.nc");
  // Stops here if the data file gave no text, instead of reporting a puzzling number of moves
  // further down.
  ASSERT_FALSE(program.empty());
  Open(program);
  std::vector<Move> machine;
  bool moved = false;
  // Step returns false once the run is over. A true result with moved still false is a step
  // without motion, which has to be passed over, not taken as the end.
  while (Step(&moved)) {
    if (!moved) continue;
    Move m = Current();
    // Machine position is work position plus origin. The offset must be added right after the
    // step, while the system the move was expressed in is still active; after the G55 change an
    // offset looked up later would be wrong for the earlier moves.
    for (int a = 0; a < 3; ++a) {
      m.start[a] += gCurrentWorkOffset[a];
      m.end[a] += gCurrentWorkOffset[a];
      m.centre[a] += gCurrentWorkOffset[a];
    }
    machine.push_back(m);
  }
  EXPECT_EQ(gNcErrorCode, 0);
  // The approach, six moves of the contour, the move between the systems,
  // and the six again.
  ASSERT_EQ(machine.size(), 14u);
  // Move k of the first contour pairs with k + 7 of the second, so 1 goes with 8 and 6 with 13.
  for (int k = 1; k <= 6; ++k) {
    Move shifted = machine[k];
    // The pointers refer to the arrays inside the copy, so the recorded move in machine stays as
    // it was. Z is left alone because both origins have the same Z.
    for (double* p : {shifted.start, shifted.end, shifted.centre}) {
      p[0] += 100;
      p[1] += 50;
    }
    EXPECT_TRUE(SameMove(shifted, machine[k + 7]))
        << k << ": " << shifted << " vs " << machine[k + 7];
  }
  // The second arc, as in G54: a quarter from (23, 0) about (23, 10).
  EXPECT_TRUE(SameMove(machine[3], {3, {23, 0, -1}, {33, 10, -1}, {23, 10, -1}, 200}));
  // The move across starts where the first contour left the tool and ends at the G55 origin in
  // machine coordinates. Both ends are right only if the start was re-expressed in the new system
  // before the offset was added.
  EXPECT_TRUE(SameMove(machine[7], {0, {23, 30, 5}, {103, 50, 5}, {}, 200}));
}

// The kernels record the plane and the line of the move they cut; the
// interpreter leaves them in the move when it completes it.
TEST_F(MotionTest, ACompletedMoveCarriesItsPlaneAndLines) {
  // The memory mode is chosen before the program is opened, and the image is loaded after it. The
  // sub-program O5 sits in the same text, behind M30, and M98 finds it there.
  gControllerSettings.memoryRunMode = 1;
  Open("G18 G01 X1. Z1. F100\nM98 P5\nX3.\nM30\nO5\nG17 X2.\nM99\n");
  ASSERT_EQ(LoadNcProgramImage(), 1);
  // Holds copies of the fields to compare. gCurrentMove is a single global that the following step
  // overwrites, so keeping references to it would show the last move three times.
  struct Seen {
    double x;
    int plane, mainLine, linesRead, depth;
  };
  std::vector<Seen> seen;
  bool moved = false;
  while (Step(&moved)) {
    const CurrentMove& mv = gCurrentMove;
    if (moved)
      seen.push_back(
          {mv.moveEnd[0], mv.planeCode, mv.mainFileLine, mv.linesRead, mv.subprogramDepth});
  }
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].x, 1);
  EXPECT_EQ(seen[0].plane, 18);
  EXPECT_EQ(seen[0].mainLine, 1);
  EXPECT_EQ(seen[0].linesRead, 1);
  EXPECT_EQ(seen[0].depth, 0);
  EXPECT_EQ(seen[1].x, 2);  // in the sub-program, counted at the calling line
  EXPECT_EQ(seen[1].plane, 17);
  EXPECT_EQ(seen[1].mainLine, 2);
  EXPECT_EQ(seen[1].depth, 1);
  EXPECT_EQ(seen[2].x, 3);
  EXPECT_EQ(seen[2].mainLine, 3);
  EXPECT_EQ(seen[2].depth, 0);
  // This count also rises with the lines read inside the sub-program, unlike the main-file line,
  // which goes just from 2 to 3. The test asks for growth and does not fix the number.
  EXPECT_GT(seen[2].linesRead, seen[1].linesRead);
}

TEST_F(MotionTest, QueuedMovesComeBeforeTheNextBlock) {
  // The program is opened first, because a new run must start without moves left in the queues.
  // Its block is read after the queued moves are used up.
  Open("G01 X50 F100\n");
  const double a[3] = {1, 2, 3};
  const double b[3] = {4, 5, 6};
  QueueRapidPoint(a);
  QueueRapidPoint(b);
  // Moves along Z alone, to -7, and keeps the X4 Y5 reached by the second queued point. It is
  // expected with feed 0, as the F100 of the block has not been read by then.
  QueueToolAxisMove(1, -7);
  bool moved = false;
  std::vector<Move> moves;
  while (Step(&moved)) {
    if (moved) moves.push_back(Current());
  }
  // The block names X only, so its move must begin and end at Y5 Z-7. That shows the queued moves
  // updated the position the interpreter continues from.
  ExpectMoves(moves, {{0, {0, 0, 0}, {1, 2, 3}, {}, 0},
                      {0, {1, 2, 3}, {4, 5, 6}, {}, 0},
                      {1, {4, 5, 6}, {4, 5, -7}, {}, 0},
                      {1, {4, 5, -7}, {50, 5, -7}, {}, 100}});
  EXPECT_FALSE(gMotionQueues.AnyPending());
}

// Every queued step keeps its own target, however many there are.
TEST_F(MotionTest, StepsPastTheTenthKeepTheirOwnPosition) {
  // An empty program leaves the queue as the one source of motion.
  Open("");
  gInterpreterModalState.CompensationState = 1;
  // There is no F word to set the feed, so it is put into the modal state directly and must turn
  // up in the queued moves.
  gInterpreterModalState.ModalFeed = 250;
  for (int k = 0; k < 12; ++k) {
    // The targets differ from step to step, (0, 0, 0), (1, 0, -1) and so on, so a target stored
    // over another one is noticed.
    const double p[3] = {static_cast<double>(k), 0, -static_cast<double>(k)};
    ASSERT_EQ(QueueStep(k % 2, p), 1);
  }
  std::vector<Move> moves;
  bool moved = false;
  // moved is not tested here: the first target is the origin, where the run starts, so that step
  // goes nowhere but still has to be counted for the indices below.
  for (int k = 0; k < 12 && Step(&moved); ++k) {
    EXPECT_EQ(gCurrentMove.compensationStep, 1);
    moves.push_back(Current());
  }
  ASSERT_EQ(moves.size(), 12u);
  // Index 9 is the tenth step, and 10 and 11 are the first ones past it. The mode alternates with
  // k % 2, so odd steps are feed moves and even ones rapids.
  EXPECT_TRUE(SameMove(moves[9], {1, {8, 0, -8}, {9, 0, -9}, {}, 250}));
  EXPECT_TRUE(SameMove(moves[10], {0, {9, 0, -9}, {10, 0, -10}, {}, 250}));
  EXPECT_TRUE(SameMove(moves[11], {1, {10, 0, -10}, {11, 0, -11}, {}, 250}));
}

TEST_F(MotionTest, CornerArcStep) {
  Open("");
  // QueueStep receives only a mode and an end point, so the centre of an arc step is passed
  // through the queue store.
  gMotionQueueStore.stepArcCentre[0] = 5;
  const double end[3] = {10, 0, 0};
  QueueStep(2, end);
  bool moved = false;
  ASSERT_TRUE(Step(&moved));
  EXPECT_EQ(gCurrentMove.motionMode, 2);
  // From (0, 0) to (10, 0) about (5, 0) is half a circle, hence pi.
  EXPECT_NEAR(gCurrentMove.arcAngle, 3.141592653589793, 1e-12);
  EXPECT_DOUBLE_EQ(gCurrentMove.arcCentre[0], 5.0);
}

TEST_F(MotionTest, MirroredArcLeavesTheModalStateAsProgrammed) {
  gToolOffsetTables.dValue[1] = 2;
  // D1 gives the compensation value 2 and G41 the side 1. Mirroring X alone turns G02 into mode 3
  // and swaps the side of the path with it.
  Open("G41 D1 G51.1 X0\nG02 X10 Y0 R5 F10\nG01 X20\nX30\n");
  bool moved = false;
  ASSERT_TRUE(StepToArc(&moved));  // the arc, reversed by the mirror
  EXPECT_EQ(gCurrentMove.motionMode, 3);
  // The side is negated only while the mirrored arc is the current move.
  EXPECT_EQ(gInterpreterModalState.RadiusCompDirection, -1);
  // The following step has to undo the reversal. If it did not, the straight moves after the arc
  // would be compensated on the wrong side.
  ASSERT_TRUE(Step(&moved));
  EXPECT_EQ(gInterpreterModalState.RadiusCompDirection, 1);
  EXPECT_DOUBLE_EQ(gInterpreterModalState.RadiusCompValue, 2.0);
}

// A run stopped right after a mirrored arc must not hand its pending
// reversal or queues to the next run.
TEST_F(MotionTest, ANewRunStartsCleanAfterAStoppedOne) {
  gToolOffsetTables.dValue[1] = 2;
  const std::string next = "G41 D1 G01 X10 Y0 F10\nG01 X20\n";
  // Records the compensation side after each step, whether or not it moved. The limit of ten steps
  // ends the loop even if Step never returns false.
  auto sides = [&] {
    std::vector<int> out;
    bool moved = false;
    for (int n = 0; n < 10 && Step(&moved); ++n)
      out.push_back(gInterpreterModalState.RadiusCompDirection);
    return out;
  };
  Open(next);
  // The reference is taken from the same program before the interrupted run, so the test compares
  // two runs and needs no fixed list of sides.
  const std::vector<int> fresh = sides();
  Open("G41 D1 G51.1 X0\nG02 X10 Y0 R5 F10\nG01 X20\nX30\n");
  bool moved = false;
  ASSERT_TRUE(StepToArc(&moved));
  // An assertion rather than an expectation, because the test proves nothing unless the run is
  // abandoned with the side still negated.
  ASSERT_EQ(gCurrentMove.motionMode, 3);  // reversed by the mirror, side negated
  Open(next);
  EXPECT_EQ(sides(), fresh);
}

TEST_F(MotionTest, TransformPointAppliesRotationThenMirror) {
  // The program makes no move; it leaves its rotation and mirror active for the direct call below.
  // Rotation takes (2, 0) about (1, 0) to (1, 1), and the mirror takes Y to 2 * 3 - 1 = 5. In the
  // opposite order the result would be (-5, 1), so the order is really tested.
  Run("G68 X1 Y0 R90.\nG51.1 Y3\n");
  double p[3] = {2, 0, 4};
  TransformPoint(p);
  EXPECT_NEAR(p[0], 1.0, 1e-12);
  EXPECT_NEAR(p[1], 5.0, 1e-12);  // (1, 1) mirrored about Y 3
  EXPECT_DOUBLE_EQ(p[2], 4.0);
}

TEST_F(MotionTest, RotateInPlaneInTheSecondMode) {
  // In this mode the point is turned about the origin and the centre is then added to it. With
  // cosine 0 and sine 1, (1, 0, 0) becomes (0, 1, 0) and then (10, 21, 30). A turn about the
  // centre itself would give X30 Y11.
  gMotionProducer.secondRotationMode = 1;
  const int axes[3] = {0, 1, 2};
  const double centre[3] = {10, 20, 30};
  double p[3] = {1, 0, 0};
  RotateInPlane(p, axes, 0, 1, centre);
  EXPECT_NEAR(p[0], 10.0, 1e-12);
  EXPECT_NEAR(p[1], 21.0, 1e-12);
  EXPECT_NEAR(p[2], 30.0, 1e-12);
}

TEST_F(MotionTest, BlockHistoryKeepsTwoBlocks) {
  Open("G01 X10 F100\nG02 X20 Y0 R5\n");
  bool moved = false;
  ASSERT_TRUE(Step(&moved));
  PushBlockHistory();
  ASSERT_TRUE(Step(&moved));
  // Differs on purpose from the programmed X20, as the feed 90 does from F100, so that the two
  // kinds of restore below can be told apart.
  gMotionProducer.currentPath.offsetEnd[0] = 21;
  gMotionProducer.currentPath.offsetFeed = 90;
  PushBlockHistory();
  // The second push moves the first block to previous and puts the arc in newest.
  EXPECT_EQ(gBlockHistory.previous.motionMode, 1);
  EXPECT_EQ(gBlockHistory.newest.motionMode, 2);
  EXPECT_EQ(gBlockHistory.newest.line, 2);
  // Clears the current move so that the values checked next must come from the history and not be
  // left over from the step.
  gCurrentMove = CurrentMove{};
  RestoreBlockFromHistory();
  EXPECT_DOUBLE_EQ(gCurrentMove.blockEnd[0], 20.0);
  // R5 over a chord from X10 to X20 is half a circle, with its centre at X15.
  EXPECT_DOUBLE_EQ(gCurrentMove.blockCentre[0], 15.0);
  RestoreCompensatedBlock();
  EXPECT_DOUBLE_EQ(gCurrentMove.blockEnd[0], 21.0);
  EXPECT_DOUBLE_EQ(gCurrentMove.feed, 90.0);
  RestorePreviousCompensatedBlock();
  EXPECT_EQ(gCurrentMove.motionMode, 1);
}

TEST_F(MotionTest, ReadAheadStopsAtTheFirstMovingBlock) {
  Open("G90\n(comment)\nG01 X0 F10\nG01 X4\nG01 X8\n");
  ReadAheadToMotion();
  EXPECT_DOUBLE_EQ(gCurrentMove.blockEnd[0], 4.0);
  EXPECT_EQ(gNcReadState.MainLine, 4);
}

TEST_F(MotionTest, StartCodeInsideASubprogramIsSkipped) {
  gControllerSettings.endOfRecordChar = '%';
  // M198 P100 calls this file by its name. The code on its first line must neither end the run nor
  // count as a new start, or the X5 move would be missing.
  const std::string sub = dir_.Write("O100", "%\nG01 X5 F10\nM99\n");
  (void)sub;
  // The first code of the main program starts the run and the last one ends it. After M99 the main
  // program goes on from X5 with the feed set in the sub-program.
  const std::vector<Move> moves = Run("%\nM198 P100\nG01 X7\n%\n");
  ExpectMoves(moves, {{1, {0, 0, 0}, {5, 0, 0}, {}, 10}, {1, {5, 0, 0}, {7, 0, 0}, {}, 10}});
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramTable, ::testing::Range<size_t>(0, Cases().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           // GoogleTest needs these names to be unique and made of letters, digits
                           // or underscores, so a new row in the table has to follow that.
                           return std::string(Cases()[info.param].name);
                         });

}  // namespace
}  // namespace korvel::test
