/*
 * Exercises the packed work-file format and the writer that replaces a file only on commit. Data
 * is packed and unpacked as files or as buffers, and the result is held against a fixed layout: a
 * 24-byte header with the unpacked size at 8 and the chunk size at 16, then each chunk as an
 * 8-byte length and its data. Packing and unpacking return 1 for success and -2 for failure, and a
 * failed call must leave the target's old contents alone.
 */
#include "platform/compression.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/replacing_file.h"
#include "support/temp_dir.h"

namespace korvel {
namespace {

// Builds the value from eight bytes stored lowest first, starting with the top one. The cast to
// unsigned keeps bytes from 0x80 up from being sign-extended over the others.
std::uint64_t U64At(const std::string& s, std::size_t at) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(s[at + i]);
  return v;
}

std::string Bytes(const std::vector<std::uint8_t>& v) {
  return std::string(v.begin(), v.end());
}

// Compressible: a height-field-like pattern over a few megabytes, so that
// the stream has several chunks.
std::string PatternData(std::size_t n) {
  std::string s(n, '\0');
  // Four bytes in every 388 vary and the others are 7, which packs well.
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i / 4) % 97 == 0 ? i % 251 : 7);
  return s;
}

// mt19937 gives the same numbers for a seed on every platform, so each run tests the same bytes.
std::string RandomData(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(gen());
  return s;
}

TEST(Compression, CodecIsAvailableAndProbedOnce) {
  // The state is global and may hold the result of an earlier probe; -1 means not probed yet.
  ResetCompressionState();
  EXPECT_EQ(gCompressionApiState, -1);
  EXPECT_EQ(IsCompressionApiAvailable(), 1);
  EXPECT_EQ(gCompressionApiState, 1);
  EXPECT_EQ(IsCompressionApiAvailable(), 1);
}

