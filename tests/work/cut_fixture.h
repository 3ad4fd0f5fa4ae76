// A small work and hand-made tools for the cutting tests: the tool geometry
// is written from the closed forms of each shape, so the tests compare the
// kernels with geometry, not with the tool selection.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "settings/ini/define_settings.h"
#include "settings/machine/machine_reader.h"
#include "settings/services/nc_shared.h"
#include "settings/services/run_state.h"
#include "settings/services/settings_state.h"
#include "settings/tools/active_tool.h"
#include "settings/tools/tool_table.h"
#include "support/program_start.h"
#include "support/recorders.h"
#include "work/cut_step.h"
#include "work/cut_workers.h"
#include "work/run_shared.h"
#include "work/work_model.h"
#include "work/work_state.h"

namespace korvel::test {

// A stock work of nx x ny nodes from the origin, top z at topZ.
inline void DefineWork(int nx, int ny, double pitch, double topZ, double bottomZ = -50) {
  SetWorkGrid(nx, ny, pitch);
  gWorkBox.originX = 0;
  gWorkBox.originY = 0;
  gWorkBox.bottomZ = bottomZ;
  gWorkBox.topZ = topZ;
  gWorkBox.maxX = (nx - 1) * pitch;
  gWorkBox.maxY = (ny - 1) * pitch;
  ASSERT_EQ(AllocateWorkArrays(1), 1);
  gWorkArraysAllocated = 1;
  gWorkMarksState = 0;
  gWorkState = 0;
  ResetWorkHeights();
  ClearCutLineNumbers();
  ClearWorkAttributes();
}

// The geometry shared by the rotationally simple tools (no side angle, length
// kind 1 so that the shank is the cutter's top radius, no holder).
inline void SetPlainTool(int type, double D, double R, double h) {
  ActiveTool& t = gActiveTool;
  t = ActiveTool{};
  t.tool.defined = 1;
  t.tool.type = type;
  t.tool.D = static_cast<float>(D);
  t.tool.R = static_cast<float>(R);
  t.tool.h = static_cast<float>(h);
  t.length.kind = kLength1;
  t.length.L[0] = 50;
  t.activePen = 3;
  t.activePenCode = kPenCodeTable[3];
  ActiveToolGeometry& g = t.geometry;
  const double r0 = D / 2;
  g.cornerRadius = R;
  g.cornerRadiusSq = R * R;
  const bool ballLike = std::fabs(r0 - R) < 0.001;
  g.bottomTangentRadius = (type == kToolBall || ballLike) ? 0 : r0 - R;
  g.bottomTangentRadiusSq = g.bottomTangentRadius * g.bottomTangentRadius;
  g.cornerCentreRadius = g.bottomTangentRadius;
  g.cornerCentreHeight = R;
  g.sideLineOffset = R;
  g.sideTangentRadius = r0;
  g.sideTangentRadiusSq = r0 * r0;
  g.upperRadius = g.shankRadius = g.neckTopRadius = g.outerRadius = r0;
  g.upperRadiusSq = g.shankRadiusSq = g.neckTopRadiusSq = g.outerRadiusSq = r0 * r0;
  g.cuttingRadiusSq = r0 * r0;
  g.clearedUpperRadius = r0;
  g.arborStepTop[0] = g.assemblyTop = 50;
  g.gridUpperRadius = g.gridNeckRadius = g.gridShankRadius = r0;
}

inline void SetBall(double radius, double h = 30) {
  SetPlainTool(kToolBall, 2 * radius, radius, h);
}
inline void SetFlat(double radius, double h = 30) {
  SetPlainTool(kToolFlat, 2 * radius, 0, h);
}
inline void SetBull(double D, double R, double h = 30) {
  SetPlainTool(kToolBull, D, R, h);
}

// Gives the flat tool a LENGTH2 shank: shoulder from L2 over L3 up to the
// shank radius rs, tool length L1; and optionally an ARBOR holder of one
// cylinder.
inline void AddShank(double L1, double L2, double L3, double rs) {
  ActiveTool& t = gActiveTool;
  ActiveToolGeometry& g = t.geometry;
  t.length.kind = kLength2;
  t.length.L[0] = static_cast<float>(L1);
  t.length.L[1] = static_cast<float>(L2);
  t.length.L[2] = static_cast<float>(L3);
  t.length.L[5] = static_cast<float>(2 * rs);
  g.shankRadius = g.outerRadius = g.neckTopRadius = rs;
  g.shankRadiusSq = g.outerRadiusSq = g.neckTopRadiusSq = rs * rs;
  g.shoulderSlope = L3 / (rs - g.upperRadius);
  g.arborStepTop[0] = g.assemblyTop = L1;
  g.gridShankRadius = rs;
  g.gridShankRadiusSq = rs * rs;
}

inline void AddArbor(double diameter, double height) {
  ActiveTool& t = gActiveTool;
  ActiveToolGeometry& g = t.geometry;
  t.arbor.defined = 1;
  t.arbor.form = 0;
  t.arbor.stepCount = 1;
  t.arbor.diameters[0] = static_cast<float>(diameter);
  t.arbor.heights[0] = static_cast<float>(height);
  g.arborStepRadius[0] = g.shankRadius;
  g.arborStepRadiusSq[0] = g.shankRadiusSq;
  g.arborStepRadius[1] = std::max(diameter / 2, g.shankRadius);
  g.arborStepRadiusSq[1] = g.arborStepRadius[1] * g.arborStepRadius[1];
  g.arborStepTop[1] = g.arborStepTop[0] + height;
  g.assemblyTop = g.arborStepTop[1];
  g.outerRadius = g.arborStepRadius[1];
  g.outerRadiusSq = g.arborStepRadiusSq[1];
}

// One step of the current tool to (x, y, z) from (px, py, pz), like the run
// loop: it sets the control points, then calls the step with the current
// arrays.
inline void StepTo(double x, double y, double z, double px, double py, double pz, int callType = 1,
                   int stepNumber = 1) {
  gToolPosition.previousControlPoint[0] = px;
  gToolPosition.previousControlPoint[1] = py;
  gToolPosition.previousControlPoint[2] = pz;
  gToolPosition.controlPoint[0] = x;
  gToolPosition.controlPoint[1] = y;
  gToolPosition.controlPoint[2] = z;
  gCutRunState.toolPointOnWork[0] = x - gWorkBox.originX;
  gCutRunState.toolPointOnWork[1] = y - gWorkBox.originY;
  gCutRunState.toolPointOnWork[2] = z;
  CutAtToolPosition(CurrentCutGrid(), callType, stepNumber, x - px, y - py, z - pz);
}

// A straight move cut in n steps, as the run loop does.
inline void MoveTo(const double from[3], const double to[3], int n, int callType = 1) {
  double prev[3] = {from[0], from[1], from[2]};
  for (int i = 1; i <= n; ++i) {
    double p[3];
    for (int a = 0; a < 3; ++a) p[a] = from[a] + (to[a] - from[a]) * i / n;
    StepTo(p[0], p[1], p[2], prev[0], prev[1], prev[2], callType, i);
    for (int a = 0; a < 3; ++a) prev[a] = p[a];
  }
}

inline float HeightAt(int ix, int iy) {
  return gWorkHeights.current[static_cast<std::uint64_t>(iy) * gWorkGrid.nx + ix];
}
inline std::uint8_t AttrAt(int ix, int iy) {
  return gWorkAttributes.current[static_cast<std::uint64_t>(iy) * gWorkGrid.nx + ix];
}

class CutTest : public ProgramStart {
 protected:
  void Restart() override {
    ProgramStart::Restart();
    gDefineSettings.arborCheckMode = 3;
    gCurrentMove.motionMode = 1;  // the steps below are G01 unless a test says otherwise
  }
};

}  // namespace korvel::test
