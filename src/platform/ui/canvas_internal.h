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

// The rows of a small polygon of a batch, 8 pixels from its left column.
struct CanvasBox {
  int x0, y0, rows;
};

struct Canvas::Scratch {
  // One word per pixel, laid out as the pixels, all zero between calls: the
  // even-odd parity of a batch while it is being filled.
  std::vector<std::uint32_t> parity;
  std::vector<int> rowCounts;
  std::vector<int> crossings;
  std::vector<CanvasSpan> spans;
  std::vector<CanvasBox> boxes;
};

}  // namespace korvel
