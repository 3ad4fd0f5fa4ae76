// The external editor link: the started editor's exact arguments, the jump
// macro for the editors that read one, and the plug-in route that finds,
// jumps, moves and closes.
#include "app/automation/editor_link.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/panels/panel_hooks.h"
#include "app/shell/command_ids.h"
#include "app/shell/shell_state.h"
#include "nc/interpreter_state.h"
#include "nc/nc_services.h"
#include "run_fixture.h"
#include "settings/ini/startup_settings.h"
#include "settings/plugins/plugin_host.h"
#include "support/temp_dir.h"

namespace korvel::test {
namespace {

namespace fs = std::filesystem;
using Words = std::vector<std::string>;

// The runs the argument recorder logged, each as its argument list.
std::vector<Words> Recorded(const std::string& log) {
  // A NUL ends an argument, and a newline where a new argument would begin ends the run: "-l",
  // NUL, "37", NUL, newline gives the run {"-l", "37"}. An empty argument shows as a NUL on its
  // own and is kept as an empty string.
  std::vector<Words> runs;
  std::string text = ReadWholeFile(log), arg;
  Words args;
  for (char c : text) {
    if (c == '\0') {
      args.push_back(arg);
      arg.clear();
    } else if (c == '\n' && arg.empty()) {
      // A run counts once its closing newline is read. Arguments after the last such newline are
      // dropped, so a log read while it is still being written doesn't yield half a run.
      runs.push_back(args);
      args.clear();
    } else {
      arg += c;
    }
  }
  return runs;
}

TEST(EditorArguments, TheTemplateIsSplitBeforeThePathGoesIn) {
  // The blank, the quotes and the non-ASCII name would break the path apart if the option text
  // were split after the path had replaced %1.
  const std::string path = "/home/op/NC data/\"rough\" 荒加工.nc";
  struct Case {
    const char* option;
    Words args;
  } cases[] = {
      {"%1", {path}},
      {"/j%2 %1", {"/j12", path}},
      {"--line=%2 \"%1\"", {"--line=12", path}},
      {"+%2 -- %1 %3", {"+12", "--", path, "%3"}},
      {"", {}},
  };
  // The cases also pin down that quotes in the template group and vanish, that an unknown mark
  // such as %3 stays as written, and that an empty option adds no argument, not even the path.
  for (const Case& c : cases) {
    Words want{"ed"};
    want.insert(want.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(EditorArguments("ed", c.option, path, 12), want) << c.option;
  }
}

TEST(EditorMacroCommand, TheMacroNumberGivesTheEditorsCommand) {
  // The expected numbers form three runs: 0 to 15 give 145 + n, 16 to 30 give 189 + n and 31 to 80
  // give 203 + n, so 20 becomes 209 and 50 becomes 253. The number -1 gives the same command as
  // 80.
  struct Case {
    int number, command;
  } cases[] = {{-1, 283}, {0, 145},  {3, 148},  {15, 160}, {16, 205}, {20, 209},
               {30, 219}, {31, 234}, {50, 253}, {80, 283}, {81, 7},   {-2, 7}};
  for (const Case& c : cases) {
    // The 7 is a marker that no valid number yields. It must still be there after -2 and 81, which
    // shows that numbers outside the range leave the command alone.
    gEditorLink.editorMacroCommand = 7;
    gEditorSettings.execMacroNo = c.number;
    UpdateEditorMacroCommand();
    EXPECT_EQ(gEditorLink.editorMacroCommand, c.command) << c.number;
  }
  // Both globals outlive the test, so they go back to their defaults before another test reads
  // them.
  gEditorSettings = EditorSettings{};
  ResetEditorLink();
}

// Runs the editor command against a recorder program that logs the arguments it was started with.
// The log path reaches the recorder through the environment, which a child process receives when
// it starts, so it has to be set before the command is sent.
class EditorLinkTest : public RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    log_ = StartFolder() + "argv.log";
    setenv("KORVEL_ARGV_LOG", log_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("KORVEL_ARGV_LOG");
    RunFixture::TearDown();
  }

  // The recorder's runs once it has written n of them.
  std::vector<Words> WaitForRuns(std::size_t n) {
    // The recorder is a separate process and writes in its own time, hence the polling. When the
    // 30 seconds run out the runs found so far are returned, and the caller's size check reports
    // the shortfall.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::vector<Words> runs;
    while ((runs = Recorded(log_)).size() < n && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return runs;
  }

  std::string log_;
};

TEST_F(EditorLinkTest, TheEditorGetsThePathAndLineAsItsOwnArguments) {
  Start();
  // Blanks, quotes and non-ASCII letters in the folder show that the path reaches the program as
  // one argument, with no shell taking it apart.
  const std::string dir = StartFolder() + "NC \"data\" 加工/";
  fs::create_directories(dir);
  const std::string nc = dir + "part 1.nc";
  fs::copy_file(StartFolder() + "part.nc", nc);
  gShellFiles.ncFilePath = nc;
  gShellFiles.ncSelectedState = 1;
  gEditorSettings.execProgram = KORVEL_ARGV_RECORD;
  gEditorSettings.execOption = "-l %2 %1";
  gNcReadState.MainLine = 0;
  // A located line may carry a minus sign. The editor gets its magnitude, so -37 arrives as 37,
  // and it goes ahead of MainLine.
  gNcReadState.LocatedLine = -37;
  SendMessage(window_, kWmCommand, IDM_NC_EDITOR, 0);
  auto runs = WaitForRuns(1);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0], (Words{"-l", "37", nc}));
  // Nothing links or follows without a plug-in.
  EXPECT_EQ(gEditorLink.editorLinked, 0);
  EXPECT_EQ(gEditorLink.editorFollows, 0);

