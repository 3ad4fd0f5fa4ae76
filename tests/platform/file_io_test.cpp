#include "platform/file_io.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace korvel {
namespace {

std::vector<std::string> ReadAllLines(const std::string& path, int capacity) {
  std::vector<std::string> lines;
  UniqueFile f = OpenFileStream(path, "r");
  EXPECT_TRUE(f);
  std::vector<char> buf(capacity);
  while (ReadTextLine(f.get(), buf.data(), capacity) >= 0) lines.emplace_back(buf.data());
  return lines;
}

TEST(TextLines, CrOfCrlfIsRemovedAndLonelyCrKept) {
  test::TempDir dir;
  std::string p = dir.Write("a.txt", "ONE\r\nTWO\nTH\rREE\r\nLAST");
  EXPECT_EQ(ReadAllLines(p, 1024),
            (std::vector<std::string>{"ONE\n", "TWO\n", "TH\rREE\n", "LAST"}));
}

TEST(TextLines, LongLineArrivesInPieces) {
  test::TempDir dir;
  std::string p = dir.Write("long.txt", std::string(1500, 'x') + "\r\nEND\n");
  auto lines = ReadAllLines(p, 1024);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], std::string(1023, 'x'));
  EXPECT_EQ(lines[1], std::string(477, 'x') + "\n");
  EXPECT_EQ(lines[2], "END\n");
}

TEST(TextLines, CrlfSplitAtBufferEdgeStillGivesNewline) {
  test::TempDir dir;
  // 1022 characters, then CRLF: the CR lands on the last free place.
  std::string p = dir.Write("edge.txt", std::string(1022, 'y') + "\r\nZ\n");
  auto lines = ReadAllLines(p, 1024);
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

TEST(FileTimes, FullResolutionRoundTrip) {
  test::TempDir dir;
  std::string p = dir.Write("t.txt", "x");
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
  EXPECT_EQ(got.ns, 0);
}

TEST(Folders, CreateNestedAndRemove) {
  test::TempDir dir;
  std::string nested = dir.File("a/b/c");
  EXPECT_EQ(CreateFolder(nested), 1);
  EXPECT_TRUE(IsDirectory(nested));
  EXPECT_EQ(CreateFolder(nested), 1) << "an existing folder is fine";
  std::string f = dir.Write("a/b/c/f.txt", "1");
  EXPECT_TRUE(FileExists(f));
  EXPECT_EQ(RenameFile(f, dir.File("a/g.txt")), 1);
  EXPECT_FALSE(FileExists(f));
  EXPECT_EQ(RemoveFile(dir.File("a/g.txt")), 1);
  UniqueFile none;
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
  for (const auto& c : cases) EXPECT_EQ(JoinDirAndName(c.dir, c.name), c.joined) << c.dir;
  EXPECT_EQ(FileTitleOf("/a/b/prog.nc"), "prog.nc");
  EXPECT_EQ(FileTitleOf("prog.nc"), "prog.nc");
  EXPECT_EQ(DirectoryOf("/a/b/prog.nc"), "/a/b");
  EXPECT_EQ(DirectoryOf("prog.nc"), "");
  EXPECT_EQ(DirectoryOf("/prog.nc"), "/");
}

TEST(Files, CheckedCloseReportsAFullDevice) {
  UniqueFile f = OpenFileStream("/dev/full", "w");
  if (!f) GTEST_SKIP() << "/dev/full not available";
  std::string block(1 << 16, 'x');
  std::fwrite(block.data(), 1, block.size(), f.get());
  EXPECT_EQ(CloseFileChecked(f), 0);
  EXPECT_FALSE(f);
}

}  // namespace
}  // namespace korvel
