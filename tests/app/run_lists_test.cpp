// The event lists of a run, byte for byte: interference.txt and
// interference2.txt from a check in stop mode, limitp.txt and limitsp.txt
// from tool-load limits of a list kind, and which of them the run end opens
// with the desktop's viewer.
#include "app/run/run_lists.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/automation/command_line.h"
#include "app/run/run_control.h"
#include "app/shell/command_ids.h"
#include "run_fixture.h"
#include "settings/controller/controller_tables.h"

namespace korvel::test {
namespace {

namespace fs = std::filesystem;

// Two cutting blocks with the spindle never started.
constexpr const char* kSpindleStopped = "G90 G00 X10. Y10. Z30.5\nG01 Z29. F500.\nX20.\nG00 Z35.\n";

std::string Position(double x, double y, double z) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "X%fY%fZ%f", x, y, z);
  return buf;
}

class RunLists : public RunFixture {
 protected:
  // A run in mode 3 that is held by its stop-mode alarms at the following
  // block, each hold answered with GO.
  void RunThroughHolds(int id = IDM_RUN_RESULT) {
    Run(id);
    for (int k = 0; k < 100 && gCuttingMode != 0; ++k) {
      ASSERT_EQ(gRunPaused, 1);
      ResumeCuttingRun(window_);
      Drive();
    }
    ASSERT_EQ(gCuttingMode, 0);
  }

  void SpindleCheckInStopMode() {
    gDefineSettings.spindleCheckMode = 2;
    gDefineSettings.alarmStopConfigured = 1;
  }

  void LimitFor(int tool, int kind, float limit) {
    gToolTable.limits.resize(std::max<std::size_t>(gToolTable.limits.size(), tool + 1));
    gToolTable.limits[tool].kind = kind;
    for (float& l : gToolTable.limits[tool].limits) l = limit;
  }

  std::vector<std::string> Opened() const {
    std::vector<std::string> names;
    for (const std::string& s : responder_->ShellOpens())
      names.push_back(fs::path(s).filename().string());
    return names;
  }

  std::string File(const char* name) { return ReadWholeFile(StartFolder() + name); }
};

TEST_F(RunLists, InterferenceListHoldsOneRecordPerBlockAndIsShownAtTheEnd) {
  StartWithWork(61, 61, 0.5, 30);
  SpindleCheckInStopMode();
  Program("spindle.nc", kSpindleStopped);
  RunThroughHolds();
  EXPECT_EQ(File("interference.txt"),
            "<<< INTERFERENCE INFORMATION >>>\n--------------"
            "\nSPINDLE\n2:G01 Z29. F500.\n"
            "\nSPINDLE\n3:X20.\n");
  EXPECT_EQ(Opened(), std::vector<std::string>{"interference.txt"});
  EXPECT_FALSE(fs::exists(StartFolder() + "interference2.txt"));
}

TEST_F(RunLists, AnExistingInterference2ListTakesEveryAlarmStepInstead) {
  StartWithWork(61, 61, 0.5, 30);
  SpindleCheckInStopMode();
  std::ofstream(StartFolder() + "interference2.txt") << "left from before\n";
  Program("spindle.nc", kSpindleStopped);
  RunThroughHolds();
  // The plunge: three steps from Z30.5, the first of them at the top of the
  // work and cutting nothing; the line: twenty steps of the pitch.
  std::string want = "<<< INTERFERENCE2 INFORMATION >>>\n--------------\n2:G01 Z29. F500.\n";
  want += "SPINDLE:2/3:" + Position(10, 10, 29.5) + "\n";
  want += "SPINDLE:3/3:" + Position(10, 10, 29) + "\n";
  want += "\n3:X20.\n";
  for (int i = 1; i <= 20; ++i)
    want += "SPINDLE:" + std::to_string(i) + "/20:" + Position(10 + 0.5 * i, 10, 29) + "\n";
  EXPECT_EQ(File("interference2.txt"), want);
  EXPECT_FALSE(fs::exists(StartFolder() + "interference.txt"));
  EXPECT_EQ(Opened(), std::vector<std::string>{"interference2.txt"});
}

TEST_F(RunLists, AnAlarmInASubProgramNamesTheSubProgramAndItsLine) {
  StartWithWork(61, 61, 0.5, 30);
  SpindleCheckInStopMode();
  // A file sub-program: the sample controller's replacement would make
  // the call one of its memory.
  gTextReplacementTable.pairs.clear();
  std::ofstream(StartFolder() + "O1000") << "O1000\nG01 X20. F500.\nM99\n";
  Program("main.nc", "G90 G00 X10. Y10. Z35.\nG01 Z29. F500.\nM198 P1000\nG00 Z35.\n");
  RunThroughHolds();
  const std::string list = File("interference.txt");
  EXPECT_NE(list.find("\nSPINDLE\n2:G01 Z29. F500.\n"), std::string::npos) << list;
  EXPECT_TRUE(list.ends_with("\nSPINDLE\nO1000:2:G01 X20. F500.\n")) << list;
}

TEST_F(RunLists, SuppressedListsAreWrittenButNotShown) {
  StartWithWork(61, 61, 0.5, 30);
  SpindleCheckInStopMode();
  gCommandLineBatch.noEventLists = 1;
  Program("spindle.nc", kSpindleStopped);
  RunThroughHolds();
  EXPECT_NE(File("interference.txt"), "");
  EXPECT_TRUE(Opened().empty());
  gCommandLineBatch.noEventLists = 0;
}

