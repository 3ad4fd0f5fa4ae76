#include "nc/optimized_nc_writer.h"

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "nc/nc_output_fixture.h"
#include "support/fault_injection.h"
#include "work/cut_fixture.h"
#include "work/work_model.h"

namespace korvel::test {
namespace {

struct AddressCase {
  int decimalMode;
  int unit;
  std::int64_t n;
  const char* text;
};

TEST(AddressWordTest, EveryDecimalPointModeAndUnit) {
  const AddressCase cases[] = {
      // NO and any other word: the count as it is.
      {0, 1000, 12345, "X12345"},
      {0, 1000, 12340, "X12340"},
      {0, 1000, 12000, "X12000"},
      {0, 1000, -7, "X-7"},
      {0, 1000, 0, "X0"},
      {2, 1000, 12345, "X12345"},
      {2, 100, 1230, "X1230"},
      {0, 10000, 120000, "X120000"},
      // YES and NORMAL: the value with trailing zeros trimmed, at least one decimal.
      {1, 1000, 12345, "X12.345"},
      {1, 1000, 12340, "X12.34"},
      {1, 1000, 12300, "X12.3"},
      {1, 1000, 12000, "X12.0"},
      {1, 1000, 0, "X0.0"},
      {1, 1000, 1, "X0.001"},
      {1, 1000, -500, "X-0.5"},
      {1, 1000, -12345, "X-12.345"},
      {3, 1000, 12345, "X12.345"},
      {3, 1000, 12000, "X12.0"},
      {3, 1000, 0, "X0.0"},
      {1, 100, 1234, "X12.34"},
      {1, 100, 1230, "X12.3"},
      {1, 100, 1200, "X12.0"},
      {3, 100, -5, "X-0.05"},
      {1, 10000, 123456, "X12.3456"},
      {1, 10000, 123450, "X12.345"},
      {1, 10000, 123400, "X12.34"},
      {1, 10000, 123000, "X12.3"},
      {3, 10000, 120000, "X12.0"},
      {3, 10000, 0, "X0.0"},
      {3, 10000, -1, "X-0.0001"},
  };
  for (const AddressCase& c : cases) {
    gControllerSettings.decimalPointMode = c.decimalMode;
    gControllerSettings.unitResolution = c.unit;
    std::string out;
    AppendAddressWord(out, "X", c.n);
    EXPECT_EQ(out, c.text) << "mode " << c.decimalMode << " unit " << c.unit << " n " << c.n;
  }
  gControllerSettings = ControllerSettings{};
}

class OptimizedNcTest : public NcOutputTest {};

TEST_F(OptimizedNcTest, WritesOnlyTheWordsThatChange) {
  Optimize(
      "G01 X10 Y0 Z0 F500\n"
      "X20\n"
      "G03 X30 Y10 I0 J10\n"
      "G01 Y20 F800\n"
      "G18 G02 X40 Z-10 I10 K0\n"
      "G17 G01 X50\n");
  EXPECT_EQ(ReadWholeFile(OptNcPath()),
            "G01X10.0F500\n"
            "X20.0\n"
            "G03X30.0Y10.0J10.0\n"
            "G01Y20.0F800\n"
            "G18G02X40.0Z-10.0I10.0\n"
            "G01X50.0\n");
}

TEST_F(OptimizedNcTest, TheFirstMoveStatesEveryAxisAndTheStartCharacterFramesTheProgram) {
  // The new program cannot know where the machine stands: a first move to
  // X0 must still say X0.
  gControllerSettings.endOfRecordChar = '%';
  const double start[3] = {7, 3, 50};
  Optimize("%\nG01 X0 Y3 Z50 F300\n%\n", start);
  EXPECT_EQ(ReadWholeFile(OptNcPath()), "%\nG01X0.0Y3.0Z50.0F300\n%\n");
}

TEST_F(OptimizedNcTest, TheFirstMoveStatesTheAxesThatLeaveTheStartOrStartAwayFromZero) {
  struct Case {
    double start[3];
    const char* program;
    const char* written;
  };
  const Case cases[] = {
      // X and Y start at 0 and do not move: no word would be true of the source.
      {{0, 0, 50}, "G01 Z5 F0\nX10\n", "G01Z5.0F0\nX10.0\n"},
      {{0, 0, 0}, "G01 X0 Y0 Z5 F100\n", "G01Z5.0F100\n"},
      // An axis that starts elsewhere is stated, whether or not it moves.
      {{7, 0, 50}, "G01 Z5 F100\n", "G01X7.0Z5.0F100\n"},
      {{7, 3, 50}, "G01 X12 Y3 Z50 F100\n", "G01X12.0Y3.0Z50.0F100\n"},
      {{0, 0, 50}, "G01 X4 Y-2 Z5 F100\n", "G01X4.0Y-2.0Z5.0F100\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    Optimize(c.program, c.start);
    EXPECT_EQ(ReadWholeFile(OptNcPath()), c.written);
  }
}

TEST_F(OptimizedNcTest, DecimalPointNoAndLatheDiameters) {
  gControllerSettings.decimalPointMode = 0;
  gOutputSettings.machineType = 2;
  Optimize("G01 X10000 Y12340 Z0 F100\n");
  // A tool at X 10 is written as the diameter, 20.
  EXPECT_EQ(ReadWholeFile(OptNcPath()), "G01X20000Y12340F100\n");
}

TEST_F(OptimizedNcTest, AutoNamingTakesTheTitleUpToItsFirstPoint) {
  gOptimizeSettings.optNcNameMode = 1;
  gOptimizeSettings.optNcDir = "/out";
  SetNcProgramPath("/jobs/PART.A.NC");
  EXPECT_EQ(MakeOptNcFileName(1), "/out/PART.ONC");
  SetNcProgramPath("/jobs/PART");
  EXPECT_EQ(MakeOptNcFileName(1), "/out/PART.ONC");
  gOptimizeSettings.optNcSuffix = "ABCDEFGHIJKL";  // at most nine characters
  EXPECT_EQ(MakeOptNcFileName(1), "/out/PART.ABCDEFGHI");
  EXPECT_EQ(MakeOptNcFileName(0), "/out/OPTNC.NC");
  gOptimizeSettings.optNcDir.clear();
  gOutputSettings.ncDir = "/nc";
  EXPECT_EQ(MakeOptNcFileName(0), "/nc/OPTNC.NC");
}

TEST_F(OptimizedNcTest, NeverOverwritesTheProgramBeingRead) {
  // Re-optimising an optimised program: AUTO naming gives the input's name.
  gOptimizeSettings.optNcNameMode = 1;
  const std::string source = "G01 X10 Y0 Z0 F500\n";
  const std::string path = dir_.Write("PART.ONC", source);
  file_.reset(std::fopen(path.c_str(), "rb"));
  SetNcProgramPath(path);
  gNcReadState.NcFile = file_.get();
  ResetInterpreter();
  EXPECT_EQ(OpenNcOutputFiles(), 0);
  ASSERT_EQ(recorder_->boxes.size(), 1u);
  EXPECT_EQ(recorder_->boxes[0].caption, path);
  bool moved;
  while (Step(&moved)) {
    if (moved) WriteOptimizedBlock(1, 1);
  }
  CloseNcOutputFiles(1);
  EXPECT_EQ(ReadWholeFile(path), source);
}

TEST_F(OptimizedNcTest, AFolderThatTakesNoFileIsReportedAndNothingIsLeft) {
  const std::string blocker = dir_.Write("blocker", "x");
  gOptimizeSettings.optNcDir = blocker + "/sub";
  gShellShared.englishUi = 1;
  Open("G01 X1 F100\n");
  EXPECT_EQ(OpenNcOutputFiles(), 0);
  ASSERT_EQ(recorder_->boxes.size(), 1u);
  EXPECT_EQ(recorder_->boxes[0].text, "Write protect");
  EXPECT_EQ(recorder_->boxes[0].caption, blocker + "/sub/OPTNC.NC");
  EXPECT_EQ(CloseNcOutputFiles(1), 1);  // nothing was open
}

TEST_F(OptimizedNcTest, AnAbortedRunKeepsTheOldProgram) {
  const std::string old = dir_.Write("OPTNC.NC", "old\n");
  Open("G01 X10 Y0 Z0 F500\nX20\n");
  ASSERT_EQ(OpenNcOutputFiles(), 1);
  bool moved;
  while (Step(&moved)) {
    if (moved) WriteOptimizedBlock(1, 1);
  }
  CloseNcOutputFiles(0);
  EXPECT_EQ(ReadWholeFile(old), "old\n");
  // And no temporary file stays beside it.
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir_.path())) {
    (void)e;
    ++files;
  }
  EXPECT_EQ(files, 2);  // the program and the old output
}

TEST_F(OptimizedNcTest, AFullDiskLeavesTheOldProgramAndSaysSo) {
  const std::string old = dir_.Write("OPTNC.NC", "old\n");
  std::string program;
  for (int i = 1; i <= 400; ++i) program += "G01 X" + std::to_string(i) + ". Y0 Z0 F500\n";
  // The program is written before the disk fills.
  Open(program);
  const int result = RunInChild(
      [&] {
        if (OpenNcOutputFiles() != 1) return 100;
        bool moved;
        while (Step(&moved)) {
          if (moved) WriteOptimizedBlock(1, 1);
        }
        const int closed = CloseNcOutputFiles(1);
        return closed * 10 + static_cast<int>(recorder_->boxes.size());
      },
      1024);
  EXPECT_EQ(result, 1);  // not closed complete, and one message
  EXPECT_EQ(ReadWholeFile(old), "old\n");
}

// Hand-made steps: the run hands each step with the tool at its end.
class EscapeTest : public NcOutputTest {
 protected:
  void Restart() override {
    NcOutputTest::Restart();
    gOptimizeSettings.optAirCut = 1;  // ESCAPE
    gOptimizeSettings.escapeHeight = 3.0f;
  }
  void Begin(double x, double y, double z) {
    // The feed a cut starts with after an escape.
    gActiveTool.optimizeFeedFloor = 50;
    for (int a = 0; a < 3; ++a) gToolPosition.controlPoint[a] = (a == 0 ? x : a == 1 ? y : z);
    for (int a = 0; a < 3; ++a)
      gInterpreterModalState.ProgramStartPoint[a] =
          gToolPosition.controlPoint[a] + gCurrentWorkOffset[a];
    ASSERT_EQ(OpenNcOutputFiles(), 1);
  }
  static void StepTo(int line, int kind, int step, double x, double y, double z,
                     double feed = 500) {
    CurrentMove& mv = gCurrentMove;
    mv.motionMode = 1;
    mv.feed = feed;
    mv.mainFileLine = line;
    mv.planeCode = 17;
    gToolPosition.controlPoint[0] = x;
    gToolPosition.controlPoint[1] = y;
    gToolPosition.controlPoint[2] = z;
    WriteOptimizedBlock(kind, step);
  }
  std::string Finish() {
    EXPECT_EQ(CloseNcOutputFiles(1), 1);
    return ReadWholeFile(OptNcPath());
  }
};

TEST_F(EscapeTest, TheLiftClearsTheWorkInTheProgramsOwnFrame) {
  // Work top at machine Z 10; G54 Z-300 puts it at program Z 310.
  DefineWork(21, 21, 1, 10, -20);
  SetFlat(2);
  gCurrentWorkOffset[2] = -300;
  Begin(5, 5, 305);
  StepTo(1, 1, 1, 6, 5, 305);   // cut
  StepTo(2, 0, 1, 15, 5, 305);  // air: escaped
  StepTo(3, 1, 1, 16, 5, 305);  // cut again
  EXPECT_EQ(Finish(),
            "G01X6.0Y5.0Z305.0F500\n"
            "G00Z313.0\n"
            "X15.0\n"
            "Z305.0\n"
            "G01X16.0F50\n");
}

TEST_F(EscapeTest, NoLiftAboveTheWork) {
  DefineWork(21, 21, 1, 10, -20);
  SetFlat(2);
  Begin(0, 0, 20);
  StepTo(1, 1, 1, 1, 0, 20);
  StepTo(2, 0, 1, 9, 0, 20);
  StepTo(3, 1, 1, 9, 0, 8);
  EXPECT_EQ(Finish(),
            "G01X1.0Z20.0F500\n"
            "G00\n"
            "X9.0\n"
            "G01Z8.0F50\n");
}

TEST_F(EscapeTest, AShortAirGapWithinOneLineIsBridged) {
  gWorkGrid.gridPitch = 0.5;  // escape width 3 x pitch = 1.5
  Begin(0, 0, 0);
  StepTo(5, 1, 1, 1, 0, 0);
  StepTo(5, 0, 2, 2, 0, 0);  // 1 mm of air: absorbed, S stays at X1
  StepTo(5, 1, 3, 3, 0, 0);
  EXPECT_EQ(Finish(), "G01X1.0F500\nX3.0F50\n");
}

TEST_F(EscapeTest, TheLastAirCutOfTheRunGoesUpFirst) {
  DefineWork(21, 21, 1, 10, -20);
  SetFlat(2);
  Begin(5, 5, 5);
  StepTo(1, 1, 1, 6, 5, 5);
  StepTo(2, 0, 1, 6, 5, 50);
  StepTo(3, 0, 1, 0, 0, 50);
  EXPECT_EQ(Finish(),
            "G01X6.0Y5.0Z5.0F500\n"
            "G00Z50.0\n"
            "X0.0Y0.0\n");
}

TEST_F(EscapeTest, ReEntryComesDownInRapidAndFeedsTheLastTwoMillimetres) {
  DefineWork(21, 21, 1, 10, -20);
  SetFlat(2);
  Begin(5, 5, 5);
  StepTo(1, 1, 1, 6, 5, 5);
  StepTo(2, 0, 1, 12, 5, 5);
  StepTo(3, 1, 1, 13, 5, 5);
  // The cut of line 3 is taken to start away from where the escape left
  // the tool, and lower.
  gNcOutputWriterState.start[0] = 14;
  gNcOutputWriterState.start[2] = 4;
  StepTo(4, 1, 1, 15, 5, 4, 600);
  EXPECT_EQ(Finish(),
            "G01X6.0Y5.0Z5.0F500\n"
            "G00Z13.0\n"
            "X12.0\n"
            "Z5.0\n"
            "X14.0\n"
            "Z6.0\n"
            "G01Z4.0F50\n"
            "X13.0Z5.0\n"
            "X15.0Z4.0F600\n");
}

TEST_F(EscapeTest, FeedsFromTheToolsTable) {
  ActiveTool& t = gActiveTool;
  t.feedOpt.given[0] = 1;
  t.feedOpt.pairCount[0] = 2;
  // Heavier loads come first: at or above 30 the base 50, above 20 100,
  // else 200.
  t.feedOpt.yValues[0][0] = 50;
  t.feedOpt.xValues[0][0] = 30;
  t.feedOpt.yValues[0][1] = 100;
  t.feedOpt.xValues[0][1] = 20;
  t.feedOpt.yValues[0][2] = 200;
  t.optimizeFeedFloor = 50;
  t.optimizeFeedCeiling = 200;
  gCurrentMove.motionMode = 1;
  gCurrentMove.feed = 777;
  struct LoadCase {
    double V;
    int summary;
    std::int64_t feed;
  };
  for (const LoadCase& c : {LoadCase{40, 0, 50}, LoadCase{25, 0, 100}, LoadCase{10, 0, 200},
                            LoadCase{10, 2, 200}, LoadCase{10, -1, 200}}) {
    gOptimizeStepLoad.volumePerLength = c.V;
    gOptimizeStepLoad.cutDirectionSummary = c.summary;
    EXPECT_EQ(LookupOptimizedFeed(1), c.feed) << c.V << " " << c.summary;
  }
  // Data for up-cuts only where given; escapes: MAXOPTF takes the last feed.
  t.feedOpt.given[2] = 1;
  t.feedOpt.pairCount[2] = 0;
  t.feedOpt.yValues[2][0] = 90;
  gOptimizeStepLoad.cutDirectionSummary = 2;
  EXPECT_EQ(LookupOptimizedFeed(1), 90);
  gOptimizeSettings.optAirCut = 2;
  EXPECT_EQ(LookupOptimizedFeed(0), 200);
  gOptimizeSettings.optAirCut = 3;
  gMachineSettings.axisMaxFeedrates[1] = 12000;
  EXPECT_EQ(LookupOptimizedFeed(0), 12000);
  gOptimizeSettings.optAirCut = 0;
  EXPECT_EQ(LookupOptimizedFeed(0), 777);
  gOptimizeSettings.optCut = 0;
  EXPECT_EQ(LookupOptimizedFeed(1), 777);
  gCurrentMove.motionMode = 0;
  EXPECT_EQ(LookupOptimizedFeed(1), 50);
}

// The optimised program read back by the NC reader gives the source's tool
// path: a dropped or misformatted word shows as a different move.
struct RoundTripCase {
  int decimalMode;
  int unit;
};

class RoundTripTest : public NcOutputTest, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(RoundTripTest, TheOptimisedProgramCutsTheSamePath) {
  const RoundTripCase c = GetParam();
  gControllerSettings.unitResolution = c.unit;
  gControllerSettings.decimalPointMode = c.decimalMode;
  // Every length has its point, so the source reads the same in each mode.
  const std::string program =
      "G90 G17\n"
      "G01 X10.5 Y-3.25 Z2. F400\n"
      "X20.125\n"
      "G02 X30.125 Y6.75 I0 J10.\n"
      "G03 X20.125 Y16.75 I-10. J0 F600\n"
      "G01 Z-1.5\n"
      "G18 G03 X10.125 Z-11.5 I-10. K0\n"
      "G19 G02 Y6.75 Z-21.5 J-10. K0\n"
      "G17 G01 X0 Y0 Z0 F250\n"
      "G91 X1.001 Y-0.002\n"
      "G90 G02 X1.001 Y-0.002 I5. J0\n";
  const double start[3] = {1, 2, 30};
  const std::vector<Move> source = Run(program, start);
  ASSERT_EQ(source.size(), 10u);
  Open(program, start);
  ASSERT_EQ(OpenNcOutputFiles(), 1);
  bool moved = false;
  while (Step(&moved)) {
    if (moved) WriteOptimizedBlock(1, 1);
  }
  ASSERT_EQ(CloseNcOutputFiles(1), 1);
  const std::string text = ReadWholeFile(OptNcPath());
  file_.reset();
  gNcReadState.NcFile = nullptr;
  const std::vector<Move> back = Run(text, start);
  ExpectMoves(back, source, 0.5 / c.unit + 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Modes, RoundTripTest,
                         ::testing::Values(RoundTripCase{0, 1000}, RoundTripCase{1, 1000},
                                           RoundTripCase{3, 1000}, RoundTripCase{3, 10000},
                                           RoundTripCase{0, 10000}));

}  // namespace
}  // namespace korvel::test
