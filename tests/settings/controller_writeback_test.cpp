/*
 * Loads a definition file from the temporary folder, changes the global tables, has
 * RewriteCtlOffsetMemory or RewriteCtlWorkCoordinates put them back into the file, then compares
 * the bytes or reads the file again. Reading comes first because it records the path in
 * gDefinitionFileState, which the rewrites work from. The offset rewrite takes 0 for the D table
 * and 1 for the H table. Success leaves the old content in .bak and no scratch files at .new and
 * .bak.new; a failed write returns its code, shows a message box and must leave the definition as
 * it was.
 */
#include "settings/controller/controller_writeback.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "controller_fixture.h"
#include "platform/file_io.h"
#include "support/fault_injection.h"

namespace korvel::test {
namespace {

class WritebackTest : public ControllerTest {
 protected:
  // Copies a fixture into the temporary folder and reads it as the loaded
  // controller definition.
  std::string LoadCopy(const char* fixture) {
    // The rewrites change the loaded file in place, so the tests work on a copy and the data file
    // stays intact.
    std::string path = dir_.Write("machine.ctl", ReadWholeFile(DataFile(fixture)));
    ReadCtlFile(path);
    return path;
  }
  // The recorder collects the message boxes a test causes, so their number tells whether a failure
  // was reported, and how often.
  const std::vector<MessageBoxCall>& Boxes() const { return recorder_->boxes; }
};

TEST_F(WritebackTest, OffsetsGolden) {
  std::string path = LoadCopy("ctl/writeback_in.ctl");
  std::string before = ReadWholeFile(path);
  // Makes sure the fixture was really read before its tables are changed and written back.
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
  // The 999 set above lived in memory alone, so the new read brings back the 100 still in the
  // file.
  EXPECT_FLOAT_EQ(gToolOffsetTables.hValue[1], 100.0f);
}

TEST_F(WritebackTest, WorkCoordinatesGolden) {
  std::string path = LoadCopy("ctl/writeback_in.ctl");
  ASSERT_EQ(gWorkCoordinateTable.entry[3][0], 5.0);
  gWorkCoordinateTable.entry[1][2] = 30.5;
  // Entry 3 was read with a 5 on its first axis. Setting all three axes to zero covers an entry
  // that has a line in the file but no longer holds a value.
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
  // The 77 never reached the file, so reading restores the 1 that was there.
  EXPECT_EQ(gWorkCoordinateTable.entry[0][0], 1.0);
}

// Entry 2 had no line, so one is added at the end. For OSP it is named WK with the entry number,
// not by a G code, and the two untouched axes are written as zeros.
TEST_F(WritebackTest, OspAppendsWorkCoordinatesAsWk) {
  std::string path = dir_.Write("osp.ctl", "PRODUCT = OSP\n");
  ReadCtlFile(path);
  gWorkCoordinateTable.entry[2][0] = 1.0;
  EXPECT_EQ(RewriteCtlWorkCoordinates(), kRewriteOk);
  EXPECT_EQ(ReadWholeFile(path), "PRODUCT = OSP\nMEMORY WK2= (1.000000,0.000000,0.000000)\n");
}

// H03 keeps the wear 2 from the file while its value becomes 80. H04 has a wear and no value, so
// its line needs a 0 in front to keep the 0.5 in second place. H05 has no wear and gets the value
// alone.
TEST_F(WritebackTest, MemoryTypeAWritesTheWearOnlyWhereThereIsOne) {
  // Type A has no wear memory of its own, but a wear the file gave still
  // counts in the offset: it is written, or the next read would lose it.
  std::string path = dir_.Write("a.ctl", "TOOL OFFSET MEMORY = A\nMEMORY H03= 1,2\n");
  ReadCtlFile(path);
  gToolOffsetTables.hValue[3] = 80.0f;
  gToolOffsetTables.hWear[4] = 0.5f;
  gToolOffsetTables.hValue[5] = 3.0f;
  EXPECT_EQ(RewriteCtlOffsetMemory(1), kRewriteOk);
  EXPECT_EQ(ReadWholeFile(path),
            "TOOL OFFSET MEMORY = A\nMEMORY H03= 80.000000,2.000000\n"
            "MEMORY H04= 0.000000,0.500000\nMEMORY H05= 3.000000\n");
}

// Without a newline put in first, the result would be EOR = %MEMORY D01=..., which spoils both
// settings. No memory type is set here, and the zero wear is written out, unlike under type A.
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
  // In fixed notation 1e300 has 301 digits before the point, so two such axes need over 600
  // characters on one line. Cutting the text short would lose the third axis or the newline, and
  // entry 8 would then run into this line.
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
  // An earlier backup has to survive too: it may be replaced only once the new one is completely
  // written.
  dir_.Write("machine.ctl.bak", "older backup\n");
  gToolOffsetTables.dValue[1] = 5.0f;
  // No file may grow beyond a few bytes: the scratch file cannot be written.
  const int child = RunInChild(
      [&] {
        // The file size limit holds in the child process alone. The message box is recorded in the
        // child's memory, so the check is made there and comes back as exit code 0 or 1.
        const int code = RewriteCtlOffsetMemory(0);
        const bool boxed = Boxes().size() == 1 && Boxes()[0].caption == "machine.ctl";
        return code == kRewriteScratchFailed && boxed ? 0 : 1;
      },
      16);
  EXPECT_EQ(child, 0) << "the failure is reported once, as a failed write";
  EXPECT_EQ(ReadWholeFile(path), before);
  EXPECT_EQ(ReadWholeFile(path + ".bak"), "older backup\n");
  EXPECT_FALSE(FileExists(path + ".new"));
  EXPECT_FALSE(FileExists(path + ".bak.new"));
}

TEST_F(WritebackTest, WhatStandsAtTheScratchNameIsNeverWrittenThrough) {
  std::string path = LoadCopy("ctl/writeback_in.ctl");
  std::string victim = dir_.Write("victim.txt", "keep\n");
  // Opening these names for writing in the ordinary way would follow the links and overwrite
  // victim.txt. The rewrite has to clear the names or create its scratch files afresh.
  std::filesystem::create_symlink(victim, path + ".new");
  std::filesystem::create_symlink(victim, path + ".bak.new");
  gToolOffsetTables.dValue[1] = 5.0f;
  EXPECT_EQ(RewriteCtlOffsetMemory(0), kRewriteOk);
  EXPECT_EQ(ReadWholeFile(victim), "keep\n");
  EXPECT_FALSE(std::filesystem::is_symlink(path + ".new"));
  EXPECT_FALSE(std::filesystem::is_symlink(path + ".bak.new"));
  ReadCtlFile(path);
  EXPECT_FLOAT_EQ(gToolOffsetTables.dValue[1], 5.0f);
}

TEST_F(WritebackTest, AReadOnlyDefinitionIsLeftAsItIs) {
  // As the settings write-back does: the mode is the user's word, whoever
  // runs the program (the rename would need only the folder).
  std::string path = LoadCopy("ctl/writeback_in.ctl");
  std::string before = ReadWholeFile(path);
  ::chmod(path.c_str(), 0444);
  gToolOffsetTables.dValue[1] = 5.0f;
  gWorkCoordinateTable.entry[2][0] = 1.0;
  EXPECT_EQ(RewriteCtlOffsetMemory(0), kRewriteReadOnly);
  EXPECT_EQ(RewriteCtlWorkCoordinates(), kRewriteReadOnly);
  // One box for each refused call; the second rewrite must not stay silent because the first has
  // already reported.
  EXPECT_EQ(Boxes().size(), 2u);
  EXPECT_EQ(ReadWholeFile(path), before);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The mask drops the file type bits and leaves the permissions to compare.
  EXPECT_EQ(st.st_mode & 07777, 0444u);
  // Counts the entries in the folder; the one expected is the definition itself.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()),
                          std::filesystem::directory_iterator()),
            1)
      << "no backup, no scratch file";
}

