// Macro files driving the main window headless: each file is dropped on the
// window and its thread carries it out while the test runs the message
// loop; the end states, the status texts and what the commands left behind
// are checked.
#include "app/automation/macro_file.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/automation/command_line.h"
#include "app/automation/log_file.h"
#include "app/run/run_control.h"
#include "app/shell/command_ids.h"
#include "app/shell/run_state.h"
#include "app/shell/shell_state.h"
#include "nc/interpreter_state.h"
#include "platform/process.h"
#include "platform/ui/status_bar.h"
#include "platform/ui/message_box.h"
#include "run_fixture.h"
#include "settings/ini/define_settings.h"
#include "settings/services/settings_state.h"
#include "settings/services/view_services.h"
#include "view/view_state.h"
#include "work/run_shared.h"
#include "support/temp_dir.h"
#include "work/work_model.h"

namespace korvel::test {
namespace {

namespace fs = std::filesystem;

// The texts are what follows the keyword on a line, with the leading blank and the line end still
// there. F1 is 112 and the others count up from it, so F5 is 112 + 4 = 116; F0 is no function key
// and falls back to the plain F. Small letters give the same key as capitals, and 0 means that no
// key is pressed.
TEST(MacroKeys, TheCharacterBecomesTheKeyThatGivesIt) {
  struct Case {
    const char* text;
    int key;
  } cases[] = {
      {" F5\n", 116}, {" F1\n", 112}, {" F9\n", 120}, {" f5\n", 116}, {" C\n", 'C'},
      {" c\n", 'C'},  {" p\n", 'P'},  {" 3\n", '3'},  {" +\n", 107},  {" -\n", 109},
      {" @\n", 0xC0}, {" Z\n", 0},    {" z\n", 0},    {" M\n", 0},    {" m\n", 0},
      {" F\n", 'F'},  {" \n", 0},     {"", 0},        {" F0\n", 'F'},
  };
  for (const Case& c : cases) EXPECT_EQ(MacroKeyCode(c.text), c.key) << '"' << c.text << '"';
}

TEST(MacroKeys, SleepTakesNoNegativeOrNonNumericTime) {
  EXPECT_EQ(MacroSleepMs(" 250\n"), 250);
  EXPECT_EQ(MacroSleepMs(" -1\n"), 0);
  EXPECT_EQ(MacroSleepMs(" -5000\n"), 0);
  EXPECT_EQ(MacroSleepMs(" soon\n"), 0);
  EXPECT_EQ(MacroSleepMs("\n"), 0);
  // A number too large for 32 bits is held at the largest int instead of wrapping round to a
  // negative or short time.
  EXPECT_EQ(MacroSleepMs(" 99999999999\n"), INT32_MAX);
}

TEST(CommandWords, QuotesGroupBlanksAndAreDropped) {
  using V = std::vector<std::string>;
  EXPECT_EQ(SplitCommandWords("a  b\tc"), (V{"a", "b", "c"}));
  EXPECT_EQ(SplitCommandWords("\"/opt/my tools/x\" one \"two words\""),
            (V{"/opt/my tools/x", "one", "two words"}));
  // Quotes inside a word keep its blank and vanish, and an empty pair still makes a word, an empty
  // one. Blanks alone make none.
  EXPECT_EQ(SplitCommandWords("--name=\"a b\" \"\""), (V{"--name=a b", ""}));
  EXPECT_EQ(SplitCommandWords("   "), V{});
}

// What the argument recorder received, one vector per start.
std::vector<std::vector<std::string>> RecordedArguments(const std::string& log) {
  std::vector<std::vector<std::string>> runs;
  std::string text = ReadWholeFile(log);
  std::vector<std::string> args;
  std::string arg;
  // Each argument ends with a zero byte and each start with a line feed, so "one\0two\0\n" becomes
  // one run of two words. A line feed counts as the end of a run only when no argument is under
  // way; otherwise it belongs to the argument.
  for (char c : text) {
    if (c == '\0') {
      args.push_back(arg);
      arg.clear();
    } else if (c == '\n' && arg.empty()) {
      runs.push_back(args);
      args.clear();
    } else {
      arg += c;
    }
  }
  return runs;
}

// The window's side of the lines, taken on the caller's thread: every line
// up to the refused one, whose box names the file, line and keyword, and
// nothing after it; a file that cannot be read takes none.
TEST(MacroLines, TheLinesAreTakenUpToTheRefusedOne) {
  // The settings, the batch values and the macro state are globals, so they are reset here and
  // again at the end to keep this test and its neighbours apart.
  ResetSettingsState();
  ResetCommandLine();
  gMacroState = MacroState{};
  ParseInterferenceCheckOptions(" NNNN\n");
  const int firstMode = gDefineSettings.toolInterferenceMode;
  ResetSettingsState();
  ASSERT_NE(gDefineSettings.toolInterferenceMode, firstMode);
  test::TempDir dir;
  const std::string path =
      dir.Write("job.mac", "SET_INTERFERENCE_CHECK NNNN\nSAVE_WORK " + std::string(300, 'a') +
                               ".dmf\nSET_INTERFERENCE_CHECK SSSS\n");
  ScriptedResponder boxes;
  boxes.Queue(kIdOk);
  EXPECT_EQ(TakeMacroLines(nullptr, path), 2);
  EXPECT_EQ(gDefineSettings.toolInterferenceMode, firstMode) << "the line after is not taken";
  EXPECT_TRUE(gCommandLineBatch.saveWorkPath.empty());
  EXPECT_EQ(gMacroState.broken, 1);
  EXPECT_EQ(gMacroState.running, 0);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_NE(boxes.Boxes()[0].text.find("job.mac(2) SAVE_WORK"), std::string::npos)
      << boxes.Boxes()[0].text;
  EXPECT_EQ(TakeMacroLines(nullptr, dir.File("none.mac")), -1);
  ResetSettingsState();
  ResetCommandLine();
  gMacroState = MacroState{};
}

// Runs whole macro files against a started shell. Write puts a file into the start folder,
// RunDropped drops it and pumps messages until the macro's thread is gone, and the test then reads
// the globals, files and status texts left behind. Programs started by EXEC can report their
// arguments through the log named in the environment.
class MacroFiles : public ShellStart {
 protected:
  void SetUp() override {
    // Set ahead of the base set-up, since the tests compare English texts such as "Complete
    // Macro".
    english_ = true;
    ShellStart::SetUp();
    log_ = StartFolder() + "argv.log";
    // The recorder is a separate process started by the macro, so the path of its log reaches it
    // through the environment.
    setenv("KORVEL_ARGV_LOG", log_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("KORVEL_ARGV_LOG");
    ShellStart::TearDown();
  }

  std::string Write(const std::string& name, const std::string& text) {
    std::string path = StartFolder() + name;
    // Binary mode keeps the line ends exactly as the test gives them. The stream is a temporary
    // and closes at the end of the statement, so the file is complete before it is dropped.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  // Drops the file on the window and runs the loop until its thread ends;
  // the callback sees every turn of the loop.
  template <class Turn>
  void RunDropped(const std::string& path, Turn turn) {
    ASSERT_TRUE(SimulateFileDrop(window_, {path}, 20, 20));
    // The drop must be handled before the loop first asks for the thread, or the loop could end
    // before the macro has begun.
    ProcessPendingEvents();
    // Generous: the thread checker's build runs the cuts many times slower.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(400);
    while (DropMacroThreadActive()) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the macro did not end";
      ProcessPendingEvents();
      turn();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Handles what the thread posted just before it ended, so that the checks see the final state.
    ProcessPendingEvents();
  }
  void RunDropped(const std::string& path) {
    RunDropped(path, [] {});
  }

  std::string Status(int part) { return StatusBarText(gShellWindows.mainStatusBar, part); }

  void StartQuiet() {
    Start();
    ASSERT_TRUE(window_);
    gDefineSettings.soundEnabled = 0;
  }

  std::string log_;
};

TEST_F(MacroFiles, EveryKeywordDrivesTheWindowAndExitClosesIt) {
  StartQuiet();
  const std::string dir = StartFolder();
  // Blanks in both the folder and the file name make the quoted EXEC line depend on the quotes
  // being honoured.
  fs::create_directories(dir + "my tools");
  fs::copy_file(KORVEL_ARGV_RECORD, dir + "my tools/argv record");
  fs::permissions(dir + "my tools/argv record", fs::perms::owner_all);
  std::string macro = Write("all.mac",
                            "# every keyword once\n"
                            "LOAD_TTL " +
                                dir +
                                "atc.ttl\n"
                                "LOAD_CTL " +
                                dir +
                                "hanuc.ctl\n"
                                "LOAD_MTL " +
                                dir +
                                "oguma.mtl\n"
                                "SELECT_NCDATA " +
                                dir +
                                "part.nc\n"
                                "SET_INTERFERENCE_CHECK NYOS\n"
                                "CUT(REAL)\n"
                                "SAVE_WORK " +
                                dir +
                                "cut1\n"
                                "LOAD_WORK " +
                                dir +
                                "cut1.DMF\n"
                                "CUT(RESULT)\n"
                                "SAVE_WORK \"" +
                                dir +
                                "cut2.stl\",b\n"
                                "VERIFY SILENT\n"
                                "KEY F\n"
                                "UNDO\n"
                                "SLEEP 20\n"
                                "SLEEP -1\n"
                                "EXEC /bin/true\n"
                                "EXEC " KORVEL_ARGV_RECORD
                                " one two\r\n"
                                "EXEC \"" +
                                dir +
                                "my tools/argv record\" a \"b c\" d   \n"
                                "SAVE_IMAGE " +
                                dir +
                                "shot\n"
                                "EXIT\n"
                                "SET_INTERFERENCE_CHECK SSSS\n");
  // No work yet: the selected program offers the optimal work.
  responder_->Queue(kIdYes);
  RunDropped(macro);

  // The letters of NYOS go to these four fields in order: N gives 0, Y gives 3, O gives 1 and S
  // gives 3. The number depends on the position too, as S in the first place gives 2. The line
  // after EXIT would therefore show here as a 2.
  EXPECT_EQ(gDefineSettings.toolInterferenceMode, 0);
  EXPECT_EQ(gDefineSettings.arborCheckMode, 3);
  EXPECT_EQ(gDefineSettings.heightCheckMode, 1);
  EXPECT_EQ(gDefineSettings.chipWidthCheckMode, 3);
  // The cut work went to cut1.DMF (the extension added) and came back.
  ASSERT_TRUE(fs::exists(dir + "cut1.DMF"));
  EXPECT_EQ(gShellFiles.workFilePath, dir + "cut1.DMF");
  // The second cut started from the work loaded from cut1.DMF, which was already down to 25, so
  // taking that cut back with UNDO leaves the lowest height at 25.
  float lowest = 1e9f;
  for (std::uint64_t i = 0; i < gWorkGrid.nodeCount; ++i)
    lowest = std::min(lowest, gWorkHeights.current[i]);
  EXPECT_FLOAT_EQ(lowest, 25.0f);
  // ",b" after the closing quote: a binary STL of 84 + 50 bytes a facet.
  ASSERT_TRUE(fs::exists(dir + "cut2.stl"));
  EXPECT_EQ((fs::file_size(dir + "cut2.stl") - 84) % 50, 0u);
  EXPECT_TRUE(fs::exists(dir + "verify.txt"));
  EXPECT_TRUE(fs::exists(dir + "shot.PNG"));
  auto runs = RecordedArguments(log_);
  // Two starts and not three, because /bin/true is run as well but records nothing. The words also
  // show that neither the \r of the first line nor the trailing blanks of the second reach the
  // program.
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0], (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(runs[1], (std::vector<std::string>{"a", "b c", "d"}));
  // EXIT closed the window and nothing after it ran.
  EXPECT_FALSE(IsWindow(window_));
  EXPECT_EQ(gDefineSettings.toolInterferenceMode, 0);
  // The queued Yes was used up, so the offer of the optimal work did appear.
  EXPECT_EQ(responder_->PendingAnswers(), 0u);
}

TEST_F(MacroFiles, ASilentResultRunLogsAndTheLogIsClosedAfterIt) {
  StartQuiet();
  // The word is in small letters here, and the plain run that follows shows that the silent mode
  // does not carry over to the next cut.
  std::string macro = Write("silent.mac", "SELECT_NCDATA " + StartFolder() +
                                              "part.nc\n"
                                              "CUT(RESULT) silent\n"
                                              "CUT(RESULT)\n");
  responder_->Queue(kIdYes);
  RunDropped(macro);
  // Run mode 5 logs the run's start and the macro ends the line after the
  // run; the plain run after it logs nothing.
  std::string log = ReadWholeFile(StartFolder() + "korvel.log");
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
  EXPECT_TRUE(log.ends_with("：" + StartFolder() + "part.nc\n")) << log;
  EXPECT_EQ(LogFile(), nullptr);
}

TEST_F(MacroFiles, KeysAndUndoReachTheWindowsKeyboard) {
  StartQuiet();
  std::string macro = Write("keys.mac", "SELECT_NCDATA " + StartFolder() +
                                            "part.nc\n"
                                            "CUT(RESULT)\n"
                                            "KEY 8\n"
                                            "UNDO\n");
  responder_->Queue(kIdYes);
  RunDropped(macro);
  // 8: the XZ view.
  EXPECT_FLOAT_EQ(gViewState.azimuth, 0.0f);
  EXPECT_FLOAT_EQ(gViewState.elevation, 90.0f);
  // The undo key swapped the cut work with the stock kept before the cut.
  float lowest = 1e9f;
  for (std::uint64_t i = 0; i < gWorkGrid.nodeCount; ++i)
    lowest = std::min(lowest, gWorkHeights.current[i]);
  // The lowest of all nodes standing at the top of the box means that not one node is still cut.
  EXPECT_FLOAT_EQ(lowest, static_cast<float>(gWorkBox.topZ));
}

TEST_F(MacroFiles, AMacroWithoutExitLeavesTheWindowOpenAndComplete) {
  StartQuiet();
  std::string macro = Write("done.mac", "SELECT_NCDATA " + StartFolder() + "part.nc\n# end\n");
  responder_->Queue(kIdYes);
  RunDropped(macro);
  EXPECT_TRUE(IsWindow(window_));
  EXPECT_EQ(gMacroState.running, 0);
  EXPECT_EQ(Status(3), "Complete Macro");
}

TEST_F(MacroFiles, MinimisedTheCutsRunSilentAndTheWindowCommandsWaitForThePaint) {
  StartQuiet();
  // The window is shown first, so that minimising and restoring it are real changes of state.
  ShowWindow(window_, kSwShow);
  ProcessPendingEvents();
  std::string macro = Write("window.mac", "SELECT_NCDATA " + StartFolder() +
                                              "part.nc\n"
                                              "MINIMIZE_WINDOW\n"
                                              "CUT(REAL)\n"
                                              "RESTORE_WINDOW\n"
                                              "MAXIMIZE_WINDOW\n");
  responder_->Queue(kIdYes);
  RunDropped(macro);
  // The minimised cut was a silent one: its start went to the log.
  EXPECT_NE(ReadWholeFile(StartFolder() + "korvel.log").find("part.nc"), std::string::npos);
  // The silent mode was only lent to the minimised cut; both switches must be back at 0 or later
  // cuts would stay without display and reports.
  EXPECT_EQ(gShellShared.noDisplayMode, 0);
  EXPECT_EQ(gCommandLineBatch.noReportFiles, 0);
  float lowest = 1e9f;
  for (std::uint64_t i = 0; i < gWorkGrid.nodeCount; ++i)
    lowest = std::min(lowest, gWorkHeights.current[i]);
  EXPECT_FLOAT_EQ(lowest, 25.0f);
  EXPECT_FALSE(IsIconic(window_));
  EXPECT_EQ(gMacroState.windowWaitState, 0);
}

TEST_F(MacroFiles, WhileRunningTheStatusBarShowsTheLine) {
  StartQuiet();
  std::string macro =
      Write("show.mac", "SELECT_NCDATA " + StartFolder() + "part.nc\nSLEEP 300\t \n# after\n");
  responder_->Queue(kIdYes);
  std::string seen;
  // The sleep of 300 ms is long against loop turns of about a millisecond, which gives the
  // callback time to catch the status text. The first text found is kept. The blank and the tab
  // after the number are gone from currentLine.
  RunDropped(macro, [&] {
    if (gMacroState.running && seen.empty() && gMacroState.currentLine == "SLEEP 300")
      seen = Status(3);
  });
  EXPECT_EQ(seen, "Runnning MAC:SLEEP 300");
}

// A run aborted while the macro runs: CONTINUE goes on, any other line ends
// the macro with the break in the status bar.
TEST_F(MacroFiles, AfterAnAbortedRunOnlyContinueGoesOn) {
  struct Case {
    const char* next;
    int modeAfter;
    const char* status;
    bool betweenSlices;  // aborted at a slice's end rather than at the M00
  } cases[] = {
      {"CONTINUE", 2, "Complete Macro", false},
      {"SET_INTERFERENCE_CHECK YYYY", 0, "Break Macro:CUT(REAL)", false},
      {"CONTINUE", 2, "Complete Macro", true},
      {"SET_INTERFERENCE_CHECK YYYY", 0, "Break Macro:CUT(REAL)", true},
  };
  // Two ways to go on, each tried at two places of the abort. The macro sets NNNN first and SSSS
  // last, so a final mode of 2 means that it ran to its end and 0 that it broke off after the cut.
  // YYYY as the next line must leave no trace. Each case starts a shell of its own and shuts it
  // down.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.next) + (c.betweenSlices ? " between slices" : " at the stop"));
    StartQuiet();
    std::string nc = Write("stop.nc",
                           "%\nO0002\nG90 G54 G00 X0. Y0. Z50.\nT2 M06\nG01 X20. Y10. Z40. F500.\n"
                           "M00\nG01 X60. Y40.\nM30\n%\n");
    std::string macro =
        Write("abort.mac", "SET_INTERFERENCE_CHECK NNNN\nSELECT_NCDATA " + nc + "\nCUT(REAL)\n" +
                               c.next + "\nSET_INTERFERENCE_CHECK SSSS\n");
    responder_->Queue(kIdYes);
    // The program stops at its M00, and the operator aborts it there.
    gStopMode = 1;
    bool aborted = false;
    // Slices of no length end at the first step that cuts.
    if (c.betweenSlices) gRunState.runSliceLength = gRunState.sliceLengthByWindow = 0;
    RunDropped(macro, [&] {
      // gRunPaused is set at the M00 as well as between slices, and runSliceBreak tells the two
      // apart. The abort therefore waits for the place the case asks for, and once it has
      // succeeded it is not repeated.
      if (!aborted && gCuttingMode != 0 && gRunPaused &&
          (gRunState.runSliceBreak != 0) == c.betweenSlices)
        aborted = AbortSuspendedRun(window_) == 1;
    });
    EXPECT_TRUE(aborted);
    EXPECT_EQ(gDefineSettings.toolInterferenceMode, c.modeAfter);
    EXPECT_EQ(Status(3), c.status);
    Shutdown();
  }
}

TEST_F(MacroFiles, ALongLineIsOneLineAndItsTailNoCommand) {
  StartQuiet();
  // A comment whose tail, past the first 511 characters, reads as EXIT.
  std::string comment = "#" + std::string(510, '-') + "EXIT" + std::string(90, '-');
  ASSERT_GT(comment.size(), 600u);
  std::string macro = Write("long.mac", comment + "\nSET_INTERFERENCE_CHECK SOOO\n");
  RunDropped(macro);
  EXPECT_TRUE(IsWindow(window_));
  EXPECT_EQ(gDefineSettings.toolInterferenceMode, 2);
  EXPECT_EQ(gDefineSettings.arborCheckMode, 1);
}

TEST_F(MacroFiles, AProgramThatCannotStartIsSkipped) {
  StartQuiet();
  // Two different failures: a path that does not exist, and a file that exists but is a tool list
  // and no program.
  std::string macro = Write("exec.mac", "EXEC " + StartFolder() +
                                            "no such program\n"
                                            "EXEC \"" +
                                            StartFolder() +
                                            "atc.ttl\"\n"
                                            "SET_INTERFERENCE_CHECK SSSS\n");
  RunDropped(macro);
  // The mode 2 comes from the last line, so both failed starts were passed over; the process
  // number of 0 shows that no child was left on record.
  EXPECT_EQ(gDefineSettings.toolInterferenceMode, 2);
  EXPECT_EQ(LastMacroProcess(), 0);
}

TEST_F(MacroFiles, AProgramThatNeverEndsDoesNotHoldTheWindowOrItsEnd) {
  StartQuiet();
  std::string macro = Write("hang.mac", "EXEC /bin/sleep 600\nSET_INTERFERENCE_CHECK SSSS\n");
  const int before = gDefineSettings.toolInterferenceMode;
  // SSSS would set the mode to 2, so it must differ beforehand for the last check to show that the
  // line was never reached.
  ASSERT_NE(before, 2);
  ASSERT_TRUE(SimulateFileDrop(window_, {macro}, 20, 20));
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Waits for the child itself to exist, since the checks below are about a macro held up by a
  // running program. The 30 seconds keep a failed start from hanging the test.
  while (LastMacroProcess() == 0 && std::chrono::steady_clock::now() < deadline) {
    ProcessPendingEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const int child = LastMacroProcess();
  ASSERT_NE(child, 0);
  // The window still answers while the macro waits.
  EXPECT_EQ(SendMessage(window_, kWmCommand, IDM_SAVE_LEVEL_2, 0), 0);
  EXPECT_EQ(gDmfSettings.workSaveLevel, 2);
  EXPECT_TRUE(DropMacroThreadActive());
  // Closing ends the wait; the program is the user's and keeps running.
  Shutdown();
  EXPECT_FALSE(DropMacroThreadActive());
  // Ending the wait must not let the macro go on to its next line, which would have changed the
  // mode.
  EXPECT_EQ(gDefineSettings.toolInterferenceMode, before);
  // Signal 0 delivers nothing and only tells whether the process exists. The real kill after it is
  // the test's own tidying, as the program would otherwise sleep on for ten minutes.
  EXPECT_EQ(kill(child, 0), 0);
  kill(child, SIGKILL);
}

TEST_F(MacroFiles, AMacroThatCannotBeOpenedSaysSoAndIsNotComplete) {
  StartQuiet();
  // Gone between the drop and the read.
  std::string macro = StartFolder() + "gone.mac";
  // An answer has to be ready for the box that reports the missing file.
  responder_->Queue(kIdOk);
  RunDropped(macro);
  auto boxes = responder_->Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "The macro file cannot be opened.");
  EXPECT_EQ(gMacroState.completed, 0);
  EXPECT_TRUE(IsWindow(window_));
}

TEST_F(MacroFiles, ACommandLineMacroRunsOnTheBatchThread) {
  std::string macro = Write("cl.mac", "SET_INTERFERENCE_CHECK SYSO\nEXIT\n");
  Start(macro);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // No file is dropped here, so there is no drop thread to wait for; the quit message caused by
  // the macro's EXIT marks its end instead.
  while (!QuitPosted() && std::chrono::steady_clock::now() < deadline) {
    ProcessPendingEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_TRUE(QuitPosted());
  // SYSO read by position: S gives 2 in the first field but 3 in the third, Y gives 3 and O gives
  // 1.
  EXPECT_EQ(gDefineSettings.toolInterferenceMode, 2);
  EXPECT_EQ(gDefineSettings.arborCheckMode, 3);
  EXPECT_EQ(gDefineSettings.heightCheckMode, 3);
  EXPECT_EQ(gDefineSettings.chipWidthCheckMode, 1);
}

}  // namespace
}  // namespace korvel::test
