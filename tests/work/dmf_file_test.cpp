/*
 * Tests DMF files in both directions, against byte layouts written out by hand. Bytes and Header
 * build a file field by field: 156 fixed bytes, the heights, optional attribute bytes and line
 * numbers, then 12 closing bytes that end with the lowest Z. Saves are loaded over a different
 * work and compared by snapshot, while hand-made files are compared with values worked out from
 * their bytes. The refusal tests take a snapshot first and expect one message and an unchanged
 * work for each bad file. Settings have to be in place before a save or load, because they choose
 * the layers and the form of the heights.
 */
#include "work/dmf_file.h"

#include <sys/stat.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "settings/ini/define_settings.h"
#include "work/work_file_common.h"
#include "work_file_fixture.h"

namespace korvel::test {
namespace {

// Bytes of a file, field by field, little-endian.
class Bytes {
 public:
  // Adds no terminator and no padding, so the caller supplies the full width of a field, such as
  // the 16 characters of the magic text.
  Bytes& Text(const std::string& s) {
    data_ += s;
    return *this;
  }
  // Low byte first: 1234 is 0x04D2 and becomes D2 04 00 00. The cast to unsigned makes the shifts
  // work on the plain bit pattern of negative values.
  Bytes& I32(std::int32_t v) {
    for (int i = 0; i < 4; ++i)
      data_ += static_cast<char>(static_cast<std::uint32_t>(v) >> (8 * i));
    return *this;
  }
  Bytes& F32(float v) { return I32(std::bit_cast<std::int32_t>(v)); }
  Bytes& F64(double v) {
    const auto u = std::bit_cast<std::uint64_t>(v);
    for (int i = 0; i < 8; ++i) data_ += static_cast<char>(u >> (8 * i));
    return *this;
  }
  Bytes& U8(std::uint8_t v) {
    data_ += static_cast<char>(v);
    return *this;
  }
  const std::string& str() const { return data_; }

