// Files made on other machines and by other editors: a UTF-8 byte-order mark
// before the first line, lines ended by CR alone, numbers too large for
// their fields.  Every reader takes them as it takes ours.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "settings/controller/controller_reader.h"
#include "settings/controller/controller_tables.h"
#include "settings/controller/controller_writeback.h"
#include "settings/files/definition_files.h"
#include "settings/ini/color_settings.h"
#include "settings/machine/machine_reader.h"
#include "settings/services/settings_state.h"
#include "settings/services/shell_services.h"
#include "settings/tools/tool_profile_dxf.h"
#include "settings/tools/tool_table.h"
#include "settings/tools/tool_table_reader.h"
#include "support/recorders.h"
#include "support/temp_dir.h"

namespace korvel::test {
namespace {

// The literal holds the mark alone and is joined to the text at run time. A \x escape takes in
// every hex digit that follows, so text starting with A to F written straight behind it would
// change the last byte.
constexpr const char* kMark = "\xEF\xBB\xBF";

// The text as ours, with a byte-order mark, and with CR line ends.
std::vector<std::pair<const char*, std::string>> Forms(const std::string& text) {
  // Builds the CR form. The CR of a CR LF pair is dropped and its LF then becomes the CR, so
  // "A\r\nB\nC" turns into "A\rB\rC" and no empty line appears between A and B. The bound check
  // keeps a CR that is the very last character.
  std::string cr;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    cr += text[i] == '\n' ? '\r' : text[i];
  }
  return {
      {"as ours", text}, {"byte-order mark", kMark + text}, {"lone CR", cr}, {"both", kMark + cr}};
}

// The readers fill global tables, so each test resets them before and after. cwd_ is built from
// dir_.path(), so dir_ has to be declared first; destruction in reverse order then ends cwd_
// before dir_.
class ForeignFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSettingsState();
    nc_.Install();
    gShellShared.englishUi = 1;
  }
  void TearDown() override { ResetSettingsState(); }

  TempDir dir_;
  ScopedCurrentDir cwd_{dir_.path()};
  NcHookRecorder nc_;
};

TEST_F(ForeignFiles, ToolTableKeepsItsFirstTool) {
  ASSERT_EQ(AllocToolTable(20), 1);
  for (const auto& [name, text] :
       Forms("MAGAZINE 1 BALL 10, 50\nMAGAZINE 2 FLAT 8, 30\nLENGTH 100\n")) {
    // Puts the name of the form into each failure message, since the same checks run four times.
    SCOPED_TRACE(name);
    gDefinitionFileState.entries[kDefTtl].path = dir_.Write("t.ttl", text);
    ASSERT_EQ(ReadToolTable(), 1);
    // Tool 1 stands on the line right behind the mark, so it is the one lost if the mark is taken
    // as part of the keyword. LENGTH names no tool and goes to the MAGAZINE line before it, hence
    // lengths[2].
    EXPECT_EQ(gToolTable.tools[1].type, kToolBall);
    EXPECT_EQ(gToolTable.tools[2].type, kToolFlat);
    EXPECT_EQ(gToolTable.lengths[2].kind, kLength1);
    EXPECT_TRUE(ToolTableReadProblems().empty());
  }
}

TEST_F(ForeignFiles, ControllerKeepsItsFirstSetting) {
  for (const auto& [name, text] :
       Forms("DECIMAL POINT = YES\nMEMORY D01= 5,0.5\nMEMORY WK7= (1,2,3)\n")) {
    SCOPED_TRACE(name);
    gDefinitionFileState.entries[kDefCtl].path = dir_.Write("c.ctl", text);
    ReadControllerTable();
    // The switch is on the first line and so proves the mark was skipped. The two MEMORY lines
    // prove the line ends: the second number of D01 is the wear of entry 1, the third of WK7 is
    // index 2 of entry 7.
    EXPECT_EQ(gControllerSettings.decimalPointMode, 1);
    EXPECT_EQ(gToolOffsetTables.dWear[1], 0.5f);
    EXPECT_EQ(gWorkCoordinateTable.entry[7][2], 3.0);
  }
}

TEST_F(ForeignFiles, MachineKeepsItsName) {
  for (const auto& [name, text] : Forms("NAME = MC-1\nATC TYPE = WAIT2\n")) {
    SCOPED_TRACE(name);
    gDefinitionFileState.entries[kDefMtl].path = dir_.Write("m.mtl", text);
    ReadMachineTable();
    // A name runs to the end of its line, so a CR not seen as a line end would pull the ATC line
    // into it.
    EXPECT_EQ(gMachineSettings.machineName, "MC-1");
    EXPECT_EQ(gMachineSettings.atcType, kAtcWait2);
  }
}

TEST_F(ForeignFiles, ColourFileKeepsItsFirstColour) {
  for (const auto& [name, text] : Forms("WORK COLOR (1,2,3)\nUP-CUT COLOR (4,5,6)\n")) {
    SCOPED_TRACE(name);
    ASSERT_EQ(ReadColorFile(dir_.Write("c.ctc", text)), 1);
    EXPECT_EQ(gEditColors.slots[kEditWork], MakeColor(1, 2, 3));
    EXPECT_EQ(gEditColors.slots[kEditUpCut], MakeColor(4, 5, 6));
  }
}

