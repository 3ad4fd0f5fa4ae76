// What the canvas's own files share: scratch memory reused from call to call,
// so that filling a frame of facets allocates nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ui/canvas.h"

namespace korvel {

struct CanvasSpan {
  int y, x0, x1;
};

// The rows of a small polygon, 8 pixels from its left column.
struct CanvasBox {
  int x0, y0, rows;
};

struct RowHull {
  std::uint32_t stamp = 0;
  int lo = 0, hi = 0;
};

struct Canvas::Scratch {
  std::vector<int> rowCounts;
  std::vector<int> crossings;
  std::vector<CanvasSpan> spans;
  std::vector<CanvasSpan> sorted;
  // Per row of the buffer, for the batch being filled (by its serial): the
  // hull of its spans so far.
  std::vector<RowHull> rowHulls;
  std::uint32_t serial = 0;
};

}  // namespace korvel