 private:
  std::string data_;
};

// The fixed part of a file; the matrix is the identity unless given.
Bytes Header(std::int32_t nx, std::int32_t ny, double pitch1, double pitch2, double scale,
             std::int32_t layer, std::int32_t flat, const double* block = nullptr) {
  // Three axes of three values, then the origin in m[9] to m[11]. For a matrix whose axes are not
  // the identity the origin is taken from m[3] and m[7] instead, as the hand-made file below
  // shows.
  static const double identity[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  Bytes b;
  b.Text("KORVEL          ");
  for (int i = 0; i < 12; ++i) b.F64((block ? block : identity)[i]);
  // After 16 bytes of text and 96 of matrix the counts start at 112, the pitches at 124 and 132,
  // the scale at 140, the layer code at 148 and the flat flag at 152. The body starts at 156.
  // Tests that read fields by offset depend on this order.
  b.I32(nx).I32(ny).I32(2).F64(pitch1).F64(pitch2).F64(scale).I32(layer).I32(flat);
  return b;
}

std::int32_t I32At(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  // Goes from the high byte down. The cast to an unsigned byte keeps a char above 0x7F from being
  // sign-extended over the bytes already collected.
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(s[at + i]);
  return static_cast<std::int32_t>(v);
}

using DmfTest = WorkFileTest;

TEST_F(DmfTest, SaveAndLoadGiveTheWorkBitwiseAtEveryLevel) {
  for (int saveLevel : {1, 2, 3}) {
    for (int keepLines : {0, 1}) {
      for (int integer : {0, 1}) {
        for (bool changed : {false, true}) {
          SCOPED_TRACE(::testing::Message() << "save level " << saveLevel << " lines " << keepLines
                                            << " integer " << integer << " changed " << changed);
          ResetWorkState();
          gDmfSettings.workDataLevel.keepLineNumbers = keepLines;
          gDmfSettings.workSaveLevel = saveLevel;
          gDmfSettings.integerHeightMode = integer;
          if (changed) {
            MakeChangedWork(37, 23, 0.5);
          } else {
            DefineWork(37, 23, 0.5, 20, -5);
            gWorkAttributes.current[0] = 0x44;  // a flat file keeps node 0's byte
          }
          if (integer) {
            // What an integer file can hold: the heights as the scale rounds them.
            for (std::uint64_t i = 0; i < gWorkGrid.nodeCount; ++i) {
              // Changed in place before the snapshot is taken, so that the expected heights are
              // ones the file can hold; otherwise the bitwise comparison would fail on the
              // rounding.
              float& h = gWorkHeights.current[i];
              h = DecodeDmfHeight(EncodeDmfHeight(h, gDmfFileState.heightScale),
                                  gDmfFileState.heightScale);
            }
          }
          WorkSnapshot before = TakeSnapshot();
          // The expectation is stripped of what the level leaves out: attributes are stored from
          // level 2 on, line numbers only at level 3 and only if the work keeps them. The load
          // fills missing layers with 0.
          if (saveLevel < 2) std::fill(before.attributes.begin(), before.attributes.end(), 0);
          if (!(saveLevel == 3 && keepLines))
            std::fill(before.lines.begin(), before.lines.end(), 0);
          // One attribute byte serves all nodes of a flat file, so node 0's 0x44 comes back
          // everywhere. This has to follow the fill above, whose result it replaces.
          if (!changed)
            std::fill(before.attributes.begin(), before.attributes.end(),
                      saveLevel >= 2 ? 0x44 : 0);
          const std::string path = dir.File("work.dmf");
          ASSERT_EQ(WriteDmfFile(path), 1);

          ResetWorkState();
          gDmfSettings.workDataLevel.keepLineNumbers = keepLines;
          DefineWork(5, 5, 1, 3);  // a different work, replaced by the load
          ASSERT_EQ(LoadDmfWork(path), 1);
          ExpectSameWork(before, TakeSnapshot());
          EXPECT_EQ(gWorkBox.bottomZ, -5);
          EXPECT_EQ(gWorkBox.lowestZ, -5);
          EXPECT_EQ(gWorkBox.topZ, 20);
          EXPECT_EQ(gDmfFileState.heightsScaled, integer);
          EXPECT_EQ(gPitchSettings.gridPitch, 0.5);
          // Column 36 is the last of 37, at 36 * 0.5 = 18.
          EXPECT_DOUBLE_EQ(gWorkViewArrays.nodeCoordinates.data[36], 18.0);
          EXPECT_EQ(gWorkDefinitionBox.maxX, gWorkBox.maxX);
          EXPECT_EQ(gWorkDefinitionBox.minZ, -5);
          EXPECT_TRUE(recorder_->boxes.empty());
        }
      }
    }
  }
}

TEST_F(DmfTest, FileSizesFollowTheLayers) {
  const std::string path = dir.File("size.dmf");
  auto sizeOf = [&]() { return test::ReadWholeFile(path).size(); };
  DefineWork(40, 30, 1, 10);
  gDmfSettings.workSaveLevel = 1;
  ASSERT_EQ(WriteDmfFile(path), 1);
  // 156 fixed bytes, one height of 4 and 12 closing bytes. A flat work stores one value per layer,
  // however many nodes it has.
  EXPECT_EQ(sizeOf(), 172u);
  gDmfSettings.workSaveLevel = 2;
  ASSERT_EQ(WriteDmfFile(path), 1);
  EXPECT_EQ(sizeOf(), 173u);
  gDmfSettings.workSaveLevel = 3;
  ASSERT_EQ(WriteDmfFile(path), 1);
  EXPECT_EQ(sizeOf(), 177u);
  // The heights are still all equal, yet each node is now stored: the writer goes by the state,
  // not by comparing values.
  gWorkState = 2;
  gDmfSettings.workSaveLevel = 1;
  ASSERT_EQ(WriteDmfFile(path), 1);
  EXPECT_EQ(sizeOf(), 156u + 4 * 1200 + 12);
  gDmfSettings.workSaveLevel = 3;
  ASSERT_EQ(WriteDmfFile(path), 1);
  // Each node takes 4 bytes of height, 1 of attributes and 4 of line number, in all 156 + 10800 +
  // 12 = 10968.
  EXPECT_EQ(sizeOf(), 156u + 9 * 1200 + 12);
  // The layer code at offset 148 is 5 for attributes with line numbers and 1 for attributes alone.
  EXPECT_EQ(I32At(test::ReadWholeFile(path), 148), 5);
  // Without the line layer, save level 3 writes the attribute bytes only.
  ResetWorkState();
  gDmfSettings.workDataLevel.keepLineNumbers = 0;
  gDmfSettings.workSaveLevel = 3;
  DefineWork(40, 30, 1, 10);
  ASSERT_EQ(WriteDmfFile(path), 1);
  const std::string s = test::ReadWholeFile(path);
  EXPECT_EQ(s.size(), 173u);
  EXPECT_EQ(I32At(s, 148), 1);
  EXPECT_EQ(I32At(s, 152), 1);
  EXPECT_EQ(s.substr(0, 16), "KORVEL          ");
}

TEST_F(DmfTest, AHandMadeFileReadsAsTheLayoutSays) {
  // A full 3 x 2 file with a matrix that is not the identity (origin from m3
  // and m7), pitch copies that differ (the second counts), and line numbers
  // that the work does not keep (they are passed over).
  const double block[12] = {0, 1, 0, 4.5, 1, 0, 0, -2.25, 0, 0, 1, 0};
  // Scale 0 means heights stored as floats, and layer code 5 announces both further layers.
  Bytes b = Header(3, 2, 9.0, 0.5, 0, 5, 0, block);
  const float h[6] = {1, 2, 3, 4, 5, -100000};
  for (float v : h) b.F32(v);
  for (int i = 0; i < 6; ++i) b.U8(static_cast<std::uint8_t>(0x10 + i));
  for (int i = 0; i < 6; ++i) b.I32(100 + i);
  // The last field sets both the lowest Z and the bottom; neither is worked out from the heights.
  b.I32(0).I32(1).F32(-3.5f);
  gDmfSettings.workDataLevel.keepLineNumbers = 0;
  ASSERT_EQ(LoadDmfWork(dir.Write("hand.dmf", b.str())), 1);
  EXPECT_EQ(gWorkGrid.nx, 3);
  EXPECT_EQ(gWorkGrid.ny, 2);
  EXPECT_EQ(gWorkGrid.gridPitch, 0.5);
  EXPECT_EQ(gWorkBox.originX, 4.5);
  EXPECT_EQ(gWorkBox.originY, -2.25);
  // The box ends at the last node, not a pitch beyond it: 4.5 + (3 - 1) * 0.5 = 5.5.
  EXPECT_EQ(gWorkBox.maxX, 5.5);
  EXPECT_EQ(gWorkBox.maxY, -1.75);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(gWorkHeights.current[i], h[i]);
    EXPECT_EQ(gWorkAttributes.current[i], 0x10 + i);
  }
  EXPECT_EQ(gWorkBox.topZ, 5);
  EXPECT_EQ(gWorkBox.lowestZ, -3.5);
  EXPECT_EQ(gWorkBox.bottomZ, -3.5);
  EXPECT_EQ(gWorkState, 2);
  // The matrix is kept as it was read. Writing it out again after a move would bring back the
  // origin 4.5, which is what the next save guards against.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(gDmfFileState.headerBlock.m[i], block[i]);
  // Saved again after a move, the work keeps its new origin: the file gets
  // the identity, not the old matrix.
  gWorkBox.originX = 40;
  gWorkBox.maxX = 41;
  ASSERT_EQ(WriteDmfFile(dir.File("moved.dmf")), 1);
  ResetWorkState();
  ASSERT_EQ(LoadDmfWork(dir.File("moved.dmf")), 1);
  EXPECT_EQ(gWorkBox.originX, 40);
  EXPECT_EQ(gWorkBox.originY, -2.25);

  // A flat file with integer heights and layer code 0: every node takes the
  // one value, attributes 0; the scale becomes the save scale.
  ResetWorkState();
  Bytes f = Header(4, 3, 1, 1, 0.01, 0, 1);
  // A scale other than 0 makes the heights integers, and the closing lowest Z as well: 1234 * 0.01
  // = 12.34 and -250 * 0.01 = -2.5.
  f.I32(1234).I32(0).I32(1).I32(-250);
  gDmfSettings.workDataLevel.keepLineNumbers = 1;
  ASSERT_EQ(LoadDmfWork(dir.Write("flat.dmf", f.str())), 1);
  EXPECT_EQ(gWorkState, 1);
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(gWorkHeights.current[i], 1234.0f * 0.01f);
    EXPECT_EQ(gWorkAttributes.current[i], 0);
    EXPECT_EQ(gCutLineNumbers.data()[i], 0);
  }
  EXPECT_EQ(gWorkBox.lowestZ, static_cast<double>(-250.0f * 0.01f));
  EXPECT_EQ(gDmfFileState.heightScale, 0.01f);
  EXPECT_EQ(gDmfFileState.heightsScaled, 1);

