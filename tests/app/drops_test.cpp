// Files dropped on the main window through the layer's drag and drop: the
// commands sent, in their order, and what each left behind.
#include "app/input/drops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/automation/batch_thread.h"
#include "app/automation/command_line.h"
#include "app/automation/macro_file.h"
#include "app/shell/command_ids.h"
#include "app/start/startup.h"
#include "run_fixture.h"
#include "settings/files/definition_files.h"
#include "settings/ini/color_settings.h"
#include "view/view_state.h"
#include "work/dmf_file.h"
#include "work/reference_model.h"

namespace korvel::test {
namespace {

namespace fs = std::filesystem;

// A global, because the observer is a plain function pointer and cannot carry a fixture with it.
std::vector<int> gSent;
void Record(int id) {
  gSent.push_back(id);
}

class Drops : public RunFixture {
 protected:
  void SetUp() override {
    // Set before the base fixture starts anything, as the message captions checked below are the
    // English ones.
    english_ = true;
    RunFixture::SetUp();
    gSent.clear();
    SetDropCommandObserver(&Record);
  }
  void TearDown() override {
    // Taken out before the base teardown, so commands sent while closing are not recorded.
    SetDropCommandObserver(nullptr);
    RunFixture::TearDown();
  }

  std::string Copy(const std::string& from, const std::string& to) {
    fs::copy_file(StartFolder() + from, StartFolder() + to, fs::copy_options::overwrite_existing);
    return StartFolder() + to;
  }

  // A work on disk, written from a stock work.
  std::string WorkFile(const std::string& name) {
    // Writes the work now in memory, so a test needs StartWithWork before it can call this.
    std::string path = StartFolder() + name;
    EXPECT_EQ(WriteDmfFile(path), 1);
    return path;
  }

