// The work-loading, work-saving and reader plug-ins as the file commands
// meet them, and the other file outputs of the window: the image, the
// stroke program, the stop modes and the editor after a select.  Sent as the
// menu sends them, with the dialogs answered by the scripted responders.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/automation/command_line.h"
#include "app/commands/nc_commands.h"
#include "app/dialogs/file_dialogs.h"
#include "app/shell/command_ids.h"
#include "nc/interpreter_state.h"
#include "nc/reader_plugin_glue.h"
#include "platform/ui/dialog.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/menu.h"
#include "run_fixture.h"
#include "settings/ini/startup_settings.h"
#include "settings/plugins/plugin_host.h"
#include "work/dmf_file.h"
#include "work/hand_tools.h"
#include "work/reference_model.h"

namespace korvel::test {
namespace {

namespace fs = std::filesystem;

// Sends menu commands to the running shell and checks the globals and files they leave. Answers
// must be queued before the command is sent: dialogs_ answers the file dialogs, responder_ of the
// base fixture the message boxes and other dialogs. The test plug-ins are steered by environment
// variables and by the text of the files they are given, so a test sets these first, then calls
// Send and looks at the result.
class PluginFiles : public RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    dialogs_ = std::make_unique<ScriptedFileDialogResponder>();
    // A file dialog that no test queued an answer for fails the test. The commands that should
    // work without a dialog rely on this.
    dialogs_->onUnexpected = [](const FileDialogRequest& r) {
      ADD_FAILURE() << "unexpected file dialog \"" << r.title << "\"";
    };
  }
  void TearDown() override {
    // The base goes down first, while the file dialog responder is still in place.
    RunFixture::TearDown();
    dialogs_.reset();
    // The environment outlives a test, so the variables are removed here even when a failed
    // assertion ended the test early. Removing one that was not set does no harm.
    for (const char* v : {"KORVEL_TEST_LOAD_PARAMETER", "KORVEL_TEST_LOAD_START",
                          "KORVEL_TEST_SAVE_PARAMETER", "KORVEL_TEST_SAVE_LEVEL"})
      unsetenv(v);
  }

  // The built test plug-ins under the names the host looks for, loaded as
  // at start-up.
  void LoadTestPlugins(const std::vector<std::pair<std::string, std::string>>& plugins) {
    // Each pair is the name the test plug-in was built under and the base name the host looks for:
    // "load_work" and "koload" copy testplug_load_work.so to the file PluginFileName gives for
    // "koload".
    const std::string folder = StartFolder() + "plugins";
    fs::create_directories(folder);
    for (const auto& [built, baseName] : plugins) {
      std::error_code ec;
      fs::copy_file(fs::path(KORVEL_TEST_PLUGIN_DIR) / ("testplug_" + built + ".so"),
                    fs::path(folder) / PluginFileName(baseName),
                    fs::copy_options::overwrite_existing, ec);
      // A failed assertion leaves this helper only; the calling test carries on.
      ASSERT_FALSE(ec) << built << ": " << ec.message();
    }
    // What start-up loaded is dropped first. The count returned by LoadPlugins must equal the
    // number of pairs, so a plug-in that was copied but not accepted fails here and not later in a
    // puzzling way.
    UnloadPlugins();
    ASSERT_EQ(LoadPlugins(folder), static_cast<int>(plugins.size()));
    InitPluginsAndMenus(window_, gShellWindows.mainMenu, 0);
  }
  void LoadWorkPlugins() { LoadTestPlugins({{"load_work", "koload"}, {"save_work", "kosave"}}); }

