// The sample set-up's tool table reads whole, one tool of every kind.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "settings/files/definition_files.h"
#include "settings/services/settings_state.h"
#include "settings/tools/active_tool.h"
#include "settings/tools/tool_table_reader.h"
#include "support/program_start.h"

namespace korvel {
namespace {

bool AllFinite(const ActiveToolGeometry& g) {
  const double* v = reinterpret_cast<const double*>(&g);
  for (std::size_t i = 0; i < sizeof(g) / sizeof(double); ++i) {
    if (std::isnan(v[i])) return false;
  }
  return true;
}

TEST(SampleToolTable, EveryKindReadsAndSelects) {
  test::StartAsProgram();
  ASSERT_EQ(AllocToolTable(200), 1);
  gDefinitionFileState.entries[kDefTtl].path = std::string(KORVEL_SAMPLES_DIR) + "/atc.ttl";
  ASSERT_EQ(ReadToolTable(), 1);
  EXPECT_TRUE(ToolTableReadProblems().empty());
  EXPECT_EQ(gDefinitionFileState.entries[kDefAtl].loadState, kDefLoaded);
  const int types[] = {kToolBall,      kToolFlat,    kToolBull,   kToolTaperBall, kToolVertical,
                       kToolOval,      kToolOval,    kToolBull,   kToolRadius,    kToolKegaki,
                       kToolImportDxf, kToolGeneral, kToolGeneral};
  for (int slot = 1; slot <= 13; ++slot) {
    SCOPED_TRACE(slot);
    const ToolRecord& t = gToolTable.tools[slot];
    EXPECT_EQ(t.defined, 1);
    EXPECT_EQ(t.type, types[slot - 1]);
    EXPECT_FALSE(t.name.empty());
    // The bottom rises from the horizontal: the tip stays the lowest point.
    EXPECT_GE(t.alpha, 0);
    EXPECT_LT(t.alpha, 90);
    for (double pitch : {0.0, 0.25}) {
      ASSERT_EQ(SelectCurrentTool(slot, pitch == 0 ? 1 : 0, pitch), 1);
      EXPECT_TRUE(AllFinite(gActiveTool.geometry));
      EXPECT_GT(gActiveTool.geometry.upperRadius, 0);
    }
  }
  // The drill's 118-degree point is a bottom angle of 31.
  EXPECT_FLOAT_EQ(gToolTable.tools[13].alpha, 31);
  // The table-wide holder is on tools with length data, not on the scribing tool.
  EXPECT_EQ(gToolTable.arbors[2].defined, 1);
  EXPECT_EQ(gToolTable.arbors[2].form, 2);
  EXPECT_EQ(gToolTable.arbors[10].defined, 0);
  EXPECT_EQ(gToolTable.arbors[8].form, 0);  // its own holder
  // The imported profile carries shank and holder in their own colours.
  const ToolRecord& imp = gToolTable.tools[11];
  EXPECT_EQ(imp.profileSegmentCount, 8);
  EXPECT_EQ(imp.firstClassSegment[1], 3);
  EXPECT_EQ(imp.firstClassSegment[2], 5);
  EXPECT_FLOAT_EQ(imp.D, 10);
  EXPECT_FLOAT_EQ(imp.R, 2);
  EXPECT_FLOAT_EQ(imp.h, 25);
  EXPECT_EQ(imp.name, "bull10r2.dxf");
  ASSERT_EQ(SelectCurrentTool(11, 0, 0), 1);
  EXPECT_DOUBLE_EQ(gActiveTool.geometry.assemblyTop, 100);
  ResetSettingsState();
}

}  // namespace
}  // namespace korvel
