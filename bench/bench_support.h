// What the benchmarks share: a work made ready to cut, a round tool made
// ready to cut it, and a cutting step on the work's grid.
#pragma once

#include <algorithm>
#include <cstdint>

#include "settings/services/nc_shared.h"
#include "settings/services/run_state.h"
#include "settings/services/settings_state.h"
#include "settings/tools/active_tool.h"
#include "settings/tools/tool_table.h"
#include "work/cut_step.h"
#include "work/run_shared.h"
#include "work/work_model.h"
#include "work/work_state.h"

namespace korvel::bench {

// A grid of nx x ny nodes at pitch over a stock from bottom to top, its
// layers allocated and the attributes clear.
inline void AllocateWork(int nx, int ny, double pitch, double top, double bottom) {
  SetWorkGrid(nx, ny, pitch);
  gWorkBox.topZ = top;
  gWorkBox.bottomZ = bottom;
  AllocateWorkArrays(1);
  gWorkArraysAllocated = 1;
  ClearWorkAttributes();
}

// The same from fresh settings and work state, uncut: the heights at the
// top and no line numbers.
inline void MakeWork(int nx, int ny, double pitch, double top, double bottom) {
  ResetSettingsState();
  ResetWorkState();
  AllocateWork(nx, ny, pitch, top, bottom);
  ResetWorkHeights();
  ClearCutLineNumbers();
}

// Hands the work's layers to the cutting step (without the line layer when
// lineNumbers is false).
inline void PublishCutWork(bool lineNumbers = true) {
  const WorkGrid& w = gWorkGrid;
  SetCutWorkModel(gWorkHeights.current, gWorkAttributes.current,
                  lineNumbers ? gCutLineNumbers.data() : nullptr, w.nx, w.ny, w.lastColumn,
                  w.lastRow, w.cellArea);
}

// The active tool: a round end mill of the given radius and corner radius
// (a ball when corner equals radius, a flat end mill when it is 0), of
// cutting length 30, no neck, shank or holder beyond its radius.
inline ActiveTool& SetRoundTool(int type, double radius, double corner,
                                std::uint8_t penCode = 0x02) {
  ActiveTool& t = gActiveTool;
  t = ActiveTool{};
  t.tool.defined = 1;
  t.tool.type = type;
  t.tool.D = static_cast<float>(2 * radius);
  t.tool.R = static_cast<float>(corner);
  t.tool.h = 30;
  t.length.kind = kLength1;
  t.activePenCode = penCode;
  ActiveToolGeometry& g = t.geometry;
  const double c = radius - corner;
  g.cornerRadius = corner;
  g.cornerRadiusSq = corner * corner;
  g.bottomTangentRadius = g.cornerCentreRadius = c;
  g.bottomTangentRadiusSq = c * c;
  g.cornerCentreHeight = g.sideLineOffset = corner;
  g.sideTangentRadius = g.upperRadius = g.shankRadius = g.outerRadius = radius;
  g.sideTangentRadiusSq = g.upperRadiusSq = g.shankRadiusSq = g.outerRadiusSq = radius * radius;
  g.clearedUpperRadius = radius;
  return t;
}

// One cutting step from prev to p on the published work, as a run steps a
// move: step stepNumber of the move.
inline void CutStepTo(const double prev[3], const double p[3], int stepNumber) {
  std::copy(prev, prev + 3, gToolPosition.previousControlPoint);
  std::copy(p, p + 3, gToolPosition.controlPoint);
  std::copy(p, p + 3, gCutRunState.toolPointOnWork);
  CutAtToolPosition(CurrentCutGrid(), 1, stepNumber, p[0] - prev[0], p[1] - prev[1],
                    p[2] - prev[2]);
}

}  // namespace korvel::bench