TEST(Compression, FilesRoundTripWithTheContainerLayout) {
  test::TempDir dir;
  struct Case {
    const char* name;
    std::string data;
  } cases[] = {
      {"empty", ""},
      {"one byte", "x"},
      {"small text", "KORVEL          and some more bytes"},
      {"several chunks", PatternData(3 * (1u << 20) + 12345)},
      {"incompressible", RandomData(1500000, 7)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each pass reuses the three names, so from the second case on the targets already exist and
    // are replaced.
    std::string src = dir.Write("src.dmf", c.data);
    std::string packed = dir.File("packed.dmfz");
    std::string back = dir.File("back.dmf");
    ASSERT_EQ(CompressWorkFile(src, packed), 1);
    std::string z = test::ReadWholeFile(packed);
    // Even empty input gets the whole header.
    ASSERT_GE(z.size(), 24u);
    EXPECT_EQ(static_cast<std::uint8_t>(z[0]), 0x0A);
    EXPECT_EQ(z.substr(0, 4), std::string("\x0A\x51\xE5\xC0", 4));
    EXPECT_EQ(z[4], 0x18);
    EXPECT_EQ(z[5], 5);
    EXPECT_EQ(U64At(z, 8), c.data.size());
    EXPECT_EQ(IsCompressedWorkFile(packed), 1);
    EXPECT_EQ(IsCompressedWorkFile(src), 0);
    ASSERT_EQ(DecompressWorkFile(packed, back), 1);
    // Compared as a bool, so that a mismatch does not print megabytes of data.
    EXPECT_EQ(test::ReadWholeFile(back) == c.data, true);
  }
}

TEST(Compression, ChunksThatDoNotShrinkAreStored) {
  std::string data = RandomData(1000, 3);
  std::vector<std::uint8_t> z;
  ASSERT_EQ(CompressBuffer(reinterpret_cast<const std::uint8_t*>(data.data()), data.size(), &z), 1);
  std::string s = Bytes(z);
  // 24 bytes of header, 8 for the chunk length and the 1000 bytes as they are: 1032 in all.
  ASSERT_EQ(s.size(), 24u + 8u + 1000u);
  EXPECT_EQ(U64At(s, 24), 1000u);
  EXPECT_EQ(s.substr(32), data);
  std::string compressible(5000, 'a');
  z.clear();
  ASSERT_EQ(CompressBuffer(reinterpret_cast<const std::uint8_t*>(compressible.data()),
                           compressible.size(), &z),
            1);
  EXPECT_LT(z.size(), 200u);
  std::vector<std::uint8_t> back;
  ASSERT_EQ(DecompressBuffer(z.data(), z.size(), &back), 1);
  EXPECT_EQ(Bytes(back), compressible);
}

TEST(Compression, DamagedStreamsAreRefused) {
  std::string data = PatternData(300000);
  std::vector<std::uint8_t> z;
  ASSERT_EQ(CompressBuffer(reinterpret_cast<const std::uint8_t*>(data.data()), data.size(), &z), 1);
  const std::string good = Bytes(z);
  // Patches one little-endian field in a copy of the good stream: 8 is the unpacked size, 16 the
  // chunk size and 24 the length of the first chunk.
  auto withU64 = [&](std::size_t at, std::uint64_t v) {
    std::string s = good;
    for (int i = 0; i < 8; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
    return s;
  };
  struct Case {
    const char* name;
    std::string stream;
  } cases[] = {
      {"empty", ""},
      {"header only, cut", good.substr(0, 10)},
      {"truncated chunk", good.substr(0, good.size() - 1)},
      {"trailing bytes", good + "x"},
      {"wrong signature", "\x0B" + good.substr(1)},
      {"wrong algorithm", good.substr(0, 5) + "\x04" + good.substr(6)},
      {"size beyond 32 bits", withU64(8, 1ull << 33)},
      {"zero chunk size", withU64(16, 0)},
      {"huge chunk size", withU64(16, 1ull << 40)},
      {"chunk length beyond the file", withU64(24, 1ull << 62)},
      {"chunk length zero", withU64(24, 0)},
      {"random", RandomData(5000, 11)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> out;
    EXPECT_EQ(DecompressBuffer(reinterpret_cast<const std::uint8_t*>(c.stream.data()),
                               c.stream.size(), &out),
              -2);
  }
  // The stream has no checksum: garbage inside a compressed chunk may decode,
  // but never into more or fewer bytes than the header gives.
  std::string corrupt = good;
  // Starting at 40 spares the header and the first chunk length, so the damage reaches the decoder
  // instead of failing a header check.
  for (std::size_t i = 40; i < corrupt.size(); i += 7) corrupt[i] = static_cast<char>(~corrupt[i]);
  std::vector<std::uint8_t> out;
  int r =
      DecompressBuffer(reinterpret_cast<const std::uint8_t*>(corrupt.data()), corrupt.size(), &out);
  if (r == 1) {
    EXPECT_EQ(out.size(), data.size());
  } else {
    EXPECT_EQ(r, -2);
  }
}

TEST(Compression, FailedTargetsKeepTheirOldContents) {
  test::TempDir dir;
  std::string target = dir.Write("old.dmfz", "previous contents");
  // The signature is right, so the refusal has to come from what follows it.
  std::string broken = dir.Write("broken.dmfz", "\x0A\x51\xE5\xC0 not a stream");
  EXPECT_EQ(DecompressWorkFile(broken, target), -2);
  EXPECT_EQ(test::ReadWholeFile(target), "previous contents");
  EXPECT_EQ(CompressWorkFile(dir.File("missing.dmf"), target), -2);
  EXPECT_EQ(test::ReadWholeFile(target), "previous contents");
  // Into a folder that does not exist: nothing is written anywhere.
  std::string src = dir.Write("src.dmf", "abc");
  EXPECT_EQ(CompressWorkFile(src, dir.File("no/such/folder/x.dmfz")), -2);
  EXPECT_EQ(IsCompressedWorkFile(dir.File("missing.dmf")), 0);
}

TEST(ReplacingFile, OnlyACommittedFileReplacesTheTarget) {
  test::TempDir dir;
  std::string target = dir.Write("work.dmf", "old");
  {
    ReplacingFileWriter w;
    ASSERT_EQ(w.Open(target), 1);
    // The temporary file has to sit in the target's folder, as a rename cannot cross file systems.
    EXPECT_EQ(std::string(DirectoryOf(w.temporaryPath())), dir.path());
    ASSERT_TRUE(w.Write("new contents"));
    EXPECT_EQ(test::ReadWholeFile(target), "old");
    // Dropped without a commit.
  }
  EXPECT_EQ(test::ReadWholeFile(target), "old");
  {
    ReplacingFileWriter w;
    ASSERT_EQ(w.Open(target), 1);
    ASSERT_TRUE(w.Write("partial"));
    // An error set by hand after a good write still makes Commit fail, and its number is kept.
    w.Fail(28);
    EXPECT_EQ(w.Commit(), 0);
    EXPECT_EQ(w.errorNumber(), 28);
  }
  EXPECT_EQ(test::ReadWholeFile(target), "old");
  {
    ReplacingFileWriter w;
    ASSERT_EQ(w.Open(target), 1);
    ASSERT_TRUE(w.Write("new contents"));
    EXPECT_EQ(w.Commit(), 1);
  }
  EXPECT_EQ(test::ReadWholeFile(target), "new contents");
  // A write-protected file is not replaced.
  ::chmod(target.c_str(), 0444);
  {
    ReplacingFileWriter w;
    EXPECT_EQ(w.Open(target), 0);
  }
  ::chmod(target.c_str(), 0644);
  EXPECT_EQ(test::ReadWholeFile(target), "new contents");
  // Nothing is left behind in the folder.
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    (void)e;
    ++files;
  }
  // Dropped, failed, committed and refused writers must all have cleared away their temporary
  // files by now.
  EXPECT_EQ(files, 1);
}

TEST(ReplacingFile, FullDiskIsReportedAndTheOldFileStays) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  // A write that cannot reach the disk surfaces at the latest when the
  // stream is closed; /dev/full stands in for a full disk.
  ReplacingFileWriter w;
  test::TempDir dir;
  std::string target = dir.Write("t.stl", "old");
  ASSERT_EQ(w.Open(target), 1);
  // Redirect the stream to the full device behind the writer's back.
  std::FILE* full = std::freopen("/dev/full", "wb", w.stream());
  // freopen keeps the same FILE object, so the pointer the writer holds now leads to the full
  // device.
  ASSERT_NE(full, nullptr);
  std::string big(100000, 'x');
  // The result is not checked, because the error may show here or only when Commit flushes and
  // closes the stream.
  w.Write(big);
  EXPECT_EQ(w.Commit(), 0);
  EXPECT_EQ(test::ReadWholeFile(target), "old");
}

}  // namespace
}  // namespace korvel
