/*
 * Feeds NC text to the block parser and checks the modal state, the move and the offset tables it
 * leaves behind, for the default, OSP and Heidenhain families and for Siemens tool names. The
 * dialect tests are tables of cases run by the same loop: restart, apply the case's settings,
 * reset the interpreter, parse the blocks in order, check. That order matters, because controller
 * settings are taken over at the reset and the state is global, so a case would otherwise inherit
 * from the one before. Further tests cover the number readers and rounding directly, then values
 * beyond their range, and finally a long run of pseudo-random text.
 */
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>

#include "nc_fixture.h"
#include "settings/machine/machine_reader.h"
#include "settings/services/nc_shared.h"
#include "settings/services/shell_services.h"
#include "settings/tools/tool_table.h"

namespace korvel::test {
namespace {

// Adds a fresh interpreter to the shared NC fixture, so that a test which parses at once starts
// from the modal defaults. Tests that change controller settings first have to reset again through
// StartRun or ResetInterpreter.
class BlockParserTest : public NcTest {
 protected:
  // The base part runs first because the reset works on the settings and tables it prepares.
  void SetUp() override {
    NcTest::SetUp();
    ResetInterpreter();
  }
  // Controller changes take effect at the next reset, as at a run start.
  static void StartRun() { ResetInterpreter(); }
};

// One table row. setup runs before the interpreter reset and changes settings or tables; check
// runs once, after the last block, so it sees the accumulated modal state but the per-block fields
// of the last block alone.
struct BlockCase {
  const char* name;
  std::function<void()> setup;
  std::vector<std::string> blocks;
  std::function<void()> check;
};

TEST_F(BlockParserTest, BlocksGiveTheModalStateAfterThem) {
  const std::vector<BlockCase> cases = {
      {"increments without a point, millimetres with one",
       [] {},
       {"G01X10.Y5"},
       [] {
         // X10. has a point and is 10 mm; Y5 has none and counts increments of 0.001, so 5 / 1000
         // = 0.005.
         EXPECT_EQ(gCurrentMove.motionMode, 1);
         EXPECT_DOUBLE_EQ(End()[0], 10.0);
         EXPECT_DOUBLE_EQ(End()[1], 0.005);
         EXPECT_EQ(M().WorkingDecimalMode, 1);
       }},
      {"decimal point normal takes every number as written",
       [] { gControllerSettings.decimalPointMode = 3; },
       {"G01 X10 Y5"},
       [] {
         // In mode 3 the missing point makes no difference: X10 is 10 and not 0.010.
         EXPECT_DOUBLE_EQ(End()[0], 10.0);
         EXPECT_DOUBLE_EQ(End()[1], 5.0);
         EXPECT_EQ(M().WorkingDecimalMode, 3);
       }},
      {"a unit of 10000 increments",
       [] { gControllerSettings.unitResolution = 10000; },
       {"G01 X12345"},
       [] { EXPECT_DOUBLE_EQ(End()[0], 1.2345); }},
      {"incremental words add, G92 does not",
       [] {},
       {"G91 X5.", "X5.", "G92 X0"},
       [] {
         // The two G91 words bring X to 10. G92 X0 then renames that place to 0; were its word
         // added like the others, X would stay at 10.
         EXPECT_DOUBLE_EQ(End()[0], 0.0);
         EXPECT_DOUBLE_EQ(M().LastProgrammedPoint[0], 0.0);
         EXPECT_EQ(M().BlockWords.g92, 1);
       }},
      {"two incremental blocks",
       [] {},
       {"G91 X5.", "X5."},
       [] { EXPECT_DOUBLE_EQ(End()[0], 10.0); }},
      {"a G92 block is one whatever G word comes last",
       [] {},
       {"G91 X5.", "G92 G91 X3."},
       [] { EXPECT_DOUBLE_EQ(End()[0], 3.0); }},
      {"a reversed axis negates its word",
       [] { gControllerSettings.axisReversed[0] = 1; },
       {"G00 X5. I2."},
       [] {
         // The sign change covers the centre word as well as the end: X5. becomes -5 and I2.
         // becomes -2. With the end alone negated, the arc would lose its shape.
         EXPECT_DOUBLE_EQ(End()[0], -5.0);
         EXPECT_DOUBLE_EQ(M().CentreWords[0], -2.0);
       }},
      {"G02 on a reversed plane runs the other way",
       [] {
         gControllerSettings.planeCodeTable[0] = -17;
         StartRun();
       },
       {"G02 X1. Y1. R1."},
       [] {
         // The plane keeps its sign, and the exchange of direction is already made in the stored
         // motion mode, so a reader of the move must not reverse it a second time.
         EXPECT_EQ(M().Plane, -17);
         EXPECT_EQ(gCurrentMove.motionMode, 3);
       }},
      {"planes set the axis indices",
       [] {},
       {"G18"},
       [] {
         // G18 is the ZX plane: the first axis is Z (2), the second X (0), and Y (1) is the
         // normal. The order Z before X decides which way an arc turns.
         EXPECT_EQ(M().Plane, 18);
         EXPECT_EQ(M().PlaneAxis1, 2);
         EXPECT_EQ(M().PlaneAxis2, 0);
         EXPECT_EQ(M().NormalAxis, 1);
       }},
      {"dwell in thousandths",
       [] {},
       {"G04 P1500"},
       [] {
         // P1500 has no point and is read in thousandths: 1500 / 1000 = 1.5 seconds.
         EXPECT_DOUBLE_EQ(M().DwellTime, 1.5);
         EXPECT_EQ(M().DwellBlock, 1);
       }},
      {"dwell in seconds", [] {}, {"G04 P1.5"}, [] { EXPECT_DOUBLE_EQ(M().DwellTime, 1.5); }},
      {"a dwell given by X is no move",
       [] {},
       {"G00 X7.", "G04 X2."},
       [] {
         // In a G04 block X is a time. The position stays at the 7 of the block before.
         EXPECT_DOUBLE_EQ(M().DwellTime, 2.0);
         EXPECT_DOUBLE_EQ(End()[0], 7.0);
       }},
      {"OSP dwell given by F is no feed",
       [] { gControllerSettings.controllerFamily = 1; },
       {"G01 F100.", "G04 F3."},
       [] {
         // F3. is the dwell here, so the modal feed keeps its 100 for the next cutting block.
         EXPECT_DOUBLE_EQ(M().DwellTime, 3.0);
         EXPECT_DOUBLE_EQ(M().ModalFeed, 100.0);
       }},
      {"L0 drills once when ignored",
       [] { gControllerSettings.ignoreCycleL0 = 1; },
       {"G81 X1. Z-5. R2. L0"},
       [] { EXPECT_EQ(M().CycleRepeat, 1); }},
      {"L0 drills not at all",
       [] {},
       {"G81 X1. Z-5. R2. L0"},
       [] { EXPECT_EQ(M().CycleRepeat, 0); }},
      {"a cycle block keeps its depth and R level apart",
       [] {},
       {"G00 Z50.", "G81 X1. Z-5. R2. F100."},
       [] {
         // The Z word of a cycle goes to CycleBottom and not to the block end: Z stays at 50, the
         // level at which the cycle was met, while X moves to 1.
         EXPECT_EQ(M().CannedCycle, 81);
         EXPECT_DOUBLE_EQ(M().CycleBottom, -5.0);
         EXPECT_DOUBLE_EQ(M().CycleRPoint, 2.0);
         EXPECT_DOUBLE_EQ(M().CycleInitialLevel, 50.0);
         EXPECT_DOUBLE_EQ(End()[2], 50.0);
         EXPECT_DOUBLE_EQ(End()[0], 1.0);
       }},
      {"G80 and a motion code end the cycle",
       [] {},
       {"G81 X1. Z-5. R2.", "G80"},
       [] {
         // Ending the cycle also clears its R level, so a later cycle cannot pick up the old 2.
         EXPECT_EQ(M().CannedCycle, 80);
         EXPECT_DOUBLE_EQ(M().CycleRPoint, 0.0);
       }},
      {"K repeats a cycle", [] {}, {"G81 X1. Z-5. R2. K3"}, [] { EXPECT_EQ(M().CycleRepeat, 3); }},
      {"feed table by one-character F words",
       [] {
         // In mode 2 a single-character F word is a table number, so F5 must yield the 250 stored
         // here rather than a feed of 5.
         gControllerSettings.feedrateMode = 2;
         gFeedTable.feed[5] = 250.0f;
       },
       {"G01 F5"},
       [] {
         EXPECT_DOUBLE_EQ(M().ModalFeed, 250.0);
         EXPECT_EQ(M().FeedNumber, 5);
       }},
      {"two-character F words are feeds in AUTO1",
       [] {
         // Entry 50 is filled with 1 as a trap: a result of 1 would show that the two-character
         // word had been looked up in the table.
         gControllerSettings.feedrateMode = 2;
         gFeedTable.feed[50] = 1.0f;
       },
       {"G01 F50"},
       [] { EXPECT_DOUBLE_EQ(M().ModalFeed, 50.0); }},
      {"an F number outside the table leaves the feed",
       [] { gControllerSettings.feedrateMode = 1; },
       {"G01 F4", "F5000"},
       [] { EXPECT_EQ(M().FeedNumber, 4); }},
      {"spindle words",
       [] {},
       {"S1200 M03"},
       [] {
         // One S word fills both the speed and the S code; M03 gives direction 1 and is also kept
         // as the current M code.
         EXPECT_DOUBLE_EQ(M().SpindleSpeed, 1200.0);
         EXPECT_EQ(M().SCode, 1200);
         EXPECT_EQ(M().SpindleDirection, 1);
         EXPECT_EQ(M().CurrentMCode, 3);
       }},
      {"rigid tapping speed",
       [] {},
       {"M29 S500"},
       [] {
         // After M29 the S word is the tapping speed. SCode remains 0, so no spindle command is
         // recorded for the block.
         EXPECT_EQ(M().RigidTap, 1);
         EXPECT_DOUBLE_EQ(M().TappingSpeed, 500.0);
         EXPECT_EQ(M().SCode, 0);
       }},
      {"an arc by radius",
       [] {},
       {"G02 X10. R5."},
       [] {
         // Form 2 is an arc given by R, form 1 one given by centre words. The start radius of 5
         // shows that the geometry was worked out from the R word.
         EXPECT_EQ(M().ArcForm, 2);
         EXPECT_DOUBLE_EQ(gCurrentMove.startRadius, 5.0);
       }},
      {"an arc by centre words",
       [] {},
       {"G03 X10. I5. J0"},
       [] {
         EXPECT_EQ(M().ArcForm, 1);
         EXPECT_EQ(M().CentreGiven, 1);
         EXPECT_DOUBLE_EQ(M().CentreWords[0], 5.0);
       }},
      {"centre words do not outlive their block",
       [] {},
       {"G03 X10. I5. J0", "G01 X1."},
       [] {
         // Both the flag and the value are cleared. A leftover I5. would otherwise give the next
         // arc a centre it never asked for.
         EXPECT_EQ(M().CentreGiven, 0);
         EXPECT_DOUBLE_EQ(M().CentreWords[0], 0.0);
       }},
      {"a reference return keeps the intermediate point apart",
       [] {},
       {"G00 X3. Y4. Z5.", "G91 G28 X0 Y0"},
       [] {
         // Kind 1 with index 0 is the first reference point, reached by G28; the G30 cases below
         // give index 2 for P3 and 1 for a P out of range.
         EXPECT_EQ(M().ReferenceReturn.kind, 1);
         EXPECT_EQ(M().ReferenceReturn.index, 0);
         // Under G91 the word X0 means no distance from X3, so the intermediate point is 3 and not
         // 0. Z has no word, so its given flag stays 0 and it takes no part in the return.
         EXPECT_DOUBLE_EQ(M().ReferenceReturn.intermediate[0], 3.0);
         EXPECT_EQ(M().ReferenceReturn.given[1], 1);
         EXPECT_EQ(M().ReferenceReturn.given[2], 0);
         EXPECT_DOUBLE_EQ(End()[0], 3.0);
       }},
      {"G30 P3 picks the third point",
       [] {},
       {"G30 P3 Z0"},
       [] { EXPECT_EQ(M().ReferenceReturn.index, 2); }},
      {"G30 P9 keeps the second point",
       [] {},
       {"G30 P9 Z0"},
       [] { EXPECT_EQ(M().ReferenceReturn.index, 1); }},
      {"length offset on and off",
       [] {
         // Geometry and wear add up: 100 + 0.5 = 100.5. The values are exact in float, so the
         // comparison needs no tolerance.
         gToolOffsetTables.hValue[1] = 100.0f;
         gToolOffsetTables.hWear[1] = 0.5f;
       },
       {"G43 H1"},
       [] {
         EXPECT_EQ(M().LengthCompDirection, 1);
         EXPECT_DOUBLE_EQ(M().LengthOffset, 100.5);
       }},
      {"G44 is negative",
       [] { gToolOffsetTables.hValue[2] = 10.0f; },
       {"H2 G44"},
       [] { EXPECT_DOUBLE_EQ(M().LengthOffset, -10.0); }},
      {"G49 with KEEP waits for the next axis word",
       [] {
         // With g49Mode 1 a G49 does not finish the cancel by itself; LengthCancelState records
         // how far it has come.
         gControllerSettings.g49Mode = 1;
         gToolOffsetTables.hValue[1] = 100.0f;
       },
       {"G43 H1", "G49 Z10."},
       [] {
         // The Z word in the same block as G49 does not count: the state stays 1, while the offset
         // value is already 0. An axis word in a later block brings state 2, as the next case
         // shows.
         EXPECT_EQ(M().LengthCancelState, 1);
         EXPECT_DOUBLE_EQ(M().LengthOffset, 0.0);
       }},
      {"G49 with KEEP, then an axis word",
       [] {
         gControllerSettings.g49Mode = 1;
         gToolOffsetTables.hValue[1] = 100.0f;
       },
       {"G43 H1", "G49", "Z10."},
       [] { EXPECT_EQ(M().LengthCancelState, 2); }},
      {"H0 cancels at once",
       [] { gToolOffsetTables.hValue[1] = 100.0f; },
       {"G43 H1", "H0"},
       [] {
         // H0 clears the direction as well as the value, with no waiting state as after G49 in the
         // KEEP mode.
         EXPECT_EQ(M().LengthCompDirection, 0);
         EXPECT_DOUBLE_EQ(M().LengthOffset, 0.0);
       }},
      {"an H number past the table is 0",
       [] {},
       {"G43 H5000"},
       [] {
         // 5000 is beyond the table, so the number is taken as 0 and never used as an index.
         EXPECT_EQ(M().HNumber, 0);
         EXPECT_DOUBLE_EQ(M().LengthOffset, 0.0);
       }},
      {"cutter radius from D",
       [] {
         // The wear is signed and is added to the radius: 5 + (-0.1) = 4.9. The sum comes from
         // floats, hence the tolerance of 1e-6 in the check.
         gToolOffsetTables.dValue[3] = 5.0f;
         gToolOffsetTables.dWear[3] = -0.1f;
       },
       {"G41 D3"},
       [] {
         EXPECT_EQ(M().RadiusCompDirection, 1);
         EXPECT_NEAR(M().RadiusCompValue, 4.9, 1e-6);
         EXPECT_EQ(M().CompensationState, 1);
       }},
      {"G42 then G40",
       [] { gToolOffsetTables.dValue[3] = 5.0f; },
       {"D3 G42", "G40"},
       [] {
         // State 2 marks a compensation being switched off, against 1 after G41 above; the
         // direction is 0 at once.
         EXPECT_EQ(M().RadiusCompDirection, 0);
         EXPECT_EQ(M().CompensationState, 2);
       }},
      {"a D number past the table is 0", [] {}, {"D1000"}, [] { EXPECT_EQ(M().DNumber, 0); }},
      {"D-CODE VALUE AUTO takes half the tool diameter",
       [] {
         // Tool 2 has diameter 8, so the radius is 4. It is taken from the current tool, whatever
         // D number the block names.
         gControllerSettings.dCodeValueAuto = 1;
         AllocToolTable(10);
         gToolTable.tools[2].defined = 1;
         gToolTable.tools[2].D = 8.0f;
         gCurrentToolNumber = 2;
       },
       {"G41 D7"},
       [] {
         // The result is also written into entry 7 of the D table, the one named by the word, and
         // overwrites what stood there.
         EXPECT_FLOAT_EQ(gToolOffsetTables.dValue[7], 4.0f);
         EXPECT_DOUBLE_EQ(M().RadiusCompValue, 4.0);
       }},
      {"scaling about the centre",
       [] {},
       {"G51 X10. P2.", "G01 X15."},
       [] {
         // The distance from the centre is doubled: 10 + (15 - 10) * 2 = 20. The programmed point
         // keeps the unscaled 15, so scaling is not applied twice to a position.
         EXPECT_EQ(M().ScalingOn, 1);
         EXPECT_DOUBLE_EQ(End()[0], 20.0);
         EXPECT_DOUBLE_EQ(M().LastProgrammedPoint[0], 15.0);
       }},
      {"scaling leaves an axis whose effect is off",
       [] { gControllerSettings.scaleEffect[0] = 0; },
       {"G51 X10. P2000", "G01 X15."},
       [] { EXPECT_DOUBLE_EQ(End()[0], 15.0); }},
      {"G50 ends scaling",
       [] {},
       {"G51 X10. P2.", "G50", "G01 X15."},
       [] { EXPECT_DOUBLE_EQ(End()[0], 15.0); }},
      {"a rotation angle without a point is in thousandths",
       [] {},
       {"G68 X1. Y2. R30000"},
       [] {
         // R30000 has no point: 30000 / 1000 = 30 degrees. The X and Y words set the centre and
         // are not a move.
         EXPECT_EQ(M().RotationState, 2);
         EXPECT_DOUBLE_EQ(M().Rotations[0].angle, 30.0);
         EXPECT_DOUBLE_EQ(M().Rotations[0].centre[0], 1.0);
         EXPECT_DOUBLE_EQ(M().Rotations[0].centre[1], 2.0);
       }},
      {"a rotation about an axis",
       [] {},
       {"G68 X0 Y0 Z0 I1 R45."},
       [] {
         // I1 names X as the axis, recorded as kind 1; an in-plane rotation has kind 0.
         EXPECT_EQ(M().Rotations[0].axisKind, 1);
         EXPECT_DOUBLE_EQ(M().Rotations[0].angle, 45.0);
       }},
      {"G69 asks to cancel the rotation", [] {}, {"G69"}, [] { EXPECT_EQ(M().RotationState, 3); }},
      {"mirror on two axes, one cancelled",
       [] {},
       {"G51.1 X0 Y5.", "G50.1 X0"},
       [] {
         // G50.1 is kept as 501, ten times the code, so that the decimal G codes fit an integer.
         // G50.1 X0 frees X alone, and mirroring stays on as long as another axis has it.
         EXPECT_EQ(M().CurrentGCode, 501);
         EXPECT_EQ(M().MirrorAxis[0], 0);
         EXPECT_EQ(M().MirrorAxis[1], 1);
         EXPECT_EQ(M().MirrorOn, 1);
         EXPECT_DOUBLE_EQ(M().MirrorCentre[1], 5.0);
       }},
      {"mirror cancelled on its last axis",
       [] {},
       {"G51.1 X0", "G50.1 X0"},
       [] { EXPECT_EQ(M().MirrorOn, 0); }},
      {"G10 L2 writes a work offset",
       [] {},
       {"G10 L2 P1 X-200."},
       [] {
         // P1 is the system in force, so the write reaches the current offset at once and not at
         // the next G54.
         EXPECT_DOUBLE_EQ(gWorkCoordinateTable.entry[1][0], -200.0);
         EXPECT_DOUBLE_EQ(gCurrentWorkOffset[0], -200.0);
         // The tool stays where it is: machine 0 is program 200 now.
         EXPECT_DOUBLE_EQ(End()[0], 200.0);
       }},
      {"G10 L2 of another system leaves the active origin",
       [] { gWorkCoordinateTable.entry[0][0] = 1.0; },
       {"G10 L2 P2 X-50.", "G10 L2 P0 X3."},
       [] {
         // Entry 2 is written without touching the active origin. P0 is the common entry added to
         // the active system: 3 replaces the 1 from the setup, and with entry 1 at 0 the origin
         // becomes 3.
         EXPECT_DOUBLE_EQ(gWorkCoordinateTable.entry[2][0], -50.0);
         EXPECT_DOUBLE_EQ(gCurrentWorkOffset[0], 3.0);
       }},
      {"G10 L20 writes the extended entries",
       [] {},
       {"G10 L20 P2 X5."},
       [] { EXPECT_DOUBLE_EQ(gWorkCoordinateTable.entry[8][0], 5.0); }},
      {"G10 past the table writes nothing",
       [] {},
       {"G10 L2 P300 X5.", "G10 L12 P1000 R5."},
       [] { EXPECT_EQ(M().OffsetWriteL, 0); }},
      {"G10 L12 writes D geometry, G91 L11 adds to H wear",
       [] { gToolOffsetTables.hWear[3] = 0.2f; },
       {"G10 L12 P3 R5.", "G91 G10 L11 P3 R0.1"},
       [] {
         // Without G91 the value replaces the entry. With it, R0.1 is added to the wear: 0.2 + 0.1
         // = 0.3.
         EXPECT_FLOAT_EQ(gToolOffsetTables.dValue[3], 5.0f);
         EXPECT_FLOAT_EQ(gToolOffsetTables.hWear[3], 0.3f);
       }},
      {"memory type A writes D and H geometry",
       [] { gControllerSettings.toolOffsetMemoryType = 1; },
       {"G10 P3 R5."},
       [] {
         // Type A has one memory for both uses, so a single G10 without L has to fill the D and
         // the H table alike.
         EXPECT_FLOAT_EQ(gToolOffsetTables.dValue[3], 5.0f);
         EXPECT_FLOAT_EQ(gToolOffsetTables.hValue[3], 5.0f);
       }},
      {"G55 keeps the tool where it is",
       [] {
         gWorkCoordinateTable.entry[1][0] = 0;
         gWorkCoordinateTable.entry[2][0] = 10.0;
         StartRun();
       },
       {"G00 X50.", "G55"},
       [] {
         // The tool does not move, only its coordinate changes: machine position 50 + 0, seen from
         // an origin at 10, is 50 - 10 = 40.
         EXPECT_EQ(M().WorkCoordinateIndex, 2);
         EXPECT_DOUBLE_EQ(End()[0], 40.0);
         EXPECT_DOUBLE_EQ(gCurrentWorkOffset[0], 10.0);
         // The tool position has to follow the new origin too; left at 50 it would stand for
         // another place of the machine.
         EXPECT_DOUBLE_EQ(gToolPosition.controlPoint[0], 40.0);
       }},
      {"incremental words after a work system change move by what they say",
       [] { gWorkCoordinateTable.entry[2][0] = 10.0; },
       {"G00 X50.", "G55", "G91 X5."},
       [] {
         // The increment starts from the converted 40 and gives 45. In machine coordinates that is
         // 45 + 10 = 55, exactly 5 beyond the 50 reached before G55.
         EXPECT_DOUBLE_EQ(End()[0], 45.0);
         EXPECT_DOUBLE_EQ(End()[0] + gCurrentWorkOffset[0], 55.0);
       }},
      {"G54.1 P2 is entry 8",
       [] { gWorkCoordinateTable.entry[8][1] = 3.0; },
       {"G54.1 P2"},
       [] {
         // Entries 1 to 6 belong to G54 to G59, so the extended system P2 is entry 6 + 2 = 8. G10
         // L20 P2 above writes to the same place.
         EXPECT_EQ(M().WorkCoordinateIndex, 8);
         EXPECT_DOUBLE_EQ(gCurrentWorkOffset[1], 3.0);
         // P is a system number here and must not be taken for a dwell.
         EXPECT_DOUBLE_EQ(M().DwellTime, 0.0);
       }},
      {"G53 words are machine coordinates",
       [] {
         // The origin lies at machine Z -300, so machine Z0 is program 0 - (-300) = 300.
         gWorkCoordinateTable.entry[1][2] = -300.0;
         StartRun();
       },
       {"G53 Z0"},
       [] {
         EXPECT_DOUBLE_EQ(End()[2], 300.0);
         EXPECT_EQ(M().MachineCoordinateBlock, 1);
         EXPECT_EQ(M().AxisWordInBlock, 1);
       }},
      {"G52 fills the local shift",
       [] {},
       {"G52 X5. Y-2."},
       [] {
         // The shift goes into the local entry of the system in force, here number 1, and leaves
         // those of the other systems as they are.
         EXPECT_DOUBLE_EQ(gLocalCoordinateTable.entry[1][0], 5.0);
         EXPECT_DOUBLE_EQ(gLocalCoordinateTable.entry[1][1], -2.0);
         EXPECT_EQ(M().LocalShiftBlock, 1);
       }},
      {"an unclosed comment ends the block",
       [] {},
       {"G01 X1. (NOTE Y5."},
       [] {
         // The missing bracket hides the rest of the block, so Y5. is not read; words before it
         // stay valid.
         EXPECT_DOUBLE_EQ(End()[0], 1.0);
         EXPECT_DOUBLE_EQ(End()[1], 0.0);
       }},
      {"words after a comment are read",
       [] {},
       {"(NOTE X9.) G01 X1."},
       [] { EXPECT_DOUBLE_EQ(End()[0], 1.0); }},
      {"a number text over 79 characters is ignored",
       [] {},
       {"G01 X" + std::string(90, '1') + " Y2."},
       [] {
         // The over-long X word is dropped as a whole instead of being cut to a shorter number,
         // and reading goes on behind it with Y2.
         EXPECT_DOUBLE_EQ(End()[0], 0.0);
         EXPECT_DOUBLE_EQ(End()[1], 2.0);
       }},
      {"lower-case letters are no words",
       [] {},
       {"g01 x5."},
       [] { EXPECT_DOUBLE_EQ(End()[0], 0.0); }},
      {"sequence and program numbers",
       [] {},
       {"N120 O77 G00"},
       [] {
         EXPECT_EQ(M().SequenceNumber, 120);
         EXPECT_EQ(M().ProgramNumber, 77);
       }},
      {"a tool word selects the tool",
       [] {},
       {"T12 M06"},
       [] {
         EXPECT_EQ(M().ProgrammedTool, 12);
         EXPECT_EQ(M().SelectedTool, 12);
         EXPECT_EQ(M().CurrentMCode, 6);
       }},
      {"a T word split into tool and length offset",
       [] {
         // With two split digits T1203 comes apart as 1203 / 100 = 12 for the tool and the
         // remainder 3 for the length offset.
         gMachineSettings.atcType = kAtcDirect;
         gMachineSettings.tWordSplit = 4;
         gMachineSettings.tWordSplitDigits = 2;
         gToolOffsetTables.hValue[3] = 120.0f;
       },
       {"T1203"},
       [] {
         // The tool number is what is left after the split, never the full 1203, and the offset is
         // switched on without a G43.
         EXPECT_EQ(M().SelectedTool, 12);
         EXPECT_EQ(M().ProgrammedTool, 12);
         EXPECT_EQ(M().HNumber, 3);
         EXPECT_EQ(M().LengthCompDirection, 1);
         EXPECT_DOUBLE_EQ(M().LengthOffset, 120.0);
       }},
      {"a split T word with offset 0 cancels the length",
       [] {
         gMachineSettings.tWordSplit = 4;
         gMachineSettings.tWordSplitDigits = 2;
         gToolOffsetTables.hValue[3] = 120.0f;
       },
       {"T1203", "T1200"},
       [] {
         // T1200 keeps tool 12, but its offset part is 0, which cancels the 120 set by the block
         // before, as an H0 would.
         EXPECT_EQ(M().SelectedTool, 12);
         EXPECT_EQ(M().LengthCompDirection, 0);
         EXPECT_DOUBLE_EQ(M().LengthOffset, 0.0);
       }},
      {"a jump in memory mode",
       [] { gControllerSettings.memoryRunMode = 1; },
       {"GOTO 30"},
       [] { EXPECT_EQ(M().GotoTarget, 30); }},
      {"a conditional jump is not taken",
       [] { gControllerSettings.memoryRunMode = 1; },
       {"IF [#1 EQ 1] GOTO 30"},
       [] { EXPECT_EQ(M().GotoTarget, -1); }},
      {"program end in memory mode",
       [] { gControllerSettings.memoryRunMode = 1; },
       {"M30 X5."},
       [] {
         // In memory mode M30 ends the program and the rest of its block: the X5. behind it is not
         // executed.
         EXPECT_EQ(gNcReadState.EndState, 2);
         EXPECT_DOUBLE_EQ(End()[0], 0.0);
       }},
      {"program end words outside memory mode",
       [] {},
       {"M30"},
       [] { EXPECT_EQ(gNcReadState.EndState, 0); }},
      {"a macro call stops the block",
       [] {},
       {"G65 P9000 X5."},
       [] { EXPECT_DOUBLE_EQ(End()[0], 0.0); }},
      {"return levels", [] {}, {"G99"}, [] { EXPECT_EQ(M().ReturnLevelMode, 0); }},
  };
  for (const BlockCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Undoes whatever the last case changed in settings and tables. Without it decimal mode 3 of
    // the second case would turn the X12345 of the third into 12345 instead of 1.2345.
    Restart();
    c.setup();
    // Comes after setup, since settings such as the plane table are taken over at the reset.
    ResetInterpreter();
    ParseAll(c.blocks);
    c.check();
  }
}

// The OSP loop sets family and dialect after the restart and ahead of setup, so a case may still
// change them and the reset sees the final values.
TEST_F(BlockParserTest, OspDialect) {
  const std::vector<BlockCase> cases = {
      {"cycle codes above 200",
       [] {},
       {"G283 X1. Z-5. R2."},
       [] { EXPECT_EQ(M().CannedCycle, 83); }},
      {"return levels by M codes", [] {}, {"M53"}, [] { EXPECT_EQ(M().ReturnLevelMode, 2); }},
      {"NCYL is a positioning-only cycle block",
       [] {},
       {"G81 X1. Z-5. R2.", "NCYL X5."},
       [] {
         // NCYL moves to X5. without drilling there; the flag is what tells such a block from a
         // normal repeat of the cycle.
         EXPECT_EQ(M().OspCylinder, 1);
         EXPECT_DOUBLE_EQ(End()[0], 5.0);
       }},
      {"G71 Z sets the return level",
       [] {},
       {"G71 Z30."},
       [] {
         // The Z word sets the level to return to, so it lands in CycleInitialLevel and is not a
         // move.
         EXPECT_DOUBLE_EQ(M().CycleInitialLevel, 30.0);
         EXPECT_EQ(M().OspReturnZ, 0);
       }},
      {"G56 switches the length offset on",
       [] { gToolOffsetTables.hValue[4] = 50.0f; },
       {"G56 H4"},
       [] { EXPECT_DOUBLE_EQ(M().LengthOffset, 50.0); }},
      {"G53 cancels the length offset",
       [] { gToolOffsetTables.hValue[4] = 50.0f; },
       {"G56 H4", "G53"},
       [] { EXPECT_EQ(M().LengthCompDirection, 0); }},
      {"G15 H selects a work entry alone",
       [] {
         // The common entry is given 100 on purpose: G15 H3 must yield the 7 of entry 3 alone,
         // where a sum would show as 107.
         gWorkCoordinateTable.entry[0][0] = 100.0;
         gWorkCoordinateTable.entry[3][0] = 7.0;
       },
       {"G15 H3"},
       [] {
         EXPECT_EQ(M().WorkCoordinateIndex, 3);
         EXPECT_DOUBLE_EQ(gCurrentWorkOffset[0], 7.0);
         // The selection mark is back at 0 after the block, so an H word in a later block is not
         // read as a work system again.
         EXPECT_EQ(M().OspWorkSelect, 0);
       }},
      {"the K word of G83 is its clearance",
       [] {},
       {"G83 X1. Z-5. R2. K0.5"},
       [] {
         // The same letter is a repeat count in the default dialect, where K3 drills three times.
         // Here it must leave the count at 1.
         EXPECT_DOUBLE_EQ(M().OspCycle.k, 0.5);
         EXPECT_EQ(M().CycleRepeat, 1);
       }},
  };
  for (const BlockCase& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    gControllerSettings.controllerFamily = kFamilyOsp;
    gControllerSettings.ospDialect = 1;
    c.setup();
    ResetInterpreter();
    ParseAll(c.blocks);
    c.check();
  }
}

// The Heidenhain table runs in the same way as the OSP one. Some of its rules are the opposite of
// the default family's: centre words outlive their block, and L does not set a repeat count.
TEST_F(BlockParserTest, HeidenhainDialect) {
  const std::vector<BlockCase> cases = {
      {"TOOL CALL selects a tool",
       [] {},
       {"TOOL CALL 5 Z S3000"},
       [] { EXPECT_EQ(M().SelectedTool, 5); }},
      {"a semicolon starts a comment",
       [] {},
       {"G01 X1. ; Y5."},
       [] {
         EXPECT_DOUBLE_EQ(End()[0], 1.0);
         EXPECT_DOUBLE_EQ(End()[1], 0.0);
       }},
      {"centre words stay for later blocks",
       [] {},
       {"G02 X1. I5.", "G01 Y1."},
       [] { EXPECT_DOUBLE_EQ(M().CentreWords[0], 5.0); }},
      {"cycle definition and call",
       [] {},
       {"G83 P01 2. P02 -10. P03 3. P04 500 P05 150.", "M99"},
       [] {
         // G83 with P01 to P05 only defines the cycle; M99 in the next block calls it. The P04
         // value has no point and is in thousandths: 500 / 1000 = 0.5. P05 becomes the feed of the
         // move.
         EXPECT_EQ(M().CannedCycle, 83);
         EXPECT_DOUBLE_EQ(M().HeidenhainParameters.clearance, 2.0);
         EXPECT_DOUBLE_EQ(M().HeidenhainParameters.depth, -10.0);
         EXPECT_DOUBLE_EQ(M().HeidenhainParameters.plunge, 3.0);
         EXPECT_DOUBLE_EQ(M().HeidenhainParameters.dwell, 0.5);
         EXPECT_DOUBLE_EQ(gCurrentMove.feed, 150.0);
         // M99 is used up as the cycle call, so it is not left behind as an M code, where it could
         // pass for a subprogram end.
         EXPECT_EQ(M().CurrentMCode, 0);
       }},
      {"the cutter radius comes from the current tool",
       [] {
         // The table must be allocated before an entry is written. The radius is half the
         // diameter, 6 / 2 = 3, with no D word needed.
         AllocToolTable(10);
         gCurrentToolNumber = 4;
         gToolTable.tools[4].defined = 1;
         gToolTable.tools[4].D = 6.0f;
       },
       {"G41"},
       [] { EXPECT_DOUBLE_EQ(M().RadiusCompValue, 3.0); }},
      {"repeat counts are always 1", [] {}, {"L5"}, [] { EXPECT_EQ(M().CycleRepeat, 1); }},
  };
  for (const BlockCase& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    gControllerSettings.controllerFamily = kFamilyHeidenhain;
    gControllerSettings.heidenhainDialect = 1;
    c.setup();
    ResetInterpreter();
    ParseAll(c.blocks);
    c.check();
  }
}

TEST_F(BlockParserTest, SiemensToolNames) {
  gControllerSettings.siemensDialect = 1;
  ASSERT_EQ(AllocToolTable(10), 1);
  // Two tools whose names differ only in case: the search ignores case, so the lower number wins,
  // even over the exact spelling in slot 5.
  gToolTable.tools[3].defined = 1;
  gToolTable.tools[3].name = "endmill";
  gToolTable.tools[5].defined = 1;
  gToolTable.tools[5].name = "ENDMILL";
  Parse("T=\"ENDMILL\" X5.");
  EXPECT_EQ(M().SelectedTool, 3);
  // A block that selects a tool by name does not go on to its axis words, so X5. has no effect.
  EXPECT_DOUBLE_EQ(End()[0], 0.0);
  Parse("T = \"DRILL\"");
  // An unknown name gives tool 0 and does not leave the tool selected before in place.
  EXPECT_EQ(M().SelectedTool, 0);
  Parse("T7");
  EXPECT_EQ(M().SelectedTool, 7);
  // The name has to match over its whole length; the first six letters of ENDMILL are not enough.
  EXPECT_EQ(FindToolByName("ENDMIL", 6), 0);
}

TEST_F(BlockParserTest, NumberReadersFollowTheDecimalRules) {
  double v = 0;
  int end = 0;
  // The readers take the position of the word's letter: X is at 0, Y at 6 and P at 11.
  const char* text = "X1234 Y1.5 P2500\n";
  ASSERT_EQ(ReadWordValue(text, 0, &v, &end), 1);
  EXPECT_DOUBLE_EQ(v, 1234.0);
  // The digits end at 5, and the returned position is past the blank, at the next word's letter.
  EXPECT_EQ(end, 6);
  ASSERT_EQ(ReadCoordinateValue(text, 0, &v, nullptr), 1);
  // The same text gives 1234 as a plain word and 1234 / 1000 = 1.234 as a coordinate, so the
  // caller's choice of reader fixes the unit.
  EXPECT_DOUBLE_EQ(v, 1.234);
  ASSERT_EQ(ReadTimeValue(text, 11, &v, nullptr), 1);
  EXPECT_DOUBLE_EQ(v, 2.5);
  ASSERT_EQ(ReadMilliValue(text, 6, &v, nullptr), 1);
  EXPECT_DOUBLE_EQ(v, 1.5);
  ASSERT_EQ(ReadScaledValue(text, 0, 100000, &v, nullptr), 1);
  // The divisor is passed in by the caller: 1234 / 100000 = 0.01234.
  EXPECT_DOUBLE_EQ(v, 0.01234);
  // Set directly, without a reset, because the readers look at the working mode of the modal state
  // and not at the controller setting.
  gInterpreterModalState.WorkingDecimalMode = 3;
  ASSERT_EQ(ReadTimeValue(text, 11, &v, nullptr), 1);
  EXPECT_DOUBLE_EQ(v, 2500.0);
  // A second decimal point ends the conversion; the check of the reader
  // reports it when CHECK CHAR is on.
  ASSERT_EQ(ReadWordValue("X1.2.3\n", 0, &v, nullptr), 1);
  EXPECT_DOUBLE_EQ(v, 1.2);
}

TEST_F(BlockParserTest, RoundToUnitRoundsHalvesAwayFromZero) {
  EXPECT_EQ(RoundToUnit(0.0), 0);
  // 1.0005 mm is 1000.5 increments of 0.001. The half goes up to 1001, and for the negative value
  // down to -1001.
  EXPECT_EQ(RoundToUnit(1.0005), 1001);
  EXPECT_EQ(RoundToUnit(-1.0005), -1001);
  // The result is held at the largest int, because converting an out-of-range double to int is
  // undefined.
  EXPECT_EQ(RoundToUnit(1e300), 2147483647);
  gControllerSettings.unitResolution = 100;
  // With 100 increments per millimetre: 0.126 * 100 = 12.6, rounded to 13.
  EXPECT_EQ(RoundToUnit(0.126), 13);
}

}  // namespace
}  // namespace korvel::test