// The rewrite puts a new file in the definition's place, and a new file would otherwise get the
// default mode and the owner of the running process. The backup has to match as well, or a
// definition closed to other users could be read through its copy.
TEST_F(WritebackTest, TheRewrittenFileKeepsModeAndOwner) {
  std::string path = LoadCopy("ctl/writeback_in.ctl");
  ::chmod(path.c_str(), 0640);
  const bool superUser = RunningAsSuperUser();
  // Giving a file to another owner takes super-user rights, so the owner is compared only in that
  // case.
  if (superUser) {
    ASSERT_EQ(::chown(path.c_str(), 4242, 4343), 0);
  }
  gToolOffsetTables.dValue[1] = 5.0f;
  ASSERT_EQ(RewriteCtlOffsetMemory(0), kRewriteOk);
  for (const std::string& p : {path, path + ".bak"}) {
    struct stat st {};
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << p;
    if (superUser) {
      EXPECT_EQ(st.st_uid, 4242u) << p;
      EXPECT_EQ(st.st_gid, 4343u) << p;
    }
  }
}

// A rename onto the link's own name would turn the link into a plain file and leave the real
// definition outdated. The rewrite must follow the link first and put the backup beside the real
// file.
TEST_F(WritebackTest, ALinkedDefinitionIsRewrittenWhereItLives) {
  std::string real = dir_.Write("tables/real.ctl", ReadWholeFile(DataFile("ctl/writeback_in.ctl")));
  std::string link = dir_.File("machine.ctl");
  std::filesystem::create_symlink(real, link);
  ReadCtlFile(link);
  gToolOffsetTables.dValue[1] = 5.0f;
  ASSERT_EQ(RewriteCtlOffsetMemory(0), kRewriteOk);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_TRUE(FileExists(real + ".bak"));
  // symlink_status does not follow links, so even a dangling link at this name would be noticed.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link + ".bak")));
  ReadCtlFile(link);
  EXPECT_FLOAT_EQ(gToolOffsetTables.dValue[1], 5.0f);
  FileTime now;
  GetFileLastWriteTime(link, &now);
  EXPECT_EQ(gDefinitionFileState.entries[kDefCtl].lastWriteTime, now);

  // With the real file in a folder that takes no files, the write fails and
  // says so.  The super-user writes into any folder: nothing to see then.
  if (RunningAsSuperUser()) return;
  const std::string folder = dir_.File("tables");
  ::chmod(folder.c_str(), 0555);
  const std::string before = ReadWholeFile(real);
  gToolOffsetTables.dValue[1] = 6.0f;
  // A folder without write permission takes no new scratch file, although real.ctl itself could
  // still be written. The mode is put back right after the call so the folder can be cleaned up
  // later.
  EXPECT_EQ(RewriteCtlOffsetMemory(0), kRewriteScratchFailed);
  ::chmod(folder.c_str(), 0755);
  EXPECT_EQ(ReadWholeFile(real), before);
  EXPECT_EQ(Boxes().size(), 1u);
}

