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

struct Canvas::Scratch {
  // One byte per pixel, all zero between calls: the even-odd parity of a
  // batch while it is being filled.
  std::vector<std::uint8_t> parity;
  std::vector<int> rowCounts;
  std::vector<int> crossings;
  std::vector<CanvasSpan> spans;
};

}  // namespace korvel