  // Drops at one fixed point of the window with the given key flags, then handles pending events,
  // so the commands and their effects are there to check on return.
  void Drop(const std::vector<std::string>& files, unsigned keys = 0) {
    ASSERT_TRUE(SimulateFileDrop(window_, files, 30, 30, keys));
    ProcessPendingEvents();
  }
};

TEST_F(Drops, DefinitionsTheWorkAndTheProgramLoadInTheirOrderWhateverTheDropOrder) {
  StartWithWork(41, 31, 2.0, 50.0);
  const std::string nc = Copy("part.nc", "prog.nc"), ttl = Copy("atc.ttl", "tools.ttl"),
                    ctl = Copy("hanuc.ctl", "ctrl.ctl"), dmf = WorkFile("work.dmf");
  // Three different orders of the same four files must all give controller, tool table, work and
  // program.
  const std::vector<std::vector<std::string>> orders = {
      {nc, ttl, ctl, dmf}, {dmf, ctl, ttl, nc}, {ttl, nc, dmf, ctl}};
  for (const auto& order : orders) {
    // Cleared for each order, otherwise the second drop would be compared with eight commands.
    gSent.clear();
    Drop(order);
    EXPECT_EQ(gSent, (std::vector<int>{IDM_FILE_CONTROLLER, IDM_FILE_TOOL_TABLE, IDM_WORK_LOAD,
                                       IDM_NC_SELECT}));
    EXPECT_EQ(gDefinitionFileState.entries[kDefTtl].path, ttl);
    EXPECT_EQ(gDefinitionFileState.entries[kDefCtl].path, ctl);
    EXPECT_EQ(gShellFiles.workFilePath, dmf);
    EXPECT_EQ(gShellFiles.ncFilePath, nc);
    // The marker must be back at 0 after each drop, or it would still be set when the next one
    // begins.
    EXPECT_EQ(gShellFiles.dropWorkLoaded, 0);
    EXPECT_EQ(gMacroState.macroFileGiven, 0);
  }
}

TEST_F(Drops, AColourFileBecomesTheColoursInForce) {
  StartWithWork(41, 31, 2.0, 50.0);
  const std::string ctc = StartFolder() + "mine.ctc";
  fs::copy_file(KORVEL_TEST_DATA_DIR "/settings/colors.ctc", ctc);
  gViewRedrawRequest = 0;
  Drop({ctc});
  // A colour file sends no command; its colours are in force as soon as the drop is handled.
  EXPECT_TRUE(gSent.empty());
  EXPECT_EQ(gActiveColors.slots[kColorCutPath], MakeColor(1, 2, 3));
  EXPECT_EQ(gActiveColors.slots[kColorBackground], MakeColor(255, 255, 255));
}

TEST_F(Drops, OnlyTheFirstFileOfEachKindIsTaken) {
  StartWithWork(41, 31, 2.0, 50.0);
  // The capital extension is deliberate: b.DMF counts as a work like a.dmf, and being first in the
  // list it is the one taken.
  const std::string a = WorkFile("a.dmf"), b = WorkFile("b.DMF");
  // A .txt file counts as a program too, so notes.txt comes before first.nc and wins.
  const std::string nc = Copy("part.nc", "first.nc"), text = Copy("part.nc", "notes.txt");
  Drop({b, text, a, nc});
  EXPECT_EQ(gSent, (std::vector<int>{IDM_WORK_LOAD, IDM_NC_SELECT}));
  EXPECT_EQ(gShellFiles.workFilePath, b);
  EXPECT_EQ(gShellFiles.ncFilePath, text);
}

TEST_F(Drops, AWorkDroppedWithControlBecomesTheBasicModelOnlyOverAWork) {
  StartWithWork(41, 31, 2.0, 50.0);
  const std::string dmf = WorkFile("model.dmf");
  const std::string before = gShellFiles.workFilePath;
  Drop({dmf}, kMkControl);
  EXPECT_EQ(gSent, std::vector<int>{IDM_WORK_BASIC_MODEL});
  EXPECT_EQ(gBasicModelPath, dmf);
  // The model is kept apart from the work: its path is stored, and the work's own path stays as it
  // was.
  EXPECT_EQ(gShellFiles.workFilePath, before);
  EndStart();

  // Without a work the file is left alone.
  Start();
  gSent.clear();
  // Emptied by hand, because the first half of the test left the model's path in this global.
  gBasicModelPath.clear();
  Drop({dmf}, kMkControl);
  EXPECT_TRUE(gSent.empty());
  EXPECT_TRUE(gBasicModelPath.empty());
}

TEST_F(Drops, NothingLoadsWhileARunOrAWorkerIsBusy) {
  StartWithWork(41, 31, 2.0, 50.0);
  const std::string ttl = Copy("atc.ttl", "busy.ttl");
  const std::string macro = StartFolder() + "busy.mac";
  std::ofstream(macro) << "SET_INTERFERENCE_CHECK SSSS\n";
  // The two busy states are set one after the other, never together, so each must block the drop
  // on its own.
  gCuttingMode = 1;
  Drop({ttl, macro});
  gCuttingMode = 0;
  gShellRunState.workerOperationActive = 1;
  Drop({ttl, macro});
  gShellRunState.workerOperationActive = 0;
  EXPECT_TRUE(gSent.empty());
  // The macro must be refused as well as the table, so no thread may have been started for it.
  EXPECT_FALSE(DropMacroThreadActive());
  EXPECT_NE(gDefinitionFileState.entries[kDefTtl].path, ttl);
}

TEST_F(Drops, AFolderAndAnOverlongNameAreRefusedWithAMessage) {
  Start();
  // The folder bears a program's extension, so judging by the name alone would take it for an NC
  // file.
  fs::create_directories(StartFolder() + "programs.nc");
  // Never created on disk; the name is refused for its length. Two answers are queued, one for
  // each message.
  std::string longName = StartFolder() + std::string(1980, 'n') + ".nc";
  responder_->Queue(kIdOk);
  responder_->Queue(kIdOk);
  Drop({StartFolder() + "programs.nc", longName});
  EXPECT_TRUE(gSent.empty());
  auto boxes = responder_->Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].caption, "A folder cannot be loaded.");
  EXPECT_EQ(boxes[1].caption, "The file name is too long.");
}