TEST_F(WritebackTest, FailuresAreReportedAndLoseNothing) {
  std::string path = LoadCopy("ctl/writeback_in.ctl");
  std::string before = ReadWholeFile(path);
  // The scratch file cannot be made.
  std::filesystem::create_directories(path + ".new/x");
  // A folder that is not empty stands at the scratch name. The x inside matters: an empty folder
  // could simply be removed to make room.
  EXPECT_EQ(RewriteCtlWorkCoordinates(), kRewriteScratchFailed);
  EXPECT_EQ(ReadWholeFile(path), before);
  std::filesystem::remove_all(path + ".new");
  // The backup cannot take its place.
  std::filesystem::create_directories(path + ".bak/x");
  gWorkCoordinateTable.entry[4][0] = 3;
  // Here the scratch files can be made, but a file cannot be renamed onto a folder. The rewrite
  // has to stop before it replaces the definition, since there would be no backup, and must remove
  // both scratch files.
  EXPECT_EQ(RewriteCtlWorkCoordinates(), kRewriteScratchFailed);
  EXPECT_EQ(ReadWholeFile(path), before);
  EXPECT_FALSE(FileExists(path + ".new"));
  EXPECT_FALSE(FileExists(path + ".bak.new"));
  EXPECT_EQ(Boxes().size(), 2u);
  // No definition loaded, or it vanished.
  std::filesystem::remove_all(path + ".bak");
  std::filesystem::remove(path);
  // The path is still recorded but the file is gone; the case after it has no path at all. Both
  // give the same code, and no backup may appear.
  EXPECT_EQ(RewriteCtlOffsetMemory(0), kRewriteNoSource);
  EXPECT_FALSE(FileExists(path + ".bak"));
  gDefinitionFileState.entries[kDefCtl].path.clear();
  EXPECT_EQ(RewriteCtlOffsetMemory(0), kRewriteNoSource);
}

// Every memory line form the reader knows, for offsets and work coordinates.
constexpr const char* kEveryLineForm =
    "TOOL OFFSET MEMORY = %c\n"
    "D-CODE VALUE = AUTO\n"
    "H-CODE VALUE = AUTO\n"
    "MEMORY D01= 5.0,0.1\n"
    "MEMORY D2= 4\n"
    "memory d03 = 1.5 , 0.25\n"
    "D4 7.0\n"
    "D5 7.0,0.5\n"
    "d6 -2\n"
    "MEMORY D07= 1\n"
    "D7 2\n"
    "MEMORY D08= 1\n"
    "MEMORY D08= 1\n"
    "MEMORY D150= 1.25,-0.01\n"
    "D151 3,4\n"
    "MEMORY H01= 100.0,0.5\n"
    "H6 1.0\n"
    "MEMORY H999= 3\n"
    "MEMORY F01= 1000\n"
    "MEMORY EXOFS= (1,1,1)\n"
    "MEMORY G54= (10,20,30)\n"
    "MEMORY G510= (1,2,3)\n"
    "memory wk9 = (1,2,3)\n"
    "MEMORY WK150= (4,5,6)\n"
    "MEMORY REF-PT2= (7,8,9)\n";

