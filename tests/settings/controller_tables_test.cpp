/*
 * Feeds short definition texts to ReadCtl and checks what ends up in the global tables for
 * offsets, feeds, coordinates, reference points and text replacements. Those globals can outlive a
 * read, so the tests that loop over cases call Restart before each ReadCtl to keep one case's
 * values out of the next. The last tests cover lifetime: what freeing the program image resets,
 * and what a second read keeps or clears.
 */
#include "settings/controller/controller_tables.h"

#include <gtest/gtest.h>

#include <string>

#include "controller_fixture.h"

namespace korvel::test {
namespace {

using TablesTest = ControllerTest;

struct MemoryCase {
  const char* line;
  float dValue1, dWear1;  // entry 1 of the D table afterwards
};

// A comma, blank or tab may stand before the wear, and a missing wear reads as 0. In the last two
// lines no number follows the D directly, so entry 1 must stay at 0.
TEST_F(TablesTest, OffsetLinesWithAndWithoutWear) {
  const MemoryCase cases[] = {
      {"MEMORY D01= 5.0,0.1\n", 5.0f, 0.1f},
      {"MEMORY D01= 5.0 0.1\n", 5.0f, 0.1f},
      {"MEMORY D01= 5.0\t0.1\n", 5.0f, 0.1f},
      {"MEMORY D01= 5.0\n", 5.0f, 0.0f},
      {"MEMORY D01= 5.0", 5.0f, 0.0f},
      {"memory d1=5.0,-0.2\n", 5.0f, -0.2f},
      {"D01 5.0,0.1\n", 5.0f, 0.1f},
      {"D 01 5.0,0.1\n", 0.0f, 0.0f},
      {"DX01 5.0\n", 0.0f, 0.0f},
  };
  for (const MemoryCase& c : cases) {
    Restart();
    ReadCtl(c.line);
    EXPECT_FLOAT_EQ(gToolOffsetTables.dValue[1], c.dValue1) << c.line;
    EXPECT_FLOAT_EQ(gToolOffsetTables.dWear[1], c.dWear1) << c.line;
  }
}

// The name decides the index: G54 lands in entry 1, G59 in entry 6, EXOFS in entry 0, and REF-PT2
// in index 1. Leading zeros make no difference to the entry.
TEST_F(TablesTest, EntryNumbersOfEveryForm) {
  ReadCtl(
      "MEMORY D100= 2.5\n"
      "MEMORY H07= 50.0,0.3\n"
      "H999= 1.5\n"
      "MEMORY F3= 1200\n"
      "F4 800\n"
      "MEMORY WK150= (1.5,-2.5,3.5)\n"
      "MEMORY G54= (1,2,3)\n"
      "MEMORY G59= (6,6,6)\n"
      "MEMORY EXOFS= (7,8,9)\n"
      "MEMORY REF-PT2= (4,5,6)\n"
      "MEMORY REF-PT5= (0,2,3)\n");
  EXPECT_FLOAT_EQ(gToolOffsetTables.dValue[100], 2.5f);
  EXPECT_FLOAT_EQ(gToolOffsetTables.hValue[7], 50.0f);
  EXPECT_FLOAT_EQ(gToolOffsetTables.hWear[7], 0.3f);
  EXPECT_FLOAT_EQ(gToolOffsetTables.hValue[999], 1.5f);
  EXPECT_FLOAT_EQ(gFeedTable.feed[3], 1200.0f);
  EXPECT_FLOAT_EQ(gFeedTable.feed[4], 800.0f);
  const double* wk = gWorkCoordinateTable.entry[150];
  EXPECT_EQ(wk[0], 1.5);
  EXPECT_EQ(wk[1], -2.5);
  EXPECT_EQ(wk[2], 3.5);
  EXPECT_EQ(gWorkCoordinateTable.entry[1][2], 3.0);
  EXPECT_EQ(gWorkCoordinateTable.entry[6][0], 6.0);
  EXPECT_EQ(gWorkCoordinateTable.entry[0][1], 8.0);
  EXPECT_EQ(gReferencePoints.given[1], 1);
  EXPECT_FLOAT_EQ(gReferencePoints.point[1][2], 6.0f);
  // REF-PT5 names point 1; its first number is the 5 the cursor stayed on.
  EXPECT_EQ(gReferencePoints.given[0], 1);
  // The 2 still lands on the second axis: the extra 5 stands in for the 0 and does not push the
  // later numbers along.
  EXPECT_FLOAT_EQ(gReferencePoints.point[0][1], 2.0f);
}

// D1000 and WK201 lie just past the last entry, the negative numbers before the first. Subtracting
// from -2147483648, the lowest 32-bit int, would overflow, and 99999999999 does not fit such an
// int at all, so the range has to be settled before any index arithmetic.
TEST_F(TablesTest, NumbersOutsideTheTablesAreIgnored) {
  // Each would land outside its table; none may write anywhere.
  ReadCtl(
      "MEMORY D1000= 5\n"
      "MEMORY D-1= 5\n"
      "MEMORY H99999999999= 5\n"
      "MEMORY F1000= 5\n"
      "MEMORY WK201= (1,2,3)\n"
      "MEMORY WK-3= (1,2,3)\n"
      "MEMORY G5-2147483648= (1,2,3)\n"
      "MEMORY G51000= (1,2,3)\n"
      "D1e300 5\n"
      "MEMORY XYZ= 5\n");
  for (int i = 0; i < kToolOffsetEntries; ++i) {
    ASSERT_EQ(gToolOffsetTables.dValue[i], 0.0f) << i;
    ASSERT_EQ(gToolOffsetTables.hValue[i], 0.0f) << i;
    ASSERT_EQ(gFeedTable.feed[i], 0.0f) << i;
  }
  for (int i = 0; i < kWorkCoordinateEntries; ++i) ASSERT_EQ(gWorkCoordinateTable.entry[i][0], 0.0);
}

// Seven lines leave three pairs. Either quote character may enclose a text, and the other may then
// appear inside it. An empty replacement is kept, while an empty pattern, an unclosed quote or
// missing quotes drop the line.
TEST_F(TablesTest, ReplaceLines) {
  ReadCtl(
      "REPLACE \"M198\" \"M98\"\n"
      "REPLACE 'G\"X' 'Y'\n"
      "REPLACE \"DEL\" \"\"\n"
      "REPLACE \"\" \"EMPTY\"\n"
      "REPLACE \"OPEN\n"
      "REPLACE \"ONE\" \"TWO\n"
      "REPLACE no quotes\n");
  const auto& p = gTextReplacementTable.pairs;
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[0].pattern, "M198");
  EXPECT_EQ(p[0].replacement, "M98");
  EXPECT_EQ(p[1].pattern, "G\"X");
  EXPECT_EQ(p[1].replacement, "Y");
  EXPECT_EQ(p[2].pattern, "DEL");
  EXPECT_EQ(p[2].replacement, "");
}

TEST_F(TablesTest, ReplacementTableStopsAtItsSize) {
  std::string text;
  for (int i = 0; i < 1005; ++i) text += "REPLACE \"P" + std::to_string(i) + "\" \"R\"\n";
  ReadCtl(text);
  // P0 to P999 fill the table; P1000 to P1004 are dropped and displace nothing.
  ASSERT_EQ(gTextReplacementTable.Count(), kMaxReplacementPairs);
  EXPECT_EQ(gTextReplacementTable.pairs.back().pattern, "P999");
}

TEST_F(TablesTest, ReplaceType) {
  const std::pair<const char*, int> cases[] = {
      {"REPLACE TYPE 2\n", 1}, {"REPLACE TYPE = 1\n", 0}, {"REPLACE TYPE 3\n", 0}};
  for (const auto& [line, mode] : cases) {
    Restart();
    ReadCtl(line);
    EXPECT_EQ(gReplaceMode, mode) << line;
    // A TYPE line sets the mode and must not be stored as a pair as well.
    EXPECT_EQ(gTextReplacementTable.Count(), 0) << line;
  }
}

TEST_F(TablesTest, MemoryRunModeAllocatesTheIndexArrays) {
  ReadCtl("RUN TYPE = MEMORY\n");
  EXPECT_EQ(gNcProgramImage.programNumbers.size(), 1000u);
  EXPECT_EQ(gNcProgramImage.sizes.size(), 1000u);
  EXPECT_TRUE(gNcProgramImage.programNames.empty());
  // The name slots appear once the product is OSP, and start as NULs so that an unfilled slot
  // reads as an empty name.
  ReadCtl("PRODUCT = OSP\nRUN TYPE = MEMORY\n");
  ASSERT_EQ(gNcProgramImage.programNames.size(), 1000u);
  for (const auto& name : gNcProgramImage.programNames) {
    for (char ch : name) ASSERT_EQ(ch, '\0');
  }
}

TEST_F(TablesTest, FreeNcProgramImageClearsEverything) {
  ASSERT_EQ(AllocateProgramImageIndexArrays(), 1);
  ASSERT_EQ(AllocateOspProgramNames(), 1);
  // These values differ from the cleared state, so a field that is not reset shows up below.
  gNcProgramImage.text.assign(100, 'x');
  gNcProgramImage.programCount = 3;
  gNcProgramImage.mainPartSize = 40;
  gNcProgramImage.loadedFileTime = FileTime{42};
  int clears = nc_.nestingClears;
  FreeNcProgramImage();
  EXPECT_TRUE(gNcProgramImage.text.empty());
  EXPECT_TRUE(gNcProgramImage.programNumbers.empty());
  EXPECT_TRUE(gNcProgramImage.startOffsets.empty());
  EXPECT_TRUE(gNcProgramImage.startLines.empty());
  EXPECT_TRUE(gNcProgramImage.sizes.empty());
  EXPECT_TRUE(gNcProgramImage.programNames.empty());
  EXPECT_EQ(gNcProgramImage.programCount, 0);
  EXPECT_EQ(gNcProgramImage.mainPartSize, 0);
  EXPECT_EQ(gNcProgramImage.loadedFileTime, FileTime{});
  EXPECT_EQ(nc_.nestingClears, clears + 1);
}

TEST_F(TablesTest, FeedTableSurvivesASecondRead) {
  ReadCtl("MEMORY F5= 300\nF6 400\n");
  // This text has no feed line, so the 300 and 400 can only come from the first read.
  ReadCtl("UNIT = 1/1000\n");
  EXPECT_FLOAT_EQ(gFeedTable.feed[5], 300.0f);
  EXPECT_FLOAT_EQ(gFeedTable.feed[6], 400.0f);
  // A program start clears it.
  Restart();
  EXPECT_FLOAT_EQ(gFeedTable.feed[5], 0.0f);
}

// Even an empty text clears this table, unlike the feeds, which carry over.
TEST_F(TablesTest, LocalCoordinatesAreClearedByEveryRead) {
  gLocalCoordinateTable.entry[3][1] = 9.0;
  ReadCtl("");
  EXPECT_EQ(gLocalCoordinateTable.entry[3][1], 0.0);
}

}  // namespace
}  // namespace korvel::test
