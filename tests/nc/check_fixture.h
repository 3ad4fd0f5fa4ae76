// Runs small NC programs through the check pass, on a machine whose rapid
// rates, accelerations and tool change time the tests can read off, with a
// few tools in the table.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "nc/block_reader.h"
#include "nc/check_pass.h"
#include "nc/cutting_time.h"
#include "nc/interpreter_state.h"
#include "nc/nc_errors.h"
#include "nc/run_statistics.h"
#include "settings/controller/controller_reader.h"
#include "settings/ini/define_settings.h"
#include "settings/machine/machine_reader.h"
#include "settings/services/nc_shared.h"
#include "settings/services/run_state.h"
#include "settings/tools/active_tool.h"
#include "settings/tools/tool_table.h"
#include "support/program_start.h"
#include "support/temp_dir.h"

namespace korvel::test {

class CheckPassTest : public ProgramStart {
 protected:
  void Restart() override {
    ProgramStart::Restart();
    gControllerSettings.decimalPointMode = 3;  // numbers as written
    MachineSettings& m = gMachineSettings;
    for (int a = 0; a < 3; ++a) {
      m.axisRapidRates[a] = 10000;
      m.axisRapidAccelerations[a] = 0.2f;
      m.axisAccelerations[a] = 0.1f;
    }
    m.toolChangeTime = 5;
    m.atcType = kAtcDirect;
    ASSERT_EQ(AllocToolTable(300), 1);
    for (int t = 1; t <= 300; ++t) DefineFlatTool(t, 10);
    gCurrentToolNumber = gPreparedToolNumber = 1;
    SelectCurrentTool(1, 0, 0);
  }

  static void DefineFlatTool(int slot, float diameter) {
    ToolRecord& t = gToolTable.tools[slot];
    t.defined = 1;
    t.type = kToolFlat;
    t.D = diameter;
    t.h = 40;
  }

  // Runs the check pass over the program text in the given mode, the tool
  // standing at start_ (the pass leaves it at the program's end).
  void Check(const std::string& text, int mode = kCheckData) {
    for (int a = 0; a < 3; ++a) gToolPosition.controlPoint[a] = start_[a];
    const std::string path = dir_.Write("prog.nc", text);
    ASSERT_EQ(SetNcProgramPath(path), 1);
    gCheckPassMode = mode;
    RunNcDataCheck(nullptr);
  }

  static const RunStatistics& S() { return gRunStatistics; }

  double start_[3] = {0, 0, 0};
  TempDir dir_;
};

}  // namespace korvel::test