// A copy of the tables as they stood before a rewrite; the next read overwrites the globals, so
// they cannot serve as the reference.
struct Tables {
  ToolOffsetTables offsets;
  WorkCoordinateTable work;
};

Tables TakeTables() {
  return Tables{gToolOffsetTables, gWorkCoordinateTable};
}

// Compares with EXPECT_EQ, not a tolerance, so a value rounded to six decimals on its way through
// the file fails. A negative zero still equals zero. Offsets are compared from number 1, work
// coordinates from entry 0, which holds the external offset.
void ExpectSameTables(const Tables& want, const char* what) {
  const ToolOffsetTables& a = want.offsets;
  const ToolOffsetTables& b = gToolOffsetTables;
  for (int n = 1; n < kToolOffsetEntries; ++n) {
    EXPECT_EQ(b.dValue[n], a.dValue[n]) << what << " D" << n;
    EXPECT_EQ(b.dWear[n], a.dWear[n]) << what << " D wear " << n;
    EXPECT_EQ(b.hValue[n], a.hValue[n]) << what << " H" << n;
    EXPECT_EQ(b.hWear[n], a.hWear[n]) << what << " H wear " << n;
  }
  for (int n = 0; n < kWorkCoordinateEntries; ++n) {
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(gWorkCoordinateTable.entry[n][k], want.work.entry[n][k])
          << what << " entry " << n << " axis " << k;
    }
  }
}

TEST_F(WritebackTest, ReadingAgainGivesExactlyTheValuesWritten) {
  for (char type : {'A', 'B', 'C'}) {
    SCOPED_TRACE(std::string("memory type ") + type);
    char text[2048];
    // kEveryLineForm is a printf format whose %c takes the memory type, so a literal percent sign
    // added there must be doubled. The buffer has to hold the whole text, because snprintf would
    // cut off the last lines without failing the test.
    std::snprintf(text, sizeof text, kEveryLineForm, type);
    std::string path = dir_.Write("every.ctl", text);
    ReadCtlFile(path);
    ToolOffsetTables& t = gToolOffsetTables;
    // Lines that lose their values, values that need more than six
    // decimals, wear alone, new entries, and entries left as read.
    t.dValue[1] = 0;
    t.dWear[1] = 0;
    // One third has no finite decimal form; 0.333333 would read back as a different float.
    t.dValue[2] = 1.0f / 3;
    t.dValue[4] = 0;
    t.dWear[5] = 0.125f;
    // D7 and D8 each have two lines in the text. An old value left on either one could win over
    // the new value at the next read.
    t.dValue[7] = 9;
    t.dValue[8] = 0;
    // With six decimals this wear would become 0.000000 and be lost.
    t.dWear[9] = 1e-7f;
    t.dValue[151] = -0.0f;
    t.dWear[151] = 0;
    t.hValue[6] = 0;
    t.hWear[6] = 0.75f;
    t.hValue[999] = 123456.789f;
    t.hValue[500] = 2.5f;
    WorkCoordinateTable& w = gWorkCoordinateTable;
    // The sum is 0.30000000000000004 as a double, so it takes 17 significant digits to read back
    // the same.
    w.entry[1][0] = 0.1 + 0.2;
    w.entry[7][0] = w.entry[7][1] = w.entry[7][2] = 0;
    w.entry[9][2] = -1e-9;
    w.entry[3][1] = 1e300;
    w.entry[200][0] = 5;
    // Taken before the rewrites, so a rewrite that altered the tables in memory would be caught
    // too.
    const Tables want = TakeTables();
    // The three rewrites run one after another on the same file, so each must leave the lines of
    // the other two alone.
    ASSERT_EQ(RewriteCtlOffsetMemory(0), kRewriteOk);
    ASSERT_EQ(RewriteCtlOffsetMemory(1), kRewriteOk);
    ASSERT_EQ(RewriteCtlWorkCoordinates(), kRewriteOk);
    ReadCtlFile(path);
    ExpectSameTables(want, "after the write-back");
    // D-CODE VALUE and H-CODE VALUE begin with the letters of offset lines. A rewrite that went by
    // the first letter alone would damage them.
    EXPECT_EQ(gControllerSettings.dCodeValueAuto, 1);
    EXPECT_EQ(gControllerSettings.hCodeValueAuto, 1);
    EXPECT_EQ(gFeedTable.feed[1], 1000.0f);
    EXPECT_EQ(gReferencePoints.point[1][2], 9.0f);
    // And once more unchanged: a second write-back changes nothing.
    const std::string once = ReadWholeFile(path);
    ASSERT_EQ(RewriteCtlOffsetMemory(0), kRewriteOk);
    ASSERT_EQ(RewriteCtlOffsetMemory(1), kRewriteOk);
    ASSERT_EQ(RewriteCtlWorkCoordinates(), kRewriteOk);
    // Comparing bytes shows that lines added the first time are found again, not added twice.
    EXPECT_EQ(ReadWholeFile(path), once);
  }
}