  // Returns the command's own result, but first lets the pending events run, so the checks also
  // see what the command had only posted.
  LResult Send(int id, LParam lParam = 0) {
    LResult r = SendMessage(window_, kWmCommand, static_cast<WParam>(id), lParam);
    ProcessPendingEvents();
    return r;
  }
  // Queues an accepted file dialog. The filter index counts from 1, so the plug-in formats the
  // first test finds at open[3] and save[6] are picked as 4 and 7.
  void Pick(const std::string& path, int filterIndex = 1) {
    dialogs_->Queue({true, path, filterIndex});
  }
  std::string Write(const std::string& name, const std::string& text) {
    std::string path = StartFolder() + name;
    // Binary keeps the line ends as given. The stream is a temporary and closes at the end of the
    // statement, so the file is complete before a command reads it.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  std::unique_ptr<ScriptedFileDialogResponder> dialogs_;
};

// Both dialogs are cancelled, since only the filters they were opened with matter. The plug-in's
// format comes last in each list, after the built-in ones, which keeps the built-in filter indexes
// unchanged.
TEST_F(PluginFiles, TheWorkDialogsOfferTheLoadedPluginsFormats) {
  StartWithWork(11, 11, 1.0, 30);
  LoadWorkPlugins();
  dialogs_->QueueCancel();
  Send(IDM_WORK_LOAD);
  dialogs_->QueueCancel();
  EXPECT_EQ(Send(IDM_WORK_SAVE), 0);
  const auto requests = dialogs_->Requests();
  ASSERT_EQ(requests.size(), 2u);
  const std::vector<FileFilter>& open = requests[0].filters;
  ASSERT_EQ(open.size(), 4u);
  EXPECT_EQ(open[2].pattern, "*.DMF;*.STL");
  EXPECT_EQ(open[3].label, "テスト被削材");
  EXPECT_EQ(open[3].pattern, "*.tlw");
  const std::vector<FileFilter>& save = requests[1].filters;
  ASSERT_EQ(save.size(), 7u);
  EXPECT_EQ(save[5].pattern, "*.WRL");
  EXPECT_EQ(save[6].label, "テスト保存");
  EXPECT_EQ(save[6].pattern, "*.tsw");
}

TEST_F(PluginFiles, APluginWorkIsLoadedOntoItsGridWithItsShapeAndPaint) {
  Start();
  LoadWorkPlugins();
  gDefineSettings.soundEnabled = 0;
  Pick(Write("part.tlw", "BOX 2 1 -5 12 6 20\nPITCH 0.5\nDIP 2 3 12.5\nPAINT 1 1\n"), 4);
  EXPECT_EQ(Send(IDM_WORK_LOAD), 1);
  // The box is 10 by 5 at a pitch of 0.5, and nodes are counted on both edges: 10 / 0.5 + 1 = 21
  // and 5 / 0.5 + 1 = 11.
  EXPECT_EQ(gWorkGrid.nx, 21);
  EXPECT_EQ(gWorkGrid.ny, 11);
  EXPECT_EQ(gWorkGrid.gridPitch, 0.5);
  EXPECT_EQ(gWorkBox.originX, 2);
  EXPECT_EQ(gWorkBox.originY, 1);
  EXPECT_EQ(gWorkBox.bottomZ, -5);
  EXPECT_EQ(gWorkBox.maxX, 12);
  EXPECT_EQ(gWorkBox.maxY, 6);
  // The DIP line lowers node (2, 3) alone; node (0, 0) keeps the top of the box, 20.
  EXPECT_FLOAT_EQ(Height(2, 3), 12.5f);
  EXPECT_FLOAT_EQ(Height(0, 0), 20.0f);
  // Attributes lie row by row, 21 nodes to a row, so node (1, 1) of the PAINT line is element 22.
  EXPECT_EQ(gWorkAttributes.current[1 * 21 + 1], 1);
  // Not a plain stock: the shape and the paint are the plug-in's.
  EXPECT_EQ(gWorkState, 2);
  // The plug-in's start rule 0: over the origin at the top.
  EXPECT_EQ(gToolPosition.controlPoint[0], 2);
  EXPECT_EQ(gToolPosition.controlPoint[1], 1);
  EXPECT_EQ(gToolPosition.controlPoint[2], 20);
  EXPECT_EQ(gShellFiles.workFileTitle, "part");
  EXPECT_EQ(gFileDialogState.workOpenFilterIndex, 4);
}

TEST_F(PluginFiles, ThePluginsStartPointAndAHostChosenPitch) {
  Start();
  LoadWorkPlugins();
  gDefineSettings.soundEnabled = 0;
  // The first number is the start rule, the other three the point the tool is expected at
  // afterwards.
  setenv("KORVEL_TEST_LOAD_START", "2 7 8 99", 1);
  // The list entry picked is 1, not the plug-in's own, and the .tlw file still has to reach the
  // plug-in. A pitch of 0 leaves the choice to the host.
  Pick(Write("auto.tlw", "BOX 0 0 0 40 30 10\nPITCH 0\n"));
  EXPECT_EQ(Send(IDM_WORK_LOAD), 1);
  EXPECT_GT(gWorkGrid.gridPitch, 0);
  EXPECT_EQ(gWorkGrid.gridPitch, gPitchSettings.gridPitch);
  // The box starts at 0, so its far edge must lie on the last node of whatever pitch was chosen.
  // It is compared with a tolerance because that pitch need not be an exact binary fraction.
  EXPECT_NEAR(gWorkBox.maxX, (gWorkGrid.nx - 1) * gWorkGrid.gridPitch, 1e-9);
  // No dips and no paint this time, so it counts as plain stock, unlike the work in the test
  // before.
  EXPECT_EQ(gWorkState, 1);
  EXPECT_EQ(gToolPosition.controlPoint[0], 7);
  EXPECT_EQ(gToolPosition.controlPoint[1], 8);
  EXPECT_EQ(gToolPosition.controlPoint[2], 99);
  EXPECT_EQ(gRunState.lastToolPoint[2], 99);
}

// A plug-in that declines is silent; one whose answer makes no work says
// so.  Either way the work in memory stays as it was.
TEST_F(PluginFiles, ARefusedOrUnusablePluginAnswerLeavesTheWorkAsItWas) {
  // A null parameter leaves the plug-in's variable unset; message tells whether the host must put
  // up a box.
  struct Case {
    const char* name;
    const char* file;
    const char* parameter;
    bool message;
  };
  const Case cases[] = {
      {"declined", "BOX 0 0 0 10 10 5\nPITCH 1\n", "0", false},
      {"negative pitch", "BOX 0 0 0 10 10 5\nPITCH -1\n", nullptr, false},
      {"more cells than given", "BOX 0 0 0 10 10 5\nPITCH 1\nLIE 400 400\n", nullptr, true},
      {"no pitch back", "BOX 0 0 0 10 10 5\nPITCH 1\nLOADPITCH -2\n", nullptr, true},
      {"inverted box", "BOX 0 10 0 10 0 5\nPITCH 1\n", nullptr, true},
  };
  StartWithWork(21, 11, 1.0, 30);
  LoadWorkPlugins();
  // One changed height and state 2 make the work differ from fresh stock, so a host that rebuilt
  // the stock after a failed load would be caught by the snapshot.
  gWorkHeights.current[7] = 3.5f;
  gWorkState = 2;
  const WorkSnapshot before = TakeWork();
  const WorkBox box = gWorkBox;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The boxes add up over the cases, so each case is measured against the count before it.
    const std::size_t boxes = responder_->Boxes().size();
    if (c.parameter) setenv("KORVEL_TEST_LOAD_PARAMETER", c.parameter, 1);
    Pick(Write("bad.tlw", c.file));
    // Queued only where a box is due, so that no answer is left over for the next case.
    if (c.message) responder_->Queue(kIdOk);
    EXPECT_NE(Send(IDM_WORK_LOAD), 1);
    ASSERT_EQ(responder_->Boxes().size(), boxes + (c.message ? 1u : 0u));
    if (c.message) {
      EXPECT_EQ(responder_->Boxes().back().caption, "Data Destroyed!");
    }
    EXPECT_EQ(gWorkGrid.nx, 21);
    EXPECT_EQ(gWorkGrid.ny, 11);
    EXPECT_EQ(gWorkGrid.gridPitch, 1.0);
    EXPECT_EQ(gWorkBox.maxX, box.maxX);
    EXPECT_EQ(gWorkBox.topZ, box.topZ);
    EXPECT_EQ(gWorkState, 2);
    EXPECT_TRUE(TakeWork() == before);
    // The next case may have no parameter of its own and must not inherit this one.
    unsetenv("KORVEL_TEST_LOAD_PARAMETER");
  }
}

