/*
 * Feeds small tool tables to ReadToolTable and checks what it leaves in the global tool table, the
 * definition file entries, the active tool and the problem list. Two fixture helpers set the path
 * of the table entry and start the read, so a test supplies literal text or a data file. A read
 * starts from a cleared table, which lets one test read several times, but the active tool carries
 * over when the table cannot be opened or the current slot is undefined. The last two tests call
 * the parsing and limiting helpers directly, without the fixture.
 */
#include "settings/tools/tool_table_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "settings/files/definition_files.h"
#include "settings/geometry/geometry.h"
#include "settings/ini/color_settings.h"
#include "settings/ini/define_settings.h"
#include "settings/machine/machine_reader.h"
#include "settings/services/nc_shared.h"
#include "settings/services/settings_state.h"
#include "settings/services/shell_services.h"
#include "settings/tools/active_tool.h"
#include "support/program_start.h"
#include "support/recorders.h"
#include "support/temp_dir.h"

namespace korvel {
namespace {

std::string DataFile(const std::string& name) {
  return std::string(KORVEL_TEST_DATA_DIR) + "/" + name;
}

int gForgetCalls = 0;
void CountForget() {
  ++gForgetCalls;
}

// Gives the table tests one prepared start: English names and an empty table with slots 0 to 200.
// A test that needs another language or display mode changes the shell state before it reads.
class ToolTableReaderTest : public test::ProgramStart {
 protected:
  void SetUp() override {
    ProgramStart::SetUp();
    gShellShared.englishUi = 1;
    // The size shows up in the expected messages: 200 is the upper number in "1 to 200", and
    // MAGAZINE 201 is the first one refused. If this fails, gtest does not run the test body.
    ASSERT_EQ(AllocToolTable(200), 1);
  }

  // Writes under the same file name on each call, so a second table replaces the first. The result
  // is that of ReadToolTable: 1 after a read, -1 when the table cannot be opened.
  int ReadText(const std::string& text) {
    gDefinitionFileState.entries[kDefTtl].path = dir.Write("table.ttl", text);
    return ReadToolTable();
  }
  // Reads the table where it lies instead of copying it, so files beside it, such as its arbor
  // file, can still be found by bare name.
  int ReadFile(const std::string& path) {
    gDefinitionFileState.entries[kDefTtl].path = path;
    return ReadToolTable();
  }
  const ToolRecord& T(int slot) const { return gToolTable.tools[slot]; }

