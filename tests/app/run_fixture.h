// Cutting runs as the window sees them: korvel started on the offscreen
// platform with the sample set-up, a stock work, the run command sent and
// the run timer's ticks delivered until the run has ended.  The shell's
// clock is the test's: constant (one slice) or one millisecond later at
// every reading (a slice break before every move and step).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/run/run_services.h"
#include "app/shell/command_ids.h"
#include "app/shell/run_state.h"
#include "app/shell/shell_state.h"
#include "nc/interpreter_state.h"
#include "nc/nc_errors.h"
#include "nc/nc_services.h"
#include "settings/controller/controller_reader.h"
#include "settings/ini/define_settings.h"
#include "settings/services/run_state.h"
#include "settings/services/shell_services.h"
#include "settings/tools/active_tool.h"
#include "settings/tools/tool_table.h"
#include "shell_fixture.h"
#include "view/view_state.h"
#include "work/run_shared.h"
#include "work/work_model.h"

namespace korvel::test {

// The heights, attribute bytes and line numbers of the work.
struct WorkSnapshot {
  std::vector<float> heights;
  std::vector<std::uint8_t> attributes;
  std::vector<std::int32_t> lines;
  friend bool operator==(const WorkSnapshot&, const WorkSnapshot&) = default;
};

inline WorkSnapshot TakeWork() {
  WorkSnapshot s;
  const std::uint64_t n = gWorkGrid.nodeCount;
  s.heights.assign(gWorkHeights.current, gWorkHeights.current + n);
  s.attributes.assign(gWorkAttributes.current, gWorkAttributes.current + n);
  if (gCutLineNumbers.data()) s.lines.assign(gCutLineNumbers.data(), gCutLineNumbers.data() + n);
  return s;
}

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

class RunFixture : public ShellStart {
 protected:
  static inline std::int64_t now_ = 0;
  static inline bool advance_ = false;
  static std::int64_t Clock() { return advance_ ? ++now_ : now_; }

  void SetUp() override {
    ShellStart::SetUp();
    now_ = 1000000;
    advance_ = false;
    SetShellClock(&Clock);
  }
  void TearDown() override {
    SetShellClock(nullptr);
    ShellStart::TearDown();
  }

  // Starts korvel with a stock work of nx x ny nodes from the origin and
  // the sample tool table's tool current 20 above its top at (0, 0).
  void StartWithWork(int nx, int ny, double pitch, double top, int tool = 2) {
    Start();
    ASSERT_TRUE(window_);
    SetWorkGrid(nx, ny, pitch);
    gWorkBox.originX = gWorkBox.originY = 0;
    gWorkBox.bottomZ = 0;
    gWorkBox.topZ = top;
    gWorkBox.maxX = (nx - 1) * pitch;
    gWorkBox.maxY = (ny - 1) * pitch;
    ASSERT_EQ(AllocateWorkArrays(1), 1);
    gWorkArraysAllocated = 1;
    gWorkMarksState = 0;
    gWorkState = 0;
    ResetWorkHeights();
    ClearCutLineNumbers();
    ClearWorkAttributes();
    gPitchSettings.movePitch = pitch;
    gDefineSettings.soundEnabled = 0;
    SelectTool(tool);
    gToolPosition.controlPoint[0] = gToolPosition.controlPoint[1] = 0;
    gToolPosition.controlPoint[2] = top + 20;
  }

  // Ends this start of korvel; the next StartWithWork starts it anew in the
  // same folder with the clock constant again.
  void EndStart() {
    Shutdown();
    advance_ = false;
    resumptions_ = 0;
  }

  void SelectTool(int tool) {
    gCurrentToolNumber = gPreparedToolNumber = tool;
    ASSERT_EQ(SelectCurrentTool(tool, 1, 0.0), 1);
    ASSERT_EQ(SelectCurrentTool(tool, 0, gWorkGrid.gridPitch), 1);
  }

  std::string Program(const std::string& name, const std::string& text) {
    std::string path = StartFolder() + name;
    std::ofstream(path, std::ios::binary) << text;
    gShellFiles.ncFilePath = path;
    return path;
  }

  // Slice breaks before every move and step from here on.
  void SliceEverything() {
    advance_ = true;
    gRunState.sliceLengthByWindow = gRunState.runSliceLength = 0;
    gRunState.idleResumeBudget = 1 << 30;
  }

  // Sends the run command and carries the run through its slices; returns
  // when it has ended or stands still (stopped or waiting).
  void Run(int id = IDM_RUN_RESULT) {
    SendMessage(window_, kWmCommand, static_cast<WParam>(id), 0);
    Drive();
  }

  // Delivers the run timer while the run is between slices.
  void Drive() {
    for (int k = 0; k < 10000000 && gCuttingMode != 0; ++k) {
      ProcessPendingEvents();
      if (gCuttingMode == 0) break;
      if (gRunState.runSliceBreak) {
        ++resumptions_;
        SendMessage(window_, kWmTimer, kRunTickTimer, 0);
      } else if (!gRunState.handlerActive) {
        ProcessPendingEvents();
        if (!gRunState.runSliceBreak && gRunPaused) return;
      }
    }
  }

  float Height(int ix, int iy) const {
    return gWorkHeights.current[static_cast<std::uint64_t>(iy) * gWorkGrid.nx + ix];
  }

  int resumptions_ = 0;
};

// The distance of (x, y) to a polyline.
inline double DistanceToPath(double x, double y, const std::vector<std::pair<double, double>>& p) {
  double best = 1e300;
  for (std::size_t k = 0; k + 1 < p.size(); ++k) {
    double ax = p[k].first, ay = p[k].second, bx = p[k + 1].first, by = p[k + 1].second;
    double dx = bx - ax, dy = by - ay;
    double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((x - ax) * dx + (y - ay) * dy) / len2 : 0;
    t = std::fmax(0, std::fmin(1, t));
    double ex = ax + t * dx - x, ey = ay + t * dy - y;
    best = std::fmin(best, std::sqrt(ex * ex + ey * ey));
  }
  return best;
}

}  // namespace korvel::test
