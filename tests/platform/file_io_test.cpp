/*
 * Runs the file helpers against real files, mostly in a temporary folder that a test makes for
 * itself, and checks both the return value and what is then on disk. Text goes in as raw bytes and
 * comes back through OpenFileStream and ReadTextLine, so the line end and buffer rules are seen as
 * a caller sees them. The later tests cover the steps of replacing a file: may it be replaced,
 * where does a link lead, create the new file beside it, clear old leftovers, and close with a
 * check.
 */
#include "platform/file_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/fault_injection.h"
#include "support/temp_dir.h"

namespace korvel {
namespace {

// The capacity counts the closing NUL, so one entry holds at most capacity - 1 characters. The
// loop ends at the first negative count; a blank line is no end, as it still arrives as "\n".
std::vector<std::string> ReadAllLines(const std::string& path, int capacity) {
  std::vector<std::string> lines;
  UniqueFile f = OpenFileStream(path, "r");
  EXPECT_TRUE(f);
  std::vector<char> buf(capacity);
  while (ReadTextLine(f.get(), buf.data(), capacity) >= 0) lines.emplace_back(buf.data());
  return lines;
}

TEST(TextLines, CrlfAndALoneCrEndALineAsLfDoes) {
  test::TempDir dir;
  // The lone CR cuts "TH\rREE" into two lines. "LAST" has no line end in the file and comes back
  // without one.
  std::string p = dir.Write("a.txt", "ONE\r\nTWO\nTH\rREE\r\nLAST");
  EXPECT_EQ(ReadAllLines(p, 1024),
            (std::vector<std::string>{"ONE\n", "TWO\n", "TH\n", "REE\n", "LAST"}));
  // A file of an editor that ends its lines with CR alone.
  p = dir.Write("cr.txt", "A\r\rB\r");
  EXPECT_EQ(ReadAllLines(p, 1024), (std::vector<std::string>{"A\n", "\n", "B\n"}));
}

TEST(TextLines, AByteOrderMarkIsSkippedAndNothingElse) {
  test::TempDir dir;
  struct Case {
    const char* bytes;
    const char* first;  // the first line read after the skip
  } cases[] = {
      {"\xEF\xBB\xBFMAGAZINE 1\n", "MAGAZINE 1\n"},
      {"MAGAZINE 1\n", "MAGAZINE 1\n"},
      {"\xEF\xBBX\n", "\xEF\xBBX\n"},  // not a mark: every byte stays
      {"\xEF\n", "\xEF\n"},
      {"\xEF", "\xEF"},
      {"\xEF\xBB\xBF", ""},
  };
  for (const auto& c : cases) {
    std::string p = dir.Write("bom.txt", c.bytes);
    UniqueFile f = OpenFileStream(p, "r");
    ASSERT_TRUE(f);
    // With "\xEF\xBBX" two bytes match before the third differs, so bytes already looked at must
    // be back in the stream when the line is read.
    SkipUtf8ByteOrderMark(f.get());
    char buf[64];
    int n = ReadTextLine(f.get(), buf, sizeof buf);
    // A file that holds only the mark has nothing left after it; the count is then negative, buf
    // is not looked at, and the result counts as empty.
    EXPECT_EQ(n < 0 ? std::string() : std::string(buf), c.first) << c.bytes;
  }
  // A null stream is accepted; the check is that the call returns.
  SkipUtf8ByteOrderMark(nullptr);
}

TEST(TextLines, LongLineArrivesInPieces) {
  test::TempDir dir;
  std::string p = dir.Write("long.txt", std::string(1500, 'x') + "\r\nEND\n");
  auto lines = ReadAllLines(p, 1024);
  ASSERT_EQ(lines.size(), 3u);
  // Of 1024 places one is for the NUL, so 1500 characters come as 1023 and 477. The first piece
  // has no "\n" at its end, which tells a caller that the line goes on.
  EXPECT_EQ(lines[0], std::string(1023, 'x'));
  EXPECT_EQ(lines[1], std::string(477, 'x') + "\n");
  EXPECT_EQ(lines[2], "END\n");
}

TEST(TextLines, CrlfSplitAtBufferEdgeStillGivesNewline) {
  test::TempDir dir;
  // 1022 characters, then CRLF: the CR lands on the last free place.
  std::string p = dir.Write("edge.txt", std::string(1022, 'y') + "\r\nZ\n");
  auto lines = ReadAllLines(p, 1024);
  // The 1022 characters and the CR fill all 1023 places while the LF is still unread. If the
  // reader did not look past the buffer for it, the LF would come back as an empty line of its own
  // and the count would be 3.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::string(1022, 'y') + "\n");
  EXPECT_EQ(lines[1], "Z\n");
}

TEST(TextLines, EmptyFileAndMissingFile) {
  test::TempDir dir;
  EXPECT_TRUE(ReadAllLines(dir.Write("e.txt", ""), 16).empty());
  EXPECT_FALSE(OpenFileStream(dir.File("none.txt"), "r"));
  EXPECT_FALSE(OpenFileStream(dir.path(), "r")) << "a folder is not a file";
  EXPECT_FALSE(OpenFileStream("", "r"));
}

// Reading only opens a regular file: a FIFO without a writer or a device
// would hold the reader for ever.  Through a link the file it names counts.
TEST(TextLines, OnlyARegularFileOpensForReading) {
  test::TempDir dir;
  ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);
  // The test has no writer for the FIFO, so a plain blocking open with "r" would not return: a
  // break of this rule can show as a hang instead of a failed check. "r+" also reads and falls
  // under the same rule.
  for (const char* mode : {"r", "rb", "r+"}) {
    SCOPED_TRACE(mode);
    EXPECT_FALSE(OpenFileStream(dir.File("fifo"), mode));
    EXPECT_FALSE(OpenFileStream("/dev/zero", mode));
  }
  const std::string file = dir.Write("f.txt", "line\n");
  ASSERT_EQ(symlink(file.c_str(), dir.File("link").c_str()), 0);
  UniqueFile f = OpenFileStream(dir.File("link"), "r");
  ASSERT_TRUE(f);
  char buf[16];
  // The count includes the line end: four letters and the "\n".
  EXPECT_EQ(ReadTextLine(f.get(), buf, sizeof buf), 5);
  // Reads block again once open: the stream never reports a spurious end.
  EXPECT_EQ(fcntl(fileno(f.get()), F_GETFL) & O_NONBLOCK, 0);
}

TEST(FileTimes, FullResolutionRoundTrip) {
  test::TempDir dir;
  std::string p = dir.Write("t.txt", "x");
  // The fraction uses all nine digits, so a time cut to microseconds would come back as 123456000
  // and fail the comparison.
  FileTime set{1700000000LL * 1000000000LL + 123456789LL};
  ASSERT_EQ(SetFileLastWriteTime(p, set), 1);
  FileTime got;
  ASSERT_EQ(GetFileLastWriteTime(p, &got), 1);
  EXPECT_EQ(got, set);
  // One nanosecond later is a different time.
  ASSERT_EQ(SetFileLastWriteTime(p, FileTime{set.ns + 1}), 1);
  GetFileLastWriteTime(p, &got);
  EXPECT_NE(got, set);
  EXPECT_EQ(GetFileLastWriteTime(dir.File("missing"), &got), 0);
  // got still held the time read before; a failed call resets it to 0 instead of leaving the old
  // value to be mistaken for a result.
  EXPECT_EQ(got.ns, 0);
}

TEST(Folders, CreateNestedAndRemove) {
  test::TempDir dir;
  std::string nested = dir.File("a/b/c");
  // One call makes a, a/b and a/b/c.
  EXPECT_EQ(CreateFolder(nested), 1);
  EXPECT_TRUE(IsDirectory(nested));
  EXPECT_EQ(CreateFolder(nested), 1) << "an existing folder is fine";
  std::string f = dir.Write("a/b/c/f.txt", "1");
  EXPECT_TRUE(FileExists(f));
  EXPECT_EQ(RenameFile(f, dir.File("a/g.txt")), 1);
  EXPECT_FALSE(FileExists(f));
  EXPECT_EQ(RemoveFile(dir.File("a/g.txt")), 1);
  UniqueFile none;
  // An empty handle reports 0, the same as a failed close.
  EXPECT_EQ(CloseFileChecked(none), 0);
}

TEST(Paths, JoinTitleAndFolder) {
  struct Case {
    const char* dir;
    const char* name;
    const char* joined;
  } cases[] = {
      {"", "atc.ttl", "atc.ttl"},
      {"/data/tables", "atc.ttl", "/data/tables/atc.ttl"},
      {"/data/tables/", "atc.ttl", "/data/tables/atc.ttl"},
      {"rel", "x.nc", "rel/x.nc"},
  };
  // The slash is added only between a folder that is not empty and lacks one. An empty folder must
  // not give "/atc.ttl", which would name a file in the root.
  for (const auto& c : cases) EXPECT_EQ(JoinDirAndName(c.dir, c.name), c.joined) << c.dir;
  EXPECT_EQ(FileTitleOf("/a/b/prog.nc"), "prog.nc");
  EXPECT_EQ(FileTitleOf("prog.nc"), "prog.nc");
  EXPECT_EQ(DirectoryOf("/a/b/prog.nc"), "/a/b");
  EXPECT_EQ(DirectoryOf("prog.nc"), "");
  // The root keeps its slash: an empty result, as for "prog.nc", would turn the path into a
  // relative one when joined again.
  EXPECT_EQ(DirectoryOf("/prog.nc"), "/");
}

TEST(Replacing, AReadOnlyFileMayNotBeReplacedAlsoForTheSuperUser) {
  test::TempDir dir;
  std::string p = dir.Write("f.ctl", "x");
  EXPECT_TRUE(MayReplaceFile(p));
  ::chmod(p.c_str(), 0444);
  // The system lets the super user write whatever the mode says, so the answer has to come from
  // the mode bits and not from an access check.
  EXPECT_FALSE(MayReplaceFile(p));
  ::chmod(p.c_str(), 0644);
  EXPECT_TRUE(MayReplaceFile(dir.File("missing")));
}

TEST(Replacing, ALinkIsWrittenWhereItLeads) {
  test::TempDir dir;
  std::string real = dir.Write("sub/real.ctl", "x");
  std::string link = dir.File("link.ctl");
  std::filesystem::create_symlink(real, link);
  EXPECT_EQ(WriteTargetOf(link), std::filesystem::canonical(real).string());
  // A path that is no link comes back as it was given, not in canonical form.
  EXPECT_EQ(WriteTargetOf(real), real);
  // A link that leads nowhere has no other place.
  std::string dangling = dir.File("dangling.ctl");
  std::filesystem::create_symlink(dir.File("none"), dangling);
  EXPECT_EQ(WriteTargetOf(dangling), dangling);
}

TEST(Replacing, ANewFileTakesModeAndOwnerAndNeverFollowsWhatIsThere) {
  test::TempDir dir;
  std::string like = dir.Write("like.ctl", "x");
  ::chmod(like.c_str(), 0640);
  const bool superUser = test::RunningAsSuperUser();
  if (superUser) {
    ASSERT_EQ(::chown(like.c_str(), 4242, 4343), 0);
  }
  std::string made = dir.File("like.ctl.new");
  UniqueFile f = CreateFileLike(made, like);
  ASSERT_TRUE(f);
  struct stat st {};
  ASSERT_EQ(::fstat(fileno(f.get()), &st), 0);
  // With the usual umask of 022 a plainly created file would have 0644, so 0640 shows that the
  // mode was taken from like.ctl.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  if (superUser) {
    EXPECT_EQ(st.st_uid, 4242u);
    EXPECT_EQ(st.st_gid, 4343u);
  }
  ASSERT_EQ(CloseFileChecked(f), 1);
  // Something already there, a link above all, is not written through.
  EXPECT_FALSE(CreateFileLike(made, like));
  std::string victim = dir.Write("victim.txt", "keep");
  std::string link = dir.File("trap.new");
  std::filesystem::create_symlink(victim, link);
  EXPECT_FALSE(CreateFileLike(link, like));
  EXPECT_EQ(test::ReadWholeFile(victim), "keep");
}

