/*
 * Runs short NC programs to their end and checks what the end of a run leaves for the operator:
 * the result box, the log record of a silent run and the tool-length report. A table of failing
 * programs feeds one parameterised test, which runs each row once per interface language. The
 * other tests set up a batch mode, a spindle stop or the report naming themselves. In all of them
 * the settings are changed between StartWithWork and Run, and an answer for a box is queued before
 * the run is driven to the point where the box opens.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "app/automation/command_line.h"
#include "app/automation/log_file.h"
#include "app/run/run_control.h"
#include "app/run/run_end.h"
#include "run_fixture.h"
#include "work/cut_step.h"

namespace korvel::test {
namespace {

// One failing program with the stock height and tool number handed to StartWithWork, the settings
// it needs and the caption expected in each language.
struct ResultCase {
  const char* name;
  double top;
  int tool;
  std::function<void()> setup;
  // A bare pointer, so its text must outlive the table: literals do, and the two built programs
  // are constants of this namespace.
  const char* program;
  int code;
  const char* japanese;
  const char* english;
};

void NoSetup() {}

// Defined ahead of kCases because the table takes its c_str() during initialisation. The 1030
// digits stand on the second line, hence the "(2Line)" in the expected message.
const std::string kLongLineProgram =
    "G90 G00 X30. Y30. Z35.\nG01 X" + std::string(1030, '4') + ".241 F100.\n";
// Forty nines with a decimal point: the block is short enough to be read, and the value is what
// fails.
const std::string kHugeOffsetProgram =
    "G90 G00 X30. Y30. Z35.\nG10 L12 P1 R" + std::string(40, '9') + ".\n";

const ResultCase kCases[] = {
    {"RapidIntoMaterial", 30, 2, NoSetup, "G90 G00 X30. Y30. Z35.\nG00 Z25.\n", 1,
     "工具が破損しました(G00干渉)", "The tool was dameged. (G00 interference)"},
    {"RapidIntoMaterialUnderAnUnknownG00Mode", 30, 2, [] { gControllerSettings.g00Mode = 9; },
     "G90 G00 X30. Y30. Z35.\nG00 X31. Z25.\n", 1, "G00干渉、もしくはその可能性があります",
     "G00 interference or it's possible"},
    {"HolderContact", 100, 2, [] { gDefineSettings.arborCheckMode = 3; },
     "G90 G00 X30. Y30. Z110.\nG01 Z10. F100.\n", 2, "工具保持具が干渉しました",
     "Arbor interfered."},
    {"OverLength", 100, 2, [] { gDefineSettings.heightCheckMode = 2; },
     "G90 G00 X-20. Y30. Z110.\nZ50.\nG01 X30. F100.\n", 3, "有効刃長を越えて切削しました",
     "Cut in an invalid part of tool length."},
    {"SpindleStands", 30, 2, [] { gDefineSettings.spindleCheckMode = 1; },
     "G90 G00 X30. Y30. Z35.\nG01 Z29. F100.\n", 9, "主軸回転停止中に干渉しました", "Spindle Stop"},
    {"ZeroFeed", 30, 2, NoSetup, "G90 G00 X30. Y30. Z35.\nG01 X40.\n", 102, "送り速度が0です!",
     "Zero Feedrate!"},
    {"MissingStartCode", 30, 2, [] { gControllerSettings.endOfRecordChar = '%'; },
     "G90 G00 X30. Y30. Z35.\nG01 X40. F100.\n", 103, "開始コード(%)が見つかりません!",
     "Start Code(%) is not Fonud !"},
    {"InvalidCharacter", 30, 2,
     [] {
       gControllerSettings.codeCheck = 1;
       // Digits are not listed and still pass: in "G01 X4@0." the expected complaint is about the
       // seventh character, the "@", not about the "0" in second place.
       gControllerSettings.checkCharacters = "GXYZFM .-";
     },
     "G90 G00 X30. Y30. Z35.\nG01 X4@0. F100.\n", 104, "7文字目\"@\" - 不正文字検出!",
     "7\"@\" - Invalid Character!"},
    {"BlockTooLong", 30, 2, NoSetup, kLongLineProgram.c_str(), 108, "ブロックが長すぎます!(2行)",
     "Block Too Long!(2Line)"},
    {"NumberOutOfRange", 30, 2, NoSetup, kHugeOffsetProgram.c_str(), 109,
     "数値が範囲を超えています!(2行)", "Number Out of Range!(2Line)"},
};

class RunResult : public RunFixture, public ::testing::WithParamInterface<ResultCase> {};

// The responder keeps its boxes across both starts, so the Japanese pass expects one box in total,
// the English pass two, and back() is the box of the current pass.
TEST_P(RunResult, TheRunEndsWithItsCodeAndItsMessageInBothLanguages) {
  const ResultCase& c = GetParam();
  for (int english = 0; english <= 1; ++english) {
    StartWithWork(121, 121, 0.5, c.top, c.tool);
    c.setup();
    gShellShared.englishUi = english;
    std::string path = Program("result.nc", c.program);
    responder_->Queue(kIdOk);
    Run();
    EXPECT_EQ(gCuttingMode, 0);
    auto boxes = responder_->Boxes();
    ASSERT_EQ(boxes.size(), static_cast<std::size_t>(english + 1));
    EXPECT_EQ(boxes.back().caption, english ? c.english : c.japanese);
    // The whole message stands in the box as well, where no frame cuts it.
    EXPECT_EQ(boxes.back().text, (english ? c.english : c.japanese) + std::string("\n") + path);
    // Masked so that only the topmost bit is compared; the icon and button bits stay free.
    EXPECT_EQ(boxes.back().style & kMbTopmost, static_cast<unsigned>(kMbTopmost));
    EndStart();
  }
}

INSTANTIATE_TEST_SUITE_P(Codes, RunResult, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

class RunEnd : public RunFixture {};

TEST_F(RunEnd, ASilentRunLogsOneRecordInsteadOfABox) {
  StartWithWork(41, 41, 0.5, 30);
  Program("silent.nc", "G90 G00 X10. Y10. Z35.\nG01 X12.\n");
  gCommandLineBatch.runMode = 5;
  Run();
  EXPECT_EQ(gCuttingMode, 0);
  EXPECT_TRUE(responder_->Boxes().empty());
  // The log is closed first so that the whole record is in the file when it is read.
  CloseLogFile();
  std::string log = ReadWholeFile(StartFolder() + "korvel.log");
  EXPECT_NE(log.find("silent.nc(2) - 送り速度が0です!"), std::string::npos) << log;
}

// A "%" of the NC program is text, never a conversion of the log's format.
TEST_F(RunEnd, ALoggedMessageKeepsThePercentOfTheProgram) {
  StartWithWork(41, 41, 0.5, 30);
  gControllerSettings.codeCheck = 1;
  gControllerSettings.checkCharacters = "GXYZFM .-";
  gShellShared.englishUi = 1;
  Program("percent.nc", "G90 G00 X10. Y10. Z35.\n%s%n%d\n");
  gCommandLineBatch.runMode = 6;
  Run();
  CloseLogFile();
  std::string log = ReadWholeFile(StartFolder() + "korvel.log");
  EXPECT_NE(log.find("(2) - 1\"%\" - Invalid Character!"), std::string::npos) << log;
}

TEST_F(RunEnd, TheNcErrorIsReportedEvenWhenTheStepBeforeItCutWithTheSpindleStopped) {
  StartWithWork(121, 121, 0.5, 30);
  gDefineSettings.spindleCheckMode = 2;
  gDefineSettings.alarmStopConfigured = 1;
  Program("both.nc", "G90 G00 X30. Y30. Z35.\nG01 Z29. F100.\nG01 X40. F0\n");
  Run();
  // The plunge to Z29 cuts with no spindle word in the program, so the run is held before the F0
  // block has been judged. The zero feed can only show up after the resume.
  ASSERT_EQ(gCuttingMode, 3) << "the spindle check in stop mode holds the run at the next block";
  ASSERT_EQ(gCutStepResults.somethingCut, 1);
  responder_->Queue(kIdOk);
  ResumeCuttingRun(window_);
  Drive();
  EXPECT_EQ(gCuttingMode, 0);
  auto boxes = responder_->Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "送り速度が0です!");
}

TEST_F(RunEnd, TheToolLengthReportIsNamedByTheSettingsAndStartsWithTheProgram) {
  struct NameCase {
    int naming;
    int arbor, height, chip;
    const char* name;
  };
  // Naming 0 takes the name from the check that is switched on, 1 gives a fixed name, and 2 adds
  // "_length" to the program's name: report.nc becomes report_length.txt.
  const NameCase cases[] = {
      {0, 1, 0, 0, "突出し長.txt"}, {0, 0, 1, 0, "有効刃長.txt"},      {0, 0, 0, 1, "チップ幅.txt"},
      {1, 0, 1, 0, "length.txt"},   {2, 1, 0, 0, "report_length.txt"},
  };
  for (const NameCase& c : cases) {
    StartWithWork(41, 41, 0.5, 30);
    gOutputSettings.namingModeLength = c.naming;
    gDefineSettings.arborCheckMode = c.arbor ? 1 : 0;
    gDefineSettings.heightCheckMode = c.height;
    gDefineSettings.chipWidthCheckMode = c.chip;
    std::string path = Program("report.nc", "G90 G00 X10. Y10. Z35.\nG01 Z29. F100.\nX12.\n");
    Run();
    EXPECT_EQ(gCuttingMode, 0);
    std::string report = StartFolder() + c.name;
    // rfind from position 0 is a prefix test: the report must open with the program's path,
    // followed by the line of tool 2.
    EXPECT_EQ(ReadWholeFile(report).rfind(path + "\nT02:", 0), 0u) << c.name;
    auto opens = responder_->ShellOpens();
    ASSERT_FALSE(opens.empty()) << c.name;
    EXPECT_EQ(std::filesystem::path(opens.back()).filename(), c.name);
    // Removed so that no later case or test can find a report it did not write.
    std::filesystem::remove(report);
    EndStart();
  }
}

}  // namespace
}  // namespace korvel::test
