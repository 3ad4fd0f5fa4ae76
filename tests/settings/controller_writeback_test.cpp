#include "settings/controller/controller_writeback.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "controller_fixture.h"
#include "platform/file_io.h"

namespace korvel::test {
namespace {

class WritebackTest : public ControllerTest {
 protected:
  // Copies a fixture into the temporary folder and reads it as the loaded
  // controller definition.
  std::string LoadCopy(const char* fixture) {
    std::string path = dir_.Write("machine.ctl", ReadWholeFile(DataFile(fixture)));
    ReadCtlFile(path);
    return path;
  }
  const std::vector<MessageBoxCall>& Boxes() const { return recorder_->boxes; }
};

TEST_F(WritebackTest, OffsetsGolden) {
  std::string path = LoadCopy("ctl/writeback_in.ctl");
  std::string before = ReadWholeFile(path);
  ASSERT_FLOAT_EQ(gToolOffsetTables.dValue[3], 7.0f);
  gToolOffsetTables.dValue[1] = 5.0f;
  gToolOffsetTables.dWear[1] = 0.1f;
  gToolOffsetTables.dValue[2] = 0.0f;
  gToolOffsetTables.dValue[5] = 2.0f;
  gToolOffsetTables.dValue[150] = 1.25f;
  gToolOffsetTables.dWear[150] = -0.01f;
  gToolOffsetTables.hValue[1] = 999.0f;  // H lines are not this rewrite's
  EXPECT_EQ(RewriteCtlOffsetMemory(0), kRewriteOk);
  EXPECT_EQ(ReadWholeFile(path), ReadWholeFile(DataFile("ctl/writeback_d_golden.ctl")));
  EXPECT_EQ(ReadWholeFile(path + ".bak"), before);
  EXPECT_FALSE(FileExists(path + ".new"));
  EXPECT_FALSE(FileExists(path + ".bak.new"));
  EXPECT_TRUE(Boxes().empty());
  // Our own rewrite is not an outside change.
  FileTime now;
  GetFileLastWriteTime(path, &now);
  EXPECT_EQ(gDefinitionFileState.entries[kDefCtl].lastWriteTime, now);
  // Reading the file again gives the values back.
  ReadCtlFile(path);
  EXPECT_FLOAT_EQ(gToolOffsetTables.dValue[1], 5.0f);
  EXPECT_FLOAT_EQ(gToolOffsetTables.dWear[1], 0.1f);
  EXPECT_FLOAT_EQ(gToolOffsetTables.dValue[2], 0.0f);
  EXPECT_FLOAT_EQ(gToolOffsetTables.dValue[150], 1.25f);
  EXPECT_FLOAT_EQ(gToolOffsetTables.dWear[150], -0.01f);
  EXPECT_FLOAT_EQ(gToolOffsetTables.hValue[1], 100.0f);
}

TEST_F(WritebackTest, WorkCoordinatesGolden) {
  std::string path = LoadCopy("ctl/writeback_in.ctl");
  ASSERT_EQ(gWorkCoordinateTable.entry[3][0], 5.0);
  gWorkCoordinateTable.entry[1][2] = 30.5;
  gWorkCoordinateTable.entry[3][0] = gWorkCoordinateTable.entry[3][1] =
      gWorkCoordinateTable.entry[3][2] = 0;
  gWorkCoordinateTable.entry[2][1] = -5.0;
  gWorkCoordinateTable.entry[150][0] = 1.5;
  gWorkCoordinateTable.entry[150][1] = 2.5;
  gWorkCoordinateTable.entry[150][2] = -3.5;
  gWorkCoordinateTable.entry[0][0] = 77;  // the external offset is never written
  EXPECT_EQ(RewriteCtlWorkCoordinates(), kRewriteOk);
  EXPECT_EQ(ReadWholeFile(path), ReadWholeFile(DataFile("ctl/writeback_wk_golden.ctl")));
  ReadCtlFile(path);
  EXPECT_EQ(gWorkCoordinateTable.entry[150][0], 1.5);
  EXPECT_EQ(gWorkCoordinateTable.entry[150][2], -3.5);
  EXPECT_EQ(gWorkCoordinateTable.entry[2][1], -5.0);
  EXPECT_EQ(gWorkCoordinateTable.entry[0][0], 1.0);
}

TEST_F(WritebackTest, OspAppendsWorkCoordinatesAsWk) {
  std::string path = dir_.Write("osp.ctl", "PRODUCT = OSP\n");
  ReadCtlFile(path);
  gWorkCoordinateTable.entry[2][0] = 1.0;
  EXPECT_EQ(RewriteCtlWorkCoordinates(), kRewriteOk);
  EXPECT_EQ(ReadWholeFile(path), "PRODUCT = OSP\nMEMORY WK2= (1.000000,0.000000,0.000000)\n");
}

TEST_F(WritebackTest, MemoryTypeAWritesNoWear) {
  std::string path = dir_.Write("a.ctl", "TOOL OFFSET MEMORY = A\nMEMORY H03= 1,2\n");
  ReadCtlFile(path);
  gToolOffsetTables.hValue[3] = 80.0f;
  gToolOffsetTables.hWear[4] = 0.5f;  // wear alone is not written in this form
  EXPECT_EQ(RewriteCtlOffsetMemory(1), kRewriteOk);
  EXPECT_EQ(ReadWholeFile(path), "TOOL OFFSET MEMORY = A\nMEMORY H03= 80.000000\n");
}

TEST_F(WritebackTest, AppendedLineNeverRunsOntoALastLineWithoutNewline) {
  std::string path = dir_.Write("open.ctl", "EOR = %");
  ReadCtlFile(path);
  gToolOffsetTables.dValue[1] = 1.0f;
  EXPECT_EQ(RewriteCtlOffsetMemory(0), kRewriteOk);
  EXPECT_EQ(ReadWholeFile(path), "EOR = %\nMEMORY D01= 1.000000,0.000000\n");
  ReadCtlFile(path);
  EXPECT_EQ(gControllerSettings.endOfRecordChar, '%');
  EXPECT_FLOAT_EQ(gToolOffsetTables.dValue[1], 1.0f);
}

TEST_F(WritebackTest, HugeCoordinatesAreWrittenWhole) {
  // Six decimals of a value near the double range run to hundreds of digits;
  // the line must still end and keep the lines after it apart.
  std::string path = dir_.Write("huge.ctl", "PRODUCT = OSP\n");
  ReadCtlFile(path);
  gWorkCoordinateTable.entry[7][0] = 1e300;
  gWorkCoordinateTable.entry[7][1] = -1e300;
  gWorkCoordinateTable.entry[7][2] = 2.5;
  gWorkCoordinateTable.entry[8][0] = 3.0;
  EXPECT_EQ(RewriteCtlWorkCoordinates(), kRewriteOk);
  ReadCtlFile(path);
  EXPECT_EQ(gWorkCoordinateTable.entry[7][0], 1e300);
  EXPECT_EQ(gWorkCoordinateTable.entry[7][1], -1e300);
  EXPECT_EQ(gWorkCoordinateTable.entry[7][2], 2.5);
  EXPECT_EQ(gWorkCoordinateTable.entry[8][0], 3.0);
}

TEST_F(WritebackTest, FullDiskNeverReplacesTheDefinition) {
  std::string path = LoadCopy("ctl/writeback_in.ctl");
  std::string before = ReadWholeFile(path);
  dir_.Write("machine.ctl.bak", "older backup\n");
  // The scratch file lands on a device that takes no bytes.
  std::filesystem::create_symlink("/dev/full", path + ".new");
  gToolOffsetTables.dValue[1] = 5.0f;
  EXPECT_EQ(RewriteCtlOffsetMemory(0), kRewriteScratchFailed);
  EXPECT_EQ(ReadWholeFile(path), before);
  EXPECT_EQ(ReadWholeFile(path + ".bak"), "older backup\n");
  EXPECT_FALSE(std::filesystem::is_symlink(path + ".new"));
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].caption, "machine.ctl");
}