TEST_F(PluginFiles, APluginSaveGetsTheWorkAndCannotChangeItsGrid) {
  StartWithWork(21, 11, 0.5, 30);
  LoadWorkPlugins();
  // These two values reappear in the third line of the saved file: 12 for the lowered node and 1
  // for the painted one, with the untouched height of 30 between them.
  gWorkHeights.current[3] = 12.0f;
  gWorkAttributes.current[4] = 1;
  gDmfSettings.workSaveLevel = 2;
  setenv("KORVEL_TEST_SAVE_LEVEL", "7", 1);  // no level there is
  const std::string out = StartFolder() + "out.tsw";
  Pick(out, 7);
  EXPECT_EQ(Send(IDM_WORK_SAVE), 1);
  // The first line is the grid and its pitch, the second the box: 20 cells of 0.5 make 10, 10
  // cells make 5, and the stock is 30 high.
  EXPECT_EQ(ReadWholeFile(out), "21 11 0.5\n0 0 0 10 5 30\n12 30 1\n");
  // The 7 the plug-in answered with is dropped and the earlier level stays; the grid and box must
  // also be as before the call.
  EXPECT_EQ(gDmfSettings.workSaveLevel, 2);
  EXPECT_EQ(gWorkGrid.nx, 21);
  EXPECT_EQ(gWorkGrid.gridPitch, 0.5);
  EXPECT_EQ(gWorkBox.maxX, 10);
  // A level the plug-in may choose is kept.
  setenv("KORVEL_TEST_SAVE_LEVEL", "3", 1);
  Pick(out, 7);
  EXPECT_EQ(Send(IDM_WORK_SAVE), 1);
  EXPECT_EQ(gDmfSettings.workSaveLevel, 3);
}

