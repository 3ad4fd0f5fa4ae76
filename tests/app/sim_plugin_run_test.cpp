// The simulation plug-in run against a recording plug-in with scripted
// results: what the plug-in is handed, move by move and step by step, how
// its results end the run, the refusals before the program is read, and
// that commands reaching the message pump meanwhile wait for the run's end.
#include "app/run/sim_plugin_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/automation/command_line.h"
#include "app/shell/command_ids.h"
#include "run_fixture.h"
#include "settings/controller/controller_tables.h"
#include "settings/ini/startup_settings.h"
#include "settings/plugins/plugin_host.h"

namespace korvel::test {
namespace {

namespace fs = std::filesystem;

class SimPluginRun : public RunFixture {
 protected:
  void TearDown() override {
    RunFixture::TearDown();
    unsetenv("KORVEL_TEST_PLUGIN_LOG");
    unsetenv("KORVEL_TEST_SIM_SCRIPT");
  }

  // Starts with the plug-in in slot 0 and a work of 61 x 61 nodes.
  void StartWith(const char* library = "testplug_sim_record", const char* script = "") {
    log_ = StartFolder() + "plugin.log";
    setenv("KORVEL_TEST_PLUGIN_LOG", log_.c_str(), 1);
    setenv("KORVEL_TEST_SIM_SCRIPT", script, 1);
    StartWithWork(61, 61, 0.5, 30);
    // A folder of its own for every start: a library still mapped is never
    // written over.
    const fs::path folder = fs::path(program_->path()) / ("plugins" + std::to_string(++starts_));
    fs::create_directory(folder);
    fs::copy_file(fs::path(KORVEL_TEST_PLUGIN_DIR) / (std::string(library) + ".so"),
                  folder / PluginFileName("kosim"));
    LoadPlugins(folder.string());
    InitPluginsAndMenus(window_, gShellWindows.mainMenu, 0);
    ASSERT_EQ(gPluginTable.families[kPluginSim].count, 1);
    std::remove(log_.c_str());
  }

  void RunPlugin() {
    SendMessage(window_, kWmCommand, IDM_PLUGIN_SIMULATION_1, 0);
    EXPECT_EQ(gCuttingMode, 0);
  }

  // The calls the plug-in recorded, as "ENTRY args".
  std::vector<std::string> Calls() const {
    std::vector<std::string> out;
    std::istringstream in(ReadWholeFile(log_));
    std::string line;
    while (std::getline(in, line)) {
      // Loading and naming lines carry the library's file name first.
      if (line.rfind("libkosim.so ", 0) == 0) line = line.substr(12);
      out.push_back(line);
    }
    return out;
  }
  std::vector<std::string> CutCalls() const {
    std::vector<std::string> out;
    for (const std::string& c : Calls())
      if (c.rfind("CUTWORK", 0) == 0) out.push_back(c);
    return out;
  }
  bool Called(const std::string& entry) const {
    for (const std::string& c : Calls())
      if (c.rfind(entry, 0) == 0) return true;
    return false;
  }