TEST_F(ForeignFiles, DxfProfileReadsTheSame) {
  const std::string ours = ReadWholeFile(std::string(KORVEL_TEST_DATA_DIR) + "/dxf/flat.dxf");
  // Both buffers have the full kMaxProfileSegments because the reader is handed a bare pointer and
  // no size.
  std::vector<ToolProfileSegment> want(kMaxProfileSegments), got(kMaxProfileSegments);
  int wantCount = 0;
  double extent[2];
  ASSERT_EQ(ReadDxfToolProfile(dir_.Write("a.dxf", ours), wantCount, want.data(), extent), 1);
  // An empty reference would let the comparison loop below pass without comparing anything.
  ASSERT_GT(wantCount, 0);
  for (const auto& [name, text] : Forms(ours)) {
    SCOPED_TRACE(name);
    int count = 0;
    ASSERT_EQ(ReadDxfToolProfile(dir_.Write("b.dxf", text), count, got.data(), extent), 1);
    // Has to stop the test on a mismatch, as the loop below uses count to index both buffers.
    ASSERT_EQ(count, wantCount);
    for (int i = 0; i < count; ++i) {
      EXPECT_EQ(got[i].kind, want[i].kind);
      EXPECT_EQ(got[i].endX, want[i].endX);
      EXPECT_EQ(got[i].endY, want[i].endY);
    }
  }
}

// A number beyond the range of its field is no number: it reads as 0 where
// it stands, and the values behind it keep their places.
TEST_F(ForeignFiles, OverflowingNumbersShiftNothing) {
  // 1e999 is too large even for a double, while 1e300 fits a double but not the D field. The third
  // line would store 5 in entry 0 if its entry number fell to 0 as the values do.
  gDefinitionFileState.entries[kDefCtl].path =
      dir_.Write("c.ctl", "MEMORY WK7= (1e999,2,3)\nMEMORY D01= 1e300,2\nMEMORY D1e300= 5\n");
  ReadControllerTable();
  EXPECT_EQ(gWorkCoordinateTable.entry[7][0], 0.0);
  EXPECT_EQ(gWorkCoordinateTable.entry[7][1], 2.0);
  EXPECT_EQ(gWorkCoordinateTable.entry[7][2], 3.0);
  EXPECT_EQ(gToolOffsetTables.dValue[1], 0.0f);
  EXPECT_EQ(gToolOffsetTables.dWear[1], 2.0f);
  EXPECT_EQ(gToolOffsetTables.dValue[0], 0.0f) << "a huge entry number is no entry 0";
  // Nothing of it is written back as inf.
  ServiceRecorder recorder;
  // Both rewrites go to the file just read, so the text checked afterwards carries the result of
  // both.
  ASSERT_EQ(RewriteCtlWorkCoordinates(), kRewriteOk);
  ASSERT_EQ(RewriteCtlOffsetMemory(0), kRewriteOk);
  const std::string after = ReadWholeFile(gDefinitionFileState.entries[kDefCtl].path);
  EXPECT_EQ(after.find("inf"), std::string::npos) << after;

  gDefinitionFileState.entries[kDefMtl].path =
      dir_.Write("m.mtl", "RAPID(X) 1e999\nMAXIMUM FEEDRATE 1e300\nINI ATTACHMENT 1e999\n");
  ReadMachineTable();
  EXPECT_EQ(gMachineSettings.axisRapidRates[0], 0.0f);
  EXPECT_EQ(gMachineSettings.axisMaxFeedrates[2], 0.0f);
  // Record 0 is a real attachment, so a number out of range must become -1 and not the 0 used for
  // values.
  EXPECT_EQ(gMachineSettings.initialAttachment, -1) << "no attachment 0 either";

  // A profile coordinate beyond the float range.
  const std::string line = "0\nLINE\n8\n0\n10\n1e100\n20\n0\n11\n5\n21\n0\n0\nENDSEC\n";
  std::vector<ToolProfileSegment> segments(kMaxProfileSegments);
  int count = 0;
  double extent[2];
  ASSERT_EQ(ReadDxfToolProfile(dir_.Write("huge.dxf", "0\nSECTION\n2\nENTITIES\n" + line), count,
                               segments.data(), extent),
            1);
  ASSERT_EQ(count, 1);
  // Group code 10 is the start X and 11 the end X. The start falls to 0, and the end still reads 5
  // because the code and value pairs stay in step.
  EXPECT_EQ(segments[0].startX, 0.0);
  EXPECT_EQ(segments[0].endX, 5.0);

  ASSERT_EQ(AllocToolTable(20), 1);
  gDefinitionFileState.entries[kDefTtl].path =
      dir_.Write("t.ttl", "MAGAZINE 1 FLAT 10, 1e300\nSHIFT 1e999\n");
  ASSERT_EQ(ReadToolTable(), 1);
  EXPECT_TRUE(std::isfinite(gToolTable.tools[1].h));
  EXPECT_EQ(gToolTable.shift[1], 0.0f);
}

}  // namespace
}  // namespace korvel::test
