/*
 * Scratches a line into the work: nodes under the tool are lowered to a fixed depth below the
 * backup heights and painted. ScribeWithKegakiTool resets the step results first, then leaves
 * without cutting when the move is rapid or the grid, backup or coordinates cannot be used.
 * Otherwise it goes through the tool's footprint row by row and updates heights, attributes, line
 * numbers, removed volume, the stop request and the screen projection. Results go straight into
 * the global step state, not into per-slice partial results.
 */
#include "work/scribe_kernel.h"

#include <algorithm>
#include <cmath>

#include "settings/controller/controller_reader.h"
#include "settings/ini/define_settings.h"
#include "settings/ini/startup_settings.h"
#include "settings/services/nc_shared.h"
#include "settings/services/run_state.h"
#include "settings/services/view_services.h"
#include "settings/tools/active_tool.h"
#include "work/cut_node.h"
#include "work/cut_step.h"
#include "work/run_shared.h"
#include "work/work_model.h"

namespace korvel {

namespace {

// The height buffer that is not the current one, when it can be read for
// every node of the grid.
const float* BackupHeights(const float* current, std::uint64_t nodeCount) {
  // Without a kept backup the scribe cuts nothing, since its depth is measured from that buffer.
  if (!gDmfSettings.workDataLevel.keepBackup) return nullptr;
  const NodeArray<float>& a = gWorkHeights.bufferA;
  const NodeArray<float>& b = gWorkHeights.bufferB;
  const NodeArray<float>* other = nullptr;
  if (current == a.data()) other = &b;
  if (current == b.data()) other = &a;
  if (!other || !other->exists() || other->count() < nodeCount) return nullptr;
  return other->data();
}

}  // namespace

void ScribeWithKegakiTool(const CutGrid& grid, int callType, int stepNumber) {
  // A feed at rapid speed draws no line either; the step still reports only
  // itself.
  ResetStepResults(callType, stepNumber);
  if (gCurrentMove.motionMode == kRapidMotion || gCurrentMove.feed >= gDefineSettings.rapidFeedrate)
    return;
  float* const heights = grid.heights;
  std::uint8_t* const attributes = grid.attributes;
  const std::int32_t nx = grid.nx, ny = grid.ny;
  const double pitch = grid.pitch;
  if (!heights || !attributes || nx <= 0 || ny <= 0 || !(pitch > 0)) return;
  const std::uint64_t nodeCount = static_cast<std::uint64_t>(nx) * static_cast<std::uint64_t>(ny);
  const float* backup = BackupHeights(heights, nodeCount);
  if (!backup) return;
  const WorkViewArrays& view = gWorkViewArrays;
  const double* coord = view.nodeCoordinates.data.get();
  // One coordinate table serves both axes, so it has to cover the longer one.
  if (!coord || view.nodeCoordinates.count < static_cast<std::uint64_t>(std::max(nx, ny))) return;

  const ActiveTool& tool = gActiveTool;
  const ActiveToolGeometry& g = tool.geometry;
  double P[3];
  for (int i = 0; i < 3; ++i) P[i] = gCurrentWorkOffset[i] + gCutRunState.toolPointOnWork[i];
  P[std::clamp(gControllerSettings.workAxisIndices[2], 0, 2)] -= tool.activeShift;
  const double X = P[0], Y = P[1];
  constexpr double kFar = 1e15;
  // Written as a negated test so that NaN is refused as well.
  if (!(std::fabs(X) <= kFar && std::fabs(Y) <= kFar)) return;
  int fc, lc, fr, lr;
  if (!GetToolFootprintCells(X, Y, g.upperRadius, pitch, nx, ny, kSideNone, 0, 0, &fc, &lc, &fr,
                             &lr))
    return;
  fc = std::max(fc, 0);
  fr = std::max(fr, 0);
  lc = std::min(lc, nx - 1);
  lr = std::min(lr, ny - 1);

  const double depth = tool.tool.h;
  const bool paintOnly = tool.activePen == 0 && depth == 0;
  const std::uint8_t pen = tool.activePenCode;
  const int fastRun = gRunModes.fastRun;
  const bool iconic = gCutRunState.mainWindowIconic;
  // Both screen coordinates share one buffer, all X values first and then all Y values, hence 2 *
  // nodeCount entries.
  const bool project = !iconic && callType != 3 && view.projectedNodes.data &&
                       view.projectedNodes.count >= 2 * nodeCount;
  std::int32_t* lines = gDmfSettings.workDataLevel.keepLineNumbers ? grid.lineNumbers : nullptr;
  std::int32_t line =
      gCurrentMove.subprogramDepth > 0 ? gCurrentMove.mainFileLine : gCurrentMove.linesRead;
  if (gCurrentMove.negateLineNumbers) line = -line;
  const int displayStep = std::max(gDisplayGrid.step, 1);
  CutStepResults& res = gCutStepResults;
  bool cut = false;
  for (int iy = fr; iy <= lr; ++iy) {
    const bool edgeRow = iy == 0 || iy == ny - 1;
    // An edge node stands for half a cell and, with the column factor further down, a corner for a
    // quarter: a cell area of 0.04 gives 0.02 and 0.01.
    const double a = edgeRow ? grid.cellArea * 0.5 : grid.cellArea;
    const int displayRow = edgeRow ? iy : iy - iy % displayStep;
    const double dy = Y - coord[iy];
    const std::uint64_t rowBase = static_cast<std::uint64_t>(iy) * static_cast<std::uint64_t>(nx);
    bool inside = false;
    for (int ix = fc; ix <= lc; ++ix) {
      const double dx = X - coord[ix];
      if (dx * dx + dy * dy > g.outerRadiusSq) {
        // The circle covers one unbroken run of columns, so the row is finished once the walk has
        // left it.
        if (inside) break;
        continue;
      }
      inside = true;
      const std::uint64_t idx = rowBase + static_cast<std::uint64_t>(ix);
      const float w = heights[idx];
      const float before = backup[idx];
      // Where there is no material there is nothing to scratch.
      if (before <= kNoMaterial || w <= kNoMaterial) continue;
      // Measured from the backup, not from the current height, so a second pass does not deepen
      // the line: backup 20 and depth 0.5 give 19.5 each time. A node already below that is left
      // untouched; one exactly there is painted again but adds no volume.
      const float t = static_cast<float>(before - depth);
      if (w < t) continue;
      std::uint8_t& byte = attributes[idx];
      if (paintOnly) {
        byte |= kAttrPaint;
      } else if (fastRun) {
        byte = pen;
      } else {
        // Keeps bits 7, 5 and 4 and adds the pen code: 0xF3 with pen 5 becomes 0xB5. A fast run
        // replaces the whole byte instead.
        byte = static_cast<std::uint8_t>((byte & 0xB0) + pen);
      }
      if (lines) lines[idx] = line;
      cut = true;
      double v = (static_cast<double>(w) - t) * a;
      if (ix == 0 || ix == nx - 1) v *= 0.5;
      res.removedVolume += v;
      if (cutnode::ReachesWatchPoint(gCutWatchPoint, idx, w, iconic, gCurrentMove.mainFileLine,
                                     gCutWatchPoint.lastStopLine)) {
        // This only raises a request; the rest of the footprint is still scribed.
        gCutRunState.cutStopRequest = 1;
        gCutWatchPoint.lastStopLine = gCurrentMove.mainFileLine;
      }
      heights[idx] = t;
      if (project) {
        std::int16_t* px = view.projectedNodes.data.get() + idx;
        std::int16_t* py = px + nodeCount;
        // Saved before ProjectToScreen overwrites them: the damage rectangle takes in the new
        // position of each cut node, and the old one too where the node lies on the display grid.
        const int oldX = *px, oldY = *py;
        ProjectToScreen(coord[ix], coord[iy], t, px, py);
        ScreenDamageRect& r = gScreenDamageRect;
        auto grow = [&r](int x, int y) {
          r.maxX = std::max(r.maxX, x);
          r.maxY = std::max(r.maxY, y);
          r.minX = std::min(r.minX, x);
          r.minY = std::min(r.minY, y);
        };
        grow(*px, *py);
        if (iy == displayRow && (ix % displayStep == 0 || ix == nx - 1)) grow(oldX, oldY);
      }
    }
  }
  if (cut) {
    res.somethingCut = 1;
    gWorkState = kChangedWork;
  }
}

}  // namespace korvel
