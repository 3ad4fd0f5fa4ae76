// The decimated grid the view draws: every step-th node of each axis plus
// the last, the far-to-near walking order, the part that can be seen, and
// the projection of the displayed nodes into ProjectedNodes, the side walls
// and the bottom corners.
#pragma once

#include <cstdint>

namespace korvel {

// The work's corners at its lowest Z: (0, 0), (0, last iy), (last ix, 0),
// (last ix, last iy).
struct BottomCornerPoint {
  std::int16_t x = 0, y = 0;
};
extern BottomCornerPoint gBottomCorners[4];

// Step, counts and remainders from the zoom (flag 0: every node), then the
// walk order.
void ViewUpdateDisplayStep(int flag);
// The walk order from the azimuth: far side first along each axis.
void SetDrawTraversalOrder();
// Projects the displayed nodes, finds the visible node range and cells, the
// side walls and the bottom corners.
void ProjectWorkToScreen();
// The visible node range to visible cells in draw order.
void UpdateVisibleCellRange();

// The node index of the i-th displayed node of an axis with this last index.
inline int DisplayedNode(int i, int count, int step, int last) {
  return i == count - 1 ? last : i * step;
}

// The view pixel of node (ix, iy) at its height in 32 bits, as the
// projection pass computes it: for cells whose cached corners were held at
// the ends of the 16-bit range.
void ProjectNodeInt(int ix, int iy, std::int32_t* sx, std::int32_t* sy);

// Counts the projection passes: whatever was derived from ProjectedNodes
// before the last pass is stale.
extern std::uint64_t gProjectionEpoch;

void ResetDisplayGridState();

}  // namespace korvel