// A record per exceeding step, in the list's format; the compared value is
// the kernel's, so it is read back and only its size checked.
struct LimitRecord {
  int line;
  double x, y, z, value;
  char kind;
};

std::vector<LimitRecord> ParseLimits(const std::string& text, std::string* tools,
                                     std::string* rewritten) {
  std::vector<LimitRecord> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    char buf[200];
    if (line.size() == 3 && line[0] == 'T') {
      *tools += line + ";";
      *rewritten += line + "\n";
      continue;
    }
    LimitRecord r{};
    if (std::sscanf(line.c_str(), "%d:X%lfY%lfZ%lf:%lf(%c)", &r.line, &r.x, &r.y, &r.z, &r.value,
                    &r.kind) != 6)
      return {};
    std::snprintf(buf, sizeof buf, "%d:X%fY%fZ%f:%f(%c)\n", r.line, r.x, r.y, r.z, r.value, r.kind);
    *rewritten += buf;
    out.push_back(r);
  }
  return out;
}

TEST_F(RunLists, ListKindLimitsWriteLimitpRecordsForEveryToolAndShowTheList) {
  StartWithWork(61, 61, 0.5, 30);
  gDefineSettings.spindleCheckMode = 0;
  LimitFor(2, kLimitP, 0.01f);
  LimitFor(3, kLimitSP, 0.01f);
  Program("limits.nc",
          "G90 G00 X10. Y10. Z35.\nG01 Z29. F600.\nX12.\nG00 Z35.\nT3 M06\nG00 X10. Y20.\n"
          "G01 Z29. F600.\nY22.\nG00 Z35.\n");
  Run();
  ASSERT_EQ(gCuttingMode, 0);
  const std::string text = File("limitp.txt");
  std::string tools, rewritten;
  std::vector<LimitRecord> records = ParseLimits(text, &tools, &rewritten);
  ASSERT_FALSE(records.empty()) << text;
  EXPECT_EQ(rewritten, text) << "every record in the list's own format";
  EXPECT_EQ(tools, "T03;") << "the tool of the start has no line of its own";
  // Every step that removed material: the plunges' two lower steps
  // (vertical) and the four steps of each line (general).
  std::vector<std::string> want, got;
  for (int tool = 0; tool < 2; ++tool) {
    const int line = tool == 0 ? 2 : 7;
    const double y = tool == 0 ? 10 : 20;
    for (double z : {29.5, 29.0})
      want.push_back(std::to_string(line) + ":" + Position(10, y, z) + "(V)");
    for (int i = 1; i <= 4; ++i)
      want.push_back(std::to_string(line + 1) + ":" +
                     (tool == 0 ? Position(10 + 0.5 * i, y, 29) : Position(10, y + 0.5 * i, 29)) +
                     "(A)");
  }
  for (const LimitRecord& r : records) {
    EXPECT_GT(r.value, 0.01) << r.line;
    got.push_back(std::to_string(r.line) + ":" + Position(r.x, r.y, r.z) + "(" + r.kind + ")");
  }
  EXPECT_EQ(got, want) << text;
  EXPECT_FALSE(fs::exists(StartFolder() + "limitsp.txt"));
  EXPECT_EQ(Opened(), std::vector<std::string>{"limitp.txt"});
}

TEST_F(RunLists, ARemovalRateLimitWritesLimitspAndTheListIsShown) {
  StartWithWork(61, 61, 0.5, 30);
  gDefineSettings.spindleCheckMode = 0;
  LimitFor(2, kLimitSP, 0.01f);
  Program("rate.nc", "G90 G00 X10. Y10. Z35.\nG01 Z29. F600.\nX12.\nG00 Z35.\n");
  Run();
  ASSERT_EQ(gCuttingMode, 0);
  const std::string text = File("limitsp.txt");
  std::string tools, rewritten;
  ASSERT_FALSE(ParseLimits(text, &tools, &rewritten).empty()) << text;
  EXPECT_EQ(rewritten, text);
  EXPECT_EQ(Opened(), std::vector<std::string>{"limitsp.txt"});
}

TEST_F(RunLists, ALimitListWithoutRecordsIsOpenedButNotShownAndTheFastRunWritesNone) {
  StartWithWork(61, 61, 0.5, 30);
  gDefineSettings.spindleCheckMode = 0;
  LimitFor(2, kLimitP, 1e9f);
  Program("light.nc", "G90 G00 X10. Y10. Z35.\nG01 Z29. F600.\nX12.\nG00 Z35.\n");
  Run();
  EXPECT_TRUE(fs::exists(StartFolder() + "limitp.txt"));
  EXPECT_EQ(File("limitp.txt"), "");
  EXPECT_TRUE(Opened().empty());
  fs::remove(StartFolder() + "limitp.txt");
  LimitFor(2, kLimitP, 0.01f);
  Run(IDM_RUN_FAST_RESULT);
  EXPECT_EQ(gCuttingMode, 0);
  EXPECT_FALSE(fs::exists(StartFolder() + "limitp.txt"));
}

TEST_F(RunLists, AListThatCannotBeWrittenLeavesTheRunGoing) {
  StartWithWork(61, 61, 0.5, 30);
  SpindleCheckInStopMode();
  // A folder where the list would go: the list cannot be created.
  fs::create_directory(StartFolder() + "interference.txt");
  Program("spindle.nc", kSpindleStopped);
  RunThroughHolds();
  EXPECT_TRUE(fs::is_directory(StartFolder() + "interference.txt"));
  EXPECT_TRUE(Opened().empty());
  EXPECT_EQ(Height(30, 20), 29.0f) << "the run cut its program";
}

}  // namespace
}  // namespace korvel::test
