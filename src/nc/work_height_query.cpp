/*
 * Passes a move's height question through a replaceable function pointer to the work's grid,
 * shifting the move by gCurrentWorkOffset on the way in and the found node back on the way out.
 */
#include "nc/work_height_query.h"

#include "nc/interpreter_state.h"
#include "settings/services/nc_shared.h"
#include "work/work_heights.h"

namespace korvel {

namespace {

// The work answers in the program frame; the split asks in machine
// coordinates.
int WorkCellAboveHeight(const double start[3], const double end[3], double toolTipHeight,
                        double out[2]) {
  // With an X offset of 100, machine X 130 is asked as 30.
  const double a[2] = {start[0] - gCurrentWorkOffset[0], start[1] - gCurrentWorkOffset[1]};
  const double b[2] = {end[0] - gCurrentWorkOffset[0], end[1] - gCurrentWorkOffset[1]};
  double found[2] = {0, 0};
  // The hit lands in a local first, so out stays untouched unless the answer is 1.
  if (FindCellAboveHeight(a, b, toolTipHeight - gCurrentWorkOffset[2], found, gCuttingMode) != 1)
    return 0;
  out[0] = found[0] + gCurrentWorkOffset[0];
  out[1] = found[1] + gCurrentWorkOffset[1];
  return 1;
}

}  // namespace

CellAboveHeightQuery gCellAboveHeightQuery = &WorkCellAboveHeight;

int QueryCellAboveHeight(const double start[3], const double end[3], double toolTipHeight,
                         double out[2]) {
  if (!gCellAboveHeightQuery || !start || !end || !out) return 0;
  // A replacement query's other results, negative ones included, become 0.
  return gCellAboveHeightQuery(start, end, toolTipHeight, out) == 1 ? 1 : 0;
}

}  // namespace korvel
