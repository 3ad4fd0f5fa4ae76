/*
 * Tests the report on a checked NC program: seconds as clock time, the expansion of $ names in a
 * template, the fixed summary used when no template is found, and the naming, writing and opening
 * of the report file. Several tests fill the global statistics, code flags and work coordinates by
 * hand; two run a program through the check pass to get them. Tests that supply a template put it
 * in the current folder, which they first switch to the temporary one. The fixture's restart sends
 * reports there too and records what the shell is asked to open.
 */
#include "nc/verify_report.h"

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "nc/check_fixture.h"
#include "nc/output_text.h"
#include "settings/controller/controller_tables.h"
#include "settings/files/definition_files.h"
#include "settings/ini/startup_settings.h"
#include "settings/services/shell_services.h"
#include "work/cut_fixture.h"

namespace korvel::test {
namespace {

std::string SampleTemplate() {
  return ReadWholeFile(std::string(KORVEL_SAMPLES_DIR) + "/verify_form.def");
}

class VerifyReportTest : public CheckPassTest {
 protected:
  // The base class goes first, so that its own set-up cannot overwrite the folder and the hook set
  // here.
  void Restart() override {
    CheckPassTest::Restart();
    gOutputSettings.verifyDir = dir_.path();
    opened_.clear();
    gShellHooks.openWithShell = [](WindowHandle, const char* path) { opened_.push_back(path); };
  }
  // Static because the hook is a lambda without captures and can reach no fixture object. It
  // outlives each test, so Restart has to clear it.
  static std::vector<std::string> opened_;
};
std::vector<std::string> VerifyReportTest::opened_;

// The text starts with a space, and hours have at least two digits but grow past them: 1234567 s
// is 342 h (1231200 s) and 3367 s, which is 56 min 7 s.
TEST(VerifyHmsTest, HoursMinutesSeconds) {
  struct Case {
    std::int64_t s;
    const char* text;
  };
  for (const Case& c : {Case{0, " 00:00:00"}, Case{3660, " 01:01:00"}, Case{59, " 00:00:59"},
                        Case{99 * 3600 + 3599, " 99:59:59"}, Case{100 * 3600, " 100:00:00"},
                        Case{1234567, " 342:56:07"}}) {
    std::string out;
    WriteHms(out, c.s);
    EXPECT_EQ(out, c.text);
  }
}

// At each $ the first name in table order that matches is counted, whatever follows it. A name
// listed after its own prefix would never be counted, so a longer name has to stand before its
// shorter one in kVerifyNames.
TEST_F(VerifyReportTest, TheSampleTemplateUsesEveryName) {
  const std::string text = SampleTemplate();
  std::set<int> used;
  for (std::size_t p = text.find('$'); p != std::string::npos; p = text.find('$', p + 1)) {
    for (int k = 0; k < kVerifyNameCount; ++k) {
      const std::size_t n = std::strlen(kVerifyNames[k]);
      if (strncasecmp(text.c_str() + p, kVerifyNames[k], n) == 0) {
        used.insert(k);
        break;
      }
    }
  }
  for (int k = 0; k < kVerifyNameCount; ++k) EXPECT_TRUE(used.count(k)) << kVerifyNames[k];
}

TEST_F(VerifyReportTest, NamesAndTheirEdges) {
  RunStatistics& s = gRunStatistics;
  // $TIM adds both times: 3600 + 60 = 3660 s, shown as 01:01:00 behind the space that WriteHms
  // puts first.
  s.TIME1 = 3600;
  s.TIME2 = 60;
  gUsedCodeFlags.d[1] = gUsedCodeFlags.d[12] = 1;
  gWorkCoordinateTable.entry[1][0] = 1.5;   // G54
  gWorkCoordinateTable.entry[100][2] = -7;  // WK100
  gWorkCoordinateTable.entry[5][1] = 2;
  struct Case {
    const char* in;
    const char* out;
  };
  // An unknown $ is dropped with the character after it: in $$$ the first takes the second, and
  // the third, at the line end, goes alone. $G54 also takes the character after it, as the lost X
  // shows, while $WK stops at the end of its digits and keeps the X. $WK0007 leaves no digit
  // behind, so leading zeros belong to the number. A number beyond the table prints nothing.
  const Case cases[] = {
      {"Time $TIM\n", "Time  01:01:00\n"},
      {"$G54X\n", "(    1.500,    0.000,    0.000)\n"},
      {"$G54\nnext\n", "(    1.500,    0.000,    0.000)\nnext\n"},
      {"$G54", "(    1.500,    0.000,    0.000)\n"},  // a name ends the line: a line end
      {"$G53Y\n", "\n"},                              // outside 4-9: nothing, two consumed
      {"$DCODE\n", "01,12\n"},
      {"$hcode $dcode\n", "None 01,12\n"},  // without regard to case
      {"$RAPIDFEEDRATE\n", "NO\n"},
      {"$ABC\n", "BC\n"},
      {"a$\nb\n", "a\nb\n"},  // a "$" at the end of a line keeps the line end
      {"a$", "a"},            // and at the end of the file
      {"$$$\n", "\n"},
      {"x$\xE3\x81\x82y\n", "xy\n"},  // the whole character after an unknown "$"
      {"$WK100|\n", "(    0.000,    0.000,   -7.000)|\n"},
      {"$WK5X\n", "(    0.000,    2.000,    0.000)X\n"},
      {"$WK201\n", "\n"},
      {"$WKX\n", "(    0.000,    0.000,    0.000)X\n"},  // no number: entry 0
      {"$WK0007\n", "(    0.000,    0.000,    0.000)\n"},
      {"no names\r\nat all", "no names\nat all"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ExpandVerifyTemplate(c.in), c.out) << c.in;
}

// Each length and time is held to the 64-bit range; their sums are too, and
// never wrap to a negative figure.
TEST_F(VerifyReportTest, SumsOfHugeLengthsAndTimesStayAtTheLargestFigure) {
  // The way out and the way back are 9e18 each, which fits into 64 signed bits, but their sum of
  // 1.8e19 does not: the largest value is about 9.22e18.
  Check("G00 X9000000000000000000.\nG01 X0 F100.\nM30\n");
  ASSERT_EQ(gNcErrorCode, 0);
  const RunStatistics& s = gRunStatistics;
  ASSERT_GT(s.LEN1, 8e18);
  ASSERT_GT(s.LEN2, 8e18);
  const std::string most = "9223372036854775807";
  EXPECT_EQ(ExpandVerifyTemplate("$LEN|$LEN1|$TIME\n"),
            most + "|9000000000000000000|" +
                std::to_string(RoundedForReport(s.TIME1) + RoundedForReport(s.TIME2)) + "\n");
  // 1e300 s has no 64-bit value at all, so both figures stop at 9223372036854775807 s. As a clock
  // time that is 2562047788015215 h, 30 min and 7 s.
  gRunStatistics.TIME1 = gRunStatistics.TIME2 = 1e300;
  EXPECT_EQ(ExpandVerifyTemplate("$TIME|$TIM\n"), most + "| 2562047788015215:30:07\n");
  const std::string summary = VerifyFixedSummary();
  EXPECT_NE(summary.find(":" + most + "\n"), std::string::npos) << summary;
  EXPECT_EQ(summary.find(":-"), std::string::npos) << summary;
}

TEST_F(VerifyReportTest, ASecondReportIsTheSameAsTheFirst) {
  gUsedCodeFlags.g[1] = gUsedCodeFlags.g[54] = gUsedCodeFlags.g[56] = 1;
  const char* tmpl = "$GCODE|$GCODEW|$GCODE|$GCODEW\n";
  // Within a report $GCODEW takes the work systems out of later $GCODE lists.
  EXPECT_EQ(ExpandVerifyTemplate(tmpl), "01,54,56|54,56|01|None\n");
  EXPECT_EQ(ExpandVerifyTemplate(tmpl), "01,54,56|54,56|01|None\n");
  // The work systems are taken out for the length of one report only. The global flags still hold
  // G54, which is why the second expansion lists it again.
  EXPECT_EQ(gUsedCodeFlags.g[54], 1);
  // Outside the default family $GCODEW is $GCODE and a W.
  gControllerSettings.controllerFamily = kFamilyOsp;
  EXPECT_EQ(ExpandVerifyTemplate(tmpl), "01,54,56|01,54,56W|01,54,56|01,54,56W\n");
}

// The name fills bytes 1020 to 1025 and so crosses byte 1024, where a line buffer of that size
// would cut it. The figure is padded to eight places.
TEST_F(VerifyReportTest, LongLinesAreNotCutThroughAName) {
  std::string line(1020, 'a');
  line += "$LINES|\n";
  gRunStatistics.LINES = 42;
  EXPECT_EQ(ExpandVerifyTemplate(line), std::string(1020, 'a') + "      42|\n");
}

TEST_F(VerifyReportTest, TheRemovedVolumeSinceTheBackup) {
  DefineWork(3, 3, 2, 10, -10);  // cell area 4
  ASSERT_TRUE(gWorkHeights.bufferB.exists());
  float* cur = gWorkHeights.current;
  // Either buffer can be the current one, so the backup is whichever of the two is not.
  float* backup = cur == gWorkHeights.bufferA.data() ? gWorkHeights.bufferB.data()
                                                     : gWorkHeights.bufferA.data();
  // With both buffers at 10 no point differs, so the three heights changed below make up the whole
  // sum.
  for (int i = 0; i < 9; ++i) cur[i] = backup[i] = 10;
  cur[4] = 9;                                                 // the middle: weight 1
  cur[1] = 8;                                                 // an edge: weight 1/2
  cur[0] = 6;                                                 // a corner: weight 1/4
  EXPECT_EQ(ExpandVerifyTemplate("$VOLUME\n"), "-12.000\n");  // (-1 - 1 - 1) x 4
}

// Each time is rounded before it is added: 1.5 s and 2.5 s become 2 and 3, so the total is 5
// although the exact sum is 4. Halves go up, as 10.5 becomes 11, while 200.49 becomes 200.
TEST_F(VerifyReportTest, TheFixedSummaryInBothLanguages) {
  SetNcProgramPath("/jobs/A.NC");
  RunStatistics& s = gRunStatistics;
  s.LEN1 = 10.5;
  s.LEN2 = 200.49;
  s.TIME1 = 1.5;
  s.TIME2 = 2.5;
  s.MAX[0] = 100;
  s.MAX[1] = 50.25;
  s.MAX[2] = 10;
  s.MIN[0] = -1;
  s.MIN[1] = 0;
  s.MIN[2] = -5.5;
  gShellShared.englishUi = 1;
  EXPECT_EQ(VerifyFixedSummary(),
            "<<< \"/jobs/A.NC\" Cutting Information >>>\n"
            "※:\"verify_form.def\" is not found.\n"
            "Length of Rapid Path:     11\n"
            "Length of Feed Path:    200\n"
            "Time:      5\n"
            "Maximum X:  100.000 ,Y:   50.250 ,Z:   10.000\n"
            "Minimum X:   -1.000 ,Y:    0.000 ,Z:   -5.500\n");
  gShellShared.englishUi = 0;
  EXPECT_EQ(VerifyFixedSummary(),
            "<<< \"/jobs/A.NC\" の加工情報出力 >>>\n"
            "※:\"verify_form.def\"が見つかりません。一部適当に出力しておきます。\n"
            "早送り長さ:     11\n"
            "切削送り長さ:    200\n"
            "全加工時間:      5\n"
            "最大 X:  100.000 ,Y:   50.250 ,Z:   10.000\n"
            "最小 X:   -1.000 ,Y:    0.000 ,Z:   -5.500\n");
  // The axes carry the controller's letters: X-CODE Y and Y-CODE X swap them.
  gControllerSettings.axisAddressLetters[0] = 'Y';
  gControllerSettings.axisAddressLetters[1] = 'X';
  // X now takes the value of axis 1, 50.25, and Y that of axis 0.
  EXPECT_NE(VerifyFixedSummary().find("最大 X:   50.250 ,Y:  100.000"), std::string::npos);
}

TEST_F(VerifyReportTest, NamingCreateModesAndTheShell) {
  const std::string nc = dir_.Write("PART.NC", "G01 X1\n");
  SetNcProgramPath(nc);
  {
    ScopedCurrentDir cd(dir_.path());
    dir_.Write("verify_form.def", "L$LINES\n");
    gRunStatistics.LINES = 3;
    EXPECT_EQ(VerifyReportPath(), dir_.File("verify.txt"));
    // The second argument is the silent flag: 0 opens the finished report through the shell hook,
    // 1 writes it without opening it.
    ASSERT_EQ(WriteVerifyReport(nullptr, 0), 1);
    EXPECT_EQ(ReadWholeFile(dir_.File("verify.txt")), "L       3\n");
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_EQ(opened_[0], dir_.File("verify.txt"));
    gOutputSettings.createModeVerify = 1;  // APPEND
    ASSERT_EQ(WriteVerifyReport(nullptr, 1), 1);
    EXPECT_EQ(ReadWholeFile(dir_.File("verify.txt")), "L       3\nL       3\n");
    EXPECT_EQ(opened_.size(), 1u);  // silent: not opened
    gOutputSettings.namingModeVerify = 2;
    gOutputSettings.verifySuffix = "log";
    EXPECT_EQ(VerifyReportPath(), dir_.File("PART_verify.log"));
    // Only a dot after the last slash starts an extension. x.y is a folder, so NOEXT keeps its
    // whole path, and in naming mode 2 the report goes beside the program instead of into
    // verifyDir.
    SetNcProgramPath(dir_.path() + "/x.y/NOEXT");
    EXPECT_EQ(VerifyReportPath(), dir_.path() + "/x.y/NOEXT_verify.log");
  }
}

TEST_F(VerifyReportTest, AMissingFolderIsMadeAProtectedReportIsLeftAlone) {
  SetNcProgramPath(dir_.Write("PART.NC", "G01 X1\n"));
  ScopedCurrentDir cd(dir_.path());
  gOutputSettings.verifyDir = dir_.File("reports");
  ASSERT_EQ(WriteVerifyReport(nullptr, 1), 1);  // the fixed summary, in a new folder
  const std::string report = dir_.File("reports/verify.txt");
  EXPECT_NE(ReadWholeFile(report).find("verify_form.def"), std::string::npos);
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // mode changes.
  std::ofstream(report) << "kept\n";
  ::chmod(report.c_str(), 0444);
  EXPECT_EQ(WriteVerifyReport(nullptr, 1), 0);
  ::chmod(report.c_str(), 0644);
  // The box appears although the silent argument is 1: that argument holds back the opening of the
  // report, not the error message.
  ASSERT_EQ(recorder_->boxes.size(), 1u);
  EXPECT_EQ(recorder_->boxes[0].text, "書き込み保護されています");
  EXPECT_EQ(recorder_->boxes[0].caption, report);
  EXPECT_EQ(recorder_->boxes[0].style, kMbTopmost);
  EXPECT_EQ(ReadWholeFile(report), "kept\n");
}

TEST_F(VerifyReportTest, AReportNamedLikeItsTemplateOrProgramIsRefused) {
  ScopedCurrentDir cd(dir_.path());
  dir_.Write("verify_form.def", "$LINES\n");
  // This suffix turns the report's name into verify.def, the same path as the program written
  // below. Without the refusal the report would overwrite the NC program.
  gOutputSettings.verifySuffix = "def";
  gOutputSettings.namingModeVerify = 1;
  gOutputSettings.verifyDir = dir_.path();
  // verify.def is not the template; verify_form.def would be.
  const std::string nc = dir_.Write("verify.def", "G01 X1\n");
  SetNcProgramPath(nc);
  EXPECT_EQ(WriteVerifyReport(nullptr, 1), 0);
  EXPECT_EQ(ReadWholeFile(nc), "G01 X1\n");
  ASSERT_EQ(recorder_->boxes.size(), 1u);
}

// A silent batch run has no one to show a box to: the failure goes to the log.
TEST_F(VerifyReportTest, ASilentRunLogsTheFailure) {
  static std::vector<std::string> logged;
  logged.clear();
  gShellHooks.writeRunLogMessage = [](const char* text) {
    logged.push_back(text);
    return 1;
  };
  gShellShared.noDisplayMode = 1;
  gShellShared.englishUi = 1;
  SetNcProgramPath(dir_.Write("PART.NC", "G01 X1\n"));
  // A folder cannot be made below an ordinary file, so the write must fail here whatever rights
  // the user has.
  gOutputSettings.verifyDir = dir_.Write("file", "x") + "/sub";
  EXPECT_EQ(WriteVerifyReport(nullptr, 1), 0);
  EXPECT_TRUE(recorder_->boxes.empty());
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0], gOutputSettings.verifyDir + "/verify.txt - Write protect");
}

TEST_F(VerifyReportTest, TheReportOfASquareContour) {
  // A 100 x 100 square at depth 2, on a machine whose accelerations are so
  // high that every time is its length over its speed.
  for (int a = 0; a < 3; ++a) {
    gMachineSettings.axisAccelerations[a] = 1000;
    gMachineSettings.axisRapidAccelerations[a] = 1000;
  }
  // The program runs in G54, whose entry stays zero, so the external offset is all that parts
  // machine from program coordinates: X from 0 to 100 becomes 1 to 101.
  gWorkCoordinateTable.entry[0][0] = 1;  // external offset
  gWorkCoordinateTable.entry[0][1] = 2;
  gWorkCoordinateTable.entry[0][2] = 3;
  gWorkCoordinateTable.entry[2][0] = 5;   // G55
  gWorkCoordinateTable.entry[7][2] = -9;  // WK7
  gDefinitionFileState.entries[kDefTtl].path = "/defs/atc.ttl";
  gDefinitionFileState.entries[kDefCtl].path = "/defs/hanuc.ctl";
  gDefinitionFileState.entries[kDefMtl].path = "/defs/oguma.mtl";
  // The tool starts at X0 Y0 Z50, so the first G00, which goes to that same point, adds nothing to
  // the rapid length.
  start_[2] = 50;
  const std::string program =
      "%\n"
      "G90 G54 G17\n"
      "T1 M06\n"
      "S1000 M03\n"
      "G00 X0 Y0 Z50\n"
      "G00 Z5\n"
      "G01 Z-2 F300\n"
      "G01 X100 F600\n"
      "Y100\n"
      "X0\n"
      "Y0\n"
      "G00 Z50\n"
      "M30\n"
      "%\n";
  // Lengths are 45 + 52 = 97 rapid and 7 + 4 x 100 = 407 feed. Times are rounded before they are
  // added: 5.58 s gives 6, 41.4 s gives 41, and the total is 47. The process rows say 42 because
  // they leave out the 5 s tool change: 41.4 + 0.58 = 41.98. The program has 14 lines and 104
  // bytes, line ends included.
  Check(program);
  ASSERT_EQ(gNcErrorCode, 0);
  ScopedCurrentDir cd(dir_.path());
  // The sample lists the work systems first, which takes 54 out of the G codes on the line after
  // it.
  dir_.Write("verify_form.def", SampleTemplate());
  ASSERT_EQ(WriteVerifyReport(nullptr, 1), 1);
  // Worked out by hand: rapids 45 + 52 mm at 10000 mm/min (0.58 s) and the
  // tool change (5 s); feeds 7 mm at 300 and 400 mm at 600 mm/min (41.4 s);
  // the machine envelope is the program's plus the external offset (1, 2, 3).
  const std::string want =
      "==================== VERIFY REPORT ====================\n"
      "NC data        : " +
      dir_.File("prog.nc") +
      "\n"
      "Size           :       104 bytes\n"
      "Lines          :       14\n"
      "Tool table     : /defs/atc.ttl\n"
      "Controller     : /defs/hanuc.ctl\n"
      "Machine        : /defs/oguma.mtl\n"
      "\n"
      "Tools          : 01\n"
      "Work systems   : 54\n"
      "G codes        : 00,01,17,90\n"
      "M codes        : 03,06,30\n"
      "D numbers      : None\n"
      "H numbers      : None\n"
      "\n"
      "---- Path lengths (mm) ----\n"
      "Rapid (G00)            :     97\n"
      "Feed                   :    407\n"
      "Total                  :    504\n"
      "At rapid feedrate      :     97\n"
      "Below rapid feedrate   :    407\n"
      "\n"
      "---- Machining time (s) ----\n"
      "Rapid (G00)            :      6\n"
      "Feed                   :     41\n"
      "Total                  :     47\n"
      "At rapid feedrate      :      6\n"
      "Below rapid feedrate   :     41\n"
      "\n"
      "---- Machining time (h:m:s) ----\n"
      "Rapid (G00)            : 00:00:06\n"
      "Feed                   : 00:00:41\n"
      "Total                  : 00:00:47\n"
      "At rapid feedrate      : 00:00:06\n"
      "Below rapid feedrate   : 00:00:41\n"
      "\n"
      "---- Envelope (machine) ----\n"
      "       maximum    minimum\n"
      "X     101.000      1.000\n"
      "Y     102.000      2.000\n"
      "Z      53.000      1.000\n"
      "---- Envelope less the external offset ----\n"
      "X     100.000      0.000\n"
      "Y     100.000      0.000\n"
      "Z      50.000     -2.000\n"
      "---- Envelope of the cutting feeds ----\n"
      "X     101.000      1.000\n"
      "Y     102.000      2.000\n"
      "Z      53.000      1.000\n"
      "---- Envelope of the cutting feeds less the external offset ----\n"
      "X     100.000      0.000\n"
      "Y     100.000      0.000\n"
      "Z      50.000     -2.000\n"
      "\n"
      "---- Feeds and speeds ----\n"
      "Largest feed               :    600\n"
      "Largest cutting feed       :    600\n"
      "Smallest feed              :    300\n"
      "RAPID FEEDRATE setting     :NO\n"
      "Machine rapid X, Y, Z      :  10000   10000   10000\n"
      "Largest spindle speed      :    1000\n"
      "\n"
      "---- Work coordinates ----\n"
      "External offset  : (    1.000,    2.000,    3.000)\n"
      "G54              : (    0.000,    0.000,    0.000)\n"
      "G55              : (    5.000,    0.000,    0.000)\n"
      "G56              : (    0.000,    0.000,    0.000)\n"
      "G57              : (    0.000,    0.000,    0.000)\n"
      "G58              : (    0.000,    0.000,    0.000)\n"
      "G59              : (    0.000,    0.000,    0.000)\n"
      "G54.1 P1 (WK7)   : (    0.000,    0.000,   -9.000)\n"
      "\n"
      "---- Processes ----\n"
      " No | Tool  |     time\n"
      "  1 | T01  | 00:00:42\n"
      "\n"
      " No | Tool  |  feed mm | total mm |     time\n"
      "  1 | T01  |      407 |      504 | 00:00:42\n"
      "\n"
      "Removed volume (mm3) : 0.000\n"
      "=======================================================\n";
  // The expected text leads the loop, so a missing line stops the test and a differing one is
  // reported with its number; the check after the loop finds surplus lines. getline drops line
  // ends, so a missing final one would not show.
  std::istringstream g(ReadWholeFile(dir_.File("verify.txt"))), w(want);
  std::string gl, wl;
  int n = 0;
  while (std::getline(w, wl)) {
    ++n;
    ASSERT_TRUE(std::getline(g, gl)) << "line " << n << " missing: " << wl;
    EXPECT_EQ(gl, wl) << "line " << n;
  }
  EXPECT_FALSE(std::getline(g, gl)) << "more lines than expected: " << gl;
}

}  // namespace
}  // namespace korvel::test
