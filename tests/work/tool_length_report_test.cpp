// The tool-length report's lines: which pieces a line has, in both
// languages, and when a line is written at all.
#include "work/tool_length_report.h"

#include <cstdio>
#include <string>

#include "cut_fixture.h"
#include "settings/services/shell_services.h"

namespace korvel::test {
namespace {

// Points the report's stream at a temporary file, so a test can read back what was written. Set-up
// leaves tool 3 as a flat end mill, one move pending and the three checks off, so a test must
// switch a check on before a line can appear.
class ReportTest : public CutTest {
 protected:
  void SetUp() override {
    CutTest::SetUp();
    file_ = std::tmpfile();
    ASSERT_NE(file_, nullptr);
    gToolLengthReportFile.stream = file_;
    gCuttingMode = 1;
    ASSERT_EQ(AllocToolTable(10), 1);
    ToolRecord& t = gToolTable.tools[3];
    t.defined = 1;
    t.type = kToolFlat;
    gCurrentToolNumber = 3;
    SetFlat(5);
    gDefineSettings.arborCheckMode = gDefineSettings.heightCheckMode =
        gDefineSettings.chipWidthCheckMode = 0;
    gToolLengthReport.pending = 1;
  }
  void TearDown() override {
    // The global stream is cleared before the file is closed, so it does not go on pointing at a
    // closed FILE.
    gToolLengthReportFile.stream = nullptr;
    std::fclose(file_);
    CutTest::TearDown();
  }
  // Stdio needs the flush and rewind between writing and reading the same stream. The text
  // returned is the whole file, including what earlier writes left in it.
  std::string Written() {
    std::fflush(file_);
    std::rewind(file_);
    std::string s;
    char buf[512];
    while (std::fgets(buf, sizeof buf, file_)) s += buf;
    return s;
  }
  std::FILE* file_ = nullptr;
};

// Each call lacks one condition: first no check is on, then no move is pending, then the cutting
// mode is 4.
TEST_F(ReportTest, NothingWithoutAnOutputCheckOrAProcessedMove) {
  gToolLengthReport.cuttingHeight = 4;
  WriteToolLengthReportLine(0, 0);
  EXPECT_EQ(Written(), "");
  EXPECT_EQ(gToolLengthReport.cuttingHeight, 4);  // not reset either
  gDefineSettings.heightCheckMode = 1;
  gToolLengthReport.pending = 0;
  WriteToolLengthReportLine(0, 0);
  EXPECT_EQ(Written(), "");
  gToolLengthReport.pending = 1;
  gCuttingMode = 4;
  WriteToolLengthReportLine(0, 0);
  EXPECT_EQ(Written(), "");
}

TEST_F(ReportTest, LinesInEnglishByCheckAndStopReason) {
  gShellShared.englishUi = 1;
  // L, Lu, Lt and h are printed 1 higher than stored (12.5 gives 13.500), tip and centre as
  // stored, and an Lt of -1 gives NG.
  struct Case {
    int arbor, height, chip;
    int kind, type, arborDefined;
    double L, Lu, Lt, h, tip, centre;
    int stop, reason;
    const char* line;
  } cases[] = {
      {1, 0, 0, kLength1, kToolFlat, 1, 12.5, 0, 0, 0, 0, 0, 0, 0,
       "T03:Flat End mill:Length=  13.500\n"},
      {1, 0, 0, kLength2, kToolFlat, 1, 0, 4, -1, 0, 0, 0, 0, 103,
       "T03:Flat End mill:Length=   5.000:Lu=  5.000 or Lt= NG *Warning*STOP(NC Error)\n"},
      {1, 0, 0, kLength2, kToolFlat, 0, 0, 4, 2, 0, 0, 0, 1, 0,
       "T03:Flat End mill:ARBOR not defined :Lu=  5.000 or Lt=  3.000 *Warning*STOP(Operation)\n"},
      {0, 1, 1, kLength1, kToolVertical, 0, 0, 0, 0, 6.25, 0.5, 0, 0, 7,
       "T03:Flat End mill:Height=   7.250:TipW=   0.500 *Warning*STOP(Over Load)\n"},
      {0, 0, 1, kLength1, kToolRadius, 0, 0, 0, 0, 0, 0, 1.5, 0, 2,
       "T03:Flat End mill:CenterH=   1.500 *Warning*STOP(Interference etc)\n"},
      {0, 0, 1, kLength1, kToolBall, 0, 0, 0, 0, 0, 0, 0, 0, 0,
       "T03:Flat End mill:NOT VERTICAL \n"},
  };
  for (const Case& c : cases) {
    // Rewinding does not shorten the file, so a short line leaves the tail of a longer earlier one
    // behind it. The result is therefore cut to the expected length before the comparison.
    std::rewind(file_);
    gDefineSettings.arborCheckMode = c.arbor;
    gDefineSettings.heightCheckMode = c.height;
    gDefineSettings.chipWidthCheckMode = c.chip;
    gActiveTool.length.kind = c.kind;
    gActiveTool.tool.type = c.type;
    gActiveTool.arbor.defined = c.arborDefined;
    // These values are positional and follow the record's order, not that of Case: h, tip and
    // centre come before Lu and Lt.
    gToolLengthReport = {c.L, c.h, c.tip, c.centre, c.Lu, c.Lt, 0, 1};
    gDefineSettings.lengthType = 1;
    WriteToolLengthReportLine(c.stop, c.reason);
    std::string got = Written();
    got.resize(std::string(c.line).size());
    EXPECT_EQ(got, c.line);
    EXPECT_EQ(gToolLengthReport.pending, 0);
    EXPECT_EQ(gToolLengthReport.protrusion, 0);
    EXPECT_EQ(gToolLengthReport.taperLength, 0);
  }
}

// The temporary tool prints TMP where a numbered tool prints T03, and reason 150 gives the same NC
// error text as 103.
TEST_F(ReportTest, JapaneseTextsAndTheTemporaryTool) {
  gShellShared.englishUi = 0;
  gDefineSettings.arborCheckMode = 1;
  gDefineSettings.heightCheckMode = 1;
  gActiveTool.arbor.defined = 1;
  gActiveTool.temporaryToolActive = 1;
  gToolLengthReport.protrusion = 20;
  gToolLengthReport.cuttingHeight = 3;
  WriteToolLengthReportLine(0, 150);
  EXPECT_EQ(Written(),
            "TMP:フラットエンドミル:突出=  21.000以上:刃長=   4.000以上 *警告*中断(NCエラー)\n");
}

}  // namespace
}  // namespace korvel::test