TEST(Replacing, StaleTemporaryFilesOfEndedProcessesAreRemoved) {
  test::TempDir dir;
  std::string target = dir.Write("k.ini", "x");
  const std::string ended = dir.Write("k.ini.tmp" + std::to_string(test::EndedProcessId()), "1");
  // The file with this process's own id goes too, although the process runs. A caller must
  // therefore clear leftovers before it creates its own temporary file, or it would lose it.
  const std::string own = dir.Write("k.ini.tmp" + std::to_string(::getpid()), "2");
  const std::string running = dir.Write("k.ini.tmp" + std::to_string(::getppid()), "3");
  // What follows the suffix has to be a process id; "x12" is none, so the file is not taken for a
  // leftover.
  const std::string other = dir.Write("k.ini.tmpx12", "4");
  const std::string foreign = dir.Write("j.ini.tmp1", "5");
  RemoveStaleTemporaryFiles(target, ".tmp");
  EXPECT_FALSE(FileExists(ended));
  EXPECT_FALSE(FileExists(own));
  EXPECT_TRUE(FileExists(running));
  EXPECT_TRUE(FileExists(other));
  EXPECT_TRUE(FileExists(foreign));
  EXPECT_TRUE(FileExists(target));
}

TEST(Files, CheckedCloseReportsAFullDevice) {
  UniqueFile f = OpenFileStream("/dev/full", "w");
  if (!f) GTEST_SKIP() << "/dev/full not available";
  std::string block(1 << 16, 'x');
  std::fwrite(block.data(), 1, block.size(), f.get());
  // Whether the device refuses the bytes during fwrite or only when the buffer is flushed, the
  // close has to report it, since the result of fwrite is not looked at here.
  EXPECT_EQ(CloseFileChecked(f), 0);
  // The handle is empty even after a failed close, so the stream is not closed a second time.
  EXPECT_FALSE(f);
}

}  // namespace
}  // namespace korvel