TEST_F(WritebackTest, FailuresAreReportedAndLoseNothing) {
  std::string path = LoadCopy("ctl/writeback_in.ctl");
  std::string before = ReadWholeFile(path);
  // The scratch file cannot be made.
  std::filesystem::create_directories(path + ".new/x");
  EXPECT_EQ(RewriteCtlWorkCoordinates(), kRewriteScratchFailed);
  EXPECT_EQ(ReadWholeFile(path), before);
  std::filesystem::remove_all(path + ".new");
  // The backup cannot take its place.
  std::filesystem::create_directories(path + ".bak/x");
  gWorkCoordinateTable.entry[4][0] = 3;
  EXPECT_EQ(RewriteCtlWorkCoordinates(), kRewriteScratchFailed);
  EXPECT_EQ(ReadWholeFile(path), before);
  EXPECT_FALSE(FileExists(path + ".new"));
  EXPECT_FALSE(FileExists(path + ".bak.new"));
  EXPECT_EQ(Boxes().size(), 2u);
  // No definition loaded, or it vanished.
  std::filesystem::remove_all(path + ".bak");
  std::filesystem::remove(path);
  EXPECT_EQ(RewriteCtlOffsetMemory(0), kRewriteNoSource);
  EXPECT_FALSE(FileExists(path + ".bak"));
  gDefinitionFileState.entries[kDefCtl].path.clear();
  EXPECT_EQ(RewriteCtlOffsetMemory(0), kRewriteNoSource);
}

}  // namespace
}  // namespace korvel::test
