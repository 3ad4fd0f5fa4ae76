#include "nc/work_height_query.h"

namespace korvel {

CellAboveHeightQuery gCellAboveHeightQuery = nullptr;

int QueryCellAboveHeight(const double start[3], const double end[3], double toolTipHeight,
                         double out[2]) {
  if (!gCellAboveHeightQuery || !start || !end || !out) return 0;
  return gCellAboveHeightQuery(start, end, toolTipHeight, out) == 1 ? 1 : 0;
}

}  // namespace korvel