TEST_F(PluginFiles, ABatchSaveInAPluginFormatAndARefusedOne) {
  StartWithWork(11, 11, 1.0, 30);
  LoadWorkPlugins();
  const std::string out = StartFolder() + "batch.tsw";
  // In a batch the path comes from here and the format from the number sent with the command,
  // which takes the place of the dialog's filter index. No dialog answer is queued, so opening one
  // would fail the test.
  gCommandLineBatch.saveWorkPath = out;
  EXPECT_EQ(Send(IDM_WORK_SAVE, 7), 1);
  EXPECT_EQ(ReadWholeFile(out).substr(0, 9), "11 11 1\n0");
  // Removed so that the check after the refused save speaks of that save alone.
  fs::remove(out);
  setenv("KORVEL_TEST_SAVE_PARAMETER", "0", 1);
  EXPECT_EQ(Send(IDM_WORK_SAVE, 7), 0);
  EXPECT_FALSE(fs::exists(out));
  // No plug-in in the slot: nothing is written and nothing passes for it.
  EXPECT_EQ(Send(IDM_WORK_SAVE, 8), 0);
}

// Counts the calls made through SetNcEditorOpener. It is shared by two tests, so each sets it to
// zero before installing CountEditorOpen and takes the opener off again at the end.
int gEditorOpens = 0;
void CountEditorOpen(WindowHandle) {
  ++gEditorOpens;
}