TEST_F(Drops, AnEmptyWorkFileIsReportedByItsLoad) {
  StartWithWork(41, 31, 2.0, 50.0);
  const std::string empty = StartFolder() + "empty.dmf";
  std::ofstream(empty).close();
  responder_->Queue(kIdOk);
  Drop({empty});
  // Being empty does not stop the drop: the load command is sent, and the load itself reports the
  // file in one message.
  EXPECT_EQ(gSent, std::vector<int>{IDM_WORK_LOAD});
  EXPECT_EQ(responder_->Boxes().size(), 1u);
  // The work in memory is still the one before.
  EXPECT_EQ(gWorkGrid.nx, 41);
}

TEST_F(Drops, ADroppedMacroRunsOnceAtATime) {
  StartWithWork(41, 31, 2.0, 50.0);
  const std::string slow = StartFolder() + "slow.mac";
  // The sleep keeps this macro running while the second file is dropped. SSSS ends in mode 2 and
  // YYYY in mode 1, so the setting shows which macro ran last.
  std::ofstream(slow) << "SLEEP 400\nSET_INTERFERENCE_CHECK SSSS\n";
  const std::string other = StartFolder() + "other.mac";
  std::ofstream(other) << "SET_INTERFERENCE_CHECK YYYY\n";
  Drop({slow});
  ASSERT_TRUE(DropMacroThreadActive());
  Drop({other});  // ignored: the first still runs
  // Events must be handled while waiting, as the macro runs on a thread of its own beside the
  // window.
  while (DropMacroThreadActive()) {
    ProcessPendingEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // Mode 2 and the path of the slow macro show that the second drop was ignored and not put in a
  // queue.
  EXPECT_EQ(gDefineSettings.toolInterferenceMode, 2);
  EXPECT_EQ(gCommandLineBatch.macroFilePath, slow);
  Drop({other});
  while (DropMacroThreadActive()) {
    ProcessPendingEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // The file refused before now runs, so it was the timing and not its content that kept it out.
  EXPECT_EQ(gDefineSettings.toolInterferenceMode, 1);
}

TEST_F(Drops, AMacroWaitsUntilTheCommandLinesMacroHasEnded) {
  const std::string first = StartFolder() + "first.mac";
  std::ofstream(first) << "SLEEP 400\nSET_INTERFERENCE_CHECK SSSS\n";
  const std::string dropped = StartFolder() + "dropped.mac";
  std::ofstream(dropped) << "SET_INTERFERENCE_CHECK YYYY\n";
  // Given at the start like a command line argument, this macro runs on the batch thread and not
  // on that of a drop.
  Start(first);
  auto pumpWhile = [](auto busy) {
    // Gives up after a minute, so a thread that never ends shows as a failed check instead of a
    // hanging test.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (busy() && std::chrono::steady_clock::now() < deadline) {
      ProcessPendingEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  };
  // Waits until the macro has really begun; a drop before that would not test the overlap.
  pumpWhile([] { return !gMacroState.running; });
  ASSERT_TRUE(BatchThreadRunning());
  Drop({dropped});
  EXPECT_FALSE(DropMacroThreadActive());
  pumpWhile([] { return BatchThreadRunning(); });
  // Still the value of the first macro: the file dropped meanwhile was not kept for later, so it
  // has to be dropped again.
  EXPECT_EQ(gDefineSettings.toolInterferenceMode, 2);
  Drop({dropped});
  pumpWhile([] { return DropMacroThreadActive(); });
  EXPECT_EQ(gDefineSettings.toolInterferenceMode, 1);
  EXPECT_FALSE(BatchThreadCreated());
}

}  // namespace
}  // namespace korvel::test