  // A work without material anywhere has the top -99999.
  ResetWorkState();
  Bytes e = Header(2, 2, 1, 1, 0, 0, 0);
  for (int i = 0; i < 4; ++i) e.F32(-100000);
  e.I32(0).I32(1).F32(0);
  ASSERT_EQ(LoadDmfWork(dir.Write("empty.dmf", e.str())), 1);
  EXPECT_EQ(gWorkBox.topZ, -99999);
}

TEST_F(DmfTest, IntegerHeightsRoundHalfAwayFromZero) {
  EXPECT_EQ(EncodeDmfHeight(12.3456f, 0.001f), 12346);
  EXPECT_EQ(DecodeDmfHeight(12346, 0.001f), 12346.0f * 0.001f);
  EXPECT_NEAR(DecodeDmfHeight(12346, 0.001f), 12.346, 1e-6);
  // 0.001f is slightly more than 0.001, so the quotient is about -99999995.25. Single precision
  // has steps of 8 at that size and gives -99999992. Decoding must return exactly kNoMaterial, or
  // empty nodes would turn into very deep ones.
  EXPECT_EQ(EncodeDmfHeight(kNoMaterial, 0.001f), -99999992);
  EXPECT_EQ(DecodeDmfHeight(-99999992, 0.001f), kNoMaterial);
  EXPECT_EQ(EncodeDmfHeight(-2.5f, 1.0f), -3);
  EXPECT_EQ(EncodeDmfHeight(2.5f, 1.0f), 3);
  // Heights beyond the range of the integer saturate instead of wrapping.
  EXPECT_EQ(EncodeDmfHeight(1e30f, 0.001f), std::numeric_limits<std::int32_t>::max());
  // The scale field holds the single-precision scale widened.
  DefineWork(3, 3, 1, 2);
  gDmfSettings.integerHeightMode = 1;
  const std::string path = dir.File("int.dmf");
  ASSERT_EQ(WriteDmfFile(path), 1);
  const std::string s = test::ReadWholeFile(path);
  double scale;
  // Copied bytewise because offset 140 in a string need not be aligned for a double.
  std::memcpy(&scale, s.data() + 140, 8);
  EXPECT_EQ(scale, static_cast<double>(0.001f));
  EXPECT_NE(scale, 0.001);
}

TEST_F(DmfTest, CheckTellsHowAFileMissesTheWork) {
  DefineWork(10, 8, 0.25, 5);
  gWorkBox.originX = 3;
  gWorkBox.originY = 4;
  // Writes the fixed part alone, which is all the check needs. Each call overwrites the same file,
  // so a result must be used before the next call.
  auto file = [&](double ox, double oy, int nx, int ny, double pitch) {
    const double block[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, ox, oy, 0};
    return dir.Write("check.dmf", Header(nx, ny, pitch, pitch, 0, 0, 1, block).str());
  };
  EXPECT_EQ(CheckDmfMatchesWork(file(3, 4, 10, 8, 0.25)), 0);
  // An origin off by 0.0009 passes and one off by 0.002 does not, so the tolerance lies between
  // the two.
  EXPECT_EQ(CheckDmfMatchesWork(file(3.0009, 4, 10, 8, 0.25)), 0);
  EXPECT_EQ(CheckDmfMatchesWork(file(3, 4.002, 10, 8, 0.25)), 2);
  // Every ordered comparison with NaN is false, so a test for "too far away" would let it through;
  // the check has to ask for "near enough".
  EXPECT_EQ(CheckDmfMatchesWork(file(NAN, 4, 10, 8, 0.25)), 2);
  EXPECT_EQ(CheckDmfMatchesWork(file(3, 4, 11, 8, 0.25)), 3);
  // The pitch has no tolerance: the next double above 0.25 already counts as different.
  EXPECT_EQ(CheckDmfMatchesWork(file(3, 4, 10, 8, std::nextafter(0.25, 1.0))), 4);
  EXPECT_EQ(CheckDmfMatchesWork(dir.File("missing.dmf")), 1);
  EXPECT_EQ(CheckDmfMatchesWork(dir.Write("short.dmf", "KORVEL")), 1);
  EXPECT_TRUE(recorder_->boxes.empty());
}

TEST_F(DmfTest, ReadingHeightsAloneFillsTheCallersArray) {
  MakeChangedWork(6, 5, 1);
  const WorkSnapshot work = TakeSnapshot();
  gDmfSettings.workSaveLevel = 3;
  const std::string path = dir.File("model.dmf");
  ASSERT_EQ(WriteDmfFile(path), 1);
  DmfFile f;
  ASSERT_EQ(OpenDmfForRead(f, path), 1);
  double origin[3];
  std::int32_t nx, ny;
  ASSERT_EQ(ReadDmfHeader(f, origin, &nx, &ny), 1);
  std::vector<float> model(30);
  double pitch = 0;
  // Besides being refused, the wrong row count must leave the open file usable, as the next call
  // reads the heights from it.
  EXPECT_EQ(ReadDmfHeights(f, 6, 6, &pitch, model.data()), 0);  // not the file's grid
  ASSERT_EQ(ReadDmfHeights(f, nx, ny, &pitch, model.data()), 1);
  EXPECT_EQ(pitch, 1);
  EXPECT_TRUE(SameBits(model, work.heights));
  // The file stays open behind the heights: the attribute bytes come next.
  EXPECT_EQ(std::fgetc(f.stream.get()), work.attributes[0]);
  CloseDmfFile(f);
}

class DmfRefusalTest : public WorkFileTest {
 protected:
  void SetUp() override {
    WorkFileTest::SetUp();
    MakeChangedWork(9, 7, 0.5);
    before = TakeSnapshot();
  }
  // The load refuses the file with a message and leaves the work alone.
  void ExpectRefused(const std::string& bytes, const char* caption = "Data error") {
    // Counted before the load, since a test may call this many times and each file must add
    // exactly one message.
    const std::size_t boxes = recorder_->boxes.size();
    EXPECT_LE(LoadDmfWork(dir.Write("bad.dmf", bytes)), 0);
    ASSERT_EQ(recorder_->boxes.size(), boxes + 1);
    EXPECT_EQ(recorder_->boxes.back().caption, caption);
    ExpectSameWork(before, TakeSnapshot());
  }
  WorkSnapshot before;
};

TEST_F(DmfRefusalTest, BrokenAndHostileFilesAreRefused) {
  auto full = [](std::int32_t nx, std::int32_t ny, double pitch, double scale, int layer, int flat,
                 std::int64_t bodyValues) {
    // The number of body values is given apart from nx and ny, so that the counts can promise more
    // than the file holds.
    Bytes b = Header(nx, ny, pitch, pitch, scale, layer, flat);
    for (std::int64_t i = 0; i < bodyValues; ++i) b.F32(1);
    b.I32(0).I32(1).F32(0);
    return b.str();
  };
  const std::string good = full(3, 3, 1, 0, 0, 0, 9);
  // Some limits in numbers: 0x7FFFFFFF squared is about 4.6e18 nodes, and at 9 bytes each the size
  // passes 64 bits. A pitch of 1e308 over two cells gives 2e308, which is infinite as a double.
  // The scale 1e-300 turns into 0 in single precision.
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"magic only", "KORVEL          "},
      {"cut in the header", good.substr(0, 100)},
      {"one byte short", good.substr(0, good.size() - 1)},
      {"one byte long", good + "x"},
      {"zero columns", full(0, 3, 1, 0, 0, 0, 0)},
      {"negative rows", full(3, -4, 1, 0, 0, 0, 0)},
      {"one column", full(1, 9, 1, 0, 0, 0, 9)},
      {"counts whose product overflows", full(0x7FFFFFFF, 0x7FFFFFFF, 1, 0, 0, 0, 9)},
      {"counts whose file size overflows", full(0x7FFFFFFF, 0x7FFFFFFF, 1, 0, 5, 0, 9)},
      {"counts larger than the file", full(1000, 1000, 1, 0, 0, 0, 9)},
      {"pitch 0", full(3, 3, 0, 0, 0, 0, 9)},
      {"negative pitch", full(3, 3, -1, 0, 0, 0, 9)},
      {"pitch NaN", full(3, 3, NAN, 0, 0, 0, 9)},
      {"pitch infinite", full(3, 3, INFINITY, 0, 0, 0, 9)},
      {"pitch overflowing the box", full(3, 3, 1e308, 0, 0, 0, 9)},
      {"scale NaN", full(3, 3, 1, NAN, 0, 0, 9)},
      {"scale below single precision", full(3, 3, 1, 1e-300, 0, 0, 9)},
      {"layer code 2", full(3, 3, 1, 0, 2, 0, 9)},
      {"layer code -1", full(3, 3, 1, 0, -1, 0, 9)},
      {"flat flag 5", full(3, 3, 1, 0, 0, 5, 9)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectRefused(c.bytes);
  }
  // Not a number where the placement or the lowest Z is expected.
  const double nanBlock[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, NAN, 0, 0};
  // These two files have the full 172 bytes of a flat file, so the NaN is what must get them
  // refused.
  Bytes nanOrigin = Header(3, 3, 1, 1, 0, 0, 1, nanBlock);
  nanOrigin.F32(1).I32(0).I32(1).F32(0);
  ExpectRefused(nanOrigin.str());
  Bytes nanLowest = Header(3, 3, 1, 1, 0, 0, 1);
  nanLowest.F32(1).I32(0).I32(1).F32(NAN);
  ExpectRefused(nanLowest.str());
  // The fixed seed gives the same files on every run, so a failure can be repeated.
  std::mt19937 gen(5);
  for (int k = 0; k < 20; ++k) {
    // At least 156 bytes long, so the fixed part is complete and has to be refused for its
    // contents.
    std::string random(156 + gen() % 400, '\0');
    for (char& ch : random) ch = static_cast<char>(gen());
    ExpectRefused(random);
  }
}

