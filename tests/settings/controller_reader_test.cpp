/*
 * Checks the reading of a controller definition from text to the interpreter's starting state. The
 * fixture writes a small file to a temporary folder, enters its path in gDefinitionFileState and
 * calls ReadControllerTable. The results are then read from gControllerSettings, the offset, work
 * coordinate, feed and reference tables, and the recorded interpreter hooks. These globals outlive
 * a read, and some values survive the next one on purpose, so the order of reads within a test
 * matters.
 */
#include "settings/controller/controller_reader.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "controller_fixture.h"
#include "platform/file_io.h"
#include "settings/controller/controller_tables.h"
#include "settings/services/nc_shared.h"

namespace korvel::test {
namespace {

// Returns a reference to the global, so the lambdas in the case table see the values as they stand
// after the read.
const ControllerSettings& Cs() {
  return gControllerSettings;
}

// field is called after the read and not when the table is built. Its double result holds flags,
// letters, counts and floats alike, so one comparison serves the whole table.
struct LineCase {
  const char* text;  // one or more lines of a controller definition
  std::function<double()> field;
  double expected;
};

// One small file per case: the line (or lines) and the field it must set.
TEST_F(ControllerTest, KeywordLinesSetTheirFields) {
  // Several rows expect the default, to show that a line is ignored: 1/10 is no listed increment,
  // G81CLEARANCE lacks the blank, and G90 lies past the last cycle. Cycle clearances are stored at
  // the G number minus 70, so G81 uses index 11 and G89 index 19. UNIT = 1/10000 also lowers the
  // length tolerance to 0.00005, but 0.01 leaves it at 0.0005. After "5," the line end must not
  // count as an item 0, which would turn on switch 1.
  const LineCase cases[] = {
      // Increments: the value is compared over the listed text's length only.
      {"UNIT = 1/10000\n", [] { return Cs().unitResolution; }, 10000},
      {"UNIT = 1/10000\n", [] { return Cs().moveLengthTolerance; }, 0.00005},
      {"UNIT = 0.01\n", [] { return Cs().unitResolution; }, 100},
      {"UNIT = 0.01\n", [] { return Cs().moveLengthTolerance; }, 0.0005},
      {"UNIT = .001\n", [] { return Cs().unitResolution; }, 1000},
      {"UNIT = 1/10\n", [] { return Cs().unitResolution; }, 1000},
      {"unit 1/100\n", [] { return Cs().unitResolution; }, 100},
      {"UNIT (DEG) = 1/10000\n", [] { return Cs().unitResolution; }, 1000},
      {"UNIT(SCALE) = 1/10000\n", [] { return Cs().scaleResolution; }, 1000},
      {"UNIT(SCALE) = 0.00001\n", [] { return Cs().scaleResolution; }, 100000},
      {"UNIT(DEG) = 1/100000\n", [] { return Cs().angleResolution; }, 100000},
      {"UNIT(DEG) = 1/100000\n", [] { return Cs().unitResolution; }, 1000},
      // Decimal point words: NONE begins with NO, ON is "any other".
      {"DECIMAL POINT = NORMAL\n", [] { return Cs().decimalPointMode; }, 3},
      {"DECIMAL POINT = YES\n", [] { return Cs().decimalPointMode; }, 1},
      {"DECIMAL POINT = NONE\n", [] { return Cs().decimalPointMode; }, 0},
      {"DECIMAL POINT = ON\n", [] { return Cs().decimalPointMode; }, 2},
      // Dialects.
      {"PRODUCT = OSP\n", [] { return Cs().controllerFamily; }, 1},
      {"PRODUCT = OSP\n", [] { return Cs().ospDialect; }, 1},
      {"PRODUCT = SIEMENS\n", [] { return Cs().siemensDialect; }, 1},
      {"PRODUCT = SIEMENS\n", [] { return Cs().controllerFamily; }, 0},
      {"PRODUCT = HEIDENHAIN\n", [] { return Cs().controllerFamily; }, 11},
      {"PRODUCT = HEIDENHAIN\n", [] { return Cs().heidenhainDialect; }, 1},
      {"ONLY G40 = RESET\n", [] { return Cs().onlyG40Mode; }, 2},
      {"ONLY G40 = OTHER\n", [] { return Cs().onlyG40Mode; }, 1},
      {"INITIAL PLANE = ZX\n", [] { return Cs().initialPlane; }, 18},
      {"INITIAL PLANE = G19\n", [] { return Cs().initialPlane; }, 19},
      {"INITIAL PLANE = G17\n", [] { return Cs().initialPlane; }, 17},
      {"RETURN LEVEL = RAPID\n", [] { return Cs().returnLevelMode; }, 0},
      {"RETURN LEVEL = G99\n", [] { return Cs().returnLevelMode; }, 0},
      {"RETURN LEVEL = G98\n", [] { return Cs().returnLevelMode; }, 1},
      {"CHECK F0 = YES\n", [] { return Cs().checkZeroFeed; }, 1},
      {"CHECK F0 = NO\n", [] { return Cs().checkZeroFeed; }, 0},
      {"R-TOLERANCE = 0.02\n", [] { return Cs().arcRadiusTolerance; }, 0.02f},
      {"CODE CHECK = yes\n", [] { return Cs().codeCheck; }, 1},
      {"CHECK REVERSE ARC = YES\n", [] { return Cs().checkReverseArc; }, 1},
      {"SMOOTH ANGLE = 5.5\n", [] { return Cs().smoothAngle; }, 5.5},
      // CHECK RADIUS OFFSET: only words joined by "+" count.
      {"CHECK RADIUS OFFSET = STOP LIST\n", [] { return Cs().radiusOffsetStop; }, 1},
      {"CHECK RADIUS OFFSET = STOP LIST\n", [] { return Cs().radiusOffsetListMode; }, 0},
      {"CHECK RADIUS OFFSET = STOP+LIST\n", [] { return Cs().radiusOffsetListMode; }, 1},
      {"CHECK RADIUS OFFSET = OPEN+LIST\n", [] { return Cs().radiusOffsetListMode; }, 1},
      {"CHECK RADIUS OFFSET = LIST+OPEN\n", [] { return Cs().radiusOffsetListMode; }, 2},
      {"CHECK RADIUS OFFSET = penki\n", [] { return Cs().radiusOffsetPaint; }, 1},
      {"CHECK RADIUS OFFSET = penki\n", [] { return Cs().radiusOffsetCheckOn; }, 1},
      {"CHECK RADIUS OFFSET = NONE\n", [] { return Cs().radiusOffsetCheckOn; }, 0},
      {"CHECK RADIUS OFFSET = STOP\nCHECK RADIUS OFFSET = LIST\n",
       [] { return Cs().radiusOffsetStop; }, 1},
      // Feeds and modes.
      {"FEEDRATE = INDIRECT\n", [] { return Cs().feedrateMode; }, 1},
      {"FEEDRATE = AUTO2\n", [] { return Cs().feedrateMode; }, 3},
      {"TOOL OFFSET MEMORY = A\n", [] { return Cs().toolOffsetMemoryType; }, 1},
      {"TOOL OFFSET MEMORY = b\n", [] { return Cs().toolOffsetMemoryType; }, 3},
      {"G10MODE = FANUC-B\n", [] { return Cs().toolOffsetMemoryType; }, 2},
      {"G92MODE = MOVE\n", [] { return Cs().g92Mode; }, 1},
      {"G49MODE = KEEP\n", [] { return Cs().g49Mode; }, 1},
      {"G00MODE = ASYNC2\n", [] { return Cs().g00Mode; }, 2},
      {"G00MODE = ASYNC\n", [] { return Cs().g00Mode; }, 1},
      {"G00MODE = UNKNOWN\n", [] { return Cs().g00Mode; }, 9},
      {"G00PATH = LINE\n", [] { return Cs().g00PathLine; }, 1},
      {"CONCAVE-ARC FEED = KEEP\n", [] { return Cs().concaveArcFeed; }, 0},
      {"STOP OPTION = M01\n", [] { return Cs().stopOption; }, 2},
      {"STOP OPTION = DEFINE\n", [] { return Cs().stopOption; }, 4},
      // Block skip: numbers below 1 count as switch 1, above 9 are ignored.
      {"OPTIONAL BLOCK SKIP = 0, 3\n", [] { return Cs().blockSkipSwitches[1]; }, 1},
      {"OPTIONAL BLOCK SKIP = 0, 3\n", [] { return Cs().blockSkipSwitches[3]; }, 1},
      {"OPTIONAL BLOCK SKIP = 0, 3\n", [] { return Cs().blockSkipSwitches[2]; }, 0},
      {"OPTIONAL BLOCK SKIP = 0, 3\n", [] { return Cs().anyBlockSkipSwitch; }, 1},
      {"OPTIONAL BLOCK SKIP = 12\n", [] { return Cs().anyBlockSkipSwitch; }, 0},
      {"OPTIONAL BLOCK SKIP = 5,\n", [] { return Cs().blockSkipSwitches[1]; }, 0},
      {"OPTIONAL BLOCK SKIP = 5,", [] { return Cs().blockSkipSwitches[5]; }, 1},
      // Cycles.
      {"CYCLE(D) = 0.5\n", [] { return Cs().g73RetractAmount; }, 0.5},
      {"CYCLE(D) = 0.5\n", [] { return Cs().g83RetractAmount; }, 0.5},
      {"G73_D = 0.3\n", [] { return Cs().g73RetractAmount; }, 0.3},
      {"G73_D = 0.3\n", [] { return Cs().g83RetractAmount; }, 0.1},
      {"G83_D = 0.4\n", [] { return Cs().g83RetractAmount; }, 0.4},
      {"G83_OSP_D1 = 0.6\n", [] { return Cs().g83RetractAmount; }, 0.6},
      {"G83_OSP_D2 = 0.7\n", [] { return Cs().g73RetractAmount; }, 0.7},
      {"G81 CLEARANCE = 2.5\n", [] { return Cs().cycleClearances[11]; }, 2.5},
      {"G89 CLEARANCE = 1.5\n", [] { return Cs().cycleClearances[19]; }, 1.5},
      {"G81CLEARANCE = 2.5\n", [] { return Cs().cycleClearances[11]; }, 0},
      {"G90 CLEARANCE = 2.5\n", [] { return Cs().cycleClearances[19]; }, 0},
      {"CYCLE(L0) = IGNORE\n", [] { return Cs().ignoreCycleL0; }, 1},
      {"CYCLE(K0) = IGNORE\n", [] { return Cs().ignoreCycleK0; }, 1},
      // Scaling and rotation.
      {"SCALE EFFECT(Y) = OFF\n", [] { return Cs().scaleEffect[1]; }, 0},
      {"SCALE EFFECT(Y) = OFF\n", [] { return Cs().scaleEffect[0]; }, 1},
      {"SCALE EFFECT(Q) = OFF\n", [] { return Cs().scaleEffect[0]; }, 1},
      {"SCALE(Z) = 2.5\n", [] { return Cs().axisScale[2]; }, 2.5},
      {"ROTATION ANGLE = 30\n", [] { return Cs().rotationAngle; }, 30},
      // Other single values.
      {"EOR = %\n", [] { return Cs().endOfRecordChar; }, '%'},
      {"EOR %\n", [] { return Cs().endOfRecordChar; }, ' '},
      {"D-CODE VALUE = AUTO\n", [] { return Cs().dCodeValueAuto; }, 1},
      {"H-CODE VALUE = AUTO\n", [] { return Cs().hCodeValueAuto; }, 1},
      {"RUN TYPE = MEMORY\n", [] { return Cs().memoryRunMode; }, 1},
      {"NAME COLOR = 1,2,3,4,5,6\n", [] { return Cs().nameBackColor[2]; }, 6},
      {"NAME COLOR = 1,2,3,4,5,6\nNAME COLOR = 7,8\n", [] { return Cs().nameTextColor[1]; }, 8},
      {"NAME COLOR = 1,2,3,4,5,6\nNAME COLOR = 7,8\n", [] { return Cs().nameBackColor[0]; }, 0},
      // A keyword that begins another is tested after it.
      {"G73_D = 0.3\n", [] { return Cs().cycleClearances[3]; }, 0},
      {"G73 CLEARANCE = 0.3\n", [] { return Cs().cycleClearances[3]; }, 0.3},
      {"NAME(MAX20) ABC\n", [] { return Cs().controllerName.size(); }, 3},
      {"CHECK CHAR = \"GX\"\n", [] { return Cs().checkCharacters.size(); }, 2},
      {"STOP CHARACTER = M06, M30\n", [] { return Cs().stopWords.size(); }, 2},
      {"WAIT M-CODE = 100\n", [] { return Cs().waitMCodes.size(); }, 1},
      {"CHAR(Y) = V\n", [] { return Cs().axisNameLetters[1]; }, 'V'},
      {"X-CODE = -X\n", [] { return Cs().axisReversed[0]; }, 1},
      {"MEMORY H02= 7.5\n", [] { return gToolOffsetTables.hValue[2]; }, 7.5},
  };
  for (const LineCase& c : cases) {
    // Some values, such as the arc tolerance and the smooth angle, survive a read. Starting anew
    // keeps one row from deciding the result of the next.
    Restart();
    ReadCtl(c.text);
    // The text is printed on failure, because the rows have no names and several share the same
    // line.
    EXPECT_DOUBLE_EQ(c.field(), c.expected) << c.text;
  }
}

// An empty file is still a successful read, so the state is kDefLoaded and not kDefNotFound. The
// values below are what a definition gets for lines it leaves out.
TEST_F(ControllerTest, EmptyFileGivesEveryDefault) {
  ReadCtl("");
  const ControllerSettings& cs = Cs();
  EXPECT_EQ(gDefinitionFileState.entries[kDefCtl].loadState, kDefLoaded);
  EXPECT_EQ(cs.unitResolution, 1000);
  EXPECT_DOUBLE_EQ(cs.moveLengthTolerance, 0.0005);
  EXPECT_EQ(cs.initialPlane, 17);
  EXPECT_EQ(cs.nameTextColor[0], 255);
  EXPECT_EQ(cs.nameTextColor[1], 0);
  EXPECT_EQ(cs.nameBackColor[1], 255);
  EXPECT_EQ(cs.nameBackColor[2], 0);
  EXPECT_EQ(cs.planeCodeTable[0], 17);
  EXPECT_EQ(cs.planeCodeTable[1], 18);
  EXPECT_EQ(cs.planeCodeTable[2], 19);
  EXPECT_EQ(cs.workAxisIndices[0], 0);
  EXPECT_EQ(cs.workAxisIndices[1], 1);
  EXPECT_EQ(cs.workAxisIndices[2], 2);
  EXPECT_EQ(cs.toolOffsetMemoryType, 3);
  EXPECT_EQ(cs.endOfRecordChar, ' ');
  // The label carries a leading tab before the axis letter.
  EXPECT_STREQ(cs.axisLabels[0], "\tX");
  // The recorder keeps what it saw, so comparing whole lists also proves that the read made
  // exactly one call to each of these two hooks.
  EXPECT_EQ(nc_.workCoordinateIndices, std::vector<int>{1});
  EXPECT_EQ(nc_.initialPlanes, std::vector<int>{17});
}

TEST_F(ControllerTest, SwappedAxesGiveSignedPlaneCodes) {
  // With X and Z exchanged, the XY plane becomes ZY. That is plane 19, YZ, with its axes in
  // reverse order, hence -19. In the same way ZX becomes XZ, -18, and YZ becomes YX, -17.
  ReadCtl("X-CODE = Z\nZ-CODE = X\n");
  const ControllerSettings& cs = Cs();
  EXPECT_EQ(cs.planeCodeTable[0], -19);
  EXPECT_EQ(cs.planeCodeTable[1], -18);
  EXPECT_EQ(cs.planeCodeTable[2], -17);
  // The initial plane 17 now maps to YZ, so the two axes in the plane are 1 and 2, and 0 is the
  // axis across it.
  EXPECT_EQ(cs.workAxisIndices[0], 1);
  EXPECT_EQ(cs.workAxisIndices[1], 2);
  EXPECT_EQ(cs.workAxisIndices[2], 0);
  // The NC letter X supplies coordinate Z with its centre offset I.
  EXPECT_EQ(cs.axisAddressLetters[2], 'X');
  EXPECT_EQ(cs.axisCentreLetters[2], 'I');
  EXPECT_EQ(cs.axisAddressLetters[0], 'Z');
  EXPECT_EQ(cs.axisCentreLetters[0], 'K');
}

TEST_F(ControllerTest, ReversedAxisFlipsItsPlanes) {
  // Mirroring one axis turns the sense of rotation in the planes that hold it. 17 and 19 contain Y
  // and change sign, while 18 does not.
  ReadCtl("Y-CODE = -Y\n");
  const ControllerSettings& cs = Cs();
  EXPECT_EQ(cs.axisReversed[1], 1);
  EXPECT_EQ(cs.planeCodeTable[0], -17);  // XY with Y reversed
  EXPECT_EQ(cs.planeCodeTable[1], 18);   // ZX does not hold Y
  EXPECT_EQ(cs.planeCodeTable[2], -19);
  // The sign changes the direction of an axis and not its place, so the work axes keep their usual
  // order.
  EXPECT_EQ(cs.workAxisIndices[0], 0);
}

TEST_F(ControllerTest, CharRenamesAnAxis) {
  ReadCtl("CHAR(X) = A\nCHAR(Y)\n");
  const ControllerSettings& cs = Cs();
  // The new letter must reach the name, the NC address and the label together, or the reader and
  // the display would use different letters for one axis.
  EXPECT_EQ(cs.axisNameLetters[0], 'A');
  EXPECT_EQ(cs.axisAddressLetters[0], 'A');
  EXPECT_STREQ(cs.axisLabels[0], "\tA");
  // A line without a letter keeps the axis letter.
  EXPECT_EQ(cs.axisNameLetters[1], 'Y');
  // Renaming is not remapping: the plane codes stay as they were.
  EXPECT_EQ(cs.planeCodeTable[0], 17);
}

TEST_F(ControllerTest, TextValues) {
  ReadCtl(
      "NAME(MAX20) MY CONTROLLER  \n"
      "CHECK CHAR = \"GXYZIJKFSTMNOP\"\n"
      "STOP CHARACTER = M06, (STOP)\tVERYLONGSTOPWORD\n");
  const ControllerSettings& cs = Cs();
  // Trailing blanks belong to the name and are kept.
  EXPECT_EQ(cs.controllerName, "MY CONTROLLER  ");
  EXPECT_EQ(cs.checkCharacters, "GXYZIJKFSTMNOP");
  // Comma, blank and tab separate stop words, and parentheses are part of a word.
  ASSERT_EQ(cs.stopWords.size(), 3u);
  EXPECT_EQ(cs.stopWords[0], "M06");
  EXPECT_EQ(cs.stopWords[1], "(STOP)");
  // A stop word is cut to 10 characters.
  EXPECT_EQ(cs.stopWords[2], "VERYLONGST");
}

TEST_F(ControllerTest, CheckCharWithoutTwoQuotesIsIgnored) {
  // The value is what stands between two quotes. With the second one absent, nothing is taken, not
  // even the text up to the line end.
  ReadCtl("CHECK CHAR = \"GXYZ\n");
  EXPECT_EQ(Cs().checkCharacters, "");
}

TEST_F(ControllerTest, TextLimitsHold) {
  // Both limits are exceeded in one file: 400 characters against 255 for the name, and 25 words
  // against 20.
  std::string longName(400, 'N');
  std::string text = "NAME(MAX20) " + longName + "\nSTOP CHARACTER =";
  for (int i = 0; i < 25; ++i) text += " W" + std::to_string(i);
  text += "\n";
  ReadCtl(text);
  EXPECT_EQ(Cs().controllerName.size(), 255u);
  ASSERT_EQ(Cs().stopWords.size(), 20u);
  // The first words are kept and later ones dropped, so the last entry is W19 and not W24.
  EXPECT_EQ(Cs().stopWords[19], "W19");
}

TEST_F(ControllerTest, WaitMCodeItems) {
  // A number opens an entry and a name after it belongs to that entry. 101 has no name and gets
  // "waitfile"; the blanks around done1.dat are removed.
  ReadCtl("WAIT M-CODE = 100, done1.dat , 101\n");
  const auto& w = Cs().waitMCodes;
  ASSERT_EQ(w.size(), 2u);
  EXPECT_EQ(w[0].mCode, 100);
  EXPECT_EQ(w[0].fileName, "done1.dat");
  EXPECT_EQ(w[1].mCode, 101);
  EXPECT_EQ(w[1].fileName, "waitfile");
}

TEST_F(ControllerTest, WaitMCodeEdgeItems) {
  // A name before the first number is ignored; a trailing comma ends the
  // list; names with a folder part are refused; long names are cut to 14.
  ReadCtl(
      "WAIT M-CODE = early, 100, sub/korvel.ini, 101, \\tmp\\x, 102, C:x.dat, 103, "
      "averyveryverylongname.dat,\n");
  const auto& w = Cs().waitMCodes;
  // A refused name costs the entry its file name and nothing more. The codes 100 to 102 stay in
  // the list with "waitfile", so the count is four.
  ASSERT_EQ(w.size(), 4u);
  EXPECT_EQ(w[0].fileName, "waitfile");
  EXPECT_EQ(w[1].fileName, "waitfile");
  EXPECT_EQ(w[2].fileName, "waitfile");
  EXPECT_EQ(w[3].mCode, 103);
  EXPECT_EQ(w[3].fileName, "averyveryveryl");
}

TEST_F(ControllerTest, WaitMCodesHoldTenEntries) {
  std::string text = "WAIT M-CODE =";
  // Builds twelve pairs, from 200, f0 to 211, f11. The table takes the first ten, so the last
  // entry is 209 with f9.
  for (int i = 0; i < 12; ++i)
    text += " " + std::to_string(200 + i) + ", f" + std::to_string(i) + ",";
  text += "\n";
  ReadCtl(text);
  const auto& w = Cs().waitMCodes;
  ASSERT_EQ(w.size(), 10u);
  EXPECT_EQ(w[9].mCode, 209);
  EXPECT_EQ(w[9].fileName, "f9");
}

// Reading a definition clears away old wait files, and this must not reach files of others. A file
// is deleted if this program made it through CreateWaitFile; a matching name in the list is not
// enough.
TEST_F(ControllerTest, ReadDeletesOnlyWaitFilesThisProgramMade) {
  ReadCtl("WAIT M-CODE = 100, mine.dat, 101, theirs.dat\n");
  const auto& w = Cs().waitMCodes;
  ASSERT_EQ(w.size(), 2u);
  // Makes the file on disk and lets the program know it as its own. The path is relative, and the
  // fixture has made the temporary folder the current one.
  ASSERT_EQ(CreateWaitFile(w[0]), 1);
  std::string mine = WaitFilePath("mine.dat");
  EXPECT_EQ(mine, std::string("wait/mine.dat"));
  EXPECT_TRUE(FileExists(mine));
  // A file of the same name that another program put there.
  std::string theirs = dir_.Write("wait/theirs.dat", "x");
  // And a file the old rule would have deleted: a name next to our own.
  std::string ini = dir_.Write("korvel.ini", "[Table]\n");
  ReadCtl("WAIT M-CODE = 100, mine.dat, 101, theirs.dat, 102, korvel.ini\n");
  EXPECT_FALSE(FileExists(mine));
  EXPECT_TRUE(FileExists(theirs));
  EXPECT_TRUE(FileExists(ini));
  // An empty path means the name was refused. Names that could lead out of the wait folder get no
  // path at all.
  EXPECT_EQ(WaitFilePath("../x"), "");
  EXPECT_EQ(WaitFilePath(".."), "");
  EXPECT_EQ(WaitFilePath("a\\b"), "");
}

TEST_F(ControllerTest, MissingFileGivesDefaultsAndState) {
  ReadCtl("UNIT = 1/10000\nINITIAL PLANE = YZ\nMEMORY G54 = (1,2,3)\n");
  // Shows that the first file took effect. Otherwise the defaults expected after the missing file
  // would prove nothing.
  ASSERT_EQ(Cs().unitResolution, 10000);
  ASSERT_EQ(gCurrentWorkOffset[0], 1.0);
  // A missing file is not a reason to keep the old settings: the state records the failure and the
  // values go back to their defaults, as with an empty file.
  ReadCtlFile(dir_.File("nothing-here.ctl"));
  EXPECT_EQ(gDefinitionFileState.entries[kDefCtl].loadState, kDefNotFound);
  EXPECT_EQ(Cs().unitResolution, 1000);
  EXPECT_EQ(Cs().initialPlane, 17);
  // The interpreter gets the default plane and origin, not the old file's.
  EXPECT_EQ(nc_.initialPlanes.back(), 17);
  EXPECT_EQ(gCurrentWorkOffset[0], 0.0);
  EXPECT_EQ(gWorkCoordinateTable.entry[1][0], 0.0);
}

TEST_F(ControllerTest, ReadTakesTheFileTimeFirst) {
  std::string path = dir_.Write("timed.ctl", "UNIT = 1/1000\n");
  ASSERT_EQ(SetFileLastWriteTime(path, FileTime{1'600'000'000'123'456'789LL}), 1);
  ReadCtlFile(path);
  // The expected time is read back from the file, since a file system may store it in coarser
  // steps than the value set above.
  FileTime expected;
  GetFileLastWriteTime(path, &expected);
  EXPECT_EQ(gDefinitionFileState.entries[kDefCtl].lastWriteTime, expected);
}

TEST_F(ControllerTest, EveryReadSetsTheInterpreterState) {
  // Simulates an alarm left over from an earlier run, which the read has to clear.
  gRadiusOffsetAlarmActive = 1;
  ReadCtl("INITIAL PLANE = ZX\n");
  EXPECT_EQ(gRadiusOffsetAlarmActive, 0);
  EXPECT_EQ(nc_.initialPlanes.back(), 18);
  // A file without INITIAL PLANE starts from 17 again, never from the plane
  // the interpreter holds now.
  ReadCtl("X-CODE = Y\nY-CODE = X\n");
  EXPECT_EQ(nc_.initialPlanes.back(), 17);
  ReadCtl("PRODUCT = OSP\n");
  // The OSP dialect starts with work coordinate 0, while the default family starts with 1.
  EXPECT_EQ(nc_.workCoordinateIndices.back(), 0);
  // Three files were read, so at least three clears must have been recorded.
  EXPECT_GE(nc_.nestingClears, 3);
}

TEST_F(ControllerTest, CurrentWorkOffsetAddsTheExternalOffsetForTheDefaultFamily) {
  // Entry 0 holds the external offset and entry 1 holds G54. The default family starts on entry 1
  // and adds entry 0, so the first axis gets 10 + 1 = 11.
  ReadCtl("MEMORY EXOFS = (1,2,3)\nMEMORY G54 = (10,20,30)\n");
  EXPECT_EQ(gCurrentWorkOffset[0], 11.0);
  EXPECT_EQ(gCurrentWorkOffset[1], 22.0);
  EXPECT_EQ(gCurrentWorkOffset[2], 33.0);
  // OSP selects entry 0 and adds nothing.
  ReadCtl("PRODUCT = OSP\nMEMORY EXOFS = (1,2,3)\nMEMORY G54 = (10,20,30)\n");
  EXPECT_EQ(gCurrentWorkOffset[0], 1.0);
  EXPECT_EQ(gCurrentWorkOffset[2], 3.0);
}

TEST_F(ControllerTest, ReadAThenReadBKeepsOnlyWhatSurvives) {
  ReadCtlFile(DataFile("ctl/history_a.ctl"));
  // These checks make sure the first file really set the values. Without them, a value that was
  // never read would pass for one that was reset.
  ASSERT_EQ(Cs().controllerName, "FIRST CONTROLLER");
  ASSERT_EQ(Cs().unitResolution, 10000);
  ASSERT_EQ(gToolOffsetTables.dValue[1], 5.0f);
  ASSERT_EQ(gTextReplacementTable.Count(), 1);
  ReadCtlFile(DataFile("ctl/history_b.ctl"));
  const ControllerSettings& cs = Cs();
  // Kept: the name, the arc tolerance, the smooth angle, the feed table and
  // the reference-point coordinates.
  EXPECT_EQ(cs.controllerName, "FIRST CONTROLLER");
  EXPECT_FLOAT_EQ(cs.arcRadiusTolerance, 0.05f);
  EXPECT_FLOAT_EQ(cs.smoothAngle, 7.5f);
  EXPECT_FLOAT_EQ(gFeedTable.feed[2], 250.0f);
  EXPECT_FLOAT_EQ(gReferencePoints.point[1][0], 10.0f);
  // Reset: everything else the first file set.
  EXPECT_EQ(gReferencePoints.given[1], 0);
  EXPECT_EQ(cs.unitResolution, 1000);
  EXPECT_EQ(cs.decimalPointMode, 0);
  EXPECT_EQ(cs.checkZeroFeed, 0);
  EXPECT_TRUE(cs.stopWords.empty());
  EXPECT_TRUE(cs.waitMCodes.empty());
  EXPECT_EQ(cs.axisReversed[0], 0);
  EXPECT_EQ(cs.planeCodeTable[0], 17);
  EXPECT_EQ(gToolOffsetTables.dValue[1], 0.0f);
  EXPECT_EQ(gWorkCoordinateTable.entry[1][0], 0.0);
  EXPECT_EQ(gTextReplacementTable.Count(), 0);
  EXPECT_EQ(gReplaceMode, 0);
  EXPECT_EQ(cs.memoryRunMode, 0);
  EXPECT_TRUE(gNcProgramImage.programNumbers.empty());
  // What the second file itself says.
  EXPECT_EQ(cs.stopOption, 1);
  EXPECT_EQ(nc_.initialPlanes.back(), 17);
}

TEST_F(ControllerTest, SampleControllerDefinition) {
  // Ties the reader to the sample definition that comes with the program, so a change to the
  // sample or to a keyword's meaning shows up here.
  ReadCtlFile(std::string(KORVEL_SAMPLES_DIR) + "/hanuc.ctl");
  const ControllerSettings& cs = Cs();
  EXPECT_EQ(gDefinitionFileState.entries[kDefCtl].loadState, kDefLoaded);
  EXPECT_EQ(cs.controllerName, "HANUC 3-AXIS");
  EXPECT_EQ(cs.nameBackColor[2], 160);
  EXPECT_EQ(cs.unitResolution, 1000);
  EXPECT_EQ(cs.decimalPointMode, 0);
  EXPECT_EQ(cs.initialPlane, 17);
  EXPECT_EQ(cs.checkZeroFeed, 1);
  EXPECT_FLOAT_EQ(cs.arcRadiusTolerance, 0.01f);
  EXPECT_EQ(cs.radiusOffsetStop, 1);
  EXPECT_EQ(cs.radiusOffsetListMode, 1);
  EXPECT_EQ(cs.stopOption, 1);
  EXPECT_EQ(cs.blockSkipSwitches[1], 1);
  EXPECT_DOUBLE_EQ(cs.g83RetractAmount, 0.5);
  EXPECT_DOUBLE_EQ(cs.cycleClearances[11], 1.0);
  ASSERT_EQ(gTextReplacementTable.Count(), 1);
  EXPECT_EQ(gTextReplacementTable.pairs[0].pattern, "M198");
  EXPECT_EQ(gTextReplacementTable.pairs[0].replacement, "M98");
  EXPECT_FLOAT_EQ(gToolOffsetTables.dValue[2], 3.0f);
  // Wear is kept apart from the offset value: 3.0 and -0.01 are stored in separate tables and not
  // added up.
  EXPECT_FLOAT_EQ(gToolOffsetTables.dWear[2], -0.01f);
  EXPECT_FLOAT_EQ(gToolOffsetTables.hValue[2], 120.5f);
  EXPECT_EQ(gWorkCoordinateTable.entry[2][0], 100.0);
  EXPECT_FLOAT_EQ(gFeedTable.feed[1], 100.0f);
  EXPECT_EQ(gReferencePoints.given[0], 1);
  // Entry 2 holds 100, but the default family starts on entry 1, so the current offset stays 0.
  EXPECT_EQ(gCurrentWorkOffset[0], 0.0);
}

TEST_F(ControllerTest, LongLinesAndOddBytesDoNotBreakTheReader) {
  std::string text = "NAME(MAX20) " + std::string(3000, 'x') + "\n";
  // These lines break off or carry impossible numbers: bytes that are no digits, the indexes 1e300
  // and -5, a quote that is never closed, and an axis bracket cut off by the end of the file.
  text += std::string("MEMORY D\xff\xfe\n") + "MEMORY WK\n" + "MEMORY REF-PT\n" +
          "MEMORY D1e300= 5\n" + "MEMORY D-5= 5\n" + "REPLACE \"\n" + "G8\n" + "SCALE EFFECT(";
  ReadCtl(text);
  // The name line comes first and must be cut as usual. The loaded state shows that the reader got
  // through the damaged lines after it.
  EXPECT_EQ(Cs().controllerName.size(), 255u);
  EXPECT_EQ(gDefinitionFileState.entries[kDefCtl].loadState, kDefLoaded);
}

}  // namespace
}  // namespace korvel::test