  test::TempDir dir;
};

TEST_F(ToolTableReaderTest, TypeLinesGiveTheirRecords) {
  // One row holds a tool line and the record it must give. Some values are not on the line but
  // derived, as e = 10 / 2 - 2 = 3 for BULL 10, 2, 40.
  struct Case {
    const char* line;
    int type;
    float D, R, e, f, alpha, beta, h;
    const char* name;
  };
  // TAPERBALL gives no diameter, so the reader derives it. For radius 1 and 5 degrees it is 2 * (1
  // - 0.08716) / 0.99619 = 1.83266.
  const float taperD = static_cast<float>(2 * (1 - std::sin(5 * std::numbers::pi / 180)) /
                                          std::cos(5 * std::numbers::pi / 180));
  // The type follows the numbers as well as the keyword: BULL with radius 0 becomes type 2 like a
  // FLAT, with radius -2 type 0, and a T-THROW whose radius 10 is half of 20 becomes type 1 like a
  // BALL. A T-THROW height of 5 below its radius 8 is raised to 8.
  const Case cases[] = {
      {"BALL 10, 50 \"B10\"", 1, 10, 5, 0, 5, 0, 0, 50, "B10"},
      {"FLAT 12, 30", 2, 12, 0, 0, 0, 0, 0, 30, ""},
      {"FLAT 6, 20 \"kegaki-1\"", 99, 6, 0, 0, 0, 0, 0, 20, "kegaki-1"},
      {"KEGAKI 4, 10", 99, 4, 0, 0, 0, 0, 0, 10, ""},
      {"BULL 10, 2, 40", 3, 10, 2, 3, 2, 0, 0, 40, ""},
      {"BULL 10, 0, 40", 2, 10, 0, 0, 0, 0, 0, 40, ""},
      {"BULL 10, -2, 40", 0, 10, -2, 0, 2, 0, 0, 40, ""},
      {"CUTTER 10, 0, 0, 0, 0, 0, 30", 2, 10, 0, 0, 0, 0, 0, 30, ""},
      {"CUTTER 10, 5, 0, 5, 0, 0, 30", 1, 10, 5, 0, 5, 0, 0, 30, ""},
      {"CUTTER 10, 2, 3, 2, 0, 0, 30", 3, 10, 2, 3, 2, 0, 0, 30, ""},
      {"CUTTER 10, 0, 0, 0, 30, 0, 30", 0, 10, 0, 0, 0, 30, 0, 30, ""},
      {"TAPERBALL 1, 5, 20", 4, taperD, 1, 0, 0, 0, 5, 20, ""},
      {"VERTICAL 10, 1, 30", 5, 10, 0, 0, 0, 0, 0, 30, ""},
      {"OVAL 10, 3, 5, 30", 6, 10, 0, 5, 3, 0, 0, 30, ""},
      {"OVALR 10, 3, 8, 2, 30", 6, 10, 2, 8, 3, 0, 0, 30, ""},
      {"T-THROW 20, 5, 8, 1, 2", 3, 20, 8, 2, 8, 0, 0, 8, ""},
      {"T-THROW 20, 30, 10, 1, 2", 1, 20, 10, 0, 10, 0, 0, 30, ""},
      {"T-THROW 20, 30, 0, 1, 2", 2, 20, 0, 10, 0, 0, 0, 30, ""},
      {"RADIUS 20, 3, 1", 9, 20, 3, 4.763932f, 1, 0, 0, 3, ""},
      {"RADIUS 20, 3, 5", 9, 20, 3, 4, 5, 0, 0, 3, ""},
      {"DRILL 8, 31, 40", 0, 8, 0, 4, 0, 31, 0, 40, "Drill"},
      // A keyword is found inside a longer word.
      {"MYBALL 8, 20", 1, 8, 4, 0, 4, 0, 0, 20, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ASSERT_EQ(ReadText(std::string("MAGAZINE 1 ") + c.line + "\n"), 1);
    const ToolRecord& t = T(1);
    EXPECT_EQ(t.defined, 1);
    EXPECT_EQ(t.type, c.type);
    EXPECT_FLOAT_EQ(t.D, c.D);
    EXPECT_FLOAT_EQ(t.R, c.R);
    EXPECT_NEAR(t.e, c.e, 1e-5);
    EXPECT_FLOAT_EQ(t.f, c.f);
    EXPECT_FLOAT_EQ(t.alpha, c.alpha);
    EXPECT_FLOAT_EQ(t.beta, c.beta);
    EXPECT_FLOAT_EQ(t.h, c.h);
    EXPECT_EQ(t.name, c.name);
    EXPECT_TRUE(ToolTableReadProblems().empty());
  }
  EXPECT_NEAR(taperD, 1.83266, 1e-5);
}

TEST_F(ToolTableReaderTest, ValuesMayFollowTheirKeywordDirectly) {
  const std::string dxf = DataFile("dxf/ball.dxf");
  ASSERT_EQ(ReadText("MAGAZINE 1 FLAT10,30 LENGTH100 SHIFT-2 PEN3 LIMIT50%\n"
                     "MAGAZINE 2 IMPORT-TOOL\"" +
                     dxf + "\"\n"),
            1);
  EXPECT_EQ(T(1).type, kToolFlat);
  EXPECT_FLOAT_EQ(T(1).D, 10);
  EXPECT_FLOAT_EQ(T(1).h, 30);
  EXPECT_FLOAT_EQ(gToolTable.lengths[1].L[0], 100);
  EXPECT_FLOAT_EQ(gToolTable.shift[1], -2);
  EXPECT_EQ(gToolTable.pen[1], 3);
  // A percentage is taken of the tool's circular cross-section: 50 % of pi * 10 * 10 / 4 = 78.5398
  // is 39.2699. The diameter must therefore be known when the limit is worked out.
  EXPECT_NEAR(gToolTable.limits[1].limits[0], 39.2699, 1e-4);
  EXPECT_EQ(T(2).type, kToolImportDxf);
  EXPECT_EQ(T(2).profilePath, dxf);
}

// Slots 1, 3 and 5 are refused with 118, 90 and 118 degrees, while 31 and 89.5 pass, so 90 itself
// is already outside. A refusal does not end the read.
TEST_F(ToolTableReaderTest, BottomAngleOfNinetyOrMoreIsRefused) {
  // The bottom angle rises from the horizontal; a steeper bottom would reach
  // below the tip, so such a tool is refused and the line is named.
  ASSERT_EQ(ReadText("# drills\n"
                     "MAGAZINE 1 DRILL 8, 118, 40\nLENGTH 100\n"
                     "MAGAZINE 2 DRILL 8, 31, 40\n"
                     "MAGAZINE 3\n  CUTTER 10, 0, 0, 0, 90, 0, 30\n"
                     "MAGAZINE 4 CUTTER 10, 0, 0, 0, 89.5, 0, 30\n"
                     "MAGAZINE 5 DRILL 8, 118, 40 \"D8\" CUTTER 10, 0, 0, 0, 30, 0, 30\n"),
            1);
  EXPECT_EQ(T(1).defined, 0);
  EXPECT_EQ(T(1).D, 0);
  EXPECT_EQ(gToolTable.lengths[1].kind, kLengthNone);
  EXPECT_EQ(T(2).defined, 1);
  EXPECT_FLOAT_EQ(T(2).alpha, 31);
  EXPECT_EQ(T(3).defined, 0);
  EXPECT_EQ(T(4).defined, 1);
  // The type-keyword lock of DRILL keeps the CUTTER behind it from mending it.
  EXPECT_EQ(T(5).defined, 0);
  const auto& problems = ToolTableReadProblems();
  ASSERT_EQ(problems.size(), 3u);
  EXPECT_EQ(problems[0].slot, 1);
  EXPECT_EQ(problems[0].text,
            "line 2 (MAGAZINE 1): the bottom angle 118 is 90 degrees or more (it rises from the "
            "horizontal: a drill with a 118-degree point has 31)");
  EXPECT_EQ(problems[1].slot, 3);
  EXPECT_EQ(problems[1].text.rfind("line 6 (MAGAZINE 3): the bottom angle 90 is", 0), 0u)
      << problems[1].text;
  EXPECT_EQ(problems[2].text.rfind("line 8 (MAGAZINE 5):", 0), 0u) << problems[2].text;
}

// The name is stored during the read, so the language has to be switched before ReadText. A quoted
// name such as D8 wins over the default.
TEST_F(ToolTableReaderTest, DrillNameFollowsTheLanguage) {
  gShellShared.englishUi = 0;
  ASSERT_EQ(ReadText("MAGAZINE 1 DRILL 8, 31, 40\nMAGAZINE 2 DRILL 8, 31, 40 \"D8\"\n"), 1);
  EXPECT_EQ(T(1).name, "ドリル");
  EXPECT_EQ(T(2).name, "D8");
}

// A value after ";" belongs to the number before it and does not shift the ones that follow: in
// slot 1 the 4 goes to the flat centre, and the next two values are still 0 and 30.
TEST_F(ToolTableReaderTest, SemicolonValues) {
  ASSERT_EQ(ReadText("MAGAZINE 1 CUTTER 10, 0, 0, 0, 30;4, 0, 30\n"
                     "MAGAZINE 2 CUTTER 10, 1, 0, 1, 0, 10;30, 25\n"
                     "MAGAZINE 3 CUTTER 10, 0, 0, 0, 0;4, 0, 30\n"
                     "MAGAZINE 4 TAPERBALL 1, 5;2.5, 20\n"),
            1);
  EXPECT_FLOAT_EQ(T(1).flatCentreDiameter, 4);
  EXPECT_FLOAT_EQ(T(1).beta, 0);
  EXPECT_FLOAT_EQ(T(1).h, 30);
  // The upper diameter is held to the side line at the cutting length.
  const double upperBound = 2 * (5 + 25 * std::tan(10 * std::numbers::pi / 180));
  // The side line at 10 degrees reaches 2 * (5 + 25 * 0.17633) = 18.816 at height 25, so the 30 in
  // the table is cut down to that.
  EXPECT_NEAR(T(2).upperDiameter, upperBound, 1e-4);
  EXPECT_FLOAT_EQ(T(2).h, 25);
  // No ";" value behind a zero angle.
  EXPECT_FLOAT_EQ(T(3).flatCentreDiameter, 0);
  EXPECT_FLOAT_EQ(T(4).upperDiameter, 2.5f);
  EXPECT_FLOAT_EQ(T(4).h, 20);
}

TEST_F(ToolTableReaderTest, FieldKeywords) {
  ASSERT_EQ(ReadText("MAGAZINE 1 FLAT 10, 30\n"
                     "PEN 22 SHIFT 1.5\n"
                     "LIMIT 50%\n"
                     "OPT-F V 100, 10, 80, 20, 60, 0, 40\n"
                     "MAGAZINE 2 FLAT 10, 30 PEN 0.7 LIMITSP 10%, 20%\n"
                     "MAGAZINE 3 FLAT 10, 30 PEN -3 LIMITP 10, 20, 30, 40\n"
                     "OPT-F 200, 5, 150\n"),
            1);
  // Pens are held to 0 to 15: 22 becomes 15, -3 becomes 0, and the fraction 0.7 is cut to 0.
  EXPECT_EQ(gToolTable.pen[1], 15);
  EXPECT_FLOAT_EQ(gToolTable.shift[1], 1.5f);
  const ToolLimitRecord& l1 = gToolTable.limits[1];
  EXPECT_EQ(l1.kind, kLimit);
  for (float v : l1.limits) EXPECT_NEAR(v, 39.2699, 1e-4);
  const ToolFeedOptRecord& o = gToolTable.feedOpt[1];
  EXPECT_EQ(o.given[1], 1);
  // The V selects row 1; without a letter, as in slot 3, row 0 is used. Y and x values alternate,
  // and an x of 0 ends the list: 100 with 10 and 80 with 20 are the two pairs, 60 is the closing y
  // value, and the 40 behind it starts no third pair.
  EXPECT_EQ(o.pairCount[1], 2);
  EXPECT_FLOAT_EQ(o.yValues[1][0], 100);
  EXPECT_FLOAT_EQ(o.xValues[1][0], 10);
  EXPECT_FLOAT_EQ(o.yValues[1][1], 80);
  EXPECT_FLOAT_EQ(o.xValues[1][1], 20);
  EXPECT_FLOAT_EQ(o.yValues[1][2], 60);
  EXPECT_EQ(gToolTable.pen[2], 0);
  const ToolLimitRecord& l2 = gToolTable.limits[2];
  EXPECT_EQ(l2.kind, kLimitSP);
  // The percent sign makes this a tenth of the cross-section of a tool of diameter 10: 0.1 *
  // 78.5398 = 7.85398.
  EXPECT_NEAR(l2.limits[0], 7.85398, 1e-4);
  EXPECT_FLOAT_EQ(l2.limits[1], 20);
  EXPECT_FLOAT_EQ(l2.limits[2], 0);
  EXPECT_EQ(gToolTable.pen[3], 0);
  EXPECT_EQ(gToolTable.limits[3].kind, kLimitP);
  EXPECT_FLOAT_EQ(gToolTable.limits[3].limits[3], 40);
  EXPECT_EQ(gToolTable.feedOpt[3].given[0], 1);
  EXPECT_EQ(gToolTable.feedOpt[3].pairCount[0], 1);
  EXPECT_FLOAT_EQ(gToolTable.feedOpt[3].yValues[0][0], 200);
}

TEST_F(ToolTableReaderTest, LengthsAndArbors) {
  ASSERT_EQ(ReadText("MAGAZINE 2\nBULL 10, 2, 40\nLENGTH 100\n"
                     "MAGAZINE 3 FLAT 10, 30 LENGTH2A 100, 40, 5, 16\n"
                     "MAGAZINE 4 RADIUS 20, 3, 1 LENGTH3A 100, 40, 5, 2, 45, 24\n"
                     "MAGAZINE 5 FLAT 10, 30 LENGTH 90 ARBOR2 40, 0, 40, 50, 60, 50, 60, 100\n"
                     "MAGAZINE 6 FLAT 10, 30 LENGTH 90 ARBOR2 40, 10, 50, 0\n"
                     "MAGAZINE 7 FLAT 10, 30 LENGTH 90 ARBOR 30, 40, 50, 60\n"
                     "MAGAZINE 8 FLAT 10, 30 LENGTH 90 ARBOR 30, 40, 0\n"
                     "MAGAZINE 9 FLAT 10, 30 LENGTH 90 ARBOR3 30, 10, 0, 40, 20, 1, 50\n"
                     "MAGAZINE 10 FLAT 10, 30 ARBOR 30, 40\n"
                     "MAGAZINE 11 KEGAKI 4, 10 LENGTH 90 ARBOR 30, 40\n"),
            1);
  EXPECT_EQ(T(2).type, kToolBull);
  EXPECT_FLOAT_EQ(T(2).e, 3);
  EXPECT_FLOAT_EQ(T(2).h, 40);
  EXPECT_EQ(gToolTable.lengths[2].kind, kLength1);
  EXPECT_FLOAT_EQ(gToolTable.lengths[2].L[0], 100);
  const ToolLengthRecord& l3 = gToolTable.lengths[3];
  EXPECT_EQ(l3.kind, kLength2A);
  EXPECT_FLOAT_EQ(l3.L[1], 40);
  EXPECT_FLOAT_EQ(l3.L[2], 5);
  // The fourth LENGTH2A number goes to index 5, not to index 3. The sixth number of LENGTH3A in
  // slot 4 lands in the same place.
  EXPECT_FLOAT_EQ(l3.L[5], 16);
  EXPECT_EQ(gToolTable.lengths[4].kind, kLength3);  // radius mills keep the plain kind
  EXPECT_FLOAT_EQ(gToolTable.lengths[4].L[5], 24);
  // The numbers are pairs of diameter and height. Heights may start at 0 and repeat, here 0, 50,
  // 50, 100, and the four pairs count as four steps.
  EXPECT_EQ(gToolTable.arbors[5].stepCount, 4);
  EXPECT_EQ(gToolTable.arbors[5].form, 1);
  // The second pair is 50, 0. Its height 0 behind a height of 10 is not taken as a step, although
  // slot 5 may begin with a height of 0.
  EXPECT_EQ(gToolTable.arbors[6].stepCount, 1);
  EXPECT_EQ(gToolTable.arbors[7].stepCount, 2);
  EXPECT_EQ(gToolTable.arbors[7].form, 0);
  EXPECT_FLOAT_EQ(gToolTable.arbors[7].diameters[1], 50);
  EXPECT_FLOAT_EQ(gToolTable.arbors[7].heights[1], 60);
  EXPECT_EQ(gToolTable.arbors[8].stepCount, 1);
  const ArborRecord& a9 = gToolTable.arbors[9];
  // ARBOR3 takes triples of diameter, height and kind, then one closing diameter: 30, 10, 0 and
  // 40, 20, 1 are the two steps, and the last 50 lands in diameters[2], one place beyond them.
  EXPECT_EQ(a9.form, 2);
  EXPECT_EQ(a9.stepCount, 2);
  EXPECT_EQ(a9.kinds[0], 0);
  EXPECT_EQ(a9.kinds[1], 1);
  EXPECT_FLOAT_EQ(a9.diameters[2], 50);
  // No length line: no arbor.
  EXPECT_EQ(gToolTable.arbors[10].defined, 0);
  // A scribing tool keeps no length kind and no arbor.
  EXPECT_EQ(gToolTable.lengths[11].kind, kLengthNone);
  // The number is stored although the kind says there is no length, so a length has to be judged
  // by its kind and not by L[0].
  EXPECT_FLOAT_EQ(gToolTable.lengths[11].L[0], 90);
  EXPECT_EQ(gToolTable.arbors[11].defined, 0);
}

// I 5 names a slot that is filled only further down, so the initial tool can be selected only once
// the tools have been read.
TEST_F(ToolTableReaderTest, MagazineNumbersAndTheInitialTool) {
  ASSERT_EQ(ReadText("I 5\n"
                     "MAGAZINE 12.5 FLAT 10, 30\n"
                     "MAGAZINE 5 BALL 6, 20\n"
                     "MAGAZINE 0\n"
                     "MAGAZINE 7 FLAT 1, 2\n"),
            1);
  EXPECT_EQ(T(12).defined, 1);
  EXPECT_EQ(T(5).defined, 1);
  EXPECT_EQ(T(7).defined, 0);  // after the end
  // 12.5 is cut to 12, which is also the highest number taken; the MAGAZINE 7 behind the 0 does
  // not matter here.
  EXPECT_EQ(gHighestMagazineNumber, 12);
  EXPECT_EQ(gCurrentToolNumber, 5);
  EXPECT_EQ(gPreparedToolNumber, 5);
  EXPECT_EQ(gActiveTool.tool.type, kToolBall);

  ASSERT_EQ(ReadText("MAGAZINE=3 FLAT 1, 2\nMAGAZINE 4 FLAT 1, 2\n"), 1);
  EXPECT_EQ(T(3).defined, 0);
  EXPECT_EQ(T(4).defined, 0);
  // No tool is taken from this table, so 11 is not a slot found in it but the value such a read
  // leaves. The table with MAGAZINE 201 below ends with the same number.
  EXPECT_EQ(gHighestMagazineNumber, 11);
  EXPECT_EQ(gCurrentToolNumber, 1);

  // A number outside the table is not taken; IMPORT-TOOL at the start of a
  // line is an initial-tool line giving 0.
  ASSERT_EQ(ReadText("I 500\nMAGAZINE 1 FLAT 10, 30\n"), 1);
  EXPECT_EQ(gCurrentToolNumber, 1);
  ASSERT_EQ(ReadText("MAGAZINE 1 FLAT 10, 30\nIMPORT-TOOL \"x.dxf\"\n"), 1);
  EXPECT_EQ(gCurrentToolNumber, 0);
  // The IMPORT-TOOL line changes the initial tool only; it must not turn the slot opened before it
  // into an imported tool.
  EXPECT_EQ(T(1).type, kToolFlat);
  // A MAGAZINE above MAX MAGAZINE ends the read.
  ASSERT_EQ(ReadText("MAGAZINE 201 FLAT 1, 2\n"), 1);
  EXPECT_EQ(gHighestMagazineNumber, 11);
}

TEST_F(ToolTableReaderTest, EveryToolTheReadDropsIsNamed) {
  // The read still ends where the table says, but no tool is lost unseen.
  struct Case {
    const char* stop;
    std::string first;  // the problem of the stop line; empty for MAGAZINE 0
  } cases[] = {
      {"MAGAZINE 2147483647", "MAGAZINE 2147483647: the number lies outside the table (1 to 200)"},
      {"MAGAZINE 201", "MAGAZINE 201: the number lies outside the table (1 to 200)"},
      {"MAGAZINE -3", "MAGAZINE -3: the number lies outside the table (1 to 200)"},
      {"MAGAZINE 12345678901234567890",
       "MAGAZINE 12345678901234567890: the number lies outside the table (1 to 200)"},
      {"MAGAZINE 1e9", "MAGAZINE 1e9: the number lies outside the table (1 to 200)"},
      {"MAGAZINE 0", ""},
  };
  // The numbers probe ways to misread a slot: 2147483647 is the largest 32-bit int, where adding
  // one would overflow; the twenty-digit number does not fit an int; and 1e9 would become 1 if
  // reading stopped at the letter.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stop);
    ASSERT_EQ(ReadText(std::string("MAGAZINE 1 FLAT 10, 30\n") + c.stop +
                       " BALL 6, 20\nMAGAZINE 2 FLAT 8, 30\nLENGTH 50\nMAGAZINE 3 FLAT 6, 30\n"),
              1);
    // The stop line also carries BALL 6, 20, which would overwrite this flat of diameter 10 if its
    // number were taken as 1.
    EXPECT_EQ(T(1).type, kToolFlat) << "1e9 is no slot 1";
    EXPECT_FLOAT_EQ(T(1).D, 10);
    EXPECT_EQ(T(2).defined, 0);
    const auto& problems = ToolTableReadProblems();
    // Slots 2 and 3 are reported in each case. A stop number outside the table adds its own entry
    // in front of them, while MAGAZINE 0 is a regular end and adds none.
    ASSERT_EQ(problems.size(), c.first.empty() ? 2u : 3u);
    std::size_t k = 0;
    if (!c.first.empty()) {
      EXPECT_EQ(problems[k++].text.rfind(c.first, 0), 0u) << problems[0].text;
    }
    EXPECT_EQ(problems[k].slot, 2);
    EXPECT_EQ(problems[k].text,
              "MAGAZINE 2: not read (the read ended at " + std::string(c.stop) + ")");
    EXPECT_EQ(problems[k + 1].slot, 3);
  }
  // A table that simply ends with MAGAZINE 0 drops nothing.
  ASSERT_EQ(ReadText("MAGAZINE 1 FLAT 10, 30\nMAGAZINE 0\n"), 1);
  EXPECT_TRUE(ToolTableReadProblems().empty());
}

// The faults are a missing second number, an oval size of 0 in two forms, too few CUTTER numbers
// and an empty place between commas. None of them ends the read, as slot 6 shows.
TEST_F(ToolTableReaderTest, BadToolLinesLeaveTheSlotUndefined) {
  ASSERT_EQ(ReadText("MAGAZINE 1 BALL 10\nLENGTH 100\n"
                     "MAGAZINE 2 OVAL 10, 0, 5, 30\n"
                     "MAGAZINE 3 OVALR 10, 3, 0, 2, 30\n"
                     "MAGAZINE 4 CUTTER 10, 0, 0\n"
                     "MAGAZINE 5 BULL 10,, 30\n"
                     "MAGAZINE 6 FLAT 10, 30\n"),
            1);
  for (int slot = 1; slot <= 5; ++slot) {
    EXPECT_EQ(T(slot).defined, 0) << slot;
    EXPECT_EQ(T(slot).D, 0) << slot;  // nothing half-filled is left
    EXPECT_EQ(gToolTable.lengths[slot].kind, kLengthNone) << slot;
  }
  EXPECT_EQ(T(6).defined, 1);
  const auto& problems = ToolTableReadProblems();
  ASSERT_EQ(problems.size(), 5u);
  EXPECT_EQ(problems[0].slot, 1);
  EXPECT_EQ(problems[0].text, "Numbers of the tool are missing");
  EXPECT_EQ(problems[1].text, "The oval has no size");
  // Tool 1 is undefined: the selection leaves the active tool alone.
  EXPECT_EQ(gActiveTool.tool.defined, 0);
}

// The first read puts a ball into the active tool, so that the failing second read has something
// to lose.
TEST_F(ToolTableReaderTest, MissingTableLeavesItClearedAndTheToolAlone) {
  ASSERT_EQ(ReadText("MAGAZINE 1 BALL 10, 30\n"), 1);
  ASSERT_EQ(gActiveTool.tool.type, kToolBall);
  gDefinitionFileState.entries[kDefTtl].path = dir.File("none.ttl");
  EXPECT_EQ(ReadToolTable(), -1);
  EXPECT_EQ(gDefinitionFileState.entries[kDefTtl].loadState, kDefNotFound);
  // Tools of the previous table must not pass for those of the missing one, so the slots are
  // cleared even when the open fails.
  EXPECT_EQ(T(1).defined, 0);
  EXPECT_EQ(gActiveTool.tool.type, kToolBall);
  EXPECT_EQ(gCurrentToolNumber, 1);
}

TEST_F(ToolTableReaderTest, EndOfReadServices) {
  test::ServiceRecorder rec;
  gToolTableReadHooks.forgetInterferenceTool = CountForget;
  gForgetCalls = 0;
  // Set to non-zero beforehand, since a 0 after the read would otherwise prove nothing.
  gWholeFileToolsDefined = 1;
  // With diameter 10 and this pitch the grid radius checked below is sqrt((5 + 0.5)^2 + (0.5 /
  // 2)^2) = sqrt(30.3125), about 5.506. A selection that ignored the pitch would not give it.
  gPitchSettings.gridPitch = 0.5;
  ASSERT_EQ(ReadText("MAGAZINE 1 FLAT 10, 30\nLENGTH 100\n"), 1);
  EXPECT_EQ(gForgetCalls, 1);
  EXPECT_EQ(rec.toolMeshAllocations, 1);
  EXPECT_EQ(rec.toolTopPens.size(), 1u);
  EXPECT_EQ(rec.toolDisplayBuilds, 1);
  ASSERT_EQ(rec.toolDisplayViewModes.size(), 1u);
  EXPECT_EQ(rec.toolDisplayViewModes[0], 0);
  EXPECT_EQ(gWholeFileToolsDefined, 0);
  EXPECT_EQ(gDefinitionFileState.entries[kDefTtl].loadState, kDefLoaded);
  EXPECT_NE(gDefinitionFileState.entries[kDefTtl].lastWriteTime.ns, 0);
  // The second selection is the cutting one, at the grid pitch.
  EXPECT_DOUBLE_EQ(gActiveTool.geometry.gridUpperRadius, std::sqrt(5.5 * 5.5 + 0.0625));
  gShellShared.noDisplayMode = 1;
  ASSERT_EQ(ReadText("MAGAZINE 1 FLAT 10, 30\n"), 1);
  // The count runs on over both reads, so a 1 here means that the second read allocated no mesh.
  EXPECT_EQ(rec.toolMeshAllocations, 1);
}

TEST_F(ToolTableReaderTest, CommandLineToolNumber) {
  gShellShared.commandLineToolNumber = 3;
  ASSERT_EQ(ReadText("I 2\nMAGAZINE 3 BALL 6, 20\n"), 1);
  EXPECT_EQ(gCurrentToolNumber, 3);
  EXPECT_EQ(gPreparedToolNumber, 3);
  gShellShared.commandLineToolNumber = 900;  // not a slot: ignored
  ASSERT_EQ(ReadText("I 2\nMAGAZINE 3 BALL 6, 20\n"), 1);
  EXPECT_EQ(gCurrentToolNumber, 2);
}

// The base point adds a height of the tool to its SHIFT. Tool 1 (ball 10, SHIFT 2, LENGTH 100)
// gets 2 + 5 = 7 at the ball centre and 2 + 100 = 102 at the length top. Tool 2 (LENGTH 80, holder
// 40 high) gets 80 + 40 = 120 at the arbor top.
TEST_F(ToolTableReaderTest, ToolBasePoint) {
  const std::string table =
      "MAGAZINE 1 BALL 10, 30 SHIFT 2\nLENGTH 100\n"
      "MAGAZINE 2 BULL 10, 2, 30\nLENGTH 80\nARBOR 30, 40\n"
      "MAGAZINE 3 CUTTER 10, 2, 3, 2, 30, 0, 30\n";
  struct Case {
    int mode;
    float shift1, shift2, shift3;
  };
  // A tool that lacks the wanted point keeps its shift: tool 2 has no ball centre and tool 3 no
  // length. Tool 1 has no holder, and its arbor top is the length top, 102.
  const Case cases[] = {
      {kBaseBottom, 2, 0, 0},       {kBaseBallCenter, 7, 0, 0}, {kBaseRHeight, 7, 2, 0},
      {kBaseLengthTop, 102, 80, 0}, {kBaseFCenter, 7, 2, 0},    {kBaseArborTop, 102, 120, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    gDefineSettings.toolBasePoint = c.mode;
    // Reading the same table anew sets the shifts from the SHIFT values again, so the offsets of
    // the modes do not add up.
    ASSERT_EQ(ReadText(table), 1);
    EXPECT_FLOAT_EQ(gToolTable.shift[1], c.shift1);
    EXPECT_FLOAT_EQ(gToolTable.shift[2], c.shift2);
    if (c.mode != kBaseFCenter) {
      EXPECT_FLOAT_EQ(gToolTable.shift[3], c.shift3);
    }
    // The current tool is tool 1 again after the per-slot selections.
    EXPECT_EQ(gActiveTool.tool.type, kToolBall);
  }
  // F-CENTER of the coned tool is its corner centre height.
  gDefineSettings.toolBasePoint = kBaseFCenter;
  ASSERT_EQ(ReadText(table), 1);
  ASSERT_EQ(SelectCurrentTool(3, 0, 0), 1);
  EXPECT_NEAR(gToolTable.shift[3], gActiveTool.geometry.cornerCentreHeight, 1e-6);
}

// Working out base points selects slots in passing. When the current tool is undefined, no final
// selection covers their traces, so the pen colour of slot 1 must not remain as the active one.
TEST_F(ToolTableReaderTest, BasePointSelectionsLeaveTheCurrentPenColour) {
  gActiveColors.slots[5] = 0x050505;
  gActiveColors.slots[7] = 0x070707;
  ASSERT_EQ(ReadText("MAGAZINE 1 BALL 10, 30 PEN 5 LENGTH 50\n"), 1);
  ASSERT_EQ(gActiveColors.slots[kColorActivePen], 0x050505u);
  // The current tool 3 is not defined: the tool and its pen colour stay.
  gDefineSettings.toolBasePoint = kBaseFCenter;
  ASSERT_EQ(ReadText("I 3\nMAGAZINE 1 FLAT 10, 30 PEN 7 LENGTH 50\n"), 1);
  EXPECT_EQ(gActiveTool.activePen, 5);
  EXPECT_EQ(gActiveColors.slots[kColorActivePen], 0x050505u);
}

TEST_F(ToolTableReaderTest, ArborFilesBesideTheTable) {
  ASSERT_EQ(ReadFile(DataFile("ttl/arbors.ttl")), 1);
  const DefinitionFileEntry& atl = gDefinitionFileState.entries[kDefAtl];
  EXPECT_EQ(atl.loadState, kDefLoaded);
  EXPECT_EQ(atl.path, DataFile("ttl/holder.atl"));
  EXPECT_NE(atl.lastWriteTime.ns, 0);
  // The default holder goes to every tool with length data.
  EXPECT_EQ(gDefaultArbor.defined, 1);
  EXPECT_EQ(gDefaultArbor.stepCount, 2);
  const ArborRecord& a1 = gToolTable.arbors[1];
  EXPECT_EQ(a1.defined, 1);
  EXPECT_FLOAT_EQ(a1.diameters[1], 63);
  // The tool's own ARBOR line replaces it; no LENGTH drops it.
  EXPECT_EQ(gToolTable.arbors[2].stepCount, 1);
  EXPECT_FLOAT_EQ(gToolTable.arbors[2].diameters[0], 20);
  EXPECT_EQ(gToolTable.arbors[3].defined, 0);
  EXPECT_EQ(gCurrentToolNumber, 2);
  EXPECT_EQ(T(1).name, "F10");

  // A per-tool ATL line, and a missing table-wide file.
  std::string holder = dir.Write("mine.atl", "#x\n ARBOR 1, 1\nARBOR3 30, 10, 0, 40\n");
  // An ATL line before the first MAGAZINE is for the whole table, one behind it for that tool,
  // with or without an equals sign. The bare name mine.atl is found in the table's directory.
  ASSERT_EQ(ReadText("ATL missing.atl\nMAGAZINE 1 FLAT 10, 30 LENGTH 100\nATL = mine.atl\n"), 1);
  EXPECT_EQ(gDefinitionFileState.entries[kDefAtl].loadState, kDefNotFound);
  EXPECT_EQ(gDefaultArbor.defined, 0);
  EXPECT_EQ(gToolTable.arbors[1].form, 2);
  EXPECT_EQ(gToolTable.arbors[1].stepCount, 1);
  (void)holder;
}

// A name of 300 characters ends like a missing file: the state is "not found", there is no default
// holder, and the read itself still succeeds.
TEST_F(ToolTableReaderTest, ArborNamesBeyondTheirBufferAreRefused) {
  std::string longName(300, 'a');
  ASSERT_EQ(ReadText("ATL " + longName + "\nMAGAZINE 1 FLAT 10, 30\n"), 1);
  EXPECT_EQ(gDefinitionFileState.entries[kDefAtl].loadState, kDefNotFound);
  EXPECT_EQ(gDefaultArbor.defined, 0);
}

// Slots 7 and 8 import the same profile, once with and once without a LENGTH line, to show what
// that line changes.
TEST_F(ToolTableReaderTest, ImportedTools) {
  const std::string dxf = DataFile("dxf/three_colours.dxf");
  ASSERT_EQ(ReadText("MAGAZINE 7 IMPORT-TOOL \"" + dxf +
                     "\" LENGTH 100\n"
                     "MAGAZINE 8 IMPORT-TOOL \"" +
                     dxf +
                     "\"\n"
                     "MAGAZINE 9 IMPORT-TOOL \"" +
                     dir.File("none.dxf") + "\"\n"),
            1);
  const ToolRecord& t = T(7);
  EXPECT_EQ(t.type, kToolImportDxf);
  EXPECT_EQ(t.profileSegmentCount, 7);
  EXPECT_EQ(t.cuttingSegmentCount, 2);  // with length data only the cutting part cuts
  EXPECT_EQ(t.firstClassSegment[1], 2);
  EXPECT_FLOAT_EQ(t.D, 10);
  EXPECT_FLOAT_EQ(t.h, 20);
  EXPECT_EQ(t.name, "three_colours.dxf");
  EXPECT_EQ(t.profilePath, dxf);
  ASSERT_TRUE(t.profile);
  EXPECT_EQ(t.profile->size(), 7u);
  EXPECT_EQ(T(8).cuttingSegmentCount, 7);
  // Slot 8 has no LENGTH or ARBOR line, so its lengths and its holder come out of the profile.
  EXPECT_FLOAT_EQ(gToolTable.lengths[8].L[0], 40);
  EXPECT_FLOAT_EQ(gToolTable.lengths[8].L[5], 8);
  EXPECT_FLOAT_EQ(gToolTable.arbors[8].diameters[0], 30);
  // LENGTH 100 replaced L1.
  EXPECT_FLOAT_EQ(gToolTable.lengths[7].L[0], 100);
  // No profile: the slot is not defined as a made-up cutter.
  EXPECT_EQ(T(9).defined, 0);
  ASSERT_EQ(ToolTableReadProblems().size(), 1u);
  EXPECT_EQ(ToolTableReadProblems()[0].slot, 9);
  // The imported tool's geometry with its holder from the profile.
  ASSERT_EQ(SelectCurrentTool(8, 0, 0), 1);
  EXPECT_DOUBLE_EQ(gActiveTool.geometry.assemblyTop, 60);
}

TEST_F(ToolTableReaderTest, BrokenProfileLeavesTheSlotUndefined) {
  ASSERT_EQ(ReadText("MAGAZINE 3 IMPORT-TOOL \"" + DataFile("dxf/gap.dxf") + "\" LENGTH 50\n"), 1);
  EXPECT_EQ(T(3).defined, 0);
  EXPECT_FALSE(T(3).profile);
  ASSERT_EQ(ToolTableReadProblems().size(), 1u);
  EXPECT_EQ(ToolTableReadProblems()[0].text, "The lines of the tool profile do not join up");
}

// The profile is copied into the directory of the table, since a name without a directory is
// looked for there.
TEST_F(ToolTableReaderTest, BareProfileNameIsFoundBesideTheTable) {
  std::string text = test::ReadWholeFile(DataFile("dxf/ball.dxf"));
  dir.Write("ball.dxf", text);
  ASSERT_EQ(ReadText("MAGAZINE 1 IMPORT-TOOL \"ball.dxf\"\n"), 1);
  EXPECT_EQ(T(1).type, kToolImportDxf);
  EXPECT_FLOAT_EQ(T(1).R, 5);
}

// The active tool shares ownership of its profile with the table, so clearing the table drops one
// owner and leaves the segments alive.
TEST_F(ToolTableReaderTest, ActiveProfileOutlivesTheNextRead) {
  ASSERT_EQ(ReadText("MAGAZINE 1 IMPORT-TOOL \"" + DataFile("dxf/ball.dxf") + "\"\n"), 1);
  ASSERT_EQ(gActiveTool.tool.type, kToolImportDxf);
  std::shared_ptr<const ToolProfile> seen = gActiveTool.tool.profile;
  // The new table cannot be opened: the tool is not selected again and its
  // profile must stay readable.
  gDefinitionFileState.entries[kDefTtl].path = dir.File("gone.ttl");
  ASSERT_EQ(ReadToolTable(), -1);
  ASSERT_TRUE(gActiveTool.tool.profile);
  EXPECT_EQ(gActiveTool.tool.profile->size(), 2u);
  EXPECT_DOUBLE_EQ((*gActiveTool.tool.profile)[1].endY, 30);
  // Reading another table with another tool 1 does not touch the old copy.
  ASSERT_EQ(ReadText("MAGAZINE 2 FLAT 10, 30\n"), 1);
  EXPECT_EQ(seen->size(), 2u);
}

// The first table fills many fields of slot 4 and the second leaves that slot out, so a value
// found there afterwards is left over. Its ARBOR line stands before the first MAGAZINE and thus
// becomes the default holder.
TEST_F(ToolTableReaderTest, ReadingAgainStartsFromAClearedTable) {
  ASSERT_EQ(ReadText("ARBOR 30, 40\nMAGAZINE 4 BALL 6, 20 \"A\" LENGTH 80 PEN 5 SHIFT 1\n"
                     "LIMIT 10 OPT-F 100, 5, 80\n"),
            1);
  ASSERT_EQ(gToolTable.arbors[4].defined, 1);
  ASSERT_EQ(ReadText("MAGAZINE 5 FLAT 10, 30 LENGTH 90\n"), 1);
  const ToolRecord& t = T(4);
  EXPECT_EQ(t.defined, 0);
  EXPECT_TRUE(t.name.empty());
  EXPECT_EQ(gToolTable.pen[4], 0);
  EXPECT_EQ(gToolTable.shift[4], 0);
  EXPECT_EQ(gToolTable.limits[4].kind, kLimitNone);
  EXPECT_EQ(gToolTable.feedOpt[4].given[0], 0);
  // The first table's holder does not reach the second table's tools.
  EXPECT_EQ(gDefaultArbor.defined, 0);
  EXPECT_EQ(gToolTable.arbors[5].defined, 0);
}

TEST_F(ToolTableReaderTest, WindowsLineEnds) {
  ASSERT_EQ(ReadFile(DataFile("ttl/crlf.ttl")), 1);
  EXPECT_EQ(T(1).type, kToolFlat);
  EXPECT_FLOAT_EQ(gToolTable.lengths[1].L[0], 90);
}

// The quotes at 2 and 11 enclose eight characters. The cursor stops on the closing quote, not
// behind it, so a caller that reads on has to step over it.
TEST(ToolTableHelpers, QuotedTokens) {
  std::string slot = "old";
  int cursor = 0;
  const char line[] = "X \"name one\" rest\n";
  EXPECT_EQ(ParseQuotedToken(cursor, line, slot), 1);
  EXPECT_EQ(slot, "name one");
  EXPECT_EQ(line[cursor], '"');
  EXPECT_EQ(cursor, 11);
  cursor = 0;
  const char open[] = "X \"unclosed rest\n";
  // Without a closing quote the text is emptied, so the name from the call before cannot survive,
  // and the cursor moves only to the blank at 1.
  EXPECT_EQ(ParseQuotedToken(cursor, open, slot), 0);
  EXPECT_EQ(slot, "");
  EXPECT_EQ(cursor, 1);  // the next blank
}

TEST(ToolTableHelpers, RecessAndTaperLimits) {
  // With height 1 the arc takes sqrt(3 * 3 - (3 - 1) * (3 - 1)) = sqrt(5) off the radius. With
  // height 5, above the radius 3, it takes the full 3, and 10 - 3 - 3 = 4 is left.
  EXPECT_NEAR(RadiusMillRecessRadius(20, 3, 1), 10 - 3 - std::sqrt(5.0), 1e-12);
  EXPECT_DOUBLE_EQ(RadiusMillRecessRadius(20, 3, 5), 4);
  // 45 degrees: tan taken as exactly 1, so the upper bound is 2h.
  float upper = 1000;
  LimitTaperToolDiameter(0, 0, 45, 45, 20, upper);
  EXPECT_FLOAT_EQ(upper, 40);
  // A value far too small is raised to the lower bound, here 2 * (5 + 0.17365 / 1.19175) = 10.291.
  // The 50 degrees are 45 plus half of the 10-degree side angle.
  upper = 0.01f;
  LimitTaperToolDiameter(10, 1, 0, 10, 30, upper);
  const double m = 5 + 45;
  EXPECT_NEAR(
      upper, 2 * (5 + std::sin(10 * std::numbers::pi / 180) / std::tan(m * std::numbers::pi / 180)),
      1e-5);
}

}  // namespace
}  // namespace korvel