TEST_F(DmfRefusalTest, AFlatFileTooLargeForMemoryIsRefusedBeforeAnythingChanges) {
  // 172 bytes that ask for four billion billion nodes.
  Bytes b = Header(2000000000, 2000000000, 1, 1, 0, 0, 1);
  b.F32(1).I32(0).I32(1).F32(0);
  ExpectRefused(b.str(), "Work Size");
  EXPECT_EQ(recorder_->boxes.back().text, "Memory over! Try again!");
}

TEST_F(DmfRefusalTest, MissingFileIsReported) {
  EXPECT_EQ(LoadDmfWork(dir.File("nowhere.dmf")), 0);
  ASSERT_EQ(recorder_->boxes.size(), 1u);
  ExpectSameWork(before, TakeSnapshot());
}

TEST_F(DmfTest, AFailedSaveKeepsTheOldFile) {
  MakeChangedWork(20, 20, 1);
  const std::string old = dir.Write("keep.dmf", "the user's earlier work");
  ::chmod(old.c_str(), 0444);
  // The target is write-protected at this point; the save has to fail without having emptied or
  // replaced it.
  EXPECT_EQ(WriteDmfFile(old), 0);
  ::chmod(old.c_str(), 0644);
  EXPECT_EQ(test::ReadWholeFile(old), "the user's earlier work");
  EXPECT_EQ(WriteDmfFile(dir.File("no/such/folder/w.dmf")), 0);
  EXPECT_EQ(WriteDmfFile(dir.path()), 0);  // a folder is no file
  // No work: nothing to write.
  ResetWorkState();
  EXPECT_EQ(WriteDmfFile(dir.File("none.dmf")), 0);
  EXPECT_FALSE(FileExists(dir.File("none.dmf")));
}