namespace korvel::test {
namespace {

// Offset numbers at the end of the int range name no entry: nothing is
// written and the work system in force stays.
TEST_F(BlockParserTest, OffsetNumbersAtTheIntLimitNameNoEntry) {
  // Numbers are taken as written, so P keeps its full value. An extended system is entry 6 + P, a
  // sum that would overflow an int here, so the range has to be checked before adding.
  gControllerSettings.decimalPointMode = 3;
  StartRun();
  // P stands before L20 as well as after it, since the meaning of P depends on a word that may not
  // have been read yet.
  for (const char* block : {"G10 L20 P2147483647 X5.", "G10 P2147483647 L20 Y5.",
                            "G10 L2 P2147483647 Z5.", "G54 P2147483647", "G54.1 P2147483647"}) {
    SCOPED_TRACE(block);
    Parse(block);
    EXPECT_EQ(M().WorkCoordinateIndex, 1);
    // The whole table is compared, as a wrapped index could hit any entry. Nothing is reset
    // between the blocks, so a stray write also fails the later rounds.
    for (const auto& entry : gWorkCoordinateTable.entry) {
      for (double v : entry) ASSERT_EQ(v, 0.0);
    }
  }
}

// A number no field can hold is an NC error, never an infinity (that the
// write-back would write as "inf") nor a silent 0.
TEST_F(BlockParserTest, NumbersBeyondTheirFieldAreAnNcError) {
  // The offsets are floats: 40 digits with a point, or 45 without (which
  // are divided by the increment), are more than they hold, and so is a sum.
  const std::string cases[] = {"G10 L12 P1 R" + std::string(40, '9') + ".",
                               "G10 L12 P1 R-" + std::string(45, '9'),
                               "G91 G10 L11 P1 R1" + std::string(38, '0') + "."};
  // A float ends near 3.4e38. The first value is about 1e40, the second about 1e45 / 1000 = 1e42,
  // and the third fits by itself but not when added to the wear.
  for (const std::string& block : cases) {
    SCOPED_TRACE(block);
    ResetNcErrors();
    gToolOffsetTables.dValue[1] = 2.0f;
    // Close to the limit on purpose: 3e38 + 1e38 = 4e38 is too large, though both terms are valid
    // floats.
    gToolOffsetTables.hWear[1] = 3e38f;
    StartRun();
    Parse(block.c_str());
    EXPECT_EQ(gNcErrorCode, kNcErrorNumberRange);
    // Exact equality is meant: a refused value must leave the entries untouched, neither clipped
    // to the largest float nor set to 0.
    EXPECT_EQ(gToolOffsetTables.dValue[1], 2.0f);
    EXPECT_EQ(gToolOffsetTables.hWear[1], 3e38f);
    EXPECT_TRUE(std::isfinite(End()[0]));
  }
  char text[128];
  // The language is looked up at each call, so the same error code is formatted twice. The number
  // 12 passed in appears as the line in both texts.
  gShellShared.englishUi = 1;
  FormatNcErrorMessage(kNcErrorNumberRange, text, sizeof text, "", 12);
  EXPECT_STREQ(text, "Number Out of Range!(12Line)");
  gShellShared.englishUi = 0;
  FormatNcErrorMessage(kNcErrorNumberRange, text, sizeof text, "", 12);
  EXPECT_STREQ(text, "数値が範囲を超えています!(12行)");
}

// Any text at all: the parser stays inside its buffers, keeps its positions
// finite and its nesting within bounds, in every family.
TEST_F(BlockParserTest, ArbitraryTextIsHarmless) {
  // Holds a real subprogram, so that M198 P1 below can open a file and nesting really grows.
  TempDir dir;
  dir.Write("O1", "X1.\nM99\n");
  static const char kAlphabet[] =
      "GXYZIJKMTDFHLNOPQRS0123456789.-+ ()<>\"=;/#CALTOOLGOTORTSNCY\t\r\0";
  // A fixed seed repeats the same blocks on every run, so a failure can be reproduced. The shift
  // drops the low bits, which have short periods in a generator of this kind.
  std::uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  const int families[] = {kFamilyDefault, kFamilyOsp, kFamilyHeidenhain};
  for (int family : families) {
    SCOPED_TRACE(family);
    Restart();
    gControllerSettings.controllerFamily = family;
    gControllerSettings.ospDialect = family == kFamilyOsp;
    gControllerSettings.heidenhainDialect = family == kFamilyHeidenhain;
    gControllerSettings.siemensDialect = family == kFamilyDefault;
    // Memory mode brings jumps and program ends into play, which the parser passes over otherwise.
    gControllerSettings.memoryRunMode = 1;
    // The path gives the folder in which subprograms are looked for; main.nc itself is not
    // created.
    SetNcProgramPath(dir.File("main.nc"));
    ResetInterpreter();
    for (int n = 0; n < 3000; ++n) {
      std::string block;
      const int length = static_cast<int>(next() % 120);
      // Subtracting 1 leaves out the literal's own terminator but keeps the written \0, so some
      // blocks end early for the parser, without their newline.
      for (int k = 0; k < length; ++k) block += kAlphabet[next() % (sizeof(kAlphabet) - 1)];
      // Random letters would hardly ever spell a call, so about one block in 50 is replaced by
      // one.
      if (next() % 50 == 0) block = "M198 P1";
      // A digit run far above the 79 characters a number may have; with the newline the block is
      // 1023 characters long.
      if (next() % 200 == 0) block = std::string(1022, '9');
      block += '\n';
      ClearPerBlockFields();
      ParseBlock(block.c_str());
      for (double v : gCurrentMove.blockEnd) ASSERT_TRUE(std::isfinite(v)) << block;
      ASSERT_GE(gNcReadState.SubDepth, 0);
      ASSERT_LE(gNcReadState.SubDepth, kMaxSubprogramDepth);
      ASSERT_LT(std::strlen(M().GotoName), static_cast<size_t>(kGotoNameSize));
      // At the limit the levels are closed, so that the remaining rounds go on testing new calls
      // instead of staying at full depth.
      if (gNcReadState.SubDepth == kMaxSubprogramDepth) CloseAllSubprogramLevels();
      // Errors are expected from such text and are not checked; the code is cleared so that one
      // bad block does not affect the next.
      gNcErrorCode = 0;
    }
  }
}

}  // namespace
}  // namespace korvel::test