TEST_F(WritebackTest, FilesFromOtherMachinesReadBackToo) {
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"byte-order mark", "\xEF\xBB\xBFMEMORY D01= 1\nMEMORY D02= 2\nMEMORY WK7= (1,2,3)\n"},
      {"lone CR", "MEMORY D01= 1\rMEMORY D02= 2\rMEMORY WK7= (1,2,3)\r"},
      {"CRLF", "MEMORY D01= 1\r\nMEMORY D02= 2\r\nMEMORY WK7= (1,2,3)\r\n"},
      // The reader takes a line too long for its buffer in pieces; here the
      // second piece is a memory line of its own.
      {"long line", std::string(1023, '#') + "MEMORY D01= 1\nMEMORY D02= 2\nMEMORY WK7= (1,2,3)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir_.Write("foreign.ctl", c.text);
    ReadCtlFile(path);
    // Stops here if the reader itself cannot take this form, since the write-back would then prove
    // nothing.
    ASSERT_EQ(gToolOffsetTables.dValue[1], 1.0f);
    ASSERT_EQ(gWorkCoordinateTable.entry[7][2], 3.0);
    // Each text gets a value set to zero, one changed and one that is new. D1 stands on the first
    // memory line, right behind the byte-order mark or the long run of # signs, so the writer must
    // split the text just as the reader does.
    gToolOffsetTables.dValue[1] = 0;
    gToolOffsetTables.dValue[2] = 5;
    gToolOffsetTables.dValue[3] = 6;
    gWorkCoordinateTable.entry[7][0] = gWorkCoordinateTable.entry[7][1] =
        gWorkCoordinateTable.entry[7][2] = 0;
    gWorkCoordinateTable.entry[8][0] = 4;
    const Tables want = TakeTables();
    ASSERT_EQ(RewriteCtlOffsetMemory(0), kRewriteOk);
    ASSERT_EQ(RewriteCtlWorkCoordinates(), kRewriteOk);
    ReadCtlFile(path);
    ExpectSameTables(want, c.name);
    const std::string after = ReadWholeFile(path);
    // Searching with rfind from position 0 tests whether the text starts with the mark. The mark
    // must stay at the very front after the rewrite.
    if (c.text.rfind("\xEF\xBB\xBF", 0) == 0) {
      EXPECT_EQ(after.rfind("\xEF\xBB\xBF", 0), 0u);
    }
  }
}

// Infinity and NaN have no number form to write. D1 keeps its old line, D2 has none and gets none,
// and a single infinite axis keeps the whole WK7 line. The rewrite still counts as successful, and
// the file stays the same to the byte.
TEST_F(WritebackTest, AValueNoFileCanHoldKeepsItsLine) {
  std::string path = dir_.Write("inf.ctl", "MEMORY D01= 1\nMEMORY WK7= (1,2,3)\n");
  ReadCtlFile(path);
  gToolOffsetTables.dValue[1] = std::numeric_limits<float>::infinity();
  gToolOffsetTables.dValue[2] = std::numeric_limits<float>::quiet_NaN();
  gWorkCoordinateTable.entry[7][1] = std::numeric_limits<double>::infinity();
  ASSERT_EQ(RewriteCtlOffsetMemory(0), kRewriteOk);
  ASSERT_EQ(RewriteCtlWorkCoordinates(), kRewriteOk);
  const std::string after = ReadWholeFile(path);
  EXPECT_EQ(after, "MEMORY D01= 1\nMEMORY WK7= (1,2,3)\n");
}

}  // namespace
}  // namespace korvel::test