TEST_F(DmfTest, ChunkedWritesGoOnAfterShortWrites) {
  // The full device takes nothing: the chunked writer gives up instead of
  // looping, and reports the failure.
  std::FILE* full = std::fopen("/dev/full", "wb");
  if (!full) GTEST_SKIP() << "no /dev/full";
  // Without a buffer the device's error reaches the write call itself. With one, the data could
  // seem accepted and fail only at fclose.
  std::setvbuf(full, nullptr, _IONBF, 0);
  std::vector<std::uint8_t> bytes(5000, 7);
  EXPECT_EQ(WriteBytesChunked(bytes.data(), bytes.size(), full), 0);
  std::vector<std::int32_t> values(5000, 7);
  EXPECT_EQ(WriteInt32sChunked(values.data(), values.size(), full), 0);
  std::fclose(full);
  test::TempDir d;
  std::FILE* f = std::fopen(d.File("ok.bin").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(WriteInt32sChunked(values.data(), values.size(), f), 1);
  std::fclose(f);
  // 5000 values of 4 bytes; the file was closed first so that all of them are on disk.
  EXPECT_EQ(test::ReadWholeFile(d.File("ok.bin")).size(), 20000u);
}

TEST_F(DmfTest, LoadUsesTheNewPitchForTheToolAndClampsToTheBottomWhenAsked) {
  MakeChangedWork(12, 12, 0.25);
  gWorkHeights.current[5] = -20;  // below the bottom
  gDmfSettings.workSaveLevel = 1;
  const std::string path = dir.File("clamp.dmf");
  ASSERT_EQ(WriteDmfFile(path), 1);
  ResetWorkState();
  gDmfSettings.bottomFilter = 1;
  // Differs from the file's 0.25, so the checks below show that the load replaced it and renewed
  // the cell area, 0.25 * 0.25 = 0.0625.
  gPitchSettings.gridPitch = 1;
  ASSERT_EQ(LoadDmfWork(path), 1);
  EXPECT_EQ(gPitchSettings.gridPitch, 0.25);
  EXPECT_EQ(gWorkGrid.cellArea, 0.0625);
  EXPECT_EQ(gWorkHeights.current[5], -5);
  EXPECT_EQ(gWorkHeights.current[1], -5);  // no material is raised to the bottom too
}

}  // namespace
}  // namespace korvel::test
