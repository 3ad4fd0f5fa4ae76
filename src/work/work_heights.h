// Read-only questions about the material under a rapid move: is there any
// above a tip height inside the move's rectangle, and how high must the tip
// be for the tool assembly to pass over the work.
//
// Frames: program points are the NC side's (active work system); the grid
// frame is relative to node (0, 0): x + CurrentWorkOffset[first work axis] -
// WorkBox origin X (Y alike); the height frame is that of the work heights:
// z + CurrentWorkOffset[height axis] - ActiveShift.
#pragma once

namespace korvel {

// Looks for a node strictly above the tip height z (program frame) inside
// the XY rectangle spanned by a and b (program frame, no tool radius added).
// The lowest row wins, then the lowest column.  1 with the node's X and Y in
// out (program frame); 0 when there is none, when there is no work, or in
// the path-drawing run modes (cuttingMode above 3), out untouched.
int FindCellAboveHeight(const double a[2], const double b[2], double z, double out[2],
                        int cuttingMode);

// A tip height (height frame) at which the tool assembly passes from p to q
// (program frame, X Y Z) clear of the work.  Never below the higher of the
// two end tips in the height frame; nodes without material are not counted.
float GetMaxWorkHeightAlongSegment(const double p[3], const double q[3]);

// One tool position for GetMaxWorkHeightUnderTool: x, y in the grid frame
// and the start height s (height frame).
struct ToolClearanceQuery {
  double x = 0, y = 0;
  double s = 0;
};
// The lowest tip height, not below s, at which the assembly standing at
// (x, y) clears every node of its footprint.
float GetMaxWorkHeightUnderTool(const ToolClearanceQuery& query);

}  // namespace korvel
