/*
 * Runs short NC programs that move the work origin, then checks the offset table, the offset in
 * force, the tool position and the modal state they leave in the globals. A test fills the table
 * and settings before it calls RunAll. The control point is relative to the origin in force, so an
 * origin change has to shift it the other way to keep the machine position.
 */
#include "nc/coordinate_systems.h"

#include <string>
#include <vector>

#include "nc/coordinate_words.h"
#include "nc/motion_fixture.h"

namespace korvel::test {
namespace {

class CoordinateSystemsTest : public MotionTest {
 protected:
  // Runs the program to its end; the moves are not looked at.
  void RunAll(const std::string& program) { Run(program); }
  // Adds the origin back to the relative position: when G55 moves the X origin from 0 to 10, a
  // control point of 40 still gives machine 50.
  static double Machine(int axis) {
    return gToolPosition.controlPoint[axis] + gCurrentWorkOffset[axis];
  }
};

// The P word of G10 L2 is the table index: 0 is the external offset, 1 is G54 and 2 is G55.
TEST_F(CoordinateSystemsTest, OffsetWritesMoveTheOriginOnlyForTheSystemInForce) {
  RunAll("G00 X10\nG10 L2 P2 X5.\n");
  EXPECT_DOUBLE_EQ(gWorkCoordinateTable.entry[2][0], 5.0);
  EXPECT_DOUBLE_EQ(gCurrentWorkOffset[0], 0.0);  // G54 is in force, not G55
  EXPECT_DOUBLE_EQ(gToolPosition.controlPoint[0], 10.0);

  SetUp();
  gWorkCoordinateTable.entry[1][0] = 3;
  RunAll("G00 X10\nG10 L2 P0 X5.\nG10 L2 P1 X-200.\n");
  // The external offset and G54 add up; the tool stays at machine 13.
  EXPECT_DOUBLE_EQ(gCurrentWorkOffset[0], -195.0);
  // X10 was reached on an origin of 3, so the control point has to become 13 + 195 = 208.
  EXPECT_DOUBLE_EQ(Machine(0), 13.0);

  // The program above left -200 in the G54 entry, while the -4 expected below is two steps of -2
  // from zero.
  SetUp();
  RunAll("G91 G10 L2 P1 X-2.\nG10 L2 P1 X-2.\n");
  EXPECT_DOUBLE_EQ(gWorkCoordinateTable.entry[1][0], -4.0);
  EXPECT_DOUBLE_EQ(gCurrentWorkOffset[0], -4.0);
}

TEST_F(CoordinateSystemsTest, WorkSelectionKeepsTheMachinePosition) {
  gWorkCoordinateTable.entry[1][0] = 0;
  gWorkCoordinateTable.entry[2][0] = 10;
  gWorkCoordinateTable.entry[8][1] = 3;
  RunAll("G00 X50 Y1\nG55\n");
  EXPECT_EQ(gInterpreterModalState.WorkCoordinateIndex, 2);
  EXPECT_DOUBLE_EQ(gToolPosition.controlPoint[0], 40.0);
  EXPECT_DOUBLE_EQ(gInterpreterModalState.LastProgrammedPoint[0], 40.0);
  EXPECT_DOUBLE_EQ(Machine(0), 50.0);
  RunAll("G00 Y1\nG54.1 P2\n");
  // G54 to G59 take entries 1 to 6 and the additional systems follow, so P2 is entry 6 + 2.
  EXPECT_EQ(gInterpreterModalState.WorkCoordinateIndex, 8);
  EXPECT_DOUBLE_EQ(gToolPosition.controlPoint[1], -2.0);
  EXPECT_DOUBLE_EQ(Machine(1), 1.0);
}

TEST_F(CoordinateSystemsTest, FirstCoordinateSettingInMoveModeDeclaresTheStartPoint) {
  gControllerSettings.g92Mode = 1;  // G92MODE MOVE
  gWorkCoordinateTable.entry[1][0] = 20;
  RunAll("G92 X0 Y0 Z100\n");
  EXPECT_DOUBLE_EQ(gCurrentWorkOffset[0], 20.0);
  EXPECT_EQ(gInterpreterModalState.G92Done, 1);
  EXPECT_DOUBLE_EQ(gInterpreterModalState.ProgramStartPoint[0], 20.0);
  EXPECT_DOUBLE_EQ(gInterpreterModalState.ProgramStartPoint[2], 100.0);
  EXPECT_DOUBLE_EQ(gToolPosition.controlPoint[2], 100.0);

  // A second G92 shifts the origin by where the tool is declared to stand.
  RunAll("G92 X0 Y0 Z100\nG00 X5\nG92 X0\n");
  EXPECT_DOUBLE_EQ(gCurrentWorkOffset[0], 25.0);
  EXPECT_DOUBLE_EQ(gInterpreterModalState.G92Shift[0], 5.0);
  EXPECT_DOUBLE_EQ(gToolPosition.controlPoint[0], 0.0);
}

TEST_F(CoordinateSystemsTest, CoordinateSettingShiftsOnlyTheNamedAxes) {
  gWorkCoordinateTable.entry[1][0] = 7;
  RunAll("G00 X10 Y10 Z50\nG92 X0 Y0\n");
  // Machine X is 10 + 7 = 17, and declaring that spot X0 makes 17 the whole offset.
  EXPECT_DOUBLE_EQ(gCurrentWorkOffset[0], 17.0);
  EXPECT_DOUBLE_EQ(gCurrentWorkOffset[1], 10.0);
  EXPECT_DOUBLE_EQ(gCurrentWorkOffset[2], 0.0);
  // The start point is a machine position.
  EXPECT_DOUBLE_EQ(gInterpreterModalState.ProgramStartPoint[0], 17.0);
  EXPECT_DOUBLE_EQ(gInterpreterModalState.ProgramStartPoint[2], 50.0);
}

TEST_F(CoordinateSystemsTest, LocalShiftRemembersThePreviousOrigin) {
  gWorkCoordinateTable.entry[1][1] = 2;
  RunAll("G00 X10 Y10\nG52 X5 Y1\n");
  EXPECT_DOUBLE_EQ(gCoordinateSystemState.previousWorkOffset[1], 2.0);
  EXPECT_DOUBLE_EQ(gCurrentWorkOffset[0], 5.0);
  EXPECT_DOUBLE_EQ(gCurrentWorkOffset[1], 3.0);
  EXPECT_DOUBLE_EQ(Machine(0), 10.0);
  EXPECT_DOUBLE_EQ(Machine(1), 12.0);
  // G91 G52 adds to the shift; G52 X0 Y0 takes it away again.
  RunAll("G00 X10 Y10\nG52 X5\nG91 G52 X5\n");
  EXPECT_DOUBLE_EQ(gCurrentWorkOffset[0], 10.0);
  RunAll("G00 X10 Y10\nG52 X5\nG52 X0 Y0\n");
  EXPECT_DOUBLE_EQ(gCurrentWorkOffset[0], 0.0);
  EXPECT_DOUBLE_EQ(gToolPosition.controlPoint[0], 10.0);
}

TEST_F(CoordinateSystemsTest, OspWorkSelectionTakesTheEntryAlone) {
  gControllerSettings.controllerFamily = kFamilyOsp;
  gControllerSettings.ospDialect = 1;
  gWorkCoordinateTable.entry[0][0] = 1;
  gWorkCoordinateTable.entry[3][0] = 30;
  RunAll("G00 X10\nG15 H3\n");
  EXPECT_EQ(gInterpreterModalState.WorkCoordinateIndex, 3);
  EXPECT_DOUBLE_EQ(gCurrentWorkOffset[0], 30.0);
  // Before G15 H3 the external 1 still counts, which puts X10 at machine 11; afterwards the offset
  // is 30, not 31, and the control point 11 - 30 = -19.
  EXPECT_DOUBLE_EQ(Machine(0), 11.0);
}

// G50.1 ends mirroring only for the axes it names, so MirrorOn stays set while Y is still
// mirrored.
TEST_F(CoordinateSystemsTest, MirrorCancelKeepsTheOtherAxes) {
  RunAll("G51.1 X0 Y5.\nG50.1 X0\n");
  EXPECT_EQ(gInterpreterModalState.MirrorOn, 1);
  EXPECT_EQ(gInterpreterModalState.MirrorAxis[1], 1);
  RunAll("G51.1 X0 Y5.\nG50.1 X0 Y0\n");
  EXPECT_EQ(gInterpreterModalState.MirrorOn, 0);
}

}  // namespace
}  // namespace korvel::test