// A plug-in that needs the basic model gets it, read from its file; without
// one the user is told, and a batch save ends without a word.
TEST_F(PluginFiles, ASaveThatNeedsTheBasicModelGetsItOrAsksForIt) {
  StartWithWork(11, 11, 1.0, 30);
  LoadTestPlugins({{"save_basic", "kosave"}});
  const std::string out = StartFolder() + "b.tsw";
  // With no model path the interactive save must stop at the message box answered below and write
  // nothing.
  gBasicModelPath.clear();
  Pick(out, 7);
  responder_->Queue(kIdOk);
  EXPECT_EQ(Send(IDM_WORK_SAVE), 0);
  ASSERT_EQ(responder_->Boxes().size(), 1u);
  EXPECT_EQ(responder_->Boxes()[0].text, "Please select!");
  EXPECT_EQ(responder_->Boxes()[0].caption, "Basic Model");
  EXPECT_FALSE(fs::exists(out));
  gCommandLineBatch.saveWorkPath = out;
  EXPECT_EQ(Send(IDM_WORK_SAVE, 7), 0);
  // Still the one box from the interactive save: the batch save failed without adding another.
  EXPECT_EQ(responder_->Boxes().size(), 1u);

  // The work itself, 12.5 high at its first node, as the basic model.
  gWorkHeights.current[0] = 12.5f;
  gWorkState = 2;
  const std::string model = StartFolder() + "model.dmf";
  // The current work is written out to serve as the model, so the 12.5 in the saved file can be
  // traced back to the height set above.
  ASSERT_EQ(WriteDmfFile(model), 1);
  gBasicModelPath = model;
  Pick(out, 7);
  EXPECT_EQ(Send(IDM_WORK_SAVE), 1);
  const std::string saved = ReadWholeFile(out);
  // Cuts out the last line. The search starts at size - 2 to step over the final line end: in
  // "a\n12.5\n", 7 characters long, it starts at 5, finds the line end at 1 and takes the text
  // from 2 on.
  EXPECT_EQ(saved.substr(saved.rfind('\n', saved.size() - 2) + 1), "12.5\n");
  // Once the basic model has been read, the item for painting the difference must be available.
  EXPECT_EQ(
      GetMenuState(gShellWindows.mainMenu, IDM_WORK_DIFFERENCE_PAINT, kMfByCommand) & kMfGrayed,
      0u);
}

// The editor follows a select only when it was made: not after the check
// pass found an error in the program.
TEST_F(PluginFiles, NoEditorAfterASelectWhoseProgramHasAnError) {
  Start();
  gDefineSettings.soundEnabled = 0;
  // Opening after a select is switched on, so a count of 0 can only come from the failed check and
  // not from the setting.
  gEditorSettings.selectOpen = 1;
  gEditorOpens = 0;
  SetNcEditorOpener(&CountEditorOpen);
  Pick(Write("bad.nc", "%\nG02 X10. Y0. I3. J0. F100.\nM30\n%\n"));
  // Answers are used in the order they are queued, so these two must follow the order in which the
  // boxes appear.
  responder_->Queue(kIdYes);  // the optimal work
  responder_->Queue(kIdOk);   // the check pass's error
  EXPECT_EQ(Send(IDM_NC_SELECT), 0);
  EXPECT_EQ(gEditorOpens, 0);
  SetNcEditorOpener(nullptr);
}

