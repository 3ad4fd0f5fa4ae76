/*
 * Checks the cut-data file, as text and as binary records, down to the exact bytes. Begin opens
 * the output files, Step puts one tool step into the globals and has it written, and Finish closes
 * the files and reads the result back, so the three have to run in that order. Text records are
 * complete lines, while a binary record holds just the fields that differ from the record before.
 * The last tests cover how the file is named and what happens when that name is already taken.
 */
#include "nc/cut_data_writer.h"

#include <cstring>
#include <string>

#include "nc/nc_output_fixture.h"
#include "nc/optimized_nc_writer.h"

namespace korvel::test {
namespace {

class CutDataTest : public NcOutputTest {
 protected:
  void Restart() override {
    NcOutputTest::Restart();
    gOptimizeSettings.optNc = 0;
  }
  void Begin(int mode, double x = 0, double y = 0, double z = 0) {
    gOptimizeSettings.cutData = mode;
    // The position has to be set before the files are opened, because the binary header takes its
    // three floats from the tool position at that moment.
    gToolPosition.controlPoint[0] = x;
    gToolPosition.controlPoint[1] = y;
    gToolPosition.controlPoint[2] = z;
    ASSERT_EQ(OpenNcOutputFiles(), 1);
  }
  // One step: the tool at (x, y, z) of the given line and motion.
  static void Step(int line, int motion, double x, double y, double z, double feed, int summary,
                   double volume, int kind = 1, int step = 1) {
    gCurrentMove.motionMode = motion;
    gCurrentMove.linesRead = line;
    gCurrentMove.mainFileLine = line;
    gCurrentMove.feed = feed;
    gToolPosition.controlPoint[0] = x;
    gToolPosition.controlPoint[1] = y;
    gToolPosition.controlPoint[2] = z;
    gOptimizeStepLoad.cutDirectionSummary = summary;
    gOptimizeStepLoad.volumePerLength = volume;
    // Ten times the volume, so that the bytes show which of the two was written: a volume of 2
    // appears as 20 for torque.
    gOptimizeStepLoad.torquePerLength = volume * 10;
    WriteOptimizedBlock(kind, step);
  }
  std::string Finish(const char* name) {
    EXPECT_EQ(CloseNcOutputFiles(1), 1);
    return ReadWholeFile(dir_.File(name));
  }
};

// Takes ints because values such as 0x90 do not fit a signed char and would be refused in a braced
// list of char.
std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int v : b) s.push_back(static_cast<char>(v));
  return s;
}

// The explicit length of 4 keeps zero bytes, which would otherwise end the string early; Float(0)
// is nothing but zero bytes.
std::string Float(float f) {
  unsigned char b[4];
  std::memcpy(b, &f, 4);
  return std::string(reinterpret_cast<char*>(b), 4);  // the test host is little-endian
}

// The sixth argument picks the letter before the value: 0 is A, 1 is V, 2 is U and 3 is D. With -1
// a bare (N) replaces letter, value and optimised feed, and G00 also drops the programmed feed.
TEST_F(CutDataTest, TextRecords) {
  const double p[3] = {1, 2, 3};
  EXPECT_EQ(FormatCutDataTextRecord(120, 3, 1, p, 500, 2, 0.25, 650),
            "N120(0003)G01X1.000000Y2.000000Z3.000000F500(U0.250000F650)\n");
  EXPECT_EQ(FormatCutDataTextRecord(7, 1, 0, p, 500, -1, 0, 500),
            "N7(0001)G00X1.000000Y2.000000Z3.000000(N)\n");
  EXPECT_EQ(FormatCutDataTextRecord(8, 12, 132, p, 80, 0, 1.5, 90),
            "N8(0012)NURBSX1.000000Y2.000000Z3.000000F80(A1.500000F90)\n");
  const double q[3] = {-0.5, 0, 1e3};
  EXPECT_EQ(FormatCutDataTextRecord(9, 2, 3, q, 100, 1, 0, 100),
            "N9(0002)G03X-0.500000Y0.000000Z1000.000000F100(V0.000000F100)\n");
  EXPECT_EQ(FormatCutDataTextRecord(9, 2, 2, q, 100, 3, 0, 100),
            "N9(0002)G02X-0.500000Y0.000000Z1000.000000F100(D0.000000F100)\n");
}

TEST_F(CutDataTest, TheTextFileOfARun) {
  gControllerSettings.endOfRecordChar = '%';
  gOutputSettings.machineType = 2;  // lathe: the G92 X is the diameter
  Begin(1);
  gCurrentMove.blockStart[0] = 1;
  gCurrentMove.blockStart[1] = 2;
  gCurrentMove.blockStart[2] = 3;
  WriteG92Header();
  Step(120, 1, 1, 2, 3, 500, 2, 0.25, 1, 3);
  WriteCutDataToolChange(4);
  Step(121, 0, 1, 2, 50, 9999, -1, 0, 0);
  EXPECT_EQ(Finish("CUTDATA.TXT"),
            "%\n"
            "G92X2.000000Y2.000000Z3.000000\n"
            "N120(0003)G01X1.000000Y2.000000Z3.000000F500(U0.250000F500)\n"
            "T04\n"
            "N121(0001)G00X1.000000Y2.000000Z50.000000(N)\n"
            "%\n");
}

