// The work, tool and settings a benchmark run of the shell starts from: the
// 2001 x 2001 grid of the benchmark programs, fresh, with tool 1 at Z 50 and
// the run silent without display.
#pragma once

#include <fstream>
#include <string>

#include "app/automation/command_line.h"
#include "app/shell/shell_state.h"
#include "settings/controller/controller_reader.h"
#include "settings/ini/define_settings.h"
#include "settings/services/run_state.h"
#include "settings/services/shell_services.h"
#include "settings/tools/active_tool.h"
#include "settings/tools/tool_table.h"
#include "work/run_shared.h"
#include "work/work_model.h"

namespace korvel::bench {

// The process's peak resident memory so far, in kB (its high-water mark:
// it grows over the benchmarks run before in the same process).
inline long PeakMemoryKb() {
  std::ifstream f("/proc/self/status");
  std::string key;
  while (f >> key) {
    if (key == "VmHWM:") {
      long kb = 0;
      f >> kb;
      return kb;
    }
    std::getline(f, key);
  }
  return 0;
}

inline void FreshRunWork(const std::string& programPath, double pitch) {
  SetWorkGrid(2001, 2001, pitch);
  gWorkBox.originX = gWorkBox.originY = 0;
  gWorkBox.bottomZ = -20;
  gWorkBox.topZ = 0;
  gWorkBox.maxX = gWorkBox.maxY = 100;
  AllocateWorkArrays(1);
  gWorkArraysAllocated = 1;
  gWorkState = 0;
  ResetWorkHeights();
  ClearCutLineNumbers();
  ClearWorkAttributes();
  gPitchSettings.movePitch = pitch;
  gControllerSettings.endOfRecordChar = '%';
  gCurrentToolNumber = 1;
  SelectCurrentTool(1, 1, 0.0);
  SelectCurrentTool(1, 0, pitch);
  gToolPosition.controlPoint[0] = gToolPosition.controlPoint[1] = 0;
  gToolPosition.controlPoint[2] = 50;
  gShellFiles.ncFilePath = programPath;
  gShellShared.noDisplayMode = 1;
  gCutRunState.mainWindowIconic = 1;
  gCommandLineBatch.runMode = 5;
}

}  // namespace korvel::bench