TEST_F(PluginFiles, ASelectChoosesTheReaderAndOpensOnlyTextProgramsInTheEditor) {
  StartWithWork(11, 11, 1.0, 30);
  LoadTestPlugins({{"read_program", "koread"}});
  gEditorSettings.selectOpen = 1;
  gEditorOpens = 0;
  SetNcEditorOpener(&CountEditorOpen);
  // The upper-case extension must still find the reader, whose pattern is written "*.tnc".
  Pick(Write("path.TNC", "B 1 1 1 0 0 0 0 0 0 17 500 0 X\n"));
  EXPECT_EQ(Send(IDM_NC_SELECT), 1);
  EXPECT_EQ(gReaderPlugin.readerIndex, 0);
  // The select succeeded and opening is switched on, but a program taken by a plug-in reader is
  // not shown as text.
  EXPECT_EQ(gEditorOpens, 0);
  // The list of the reader's programs leads the NC dialog's own.
  ASSERT_FALSE(dialogs_->Requests().empty());
  const std::vector<FileFilter> f = dialogs_->Requests().back().filters;
  ASSERT_EQ(f.size(), 4u);
  EXPECT_EQ(f[3].pattern, "*.tnc;*.TAP");

  Pick(Write("part.nc", "%\nG90 G00 X0 Y0 Z50\nM30\n%\n"));
  EXPECT_EQ(Send(IDM_NC_SELECT), 1);
  // -1 means that no plug-in reader is in use, so the index left by the program before must have
  // been reset.
  EXPECT_EQ(gReaderPlugin.readerIndex, -1);
  EXPECT_EQ(gEditorOpens, 1);
  EXPECT_EQ(Send(IDM_NC_EDITOR), 1);
  // The editor command opens it by itself, on top of the one opened by the select.
  EXPECT_EQ(gEditorOpens, 2);
  SetNcEditorOpener(nullptr);
}

TEST_F(PluginFiles, TheStopModesSetWhereTheRunStopsAndCheckTheirItem) {
  Start();
  const struct {
    int id;
    int mode;
  } cases[] = {{IDM_STOP_M00, 1},
               {IDM_STOP_M01, 2},
               {IDM_STOP_SINGLE_BLOCK, 3},
               {IDM_STOP_DEFINED, 4},
               {IDM_STOP_NONE, 0}};
  // After each command every item is looked at, not only the one sent: exactly one may be checked,
  // so the mark must also leave the item chosen before.
  for (const auto& c : cases) {
    Send(c.id);
    EXPECT_EQ(gStopMode, c.mode);
    for (const auto& other : cases)
      EXPECT_EQ((GetMenuState(gShellWindows.mainMenu, other.id, kMfByCommand) & kMfChecked) != 0,
                other.id == c.id)
          << other.id;
  }
}

TEST_F(PluginFiles, TheStrokesAreWrittenAsAnNcProgramNamedInTheDialog) {
  StartWithWork(21, 21, 1.0, 30);
  StrokeLog& log = gStrokeLog;
  // Three points of three coordinates each, with one flag per point; count must agree with both
  // lists.
  log.points = {1, 1, 29, 5, 1, 29, 5, 5, 28};
  log.flags = {1, 1, 0};
  log.count = 3;
  const std::string out = StartFolder() + "strokes.nc";
  Pick(out);
  EXPECT_EQ(Send(IDM_OUTPUT_STROKE_NC), 1);
  ASSERT_EQ(dialogs_->Requests().size(), 1u);
  EXPECT_EQ(dialogs_->Requests()[0].title, "NCデータを保存");
  // The name the dialog proposes; the path picked in it is then kept in strokeNcPath.
  EXPECT_EQ(dialogs_->Requests()[0].fileName, "korvel");
  EXPECT_NE(ReadWholeFile(out).find("G01"), std::string::npos);
  EXPECT_EQ(gShellFiles.strokeNcPath, out);
  // Cancelled: nothing.
  dialogs_->QueueCancel();
  EXPECT_EQ(Send(IDM_OUTPUT_STROKE_NC), 0);
}