  std::string log_;
  int starts_ = 0;
};

std::string Cut(int line, int motion, double fx, double fy, double fz, double tx, double ty,
                double tz, int plane = 17) {
  char buf[200];
  std::snprintf(buf, sizeof buf, "CUTWORK %d %d %.3f %.3f %.3f %.3f %.3f %.3f %d", line, motion, fx,
                fy, fz, tx, ty, tz, plane);
  return buf;
}

TEST_F(SimPluginRun, TheWorkAndTheToolAreHandedOverAndThePluginCutsTheLiveWork) {
  StartWith();
  Program("line.nc", "G90 G00 X10. Y10. Z35.\nG01 Z29. F500.\nX20.\n");
  RunPlugin();
  const std::vector<std::string> calls = Calls();
  ASSERT_GE(calls.size(), 5u);
  EXPECT_EQ(calls[0], "PARAMETER 1");
  EXPECT_EQ(calls[1], "PATHTYPE");
  EXPECT_EQ(calls[2], "GETWORK 30 30 30 0 0 0 0.5 61 61");
  EXPECT_EQ(calls[3], "START 1");
  char tool[120];
  std::snprintf(tool, sizeof tool, "GETTOOL %d %g %g %g %d", gActiveTool.tool.type,
                gActiveTool.tool.D, gActiveTool.tool.R, gActiveTool.tool.h, gActiveTool.activePen);
  EXPECT_EQ(calls[4], tool);
  EXPECT_EQ(calls.back(), "END");
  // The plunge (Z only) in one step, the line whole.
  // The rapid and the line whole, the plunge (Z only) in one step.
  EXPECT_EQ(CutCalls(), (std::vector<std::string>{Cut(1, 0, 0, 0, 50, 10, 10, 35),
                                                  Cut(2, 1, 10, 10, 35, 10, 10, 29),
                                                  Cut(3, 1, 10, 10, 29, 20, 10, 29)}));
  EXPECT_EQ(Height(40, 20), 29.0f) << "the plug-in lowered the node at the line's end";
  EXPECT_EQ(gWorkState, 2);
}

TEST_F(SimPluginRun, ALengthOffsetCancelledUnderKeepLeavesTheToolWhereItIs) {
  StartWith();
  gControllerSettings.g49Mode = 1;
  gToolOffsetTables.hValue[1] = 5;
  gToolOffsetTables.hWear[1] = 0;
  Program("keep.nc", "G90 G00 X10. Y10. Z35.\nG43 H1 G01 Z24. F500.\nG49\nX20.\n");
  RunPlugin();
  // The cancel hands nothing over; the line after it stays at 29.
  EXPECT_EQ(CutCalls(), (std::vector<std::string>{Cut(1, 0, 0, 0, 50, 10, 10, 35),
                                                  Cut(2, 1, 10, 10, 35, 10, 10, 29),
                                                  Cut(4, 1, 10, 10, 29, 20, 10, 29)}));
}

TEST_F(SimPluginRun, AShortLineIsSteppedFromThePreviousPoint) {
  StartWith();
  gPitchSettings.movePitch = 0.3;
  // 0.08 in X and Y, and 1 down: length 1.0064, four steps.
  Program("short.nc", "G90 G00 X10. Y10. Z30.\nG01 X10.08 Y10.08 Z29. F500.\n");
  RunPlugin();
  const std::vector<std::string> cuts = CutCalls();
  ASSERT_EQ(cuts.size(), 5u) << "the rapid whole, then ceil(L / pitch) steps";
  EXPECT_EQ(cuts[1], Cut(2, 1, 10, 10, 30, 10.02, 10.02, 29.75));
  EXPECT_EQ(cuts[4], Cut(2, 1, 10.06, 10.06, 29.25, 10.08, 10.08, 29));
}

TEST_F(SimPluginRun, ArcsComeWholeWithoutAPathTypeAndAsStepsWhenRefused) {
  const char* program = "G90 G00 X15. Y10. Z29.\nG03 X5. Y10. I-5. J0. F500.\n";
  StartWith("testplug_sim_record_arcs");
  Program("arc.nc", program);
  RunPlugin();
  EXPECT_FALSE(Called("PATHTYPE"));
  std::vector<std::string> cuts = CutCalls();
  ASSERT_EQ(cuts.size(), 2u);
  EXPECT_EQ(cuts[1], Cut(2, 3, 15, 10, 29, 5, 10, 29));
  EndStart();

  StartWith("testplug_sim_record", "arcs=0,1,1");
  Program("arc.nc", program);
  RunPlugin();
  cuts = CutCalls();
  // Half a circle of radius 5 at a pitch of 0.5: 32 steps of motion 1.
  ASSERT_EQ(cuts.size(), 33u);
  for (std::size_t k = 1; k < cuts.size(); ++k) EXPECT_EQ(cuts[k].substr(0, 12), "CUTWORK 2 1 ");
  EXPECT_TRUE(cuts.back().ends_with(" 5.000 10.000 29.000 17")) << cuts.back();
}

TEST_F(SimPluginRun, ANegativeResultShowsTheRunResultOfItsCode) {
  StartWith("testplug_sim_record", "cut=1,-3");
  Program("alarm.nc", "G90 G00 X10. Y10. Z35.\nG01 Z29. F500.\nX20.\nX30.\n");
  const double start[3] = {0, 0, 50};  // where the tool stood when the run began
  responder_->Queue(kIdOk);
  RunPlugin();
  auto boxes = responder_->Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "有効刃長を越えて切削しました");
  EXPECT_EQ(CutCalls().size(), 2u) << "the run ends at the refused call";
  EXPECT_TRUE(Called("END"));
  for (int a = 0; a < 3; ++a) EXPECT_EQ(gToolPosition.controlPoint[a], start[a]) << a;
}

TEST_F(SimPluginRun, AToolAndHolderOfGarbageAreNotTaken) {
  StartWith("testplug_sim_record_garbage");
  const ToolRecord before = gActiveTool.tool;
  const int pen = gActiveTool.activePen;
  Program("line.nc", "G90 G00 X10. Y10. Z35.\nG01 Z29. F500.\n");
  RunPlugin();
  EXPECT_EQ(gActiveTool.tool.type, before.type);
  EXPECT_EQ(gActiveTool.tool.D, before.D);
  EXPECT_EQ(gActiveTool.activePen, pen);
  EXPECT_LE(gActiveTool.arbor.stepCount, kArborMaxSteps);
  EXPECT_GE(gActiveTool.arbor.form, 0);
  EXPECT_LE(gActiveTool.arbor.form, 2);
  EXPECT_EQ(CutCalls().size(), 2u) << "the run went on with the tool it had";
}

TEST_F(SimPluginRun, AResultOf0StopsTheRunWithoutAMessage) {
  StartWith("testplug_sim_record", "cut=1,0");
  Program("stop.nc", "G90 G00 X10. Y10. Z35.\nG01 Z29. F500.\nX20.\nX30.\n");
  RunPlugin();
  EXPECT_EQ(CutCalls().size(), 2u);
  EXPECT_TRUE(responder_->Boxes().empty());
  EXPECT_TRUE(Called("END"));
  EXPECT_EQ(gToolPosition.controlPoint[2], 29.0) << "the tool stays where the run stopped";
}

TEST_F(SimPluginRun, AProgramWithoutItsStartCodeEndsWithCode3AndTheEndCall) {
  StartWith();
  gControllerSettings.endOfRecordChar = '%';
  Program("nostart.nc", "G90 G00 X10. Y10. Z35.\nG01 Z29. F500.\n");
  responder_->Queue(kIdOk);
  RunPlugin();
  auto boxes = responder_->Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "開始コード(%)が見つかりません!");
  EXPECT_TRUE(CutCalls().empty());
  EXPECT_TRUE(Called("END"));
}

