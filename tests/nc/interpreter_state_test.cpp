/*
 * Checks the interpreter's state between and around blocks: how a plane is selected, what a reset
 * clears or keeps, how one block's state is saved and restored, how scaling is applied and how
 * errors are recorded and worded. The state lives in globals, so the tests write values straight
 * into them, call one service and read the globals back. ResetInterpreter is the common thread: it
 * takes its start values from the settings, the work coordinate table and the tool position, so
 * these are filled in before it is called.
 */
#include "nc/nc_services.h"
#include "nc_fixture.h"
#include "settings/services/nc_shared.h"
#include "settings/services/shell_services.h"
#include "settings/tools/tool_table.h"

namespace korvel::test {
namespace {

using InterpreterStateTest = NcTest;

// SelectPlane reads Plane as the programmed code and replaces it with a table entry: 17 takes slot
// 0, 18 slot 1 and anything else slot 2, which is why 20 and -17 both end at 19. The axes follow
// the entry's absolute value, not the programmed code: with {18, 17, 19}, a programmed 17 gives
// plane 18 and its axes {2, 0, 1}. A negative entry keeps its sign in Plane.
TEST_F(InterpreterStateTest, SelectPlaneMapsThroughThePlaneTable) {
  struct Case {
    int table[3];
    int programmed;
    int plane;
    // First plane axis, second plane axis, then the normal; plane 18 is Z, X with Y as normal,
    // hence {2, 0, 1}.
    int axes[3];
  };
  const Case cases[] = {
      {{17, 18, 19}, 17, 17, {0, 1, 2}},   {{17, 18, 19}, 18, 18, {2, 0, 1}},
      {{17, 18, 19}, 19, 19, {1, 2, 0}},   {{17, 18, 19}, 20, 19, {1, 2, 0}},
      {{17, -18, 19}, 18, -18, {2, 0, 1}}, {{-17, 18, 19}, 17, -17, {0, 1, 2}},
      {{18, 17, 19}, 17, 18, {2, 0, 1}},   {{17, 18, -19}, 19, -19, {1, 2, 0}},
      {{17, 18, 19}, -17, 19, {1, 2, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.programmed);
    for (int k = 0; k < 3; ++k) gControllerSettings.planeCodeTable[k] = c.table[k];
    // Set again for each case, because SelectPlane overwrites its own input.
    gInterpreterModalState.Plane = c.programmed;
    SelectPlane();
    EXPECT_EQ(M().Plane, c.plane);
    EXPECT_EQ(M().PlaneAxis1, c.axes[0]);
    EXPECT_EQ(M().PlaneAxis2, c.axes[1]);
    EXPECT_EQ(M().NormalAxis, c.axes[2]);
  }
}

TEST_F(InterpreterStateTest, ResetStartsEveryRunTheSameWay) {
  gControllerSettings.initialPlane = 18;
  gControllerSettings.returnLevelMode = 0;
  gControllerSettings.decimalPointMode = 3;
  // Entry 0 is added to the selected entry 1, so the work offset at the start is 1 + 10 = 11. The
  // tool at X5 in program coordinates is then at 5 + 11 = 16 in machine coordinates.
  gWorkCoordinateTable.entry[0][0] = 1.0;
  gWorkCoordinateTable.entry[1][0] = 10.0;
  gToolPosition.controlPoint[0] = 5.0;
  gToolPosition.controlPoint[2] = 100.0;
  ASSERT_EQ(AllocToolTable(5), 1);
  gToolTable.tools[0].type = kToolBall;

  InterpreterModalState& m = gInterpreterModalState;
  // Each of these is set to a value that differs from the one expected after the reset, so a field
  // the reset misses makes the test fail.
  m.Incremental = 1;
  m.CannedCycle = 81;
  m.ScalingOn = 1;
  m.RotationCount = 2;
  m.GotoTarget = 5;
  m.LengthOffset = 3;
  m.G92Shift[0] = 4;
  gLocalCoordinateTable.entry[3][1] = 2;
  gNcErrorCode = 4;
  gSaveWorkEachProcess = 1;
  gRadiusOffsetAlarmActive = 1;

  ResetInterpreter();
  EXPECT_EQ(m.Plane, 18);
  EXPECT_EQ(m.NormalAxis, 1);
  EXPECT_EQ(m.Incremental, 0);
  EXPECT_EQ(m.CannedCycle, 80);
  EXPECT_EQ(m.HeidenhainCycle, 80);
  EXPECT_EQ(m.ScalingOn, 0);
  EXPECT_EQ(m.RotationCount, 0);
  EXPECT_EQ(m.GotoTarget, -1);
  EXPECT_EQ(m.LengthOffset, 0);
  EXPECT_EQ(m.G92Shift[0], 0);
  EXPECT_EQ(gLocalCoordinateTable.entry[3][1], 0);
  EXPECT_EQ(m.ReturnLevelMode, 0);
  EXPECT_EQ(m.WorkingDecimalMode, 3);
  EXPECT_EQ(m.WorkCoordinateIndex, 1);
  EXPECT_DOUBLE_EQ(gCurrentWorkOffset[0], 11.0);
  EXPECT_DOUBLE_EQ(m.LastProgrammedPoint[0], 5.0);
  EXPECT_DOUBLE_EQ(gCurrentMove.blockEnd[2], 100.0);
  EXPECT_DOUBLE_EQ(m.ProgramStartPoint[2], 100.0);
  EXPECT_DOUBLE_EQ(m.ProgramStartPoint[0], 16.0);  // machine coordinates
  EXPECT_DOUBLE_EQ(gToolPosition.previousControlPoint[0], 5.0);
  EXPECT_DOUBLE_EQ(gRunStartWorkOffset[0], 11.0);
  EXPECT_EQ(gNcErrorCode, 0);
  EXPECT_EQ(gSaveWorkEachProcess, 0);
  EXPECT_EQ(gRadiusOffsetAlarmActive, 0);
  // The tool table is cleared here because gWholeFileToolsDefined is not set; with it set, the
  // tools survive the reset.
  EXPECT_EQ(gToolTable.tools[0].type, -1);
  EXPECT_EQ(gNcReadState.StartCodeSeen, 1);
}

// What lasts across runs (offset numbers, cycle levels, the arc form, the
// scaling factors) is not the run's to reset.
TEST_F(InterpreterStateTest, ResetKeepsWhatLastsAcrossRuns) {
  InterpreterModalState& m = gInterpreterModalState;
  m.DNumber = 3;
  m.CycleBottom = -5;
  m.ArcForm = 2;
  m.ScaleFactor = 2;
  // Scaling is switched on so that both halves show: the factor of 2 stays, but the switch goes
  // back to 0 and the next run starts unscaled.
  m.ScalingOn = 1;
  ResetInterpreter();
  EXPECT_EQ(m.DNumber, 3);
  EXPECT_DOUBLE_EQ(m.CycleBottom, -5);
  EXPECT_EQ(m.ArcForm, 2);
  EXPECT_DOUBLE_EQ(m.ScaleFactor, 2);
  EXPECT_EQ(m.ScalingOn, 0);
}

// Reading ahead parses later blocks over the current one; its own part of
// the modal state comes back with one copy, and what the later blocks made
// modal stays.
TEST_F(InterpreterStateTest, ABlockIsSavedAndRestoredByOneCopy) {
  ResetInterpreter();
  Parse("N10 T5 M06 S800");
  // A copy by value, taken before the next Parse overwrites the block part in place.
  const BlockModalState saved = M().Block();
  Parse("N20 G91 G01 Y2. F100");
  // These two make sure that the second block really replaced the first one's values; otherwise
  // the checks after the restore would prove nothing.
  ASSERT_EQ(M().SequenceNumber, 20);
  ASSERT_EQ(M().AxisWordSeen[1], 1);
  // Block() gives access to the block part alone, so the assignment leaves the rest of the modal
  // state as N20 set it. That is why Incremental stays 1 and ModalFeed 100 below, while
  // CurrentGCode returns to 0, N10 having no G word.
  gInterpreterModalState.Block() = saved;
  EXPECT_EQ(M().SequenceNumber, 10);
  EXPECT_EQ(M().ProgrammedTool, 5);
  EXPECT_EQ(M().CurrentMCode, 6);
  EXPECT_EQ(M().SCode, 800);
  EXPECT_EQ(M().CurrentGCode, 0);
  EXPECT_EQ(M().AxisWordSeen[1], 0);
  EXPECT_EQ(M().Incremental, 1);
  EXPECT_DOUBLE_EQ(M().ModalFeed, 100);
}

TEST_F(InterpreterStateTest, ResetLeavesTheLevelsOfAnAbortedRun) {
  TempDir dir;
  dir.Write("O1", "X1.\n");
  SetNcProgramPath(dir.File("main.nc"));
  // Looks for O1 in the folder of the program path. Only the path of main.nc is needed for that;
  // the test writes no such file.
  ASSERT_EQ(EnterNumberedFileSubprogram(1), 1);
  ResetInterpreter();
  EXPECT_EQ(gNcReadState.SubDepth, 0);
  EXPECT_FALSE(gNcReadState.Levels[0].SubFile);
}

TEST_F(InterpreterStateTest, ResetKeepsToolsThePluginDefinedForTheFile) {
  ASSERT_EQ(AllocToolTable(5), 1);
  gToolTable.tools[0].type = kToolBall;
  gWholeFileToolsDefined = 1;
  ResetInterpreter();
  // The counterpart of the first reset test, which expects type -1 for the same tool without the
  // flag.
  EXPECT_EQ(gToolTable.tools[0].type, kToolBall);
}

TEST_F(InterpreterStateTest, StartCodeAndFamiliesAtReset) {
  gControllerSettings.endOfRecordChar = '%';
  gControllerSettings.controllerFamily = kFamilyOsp;
  gWorkCoordinateTable.entry[0][1] = 7.0;
  gWorkCoordinateTable.entry[1][1] = 50.0;
  ResetInterpreter();
  EXPECT_EQ(gNcReadState.StartCodeSeen, 0);
  EXPECT_EQ(M().WorkCoordinateIndex, 0);
  // With index 0 only entry 0 counts: the offset is 7, not 7 + 50 = 57.
  EXPECT_DOUBLE_EQ(gCurrentWorkOffset[1], 7.0);

  // The end-of-record character is still '%', so the change to StartCodeSeen 1 comes from the hook
  // alone.
  gNcServiceHooks.readerPluginSelected = [] { return 1; };
  ResetInterpreter();
  EXPECT_EQ(gNcReadState.StartCodeSeen, 1);
}

TEST_F(InterpreterStateTest, ScalingHonoursTheAxisEffect) {
  InterpreterModalState& m = gInterpreterModalState;
  m.ScalingOn = 1;
  m.UniformScale = 1;
  m.ScaleFactor = 2;
  m.ScalingCentre[0] = 10;
  double v = 15;
  ScaleAxis(0, &v);
  // Scaled about the centre: 10 + (15 - 10) * 2 = 20.
  EXPECT_DOUBLE_EQ(v, 20);
  gControllerSettings.scaleEffect[1] = 0;
  double point[3] = {15, 15, 15};
  double out[3];
  ScaleAxes(0, 1, 2, point, out);
  EXPECT_DOUBLE_EQ(out[0], 20);
  EXPECT_DOUBLE_EQ(out[1], 15);
  EXPECT_DOUBLE_EQ(out[2], 15);
  m.UniformScale = 0;
  m.AxisScaleFactors[2] = 3;
  ScaleAxes(2, 0, 1, point, out);
  // Results are stored in the order of the axis arguments, so out[0] belongs to axis 2 here: 15 *
  // 3 = 45 about a centre of 0.
  EXPECT_DOUBLE_EQ(out[0], 45);
  // A G92 block takes its coordinates unscaled, so the same call now hands back 15.
  m.CurrentGCode = 92;
  ScaleAxes(2, 0, 1, point, out);
  EXPECT_DOUBLE_EQ(out[0], 15);
}

TEST_F(InterpreterStateTest, TheSettingsReadersReachTheInterpreterThroughTheHooks) {
  gControllerSettings.planeCodeTable[1] = -18;
  ApplyInitialPlane(18);
  EXPECT_EQ(M().Plane, -18);
  SetWorkCoordinateIndex(0);
  EXPECT_EQ(M().WorkCoordinateIndex, 0);

  TempDir dir;
  dir.Write("O1", "X1.\n");
  SetNcProgramPath(dir.File("main.nc"));
  ASSERT_EQ(EnterNumberedFileSubprogram(1), 1);
  ASSERT_EQ(gNcReadState.SubDepth, 1);
  // Freeing the program also has to leave an open subprogram: depth, file and folder are checked
  // because a leftover level would point into a program that is gone.
  FreeNcProgramImage();
  EXPECT_EQ(gNcReadState.SubDepth, 0);
  EXPECT_FALSE(gNcReadState.Levels[0].SubFile);
  EXPECT_STREQ(gNcReadState.SubFolder, "");
}

TEST_F(InterpreterStateTest, ErrorTextsInBothLanguages) {
  struct Case {
    int code;
    const char* text;
    int line;
    const char* english;
    const char* japanese;
  };
  const Case cases[] = {
      {1, "", 0, "G02/G03 IJK Error - Invalid IJK Value.",
       "G02/G03 IJK エラー - IJK の値が正しくありません。"},
      {2, "", 0, "Zero Feedrate!", "送り速度が 0 です!"},
      {3, "%", 0, "Start Code(%) is Not Found !", "スタートコード(%)が見つかりません!"},
      {6, "", 42, "Over Offset - Reverse Arc!(42Line)",
       "オーバーオフセット - 円弧が反転します!(42行)"},
  };
  char buf[200];
  for (const Case& c : cases) {
    // The language is read at each call, so switching the flag between two calls is enough.
    gShellShared.englishUi = 1;
    FormatNcErrorMessage(c.code, buf, sizeof(buf), c.text, c.line);
    EXPECT_STREQ(buf, c.english);
    gShellShared.englishUi = 0;
    FormatNcErrorMessage(c.code, buf, sizeof(buf), c.text, c.line);
    EXPECT_STREQ(buf, c.japanese);
  }
  // Codes without a message, here 0 and 101, return a length of 0.
  EXPECT_EQ(FormatNcErrorMessage(0, buf, sizeof(buf)), 0);
  EXPECT_EQ(FormatNcErrorMessage(101, buf, sizeof(buf)), 0);
  char small[8];
  gShellShared.englishUi = 1;
  // The return value is the length actually written, not the full 14 characters: 7 characters and
  // the terminator fill the 8 bytes.
  EXPECT_EQ(FormatNcErrorMessage(2, small, sizeof(small)), 7);
  EXPECT_STREQ(small, "Zero Fe");
}

// A later error does not replace the first one, so the code reported is that of the original
// cause. ResetInterpreter sets it back to 0 for the next run.
TEST_F(InterpreterStateTest, TheFirstErrorIsKept) {
  RaiseNcError(kNcErrorZeroFeed);
  RaiseNcError(kNcErrorArcRadius);
  EXPECT_EQ(gNcErrorCode, kNcErrorZeroFeed);
}

}  // namespace
}  // namespace korvel::test
