// The one question the NC side asks of the work's heights: is there material
// above a height inside the XY box of a move?  Coordinates are machine
// coordinates (program + gCurrentWorkOffset), the height a tool-tip Z.
#pragma once

namespace korvel {

// The work's query, with the arguments of FindCellAboveHeight: 1 when a grid
// node inside the XY box spanned by start and end stands above toolTipHeight,
// with that node's X and Y in out; 0 when there is none.
using CellAboveHeightQuery = int (*)(const double start[3], const double end[3],
                                     double toolTipHeight, double out[2]);
// The query in use; none answers "no material there".
extern CellAboveHeightQuery gCellAboveHeightQuery;

int QueryCellAboveHeight(const double start[3], const double end[3], double toolTipHeight,
                         double out[2]);

}  // namespace korvel