  // Without a located line the program's current line, at least 1.
  gNcReadState.LocatedLine = 0;
  // With LocatedLine at 0 the line comes from MainLine, which is 0 here as well, and is raised to
  // 1.
  SendMessage(window_, kWmCommand, IDM_NC_EDITOR, 0);
  runs = WaitForRuns(2);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[1], (Words{"-l", "1", nc}));
}

TEST_F(EditorLinkTest, WithoutAProgramSelectedTheCommandDoesNothing) {
  Start();
  gEditorSettings.execProgram = KORVEL_ARGV_RECORD;
  gShellFiles.ncFilePath = StartFolder() + "part.nc";
  // The path is filled in but the selected state is 0, so it is the state that holds the command
  // back and not a missing name.
  gShellFiles.ncSelectedState = 0;
  SendMessage(window_, kWmCommand, IDM_NC_EDITOR, 0);
  // A start that must not happen can't be waited for, so this gives a wrongly started recorder
  // some time to log before the check.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(Recorded(log_).empty());
}

// The default editor is the desktop's, for what the desktop takes for
// text; a program's ".nc" is a data format there, so it goes to the user's
// own editor; a file nothing opened is told in a box of ours.
TEST_F(EditorLinkTest, TheDefaultEditorIsTheDesktopsOwnForTextAndTheUsersForPrograms) {
  const char* visual = std::getenv("VISUAL");
  const char* editor = std::getenv("EDITOR");
  // The values are copied because setenv and unsetenv may invalidate what getenv returned. From
  // here on the two pointers serve just to tell whether the variables were set.
  const std::string keepVisual = visual ? visual : "", keepEditor = editor ? editor : "";
  // The value holds a program and an option, and must be split into both. EDITOR is removed so
  // that VISUAL alone decides.
  setenv("VISUAL", "myedit --wait", 1);
  unsetenv("EDITOR");
  Start();
  gEditorSettings.execProgram = "notepad";
  gShellFiles.ncFilePath = StartFolder() + "part.nc";
  gShellFiles.ncSelectedState = 1;
  SendMessage(window_, kWmCommand, IDM_NC_EDITOR, 0);
  auto starts = RecordedProgramStarts();
  ASSERT_FALSE(starts.empty());
  EXPECT_EQ(starts.back().program, "myedit");
  EXPECT_EQ(starts.back().arguments, (Words{"--wait", StartFolder() + "part.nc"}));
  // The program file took the route through VISUAL, so the desktop was not asked to open anything.
  EXPECT_TRUE(responder_->ShellOpens().empty());
  std::ofstream(StartFolder() + "notes.txt") << "text\n";
  // The relative name is turned into an absolute path in the start folder before the desktop gets
  // it.
  LaunchEditor(window_, "notepad", "notes.txt");
  EXPECT_EQ(responder_->ShellOpens(), Words{StartFolder() + "notes.txt"}) << "absolute";
  EXPECT_TRUE(responder_->Boxes().empty());
  // The file exists this time and the desktop refuses it. The box names the file as the caller
  // gave it, not by its absolute path.
  FailNextShellOpens(1);
  responder_->Queue(kIdOk);
  LaunchEditor(window_, "notepad", "notes.txt");
  ASSERT_EQ(responder_->Boxes().size(), 1u);
  EXPECT_EQ(responder_->Boxes()[0].text, "notes.txt");
  responder_->Queue(kIdOk);
  LaunchEditor(window_, "notepad", "gone.txt");
  EXPECT_EQ(responder_->Boxes().size(), 2u) << "a file that is not there";
  if (visual)
    setenv("VISUAL", keepVisual.c_str(), 1);
  else
    unsetenv("VISUAL");
  // EDITOR was removed above, so there is something to put back only if it was set before.
  if (editor) setenv("EDITOR", keepEditor.c_str(), 1);
}