// Each record starts with two flag bytes, and the flagged fields follow in bit order. In the first
// byte 0x01 is the tool, 0x02 the line, 0x04 the motion, 0x08 X, 0x40 the feed and 0x80 the
// criterion; in the second 0x01 is the value and 0x02 the optimised feed. Integers go low byte
// first, so 400 = 0x0190 is 90 01 00 00.
TEST_F(CutDataTest, BinaryRecordsHoldWhatChanged) {
  // Set before the files are opened, so the opening record already has tool 5 and the first step
  // does not list it.
  gCurrentToolNumber = 5;
  Begin(3, 10, 20, 30);
  Step(0, 1, 10, 20, 30, 0, 255 - 256, 0);  // same as the opening record but the motion
  Step(0, 1, 10, 20, 30, 0, -1, 0);         // identical: two zero bytes
  Step(7, 1, 11, 20, 30, 400, 2, 0.5);
  const std::string expected = Float(10) + Float(20) + Float(30) +  // header
                               Bytes({0x04, 0x00, 1}) +             // motion 92 -> 1
                               Bytes({0x00, 0x00}) +                // nothing changed
                               Bytes({0x02 | 0x08 | 0x40 | 0x80, 0x01 | 0x02}) +
                               Bytes({7, 0, 0, 0}) + Float(11) + Bytes({0x90, 0x01, 0, 0}) +
                               Bytes({2}) + Float(0.5f) +
                               Bytes({0x90, 0x01, 0, 0});  // the optimised feed: 400 as given
  EXPECT_EQ(Finish("CUTDATA.BIN"), expected);
}

TEST_F(CutDataTest, TheFirstBinaryRecordHasItsLineAndMotionAndTheTorqueOnAsk) {
  gOptimizeSettings.valueKind = 1;  // TORQUE
  gCurrentToolNumber = 1;
  Begin(4);
  gCurrentMove.blockStart[0] = 5;
  WriteG92Header();  // the header point becomes the block start
  gCurrentToolNumber = 300;
  // X is 5 as in the header, so no coordinate is written; criterion 0 is listed because the
  // opening record holds -1.
  Step(12, 2, 5, 0, 0, 0, 0, 2);
  const std::string expected = Float(5) + Float(0) + Float(0) +
                               Bytes({0x01 | 0x02 | 0x04 | 0x80, 0x01}) +
                               Bytes({0x2C, 0x01}) +   // tool 300
                               Bytes({12, 0, 0, 0}) +  // line
                               Bytes({2}) +            // motion
                               Bytes({0}) +            // criterion 0
                               Float(20);              // volume x radius / length
  EXPECT_EQ(Finish("CUTDATA.BIN"), expected);
}

// A first argument of 0 gives the fixed name CUTDATA, 1 the program's name up to its first dot, so
// PART.A.NC becomes PART. Modes 1 and 2 are text, 3 and 4 binary.
TEST_F(CutDataTest, FileNames) {
  OptimizeSettings& o = gOptimizeSettings;
  gOutputSettings.ncDir = "/nc";
  EXPECT_EQ(MakeCutDataFileName(0, 1), "/nc/CUTDATA.TXT");
  EXPECT_EQ(MakeCutDataFileName(0, 2), "/nc/CUTDATA.TXT");
  EXPECT_EQ(MakeCutDataFileName(0, 3), "/nc/CUTDATA.BIN");
  o.cutDataDir = "/cut";
  SetNcProgramPath("/jobs/PART.A.NC");
  EXPECT_EQ(MakeCutDataFileName(1, 2), "/cut/PART.TXT");
  EXPECT_EQ(MakeCutDataFileName(1, 4), "/cut/PART.BIN");
  o.cutDataSuffixTxt = "CSV";
  SetNcProgramPath("/jobs/NOEXT");
  EXPECT_EQ(MakeCutDataFileName(1, 1), "/cut/NOEXT.CSV");
}

TEST_F(CutDataTest, CutDataNamedLikeTheProgramIsRefused) {
  // CUT-DATA AUTO with the TXT suffix on PART.TXT names the program itself.
  gOptimizeSettings.cutDataNameMode = 1;
  gOptimizeSettings.cutData = 1;
  const std::string path = dir_.Write("PART.TXT", "G01 X1 F100\n");
  SetNcProgramPath(path);
  EXPECT_EQ(OpenNcOutputFiles(), 0);
  EXPECT_EQ(recorder_->boxes.size(), 1u);
  Step(1, 1, 1, 0, 0, 100, 0, 1);
  CloseNcOutputFiles(1);
  EXPECT_EQ(ReadWholeFile(path), "G01 X1 F100\n");
}

TEST_F(CutDataTest, CutDataNamedLikeTheOptimisedProgramIsNotWritten) {
  OptimizeSettings& o = gOptimizeSettings;
  o.optNc = 1;
  o.optNcNameMode = o.cutDataNameMode = 1;
  o.optNcSuffix = o.cutDataSuffixTxt = "OUT";
  o.cutData = 1;
  SetNcProgramPath(dir_.File("PART.NC"));
  // The result is 0 although only the cut data is dropped: the optimised program stays open, and
  // the step below still reaches PART.OUT.
  EXPECT_EQ(OpenNcOutputFiles(), 0);
  ASSERT_EQ(recorder_->boxes.size(), 1u);
  EXPECT_EQ(recorder_->boxes[0].caption, dir_.File("PART.OUT"));
  Step(1, 1, 1, 0, 0, 100, 0, 1);
  EXPECT_EQ(CloseNcOutputFiles(1), 1);
  EXPECT_EQ(ReadWholeFile(dir_.File("PART.OUT")), "G01X1.0F100\n");
}

}  // namespace
}  // namespace korvel::test
