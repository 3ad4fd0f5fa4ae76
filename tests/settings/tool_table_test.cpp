/*
 * Checks the global tool table without reading a file: how many slots an allocation gives, what
 * clearing a slot touches, and who keeps a tool profile alive once the table is freed. The table
 * tests allocate first, fill records by hand where needed and then look at the parallel arrays,
 * which share the slot number as index. The last two tests need no table and check the percent
 * test and the tool names on plain values.
 */
#include "settings/tools/tool_table.h"

#include <gtest/gtest.h>

#include <cmath>

#include "settings/services/settings_state.h"
#include "support/program_start.h"

namespace korvel {
namespace {

using ToolTableTest = test::ProgramStart;

// Slot 0 exists beside 1 to 200, hence 201 entries. The arrays must be equally long, because one
// slot number indexes them together.
TEST_F(ToolTableTest, SlotsAreMaxMagazinePlusOne) {
  ASSERT_EQ(AllocToolTable(200), 1);
  EXPECT_EQ(gToolTable.tools.size(), 201u);
  EXPECT_TRUE(gToolTable.IsSlot(200));
  EXPECT_FALSE(gToolTable.IsSlot(201));
  EXPECT_FALSE(gToolTable.IsSlot(-1));
  for (auto* arr : {&gToolTable.shift}) EXPECT_EQ(arr->size(), 201u);
  EXPECT_EQ(gToolTable.pen.size(), 201u);
  EXPECT_EQ(gToolTable.usedFlags.size(), 201u);
  EXPECT_EQ(gToolTable.limits.size(), 201u);
  EXPECT_EQ(gToolTable.feedOpt.size(), 201u);
  EXPECT_EQ(gToolTable.arbors.size(), 201u);
  EXPECT_EQ(gToolTable.lengths.size(), 201u);
}

TEST_F(ToolTableTest, UnusableMagazineSizesAreHeldToTheRange) {
  // Slot 1 must exist: the reader makes tool 1 current.
  for (int bad : {0, -5}) {
    ASSERT_EQ(AllocToolTable(bad), 1);
    EXPECT_TRUE(gToolTable.IsSlot(1)) << bad;
    EXPECT_EQ(gToolTable.maxMagazine, 1);
  }
  // A size far too large is cut to the limit and the call still returns 1, so the real size has to
  // be taken from maxMagazine.
  ASSERT_EQ(AllocToolTable(1 << 30), 1);
  EXPECT_EQ(gToolTable.maxMagazine, kMaxMagazineLimit);
}

// The 80 y values and 76 x values leave 8 of the 164 places for the other fields of the record.
TEST_F(ToolTableTest, RecordLayoutsHoldTheirFields) {
  // The OPT-F record is 164 four-byte values.
  EXPECT_EQ(sizeof(ToolFeedOptRecord), 164u * 4u);
  ToolFeedOptRecord r;
  EXPECT_EQ(sizeof(r.yValues) / sizeof(float), 80u);
  EXPECT_EQ(sizeof(r.xValues) / sizeof(float), 76u);
  ArborRecord a;
  // There is one diameter more than heights, as an ARBOR3 line ends with a closing diameter behind
  // its last step.
  EXPECT_EQ(sizeof(a.diameters) / sizeof(float), 11u);
  EXPECT_EQ(sizeof(a.heights) / sizeof(float), 10u);
}

TEST_F(ToolTableTest, ClearAndEmptyNcSlot) {
  ASSERT_EQ(AllocToolTable(5), 1);
  gToolTable.tools[3].defined = 1;
  gToolTable.tools[3].name = "T3";
  gToolTable.tools[3].profile = std::make_shared<ToolProfile>(3);
  gToolTable.usedFlags[3] = 1;
  gToolTable.pen[3] = 4;
  ClearToolSlot(3);
  EXPECT_EQ(gToolTable.tools[3].defined, 0);
  EXPECT_TRUE(gToolTable.tools[3].name.empty());
  EXPECT_FALSE(gToolTable.tools[3].profile);
  EXPECT_EQ(gToolTable.pen[3], 0);
  EXPECT_EQ(gToolTable.usedFlags[3], 1) << "the check pass owns the used flags";
  ClearToolSlot(99);  // outside the table: nothing happens

  gToolTable.arbors[0].defined = 1;
  gToolTable.lengths[0].kind = kLength2;
  // Slot 0 gets marks of its own, not the zeros of ClearToolSlot: a pen of -1 and kNoShiftGiven
  // can be told from a real pen 0 or shift 0.
  EmptyNcToolSlot();
  EXPECT_EQ(gToolTable.tools[0].type, -1);
  EXPECT_EQ(gToolTable.pen[0], -1);
  EXPECT_EQ(gToolTable.shift[0], kNoShiftGiven);
  EXPECT_EQ(gToolTable.arbors[0].defined, 0);
  EXPECT_EQ(gToolTable.lengths[0].kind, kLengthNone);
}

TEST_F(ToolTableTest, ProfileOutlivesTheTableInACopy) {
  ASSERT_EQ(AllocToolTable(2), 1);
  auto prof = std::make_shared<ToolProfile>(2);
  (*prof)[1].radius = 4.5;
  gToolTable.tools[1].profile = prof;
  // Leaves the table as the only owner, so the count of 1 at the end belongs to the copy alone.
  prof.reset();
  ToolRecord active = gToolTable.tools[1];  // as ActiveTool keeps it
  FreeToolTable();
  ASSERT_TRUE(active.profile);
  EXPECT_EQ((*active.profile)[1].radius, 4.5);
  EXPECT_EQ(active.profile.use_count(), 1);
}

TEST_F(ToolTableTest, FreeReleasesEverything) {
  ASSERT_EQ(AllocToolTable(3), 1);
  std::weak_ptr<const ToolProfile> watch;
  {
    // The inner block ends this local owner. Otherwise the weak pointer could not expire when the
    // table lets go.
    auto prof = std::make_shared<ToolProfile>(1);
    watch = prof;
    gToolTable.tools[2].profile = prof;
  }
  FreeToolTable();
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(gToolTable.maxMagazine, 0);
  EXPECT_TRUE(gToolTable.tools.empty());
  FreeToolTable();  // twice is harmless
}

// Both signs are needed, in this order: "100%" has no comma and fails, while "%," passes without a
// digit.
TEST(ToolRecords, PercentBeforeComma) {
  struct Case {
    const char* text;
    bool expected;
  } cases[] = {
      {"100%,50", true}, {"100,50%", false}, {"100%", false},
      {"100,50", false}, {"%,", true},       {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(HasPercentBeforeComma(c.text), c.expected) << c.text;
  // 100 % of a 10 mm tool's cross-section.
  float d = 10.0f;
  EXPECT_NEAR(100.0 * M_PI * d * d / 400.0, 78.5398, 1e-4);
}

TEST(ToolRecords, TypeNames) {
  ToolRecord t;
  EXPECT_EQ(GetToolTypeName(t, true), "No Tool");
  EXPECT_EQ(GetToolTypeName(t, false), "工具無し");
  t.defined = 1;
  struct Case {
    int type;
    const char* en;
    const char* ja;
  } cases[] = {
      {kToolGeneral, "Other Tool", "その他の工具"},
      {kToolBall, "Ball End mill", "ボールエンドミル"},
      {kToolFlat, "Flat End mill", "フラットエンドミル"},
      {kToolBull, "Bull End mill", "ブルエンドミル"},
      {kToolTaperBall, "Taper Ball End mill", "テーパーボールエンドミル"},
      {kToolVertical, "Vertical Mill", "バーティカルミル"},
      {kToolTThrow, "T-Throw", "Tスロー"},
      {kToolRadius, "Radius Mill", "ラジアスミル"},
      {kToolKegaki, "Kegaki Tool", "ケガキ工具"},
      {kToolImportDxf, "Import Dxf", "Import Dxf"},
      {kToolImport, "Import Tool", "Import Tool"},
      {42, "Other Tool", "その他の工具"},
  };
  // The name stays empty in this loop, since a given name would be returned instead of the type's.
  // Type 42 is unknown and gets the text of kToolGeneral.
  for (const auto& c : cases) {
    t.type = c.type;
    EXPECT_EQ(GetToolTypeName(t, true), c.en) << c.type;
    EXPECT_EQ(GetToolTypeName(t, false), c.ja) << c.type;
  }
  // Ovals are told apart by e against half the diameter: with D = 10, e = 6 gives the Oval-R name
  // and e = 5 the plain one.
  t.type = kToolOval;
  t.D = 10;
  t.e = 6;
  EXPECT_EQ(GetToolTypeName(t, true), "Oval-R Mill");
  EXPECT_EQ(GetToolTypeName(t, false), "複合楕円ミル");
  t.e = 5;
  EXPECT_EQ(GetToolTypeName(t, true), "Oval Mill");
  EXPECT_EQ(GetToolTypeName(t, false), "オーバルミル");
  t.name = "ROUGHER";
  EXPECT_EQ(GetToolTypeName(t, false), "ROUGHER");
}

}  // namespace
}  // namespace korvel