TEST_F(EditorLinkTest, AJumpMacroEditorGetsItsMacroFileAndItsOptions) {
  Start();
  const std::string tools = StartFolder() + "tools/";
  fs::create_directories(tools);
  // The recorder is copied under this name because the editor kind follows from the program's file
  // name; under its own name it is not taken for a jump macro editor.
  fs::copy_file(KORVEL_ARGV_RECORD, tools + "hidemaru");
  gEditorSettings.execProgram = tools + "hidemaru";
  gEditorSettings.execOption = "%1";
  // Macro number 3 falls into the first run of commands, 145 + 3 = 148, which is checked after the
  // start.
  gEditorSettings.execMacroNo = 3;
  gShellFiles.ncFilePath = StartFolder() + "part.nc";
  gShellFiles.ncSelectedState = 1;
  gNcReadState.MainLine = 4;
  SendMessage(window_, kWmCommand, IDM_NC_EDITOR, 0);
  EXPECT_EQ(gEditorKind, kEditorJumpMacro);
  EXPECT_EQ(gEditorLink.editorMacroCommand, 148);
  // At the start the line travels in the arguments, as /j4 ahead of the user's "%1". The macro
  // file, written beside the editor program, holds the neutral position 0,0 meanwhile.
  EXPECT_EQ(ReadWholeFile(tools + "KORVELJUMP.MAC"), "moveto 0,0;\n");
  auto runs = WaitForRuns(1);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0], (Words{"/j4", StartFolder() + "part.nc"}));
  EditorJumpToLine(kEditorJumpMacro, 120, 0);
  EXPECT_EQ(ReadWholeFile(tools + "KORVELJUMP.MAC"), "moveto 0,119;\n");
  // A macro name with a folder is taken as it is.
  gEditorSettings.execMacroName = StartFolder() + "jump.mac";
  EXPECT_EQ(WriteEditorJumpMacro(kEditorJumpMacro, 0), 1);
  EXPECT_EQ(ReadWholeFile(StartFolder() + "jump.mac"), "moveto 0,0;\n");
}

TEST_F(EditorLinkTest, AnEditorPlugInFindsJumpsMovesAndCloses) {
  TempDir plugins;
  fs::copy_file(std::string(KORVEL_TEST_PLUGIN_DIR) + "/testplug_editor_link.so",
                plugins.File(PluginFileName("koeditor")));
  const std::string calls = plugins.File("calls.log");
  // Set before LoadPlugins, so the test plug-in can find its log from its first call on.
  setenv("KORVEL_TEST_PLUGIN_LOG", calls.c_str(), 1);
  Start();
  ASSERT_EQ(LoadPlugins(plugins.path()), 1);
  gEditorSettings.execProgram = KORVEL_ARGV_RECORD;  // a program we do not know
  gEditorSettings.execOption = "%1";
  gEditorSettings.closeEnd = 1;
  gShellFiles.ncFilePath = StartFolder() + "part.nc";
  gShellFiles.ncSelectedState = 1;
  // The line search moves only an editor that was found.
  gPanelHooks.editorJumpToLine(gEditorKind, 5, 0);
  SendMessage(window_, kWmCommand, IDM_NC_EDITOR, 0);
  EXPECT_EQ(gEditorLink.editorLinked, 1);
  // The same call as before the command, now with a linked editor: it goes through and also marks
  // the editor as following.
  gPanelHooks.editorJumpToLine(gEditorKind, 6, 0);
  EXPECT_EQ(gEditorLink.editorFollows, 1);
  // The run's reader reaches the editor through its hooks.
  gNcServiceHooks.editorJumpToLine(42);
  gNcServiceHooks.editorMoveCursor(1);
  // The distance picks the plug-in call: moving by 1 is logged as TOP 1, moving by 7 as DOWN 7.
  gNcServiceHooks.editorMoveCursor(7);
  Shutdown();  // CLOSE END: the file is closed in the editor
  unsetenv("KORVEL_TEST_PLUGIN_LOG");
  std::string log = ReadWholeFile(calls);
  const std::string name = PluginFileName("koeditor");
  // Gives the position of a whole log line, or npos if it is absent. The newline is part of the
  // search, so "JUMP 4" would not match "JUMP 42".
  auto at = [&](const std::string& line) { return log.find(name + " " + line + "\n"); };
  const std::size_t find = at("FINDWINDOW " + std::to_string(gShellFiles.ncFilePath.size()));
  const std::size_t jump = at("JUMP 42"), top = at("TOP 1"), down = at("DOWN 7");
  const std::size_t exit = at("EXIT " + std::to_string(gEditorKind));
  ASSERT_NE(find, std::string::npos) << log;
  ASSERT_NE(jump, std::string::npos) << log;
  ASSERT_NE(top, std::string::npos) << log;
  ASSERT_NE(down, std::string::npos) << log;
  ASSERT_NE(exit, std::string::npos) << log;
  EXPECT_EQ(at("JUMP 5"), std::string::npos) << log;
  EXPECT_LT(find, at("JUMP 6"));
  EXPECT_LT(find, jump);
  // Positions in the log stand for time: the calls must appear in the order they were made, with
  // the closing call from the shutdown last.
  EXPECT_LT(jump, top);
  EXPECT_LT(top, down);
  EXPECT_LT(down, exit);
}

}  // namespace
}  // namespace korvel::test
