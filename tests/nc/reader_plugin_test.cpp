// The reader and NC-communication plug-in glue: the type-code conversions,
// a program and its tool handed out by a reader plug-in against the same
// program read from a file, tools defined from comments with each answer
// state, and plug-ins that answer nonsense.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "check_fixture.h"
#include "motion_fixture.h"
#include "nc/motion_producer.h"
#include "nc/nc_services.h"
#include "nc/reader_plugin_glue.h"
#include "settings/plugins/plugin_host.h"
#include "settings/tools/tool_table_reader.h"

namespace korvel {
namespace {

namespace fs = std::filesystem;

// ---- conversions ----

ToolRecord Converted(int code, float D, std::initializer_list<float> words, float alpha = 0) {
  // The record starts out as a plug-in hands it over, with the plug-in's own code still in type.
  // The words fill the value block in the order A1 to D2. ConvertPluginTool has to run before
  // DeriveToolGeometry, because it replaces the code with a system type and puts the words into
  // the fields the geometry is derived from.
  ToolRecord t;
  t.type = code;
  t.D = D;
  t.h = 30;
  t.alpha = alpha;
  PluginToolValues v;
  int k = 0;
  for (float w : words) v.words[k++] = w;
  ConvertPluginTool(t, v);
  DeriveToolGeometry(t);
  return t;
}

// Each code is followed by the fields its words must reach. Code 101 becomes a ball with C2, 14,
// as its upper diameter. Codes 1000 and 1100 both become a general tool with B2, 4, as the flat
// centre. They differ in the upper diameter: 1000 drops the C2 it was given and leaves 0, while
// 1100 keeps a value above 0.
TEST(PluginToolConversion, TypeCodes) {
  // words: A1 A2 B1 B2 C1 C2 D1 D2
  ToolRecord t = Converted(101, 10, {5, 0, 0, 0, 0, 14, 0, 0});
  EXPECT_EQ(t.type, kToolBall);
  EXPECT_FLOAT_EQ(t.upperDiameter, 14);
  EXPECT_FLOAT_EQ(t.R, 5);
  EXPECT_FLOAT_EQ(t.f, 5);

  t = Converted(1000, 10, {1, 0, 0, 4, 0, 14, 0, 0});
  EXPECT_EQ(t.type, kToolGeneral);
  EXPECT_FLOAT_EQ(t.flatCentreDiameter, 4);
  EXPECT_FLOAT_EQ(t.upperDiameter, 0);

  t = Converted(1100, 10, {1, 0, 0, 4, 0, 12, 0, 0});
  EXPECT_EQ(t.type, kToolGeneral);
  EXPECT_FLOAT_EQ(t.flatCentreDiameter, 4);
  EXPECT_GT(t.upperDiameter, 0);  // limited by the taper

  t = Converted(3, 10, {2, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(t.type, kToolBull);
  EXPECT_FLOAT_EQ(t.f, 2);
  // The flat radius is what the corner leaves of the half diameter: 10 / 2 - 2 = 3.
  EXPECT_FLOAT_EQ(t.e, 3);
  EXPECT_FLOAT_EQ(t.secondRadius, 0);
}

// The corner radius is compared with half the diameter, 5. At 5 nothing flat is left and the tool
// is a ball, at 0 the whole radius is flat, and 2 leaves a flat radius of 3, a bull. The taper of
// 12 and the 20 in C1 go in on purpose: alpha and beta must still come out 0.
TEST(PluginToolConversion, TThrowToolsCutAsFlatBallOrBull) {
  struct Case {
    float r;
    int type;
    float flatRadius;
  } cases[] = {{5, kToolBall, 0}, {0, kToolFlat, 5}, {2, kToolBull, 3}};
  for (const Case& c : cases) {
    ToolRecord t = Converted(7, 10, {c.r, 1.5f, 0, 0, 20, 0, 0.25f, 0.75f}, 12);
    EXPECT_EQ(t.type, c.type) << "r " << c.r;
    EXPECT_FLOAT_EQ(t.e, c.flatRadius);
    EXPECT_FLOAT_EQ(t.f, c.r);
    EXPECT_FLOAT_EQ(t.secondRadius, 1.5f);
    EXPECT_FLOAT_EQ(t.tThrowValues[0], 0.25f);
    EXPECT_FLOAT_EQ(t.tThrowValues[1], 0.75f);
    EXPECT_EQ(t.alpha, 0);
    EXPECT_EQ(t.beta, 0);
    EXPECT_EQ(t.v, 0);
  }
  // The length is at least the corner radius.
  ToolRecord t;
  t.type = 7;
  t.D = 10;
  t.h = 1;
  PluginToolValues v;
  v.A()[0] = 4;
  // DeriveToolGeometry is left out here, so raising the length from 1 to 4 has to be the work of
  // the conversion itself.
  ConvertPluginTool(t, v);
  EXPECT_FLOAT_EQ(t.h, 4);
}

TEST(PluginToolConversion, DerivedSizes) {
  // A taper ball with corner radius 1 and no taper is 2 across.
  ToolRecord t = Converted(4, 99, {1, 0, 0, 0, 0, 0, 0, 0});
  // The diameter of 99 that was passed in must be replaced by twice the corner radius, not kept.
  EXPECT_FLOAT_EQ(t.D, 2);
  EXPECT_EQ(t.alpha, 0);
  // Radius mills: the recess of a lip no larger than its radius, and of one larger.
  t = Converted(9, 20, {3, 0, 0, 0, 0, 0, 0, 0});
  // The lip and radius are overwritten on a finished record and the geometry is derived again, so
  // DeriveToolGeometry must work from the present fields and give the same kind of result when it
  // runs a second time.
  t.f = 5;
  DeriveToolGeometry(t);
  EXPECT_FLOAT_EQ(t.e, 4);
  t.R = 5;
  t.f = 3;
  DeriveToolGeometry(t);
  // With D 20, R 5 and f 3, the 4.0 equals (5 - 3) squared, and the recess comes to 10 - 5 -
  // 4.583, about 0.417.
  EXPECT_NEAR(t.e, 10 - 5 - std::sqrt(25.0 - 4.0), 1e-5);
}

TEST(PluginToolConversion, TheFirstAngleOfThePlugInStands) {
  // A plug-in writes only the pairs it is given, and the first angle into
  // its own argument: the angle is kept.
  ToolRecord t = Converted(0, 10, {0, 0, 0, 0, 10, 0, 0, 0}, 30);
  // B1 is 0 in this call, so it does not replace the 30 already in alpha. The second angle comes
  // from C1. In the next call B1 is 25 and takes the place of the 30.
  EXPECT_FLOAT_EQ(t.alpha, 30);
  EXPECT_FLOAT_EQ(t.beta, 10);
  // One that writes four words from A1 gives it in B1.
  t = Converted(0, 10, {0, 0, 25, 0, 10, 0, 0, 0}, 30);
  EXPECT_FLOAT_EQ(t.alpha, 25);
}

// The opposite direction must use the same word positions as ConvertPluginTool, or a tool would
// change on its way through a plug-in. The ball is therefore sent out and read back from nothing
// but its code, diameter and words.
TEST(PluginToolConversion, ToThePlugInFormAndBack) {
  ToolRecord ball;
  ball.type = kToolBall;
  ball.D = 10;
  ball.R = 5;
  ball.upperDiameter = 14;
  ball.beta = 3;
  std::int32_t code = 0;
  PluginToolValues v;
  ConvertToolToPluginData(ball, &code, &v);
  EXPECT_EQ(code, 101);
  EXPECT_FLOAT_EQ(v.A()[0], 5);
  EXPECT_FLOAT_EQ(v.C()[0], 3);
  EXPECT_FLOAT_EQ(v.C()[1], 14);
  ToolRecord back;
  back.type = code;
  back.D = 10;
  ConvertPluginTool(back, v);
  EXPECT_EQ(back.type, kToolBall);
  EXPECT_FLOAT_EQ(back.upperDiameter, 14);
  EXPECT_FLOAT_EQ(back.R, 5);

  ToolRecord vertical;
  vertical.type = kToolVertical;
  vertical.v = 2.5f;
  ConvertToolToPluginData(vertical, &code, &v);
  EXPECT_EQ(code, kToolVertical);
  EXPECT_FLOAT_EQ(v.D()[0], 2.5f);

  ToolRecord tthrow;
  tthrow.type = kToolTThrow;
  tthrow.secondRadius = 1;
  tthrow.tThrowValues[0] = 7;
  tthrow.tThrowValues[1] = 8;
  ConvertToolToPluginData(tthrow, &code, &v);
  EXPECT_FLOAT_EQ(v.A()[1], 1);
  EXPECT_FLOAT_EQ(v.D()[0], 7);
  EXPECT_FLOAT_EQ(v.D()[1], 8);

  ToolLengthRecord length;
  length.kind = kLength2;
  // The lengths become 10 to 15, so a value shows which index it came from: 15 is L[5], 13 is L[3]
  // and 14 is L[4]. The kind decides which of them are sent; for kLength2 the second extra word
  // stays 0.
  for (int k = 0; k < 6; ++k) length.L[k] = 10.0f + k;
  PluginLengthExtra extra;
  ConvertArborToPluginData(length, &extra);
  EXPECT_FLOAT_EQ(extra.words[0], 15);
  EXPECT_FLOAT_EQ(extra.words[1], 0);
  length.kind = kLength3;
  ConvertArborToPluginData(length, &extra);
  EXPECT_FLOAT_EQ(extra.words[1], 13);
  EXPECT_FLOAT_EQ(extra.words[2], 14);
}

// ---- plug-ins ----

class PluginGlueTest : public test::CheckPassTest {
 protected:
  // The base restart comes first because the paths are built from dir_. An old log is removed so
  // that counts begin at zero, and the variable is set before a plug-in is loaded, since loading
  // is itself logged as LOAD.
  void Restart() override {
    CheckPassTest::Restart();
    logPath_ = dir_.File("plugin.log");
    std::remove(logPath_.c_str());
    setenv("KORVEL_TEST_PLUGIN_LOG", logPath_.c_str(), 1);
    folder_ = dir_.File("plugins");
    fs::create_directories(folder_);
  }
  void TearDown() override {
    CheckPassTest::TearDown();
    unsetenv("KORVEL_TEST_PLUGIN_LOG");
  }

  // The built library is copied under the name PluginFileName gives, which is the name LoadPlugins
  // finds it by here and also the prefix by which Log picks out its lines.
  void Install(const std::string& built, const std::string& baseName) {
    fs::path from = fs::path(KORVEL_TEST_PLUGIN_DIR) / ("testplug_" + built + ".so");
    fs::path to = fs::path(folder_) / PluginFileName(baseName);
    std::error_code ec;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    ASSERT_FALSE(ec) << from << ": " << ec.message();
  }
  void LoadReader() {
    Install("read_program", "koread");
    ASSERT_GE(LoadPlugins(folder_), 1);
    ASSERT_EQ(gPluginTable.families[kPluginRead].count, 1);
    // Index 0 selects the one reader that was loaded, so OpenForRun and the check pass take their
    // program from it. Setting the index to -1 goes back to reading files.
    gReaderPlugin.readerIndex = 0;
  }
  void LoadNcCom() {
    Install("nccom_answers", "konccom");
    ASSERT_GE(LoadPlugins(folder_), 1);
    ASSERT_TRUE(gPluginTable.ncCom.handle);
  }

  // The entries the plug-in logged, with their values ("TOOL 2").
  std::vector<std::string> Log(const std::string& baseName) const {
    std::vector<std::string> out;
    std::istringstream in(test::ReadWholeFile(logPath_));
    const std::string file = PluginFileName(baseName) + " ";
    for (std::string line; std::getline(in, line);) {
      if (line.rfind(file, 0) == 0) out.push_back(line.substr(file.size()));
    }
    return out;
  }
  // An entry matches as a whole or when a space follows it. "TOOL" therefore counts "TOOL 2" but
  // not "TOOLLEN", and "TOOL 1" does not count "TOOL -1". The log is not emptied between passes,
  // so counts add up over a test.
  int Count(const std::string& baseName, const std::string& entry) const {
    int n = 0;
    for (const std::string& e : Log(baseName)) n += e == entry || e.rfind(entry + " ", 0) == 0;
    return n;
  }

  // Opens the program the run's way: through the reader when one is
  // selected, else the file.
  void OpenForRun(const std::string& path) {
    ASSERT_EQ(SetNcProgramPath(path), 1);
    for (int a = 0; a < 3; ++a) gToolPosition.controlPoint[a] = start_[a];
    // The reset must come before the reader is opened. Opening puts the reader's tool into slot 0
    // and makes it active, and a reset afterwards would empty that slot again.
    ResetInterpreter();
    if (ReaderPluginIsSelected()) {
      OpenNcThroughReader();
    } else {
      file_.reset(std::fopen(path.c_str(), "rb"));
      gNcReadState.NcFile = file_.get();
    }
  }
  // The moves that go somewhere, as the run loop gets them.
  std::vector<test::Move> Moves(const std::string& path) {
    OpenForRun(path);
    std::vector<test::Move> out;
    // The limit of 1000 moves ends the loop even if the end state is never reached, so a faulty
    // reader makes the test fail instead of hang.
    for (int n = 0; n < 1000 && gNcReadState.EndState < 2 && gNcErrorCode == 0; ++n) {
      NextMove();
      if (gNcErrorCode > 0 || gCurrentMove.startCodeLine) continue;
      FinishBlockTarget();
      const CurrentMove& mv = gCurrentMove;
      test::Move m;
      m.mode = mv.motionMode;
      m.feed = mv.feed;
      for (int a = 0; a < 3; ++a) {
        m.start[a] = mv.moveStart[a];
        m.end[a] = mv.moveEnd[a];
        m.centre[a] = mv.arcCentre[a];
      }
      // A full circle ends where it starts, so the arc angle is tested as well as the distance.
      // Blocks without travel, such as the tool change, are dropped; that is why eight program
      // lines give seven moves.
      if (!test::Near(m.start, m.end, 0) || mv.arcAngle > 0) out.push_back(m);
    }
    // The shared pointer is cleared before the file is closed, so it does not point at a closed
    // file.
    gNcReadState.NcFile = nullptr;
    file_.reset();
    if (ReaderPluginIsSelected()) CloseNcThroughReader();
    return out;
  }

  std::string logPath_;
  std::string folder_;
  UniqueFile file_;
};

// The same program in G-code and in the reader's format.
const char kGCode[] =
    "G00 X0 Y0 Z5\n"
    "G01 Z-1 F300\n"
    "X20\n"
    "G03 X30 Y10 I0 J10\n"
    "G01 Y30 F600\n"
    "G03 X20 Y40 I-10 J0\n"
    "T2 M06\n"
    "G00 Z50\n";
// Arc centres are absolute here but offsets in the G-code: the first arc starts at X20 Y0, so I0
// J10 becomes 20 10. The block with code 1002 stands where T2 M06 does. The -0.0123 in the TOOL
// line is in the place of the shift and is read as no shift given.
const char kReaderProgram[] =
    "START 0 0 50\n"
    "TOOL 1 10 5 0 0 0 0 0 0 0 0 60 -0.0123 3 BALL10\n"
    "LEN 2 30 20 6 8 0 0\n"
    "ARBOR 1 0 2 20 10 30 20\n"
    "B 0 0 0 0 5 0 0 0 17 0 0 RAPID\n"
    "B 0 1 0 0 -1 0 0 0 17 300 1 DOWN\n"
    "B 0 1 20 0 -1 0 0 0 17 300 1 LINE\n"
    "B 0 3 30 10 -1 20 10 -1 17 300 2 ARC\n"
    "B 0 1 30 30 -1 0 0 0 17 600 1 LINE\n"
    "B 0 3 20 40 -1 20 30 -1 17 600 2 ARC\n"
    "B 0 1002 0 0 0 0 0 0 17 0 0 T2\n"
    "B 0 0 20 40 50 0 0 0 17 600 0 UP\n";

TEST_F(PluginGlueTest, AReaderProgramRunsAsTheSameProgramFromAFile) {
  start_[2] = 50;
  const std::string nc = dir_.Write("part.nc", kGCode);
  const std::string tnc = dir_.Write("part.tnc", kReaderProgram);
  // The file has to be run before LoadReader, because once a reader is selected the same helper
  // goes through the plug-in.
  const std::vector<test::Move> fromFile = Moves(nc);
  Check(kGCode);
  // The statistics are copied because the later pass over the reader's program writes into the
  // same global.
  const RunStatistics fileStats = gRunStatistics;
  ASSERT_EQ(gNcErrorCode, 0);

  LoadReader();
  const std::vector<test::Move> fromReader = Moves(tnc);
  ASSERT_EQ(fromReader.size(), fromFile.size());
  ASSERT_EQ(fromFile.size(), 7u);
  for (size_t k = 0; k < fromFile.size(); ++k) {
    EXPECT_TRUE(test::SameMove(fromReader[k], fromFile[k]))
        << k << ": " << fromReader[k] << " against " << fromFile[k];
  }

  ASSERT_EQ(SetNcProgramPath(tnc), 1);
  for (int a = 0; a < 3; ++a) gToolPosition.controlPoint[a] = start_[a];
  gCheckPassMode = kCheckData;
  RunNcDataCheck(nullptr);
  ASSERT_EQ(gNcErrorCode, 0);
  const RunStatistics& s = gRunStatistics;
  EXPECT_NEAR(s.LEN1, fileStats.LEN1, 1e-9);
  EXPECT_NEAR(s.LEN2, fileStats.LEN2, 1e-9);
  EXPECT_NEAR(s.TIME1, fileStats.TIME1, 1e-9);
  EXPECT_NEAR(s.TIME2, fileStats.TIME2, 1e-9);
  EXPECT_EQ(s.processCount, 2);
  EXPECT_EQ(s.processCount, fileStats.processCount);
  EXPECT_EQ(s.processTool[1], 2);
  EXPECT_EQ(s.LINES, fileStats.LINES);
  for (int a = 0; a < 3; ++a) {
    EXPECT_NEAR(s.MAX[a], fileStats.MAX[a], 1e-9);
    EXPECT_NEAR(s.MIN[a], fileStats.MIN[a], 1e-9);
  }
  // One close comes from Moves and the other from RunNcDataCheck, which must close the reader by
  // itself.
  EXPECT_EQ(Count("koread", "CLOSE"), 2);

  // A pass without the reader after it never makes the emptied slot 0 the
  // active tool.
  gReaderPlugin.readerIndex = -1;
  // Tool number 0 is what a reader's run leaves behind. Slot 0 holds type -1 once it is emptied,
  // so a type of 0 or more shows that the pass took a real tool instead.
  gCurrentToolNumber = 0;
  Check(kGCode);
  EXPECT_EQ(gNcErrorCode, 0);
  EXPECT_GE(gActiveTool.tool.type, 0);
}

TEST_F(PluginGlueTest, TheReaderSuppliesTheToolItsLengthHolderAndStartPoint) {
  LoadReader();
  // With 100 as the X offset, the START point X0 is 100 in machine coordinates. The two frames
  // then differ, and the checks below can tell the program position from the machine position.
  gWorkCoordinateTable.entry[1][0] = 100;
  SetInitialWorkOffset();
  OpenForRun(dir_.Write("part.tnc", kReaderProgram));
  // The whole list is compared, not counted, so an extra question or a changed order also fails.
  EXPECT_EQ(Log("koread"), (std::vector<std::string>{"LOAD", "SUFFIX", "PATHCOLOR", "OPEN", "TOOL",
                                                     "TOOLLEN", "ARBOR", "STARTPOINT"}));
  const ToolRecord& slot = gToolTable.tools[0];
  EXPECT_EQ(slot.defined, 1);
  EXPECT_EQ(slot.type, kToolBall);
  EXPECT_FLOAT_EQ(slot.f, 5);
  EXPECT_EQ(slot.name, "BALL10");
  EXPECT_EQ(gActiveTool.tool.type, kToolBall);
  EXPECT_EQ(gActiveTool.temporaryToolActive, 1);
  EXPECT_EQ(gCurrentToolNumber, 0);
  EXPECT_EQ(gPreparedToolNumber, 0);
  EXPECT_EQ(gActiveTool.activePen, 3);
  EXPECT_FLOAT_EQ(gActiveTool.activeShift, 0);  // the shift was not given
  EXPECT_EQ(gActiveTool.length.kind, kLength2);
  EXPECT_FLOAT_EQ(gActiveTool.length.L[0], 30);
  // The 8 is the fourth length in the LEN line but belongs in L[5], because for kLength2 the first
  // extra word stands for that index, as it does in ConvertArborToPluginData.
  EXPECT_FLOAT_EQ(gActiveTool.length.L[5], 8);
  EXPECT_EQ(gToolTable.arbors[0].defined, 1);
  EXPECT_EQ(gToolTable.arbors[0].stepCount, 2);
  EXPECT_FLOAT_EQ(gToolTable.arbors[0].heights[1], 20);
  EXPECT_DOUBLE_EQ(gToolPosition.controlPoint[2], 50);
  EXPECT_DOUBLE_EQ(gCurrentMove.blockEnd[2], 50);
  EXPECT_DOUBLE_EQ(gInterpreterModalState.LastProgrammedPoint[2], 50);
  EXPECT_DOUBLE_EQ(gInterpreterModalState.ProgramStartPoint[0], 100);  // a machine position
  CloseNcThroughReader();

  // A run that follows empties slot 0 and asks again.
  ResetInterpreter();
  EXPECT_EQ(gActiveTool.temporaryToolActive, 0);
  EXPECT_EQ(gToolTable.tools[0].type, -1);
}

// A refused tool must change nothing: the flat tool 1 of diameter 10 stays active, slot 0 stays
// undefined and no length is asked for. The nan case matters because a comparison such as D < 0 is
// false for it and would let it through.
TEST_F(PluginGlueTest, ToolsTheSystemCannotCutWithLeaveTheActiveToolAlone) {
  LoadReader();
  struct Case {
    const char* what;
    const char* tool;
  } cases[] = {
      {"negative type", "TOOL -1 10 5 0 0 0 0 0 0 0 0 60 0 3 NONE"},
      {"unknown code", "TOOL 5000 10 5 0 0 0 0 0 0 0 0 60 0 3 HUGE"},
      {"unknown type", "TOOL 8 10 5 0 0 0 0 0 0 0 0 60 0 3 EIGHT"},
      {"negative diameter", "TOOL 2 -10 0 0 0 0 0 0 0 0 0 60 0 3 NEG"},
      {"not a number", "TOOL 2 nan 0 0 0 0 0 0 0 0 0 60 0 3 NAN"},
  };
  for (const Case& c : cases) {
    SelectCurrentTool(1, 0, 0);
    gCurrentToolNumber = gPreparedToolNumber = 1;
    // The log grows from case to case, so the count is taken just before opening and compared
    // afterwards.
    const int lengthsAsked = Count("koread", "TOOLLEN");
    OpenForRun(dir_.Write("bad.tnc", std::string(c.tool) + "\nB 0 1 5 0 0 0 0 0 17 100 0 X\n"));
    EXPECT_EQ(gActiveTool.temporaryToolActive, 0) << c.what;
    EXPECT_EQ(gCurrentToolNumber, 1) << c.what;
    EXPECT_FLOAT_EQ(gActiveTool.tool.D, 10) << c.what;
    EXPECT_EQ(gActiveTool.tool.type, kToolFlat) << c.what;
    EXPECT_EQ(gToolTable.tools[0].defined, 0) << c.what;
    EXPECT_EQ(Count("koread", "TOOLLEN"), lengthsAsked) << c.what;
    CloseNcThroughReader();
  }
}

TEST_F(PluginGlueTest, ANameWithoutTerminatorIsCutToItsBuffer) {
  LoadReader();
  OpenForRun(dir_.Write("long.tnc", "TOOL 2 10 0 0 0 0 0 0 0 0 0 60 0 1 @LONG\n"));
  EXPECT_EQ(gToolTable.tools[0].name, std::string(kPluginToolNameSize - 1, 'n'));
  CloseNcThroughReader();
}

TEST_F(PluginGlueTest, TheNcLineSearchStepsWithoutDisturbingTheInterpreter) {
  LoadReader();
  OpenForRun(dir_.Write("part.tnc", kReaderProgram));
  const double before[3] = {gCurrentMove.blockEnd[0], gCurrentMove.blockEnd[1],
                            gCurrentMove.blockEnd[2]};
  int result = 0;
  // Three reads reach the third block, the line to X20. The resync read below goes on from there
  // to the fourth, the arc with code 3, so both searches share one position in the reader.
  for (int k = 0; k < 3; ++k) ReadReaderBlockForLocate(&result);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(gReaderPlugin.locatedCode, 1);
  EXPECT_DOUBLE_EQ(gReaderPlugin.locatedEnd[0], 20);
  EXPECT_TRUE(test::Near(gCurrentMove.blockEnd, before, 0));
  ReadReaderBlockForResync(&result);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(gReaderPlugin.block.code, 3);
  EXPECT_TRUE(test::Near(gCurrentMove.blockEnd, before, 0));
  CloseNcThroughReader();
  // The result still holds 1 from the read above, so ending at 0 shows that the call itself
  // reports failure once the reader is closed.
  for (int k = 0; k < 20; ++k) ReadReaderBlockForLocate(&result);
  EXPECT_EQ(result, 0);
}

TEST_F(PluginGlueTest, TheReaderCountsBlocksForTheProgress) {
  LoadReader();
  gNcServiceHooks.progressBarOn = [] { return 1; };
  ASSERT_EQ(SetNcProgramPath(dir_.Write("part.tnc", kReaderProgram)), 1);
  RunNcDataCheck(nullptr);
  const auto& p = recorder_->progress;
  ASSERT_FALSE(p.empty());
  EXPECT_EQ(p.front().kind, 2);  // the reader's block count
  int added = 0;
  for (const auto& call : p) added += call.what == "add" ? static_cast<int>(call.value) : 0;
  EXPECT_EQ(added, 9);  // eight blocks and the end
}

// ---- tools from comments ----

std::string ToolComment(int answer, float diameter) {
  // The first number is the answer the plug-in gives to the question, followed by type 2, the
  // diameter, a length of 50, shift 1.5, pen 4 and a name made from the whole part of the
  // diameter, such as C6.
  return "(KOTOOL " + std::to_string(answer) + " 2 " + std::to_string(diameter) +
         " 0 0 0 0 0 0 0 0 0 50 1.5 4 C" + std::to_string(static_cast<int>(diameter)) + " )";
}

TEST_F(PluginGlueTest, AnAnswerOfTwoTakesTheToolAndStopsTheQuestions) {
  LoadNcCom();
  // The second comment would give diameter 8, so the 6 found in the slot shows it was not asked
  // about. The plain note counts as a comment too, which makes three length questions.
  Check("G00 X0 " + ToolComment(2, 6) + "\nG00 X1 " + ToolComment(2, 8) + "\nG00 X2 (NOTE)\n");
  EXPECT_EQ(Count("konccom", "TOOL 2"), 1);
  EXPECT_EQ(Count("konccom", "TOOL"), 1);
  EXPECT_EQ(Count("konccom", "TOOLLEN"), 3);  // asked at every comment
  EXPECT_EQ(gToolTable.tools[0].D, 6);
  EXPECT_EQ(gToolTable.tools[0].name, "C6");
  EXPECT_FLOAT_EQ(gToolTable.shift[0], 1.5f);
  EXPECT_EQ(gToolTable.pen[0], 4);
  // A plug-in tool stays current after the pass.
  EXPECT_EQ(gActiveTool.temporaryToolActive, 1);
  EXPECT_EQ(gCurrentToolNumber, 0);
  EXPECT_FLOAT_EQ(gActiveTool.activeShift, 1.5f);

  // The next pass asks again from the start.
  Check("G00 X0 " + ToolComment(2, 8) + "\n");
  // This is the sum of both passes, one question each. It shows that the stop set by an answer of
  // 2 does not outlive its pass.
  EXPECT_EQ(Count("konccom", "TOOL 2"), 2);
  EXPECT_EQ(gToolTable.tools[0].D, 8);
}

TEST_F(PluginGlueTest, OtherAnswersAreAskedAgainAndOnlyPositiveOnesTaken) {
  LoadNcCom();
  // Neither 0 nor -1 stops the questions, so both comments are asked about, and neither tool is
  // taken: tool 1 with diameter 10 stays current.
  Check("G00 X0 " + ToolComment(0, 6) + "\nG00 X1 " + ToolComment(-1, 7) + "\n");
  EXPECT_EQ(Count("konccom", "TOOL"), 2);
  EXPECT_EQ(gActiveTool.temporaryToolActive, 0);
  EXPECT_EQ(gCurrentToolNumber, 1);
  EXPECT_FLOAT_EQ(gActiveTool.tool.D, 10);

  Check("G00 X0 " + ToolComment(1, 6) + "\nG00 X1 " + ToolComment(1, 7) +
        "\nG00 X2 (KOLEN 2 2 30 20 6 8 0 0)\nG00 X3 (KOARBOR 1 1 0 1 25 12)\n");
  EXPECT_EQ(Count("konccom", "TOOL 1"), 2);
  // An answer of 1 takes the tool but keeps the questions going, so the later comment with
  // diameter 7 replaces the 6.
  EXPECT_FLOAT_EQ(gActiveTool.tool.D, 7);
  EXPECT_EQ(gActiveTool.length.kind, kLength2);
  EXPECT_FLOAT_EQ(gActiveTool.length.L[5], 8);
  EXPECT_EQ(gToolTable.arbors[0].stepCount, 1);
  // The length answered 2 at the third comment: not asked at the fourth
  // (two questions of the first pass, three of this one).
  EXPECT_EQ(Count("konccom", "TOOLLEN"), 2 + 3);
}

TEST_F(PluginGlueTest, WithTheSwitchOffCommentsNeverReachThePlugIn) {
  LoadNcCom();
  gReaderPlugin.konccomEnabled = 0;
  // The comment carries the answer 2, so the tool would be taken if the question were asked. The
  // switch must hold back both routes, the question at a comment and the one for the whole file.
  Check("G00 X0 " + ToolComment(2, 6) + "\n");
  DefineToolFromBlockF();
  EXPECT_EQ(Count("konccom", "TOOL"), 0);
  EXPECT_EQ(Count("konccom", "TOOLF"), 0);
  EXPECT_EQ(gActiveTool.temporaryToolActive, 0);
}

TEST_F(PluginGlueTest, WholeFileToolsLastThroughTheReset) {
  LoadNcCom();
  const std::string path =
      dir_.Write("whole.nc", "G00 X0\n" + ToolComment(1, 6) + "\n(KOLEN 1 1 44 0 0 0 0 0)\n");
  ASSERT_EQ(SetNcProgramPath(path), 1);
  // The tools of a whole file are defined before the interpreter is reset, so the program path
  // must already be set. The holder is asked for as well, although the file has no comment for
  // one.
  DefineToolFromBlockF();
  EXPECT_EQ(Count("konccom", "TOOLF 1"), 1);
  EXPECT_EQ(Count("konccom", "TOOLLENF 1"), 1);
  EXPECT_EQ(Count("konccom", "ARBORF"), 1);
  EXPECT_EQ(gWholeFileToolsDefined, 1);
  EXPECT_EQ(gReaderPlugin.pluginToolsInTable, 1);
  EXPECT_EQ(gActiveTool.temporaryToolActive, 1);
  EXPECT_FLOAT_EQ(gActiveTool.length.L[0], 44);
  // A reset empties slot 0 after a reader's run, but tools defined from the whole file have to
  // survive it, or the run that follows would start without them.
  ResetInterpreter();
  EXPECT_EQ(gToolTable.tools[0].type, kToolFlat);
  EXPECT_FLOAT_EQ(gToolTable.tools[0].D, 6);
  EXPECT_EQ(gActiveTool.temporaryToolActive, 1);
}

}  // namespace
}  // namespace korvel