TEST_F(SimPluginRun, RefusalsEndTheCommandBeforeTheProgramIsRead) {
  struct Case {
    const char* script;
    bool work, start, end;
  } cases[] = {
      {"parameter=0", false, false, false},
      {"work=0", true, false, false},
      {"start=0", true, true, true},
  };
  for (const Case& c : cases) {
    StartWith("testplug_sim_record", c.script);
    Program("line.nc", "G90 G00 X10. Y10. Z35.\nG01 Z29. F500.\n");
    RunPlugin();
    EXPECT_EQ(Called("GETWORK"), c.work) << c.script;
    EXPECT_EQ(Called("START"), c.start) << c.script;
    EXPECT_EQ(Called("END"), c.end) << c.script;
    EXPECT_TRUE(CutCalls().empty()) << c.script;
    EXPECT_EQ(gRunState.handlerActive, 0);
    EXPECT_EQ(gSimPluginRun.active, 0);
    EndStart();
  }
}

TEST_F(SimPluginRun, AProgramThatCannotBeOpenedEndsBeforeAnyPluginCall) {
  StartWith();
  gShellFiles.ncFilePath = StartFolder() + "gone.nc";
  responder_->Queue(kIdOk);
  RunPlugin();
  EXPECT_TRUE(Calls().empty());
  ASSERT_EQ(responder_->Boxes().size(), 1u);
  EXPECT_EQ(responder_->Boxes()[0].caption, "NCデータが存在しません");
}

// Input that reaches the message pump while the plug-in holds the work
// waits for the run's end; the abort key ends the run.
class PumpedInput : public SimPluginRun {
 protected:
  static inline int backupsDuringRun = 0, backups = 0;
  void StartPumping() {
    StartWith();
    gShellRunState.messagePumpEnabled = 1;
    gOsVersion.build = 19041;
    gDefineSettings.imeVersionNew = 1;
    backupsDuringRun = backups = 0;
    gRunOutputHooks.saveWorkBackup = [] {
      ++backups;
      if (gSimPluginRun.active) ++backupsDuringRun;
    };
    Program("line.nc", "G90 G00 X10. Y10. Z35.\nG01 Z29. F500.\nX20.\nX30.\n");
    // Every clock reading 4 s later: the pump takes a message at every move.
    advance_ = true;
  }
};

TEST_F(PumpedInput, ACommandArrivingDuringThePluginRunRunsAfterIt) {
  StartPumping();
  PostMessage(window_, kWmCommand, IDM_RUN_RESULT, 0);
  SendMessage(window_, kWmCommand, IDM_PLUGIN_SIMULATION_1, 0);
  // The cutting run starts where the plug-in left the tool, in the work.
  responder_->Queue(kIdOk);
  EXPECT_EQ(backupsDuringRun, 1) << "only the plug-in run's own backup";
  EXPECT_EQ(CutCalls().size(), 4u);
  EXPECT_EQ(gCuttingMode, 0);
  Drive();
  ProcessPendingEvents();
  Drive();
  EXPECT_EQ(backups, 2) << "the cutting run came after";
}

TEST_F(PumpedInput, TheAbortKeyEndsThePluginRunBeforeItsNextMove) {
  StartPumping();
  gCommandLineBatch.batchErrorExit = 1;
  gShellRunState.batchExitCode = 0;
  PostMessage(window_, kWmKeyDown, static_cast<WParam>(gDefineSettings.abortKey), 0);
  SendMessage(window_, kWmCommand, IDM_PLUGIN_SIMULATION_1, 0);
  EXPECT_EQ(gCuttingMode, 0);
  EXPECT_LT(CutCalls().size(), 4u);
  EXPECT_TRUE(Called("END"));
  EXPECT_EQ(gShellRunState.batchExitCode, -1);
  gCommandLineBatch.batchErrorExit = 0;
}

}  // namespace
}  // namespace korvel::test
