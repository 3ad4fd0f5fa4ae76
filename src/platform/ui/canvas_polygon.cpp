// The polygon filler.  A pixel (x, y) is filled when its corner point (x, y)
// lies inside the polygon by the even-odd rule, a point on a left or top edge
// counting as inside and one on a right or bottom edge as outside: each row
// takes the half-open span from the ceiling of one edge crossing to the
// ceiling of the next, each edge the half-open rows from its upper to its
// lower end.  Crossings are exact rational arithmetic on the integer
// vertices, so a picture never depends on rounding, and edges far outside
// the buffer cost nothing beyond the rows and columns of the clip.
#include <algorithm>
#include <cstdint>

#include "platform/ui/canvas.h"
#include "platform/ui/canvas_internal.h"

namespace korvel {
namespace {

using Int128 = __int128;

std::int64_t FloorDiv(Int128 num, std::int64_t den) {
  Int128 q = num / den;
  if ((num % den) < 0) --q;
  return static_cast<std::int64_t>(q);
}

void SortRow(int* first, int* last) {
  if (last - first <= 2) {
    if (last - first == 2 && first[1] < first[0]) std::swap(first[0], first[1]);
    return;
  }
  if (last - first > 24) {
    std::sort(first, last);
    return;
  }
  for (int* i = first + 1; i < last; ++i) {
    const int v = *i;
    int* j = i;
    for (; j > first && j[-1] > v; --j) *j = j[-1];
    *j = v;
  }
}

// Calls emit(y, x0, x1) for every non-empty span of the polygon's even-odd
// fill inside clip, row by row from the top.
template <class Emit>
void ForEachPolygonSpan(const CanvasPoint* p, int n, const CanvasRect& clip,
                        std::vector<int>& rowCounts, std::vector<int>& crossings, Emit&& emit) {
  if (n < 3 || clip.empty()) return;
  std::int32_t ymin = p[0].y, ymax = p[0].y;
  for (int i = 1; i < n; ++i) {
    ymin = std::min(ymin, p[i].y);
    ymax = std::max(ymax, p[i].y);
  }
  const int top = static_cast<int>(std::max<std::int64_t>(ymin, clip.top));
  const int bottom = static_cast<int>(std::min<std::int64_t>(ymax, clip.bottom));
  if (top >= bottom) return;
  const int h = bottom - top;

  // Crossings per row, as a difference array over each edge's rows.
  rowCounts.assign(static_cast<std::size_t>(h) + 1, 0);
  int total = 0;
  for (int i = 0; i < n; ++i) {
    const CanvasPoint& a = p[i];
    const CanvasPoint& b = p[i + 1 == n ? 0 : i + 1];
    if (a.y == b.y) continue;
    const int r0 = static_cast<int>(std::max<std::int64_t>(std::min(a.y, b.y), top));
    const int r1 = static_cast<int>(std::min<std::int64_t>(std::max(a.y, b.y), bottom));
    if (r0 >= r1) continue;
    ++rowCounts[r0 - top];
    --rowCounts[r1 - top];
    total += r1 - r0;
  }
  if (total == 0) return;
  // Each row's write position: the rows before it, then counted up while
  // writing, so that afterwards rowCounts[k] is where row k ends.
  int running = 0, start = 0;
  for (int k = 0; k < h; ++k) {
    running += rowCounts[k];
    rowCounts[k] = start;
    start += running;
  }
  crossings.resize(static_cast<std::size_t>(total));

  const std::int64_t left = clip.left, right = clip.right;
  for (int i = 0; i < n; ++i) {
    const CanvasPoint* a = &p[i];
    const CanvasPoint* b = &p[i + 1 == n ? 0 : i + 1];
    if (a->y == b->y) continue;
    if (a->y > b->y) std::swap(a, b);
    const int r0 = static_cast<int>(std::max<std::int64_t>(a->y, top));
    const int r1 = static_cast<int>(std::min<std::int64_t>(b->y, bottom));
    if (r0 >= r1) continue;
    const std::int64_t dy = static_cast<std::int64_t>(b->y) - a->y;
    const std::int64_t dx = static_cast<std::int64_t>(b->x) - a->x;
    // x at row y is a.x + (y - a.y) dx / dy = a.x + q + r / dy, 0 <= r < dy.
    const Int128 num = static_cast<Int128>(r0 - static_cast<std::int64_t>(a->y)) * dx;
    std::int64_t q = FloorDiv(num, dy);
    std::int64_t r = static_cast<std::int64_t>(num - static_cast<Int128>(q) * dy);
    const std::int64_t dq = FloorDiv(dx, dy);
    const std::int64_t dr = dx - dq * dy;
    for (int y = r0; y < r1; ++y) {
      const std::int64_t x = std::clamp<std::int64_t>(a->x + q + (r != 0 ? 1 : 0), left, right);
      crossings[rowCounts[y - top]++] = static_cast<int>(x);
      q += dq;
      r += dr;
      if (r >= dy) {
        r -= dy;
        ++q;
      }
    }
  }

  int begin = 0;
  for (int k = 0; k < h; ++k) {
    const int end = rowCounts[k];
    int* row = crossings.data();
    SortRow(row + begin, row + end);
    for (int j = begin; j + 1 < end; j += 2) {
      if (row[j] < row[j + 1]) emit(top + k, row[j], row[j + 1]);
    }
    begin = end;
  }
}

}  // namespace

void Canvas::FillPolygon(const CanvasPoint* points, int count, std::uint32_t colour) {
  if (!points) return;
  const std::uint32_t pixel = PixelFromColour(colour);
  ForEachPolygonSpan(points, count, clip_, scratch_->rowCounts, scratch_->crossings,
                     [&](int y, int x0, int x1) { FillSpan(y, x0, x1, pixel); });
}

void Canvas::FillPolyPolygon(const CanvasPoint* points, const int* counts, int polygonCount,
                             std::uint32_t colour) {
  if (!points || !counts || polygonCount <= 0) return;
  if (polygonCount == 1) {
    FillPolygon(points, counts[0], colour);
    return;
  }
  // The parity of a pixel under the whole batch is the exclusive or of its
  // parities under each polygon.  The first pass toggles them, the second
  // paints the odd pixels and clears the mask behind it.
  Scratch& s = *scratch_;
  s.spans.clear();
  std::uint8_t* parity = s.parity.data();
  const int w = width_;
  const CanvasPoint* p = points;
  for (int i = 0; i < polygonCount; ++i) {
    const int n = std::max(counts[i], 0);
    ForEachPolygonSpan(p, n, clip_, s.rowCounts, s.crossings, [&](int y, int x0, int x1) {
      s.spans.push_back({y, x0, x1});
      std::uint8_t* m = parity + static_cast<std::size_t>(y) * w;
      for (int x = x0; x < x1; ++x) m[x] ^= 1;
    });
    p += n;
  }
  const std::uint32_t pixel = PixelFromColour(colour);
  std::uint32_t* base = pixels_.data();
  for (const CanvasSpan& span : s.spans) {
    const std::size_t row = static_cast<std::size_t>(span.y) * w;
    std::uint8_t* m = parity + row;
    std::uint32_t* out = base + row;
    for (int x = span.x0; x < span.x1; ++x) {
      if (m[x]) {
        out[x] = pixel;
        m[x] = 0;
      }
    }
  }
}

}  // namespace korvel