TEST_F(PluginFiles, TheImageIsTheViewSavedAsAPngUnderTheWorksName) {
  StartWithWork(21, 21, 1.0, 30);
  gShellFiles.workFileTitle = "part";
  const std::string out = StartFolder() + "view.png";
  Pick(out);
  EXPECT_EQ(Send(IDM_WORK_SAVE_IMAGE), 1);
  ASSERT_EQ(dialogs_->Requests().size(), 1u);
  EXPECT_EQ(dialogs_->Requests()[0].title, "画像保存");
  EXPECT_EQ(dialogs_->Requests()[0].fileName, "part");
  const std::string png = ReadWholeFile(out);
  // The 8-byte signature, the length and type of the first chunk and the image's width and height
  // together take 24 bytes, so a longer file has more than the start of a header.
  ASSERT_GT(png.size(), 24u);
  // Byte 0 of the signature is not a letter, so the comparison starts at 1.
  EXPECT_EQ(png.substr(1, 3), "PNG");

  // From a macro: the name given, ".PNG" added, no dialog.
  gMacroState.macroFileGiven = 1;
  gShellFiles.workFileTitle = StartFolder() + "macro";
  EXPECT_EQ(Send(IDM_WORK_SAVE_IMAGE), 1);
  EXPECT_TRUE(fs::exists(StartFolder() + "macro.PNG"));
  EXPECT_EQ(gMacroState.macroFileGiven, 0);
}

TEST_F(PluginFiles, TheControlPointIsSetInItsDialogOnOkOnly) {
  StartWithWork(21, 21, 1.0, 30);
  gToolPosition.controlPoint[0] = 1;
  gToolPosition.controlPoint[1] = 2;
  gToolPosition.controlPoint[2] = 50;
  // The script is queued before the command, because Send returns only once the dialog has been
  // closed. It fills in X and Z and leaves Y alone, which must therefore keep its 2.
  responder_->dialogs.Queue(155, [](WindowHandle d) {
    TypeDlgItemText(d, 156, "4.5");
    TypeDlgItemText(d, 158, "40");
    ClickDlgButton(d, kIdOk);
  });
  EXPECT_EQ(Send(IDM_RUN_CONTROL_POINT), 1);
  EXPECT_EQ(gToolPosition.controlPoint[0], 4.5);
  EXPECT_EQ(gToolPosition.controlPoint[1], 2);
  EXPECT_EQ(gToolPosition.controlPoint[2], 40);
  responder_->dialogs.Queue(155, [](WindowHandle d) {
    TypeDlgItemText(d, 156, "9");
    ClickDlgButton(d, kIdCancel);
  });
  // The 9 typed before Cancel must not reach the control point.
  EXPECT_EQ(Send(IDM_RUN_CONTROL_POINT), 0);
  EXPECT_EQ(gToolPosition.controlPoint[0], 4.5);
}

// Off, the plug-in's tools give way to the table's; on again, it is asked
// about the program once more.  Its item is checked while it is off.
TEST_F(PluginFiles, TheNcCommunicationSwitchTurnsThePlugInOffAndOn) {
  StartWithWork(11, 11, 1.0, 30);
  LoadTestPlugins({{"nccom_answers", "konccom"}});
  const std::string log = StartFolder() + "plugin.log";
  // Set after the plug-in was loaded, so what it was asked during loading is not in this file and
  // the TOOLF found below comes from the switching.
  setenv("KORVEL_TEST_PLUGIN_LOG", log.c_str(), 1);
  auto checked = [] {
    return (GetMenuState(gShellWindows.mainMenu, IDM_PLUGIN_NCCOM_SWITCH, kMfByCommand) &
            kMfChecked) != 0;
  };
  EXPECT_EQ(gReaderPlugin.konccomEnabled, 1);
  Send(IDM_PLUGIN_NCCOM_SWITCH);
  EXPECT_EQ(gReaderPlugin.konccomEnabled, 0);
  EXPECT_TRUE(checked());
  Send(IDM_PLUGIN_NCCOM_SWITCH);
  EXPECT_EQ(gReaderPlugin.konccomEnabled, 1);
  EXPECT_FALSE(checked());
  EXPECT_NE(ReadWholeFile(log).find("TOOLF"), std::string::npos);
  // TearDown's list does not include this variable, so it is removed here.
  unsetenv("KORVEL_TEST_PLUGIN_LOG");
}

}  // namespace
}  // namespace korvel::test
