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
#include <limits>

#include "platform/ui/canvas.h"
#include "platform/ui/canvas_internal.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The facets of the view are a few pixels across: polygons of few vertices,
// few rows and moderate coordinates take this path, with every crossing of a
// row in a small fixed array.  For |coordinates| below 2^24 the numerator of
// a crossing stays below 2^53, where the double quotient of two integers is
// never rounded across an integer, so its ceiling is exact.
constexpr int kSmallVertices = 4;
constexpr int kSmallRows = 32;
constexpr std::int32_t kSmallCoordinate = 1 << 24;

template <class Emit>
bool SmallPolygonSpans(const CanvasPoint* p, int n, int top, int bottom, const CanvasRect& clip,
                       Emit&& emit) {
  const int h = bottom - top;
  if (n > kSmallVertices || h > kSmallRows) return false;
  for (int i = 0; i < n; ++i) {
    if (p[i].x > kSmallCoordinate || p[i].x < -kSmallCoordinate || p[i].y > kSmallCoordinate ||
        p[i].y < -kSmallCoordinate) {
      return false;
    }
  }
  int xs[kSmallRows][kSmallVertices];
  int counts[kSmallRows];
  for (int k = 0; k < h; ++k) counts[k] = 0;
  const int left = clip.left, right = clip.right;
  for (int i = 0; i < n; ++i) {
    int xa = p[i].x, ya = p[i].y;
    int xb = p[i + 1 == n ? 0 : i + 1].x, yb = p[i + 1 == n ? 0 : i + 1].y;
    if (ya == yb) continue;
    if (ya > yb) {
      std::swap(xa, xb);
      std::swap(ya, yb);
    }
    const int r0 = std::max(ya, top), r1 = std::min(yb, bottom);
    const int dx = xb - xa, dy = yb - ya;
    if (dy == 1) {
      if (r0 < r1) {
        int& c = counts[r0 - top];
        xs[r0 - top][c++] = std::clamp(xa, left, right);
      }
      continue;
    }
    const double step = static_cast<double>(dx);
    const double div = static_cast<double>(dy);
    for (int y = r0; y < r1; ++y) {
      const double q = static_cast<double>(y - ya) * step / div;
      int x = static_cast<int>(q);  // toward zero, then up to the ceiling
      x += q > x ? 1 : 0;
      x += xa;
      int& c = counts[y - top];
      xs[y - top][c++] = std::clamp(x, left, right);
    }
  }
  for (int k = 0; k < h; ++k) {
    int* row = xs[k];
    const int c = counts[k];
    if (c == 2) {
      const int a = std::min(row[0], row[1]), b = std::max(row[0], row[1]);
      if (a < b) emit(top + k, a, b);
    } else if (c > 2) {
      SortRow(row, row + c);
      for (int j = 0; j + 1 < c; j += 2) {
        if (row[j] < row[j + 1]) emit(top + k, row[j], row[j + 1]);
      }
    }
  }
  return true;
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
  if (SmallPolygonSpans(p, n, top, bottom, clip, emit)) return;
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
    const std::int64_t rows = r0 - static_cast<std::int64_t>(a->y);
    std::int64_t q, r, dq, dr;
    if (dy == 1) {
      q = rows * dx;
      r = 0;
      dq = dx;
      dr = 0;
    } else {
      if (rows < (std::int64_t{1} << 31) && dx < (std::int64_t{1} << 31) &&
          dx > -(std::int64_t{1} << 31)) {
        const std::int64_t num = rows * dx;
        q = num / dy;
        r = num - q * dy;
      } else {
        const Int128 num = static_cast<Int128>(rows) * dx;
        q = FloorDiv(num, dy);
        r = static_cast<std::int64_t>(num - static_cast<Int128>(q) * dy);
      }
      if (r < 0) {
        --q;
        r += dy;
      }
      dq = dx / dy;
      dr = dx - dq * dy;
      if (dr < 0) {
        --dq;
        dr += dy;
      }
    }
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

#if defined(__SSE2__)
// Facets of a few pixels, wholly inside the clip, are filled without a
// branch per edge or per row: every pixel of an 8-pixel window of the row is
// tested against every edge at once.  Pixel (x, y) counts edge a-b (a above
// b) when a.y <= y < b.y and (x - a.x)(b.y - a.y) >= (y - a.y)(b.x - a.x),
// the crossing rule above in integer form; the odd counts are inside.
constexpr int kTinyWidth = 8;
constexpr int kTinyRows = 16;

// Calls row(y, x0, inside masks of columns x0 .. x0 + 7) for each row of the
// polygon; false when it is not tiny or not wholly inside the clip.
template <class Row>
bool TinyPolygonRows(const CanvasPoint* p, int n, const CanvasRect& clip, int stride,
                     CanvasBox* box, Row&& row) {
  if (n < 3 || n > 4) return false;
  int xmin = p[0].x, xmax = p[0].x, ymin = p[0].y, ymax = p[0].y;
  for (int i = 1; i < n; ++i) {
    xmin = std::min(xmin, p[i].x);
    xmax = std::max(xmax, p[i].x);
    ymin = std::min(ymin, p[i].y);
    ymax = std::max(ymax, p[i].y);
  }
  if (xmin < clip.left || xmax > clip.right || ymin < clip.top || ymax > clip.bottom) return false;
  const int x0 = xmin;
  if (xmax - xmin > kTinyWidth || ymax - ymin > kTinyRows || x0 + kTinyWidth > stride) {
    return false;
  }
  box->x0 = x0;
  box->y0 = ymin;
  box->rows = ymax - ymin;
  if (xmax == xmin) box->rows = 0;
  if (box->rows == 0) return true;

  // One edge: its test values at the window's two halves on the current
  // row, their change per row, and its rows.
  struct Edge {
    __m128i e0, e1, step;
    int yLo;
    unsigned rows;
  };
  auto makeEdge = [&](CanvasPoint a0, CanvasPoint b0) {
    const bool flip = a0.y > b0.y;
    const int xa = flip ? b0.x : a0.x, ya = flip ? b0.y : a0.y;
    const int xb = flip ? a0.x : b0.x, yb = flip ? a0.y : b0.y;
    const int dy = yb - ya, dx = xb - xa;
    const int e = (x0 - xa) * dy - (ymin - ya) * dx;
    const __m128i first = _mm_add_epi32(_mm_set1_epi32(e), _mm_set_epi32(3 * dy, 2 * dy, dy, 0));
    return Edge{first, _mm_add_epi32(first, _mm_set1_epi32(4 * dy)), _mm_set1_epi32(dx), ya,
                static_cast<unsigned>(dy)};
  };
  Edge ea = makeEdge(p[0], p[1]);
  Edge eb = makeEdge(p[1], p[2]);
  Edge ec = makeEdge(p[2], n == 3 ? p[0] : p[3]);
  // A triangle's fourth edge runs from its first vertex to itself: never
  // active.
  Edge ed = makeEdge(n == 3 ? p[0] : p[3], p[0]);
  const __m128i lanes = _mm_set_epi32(3, 2, 1, 0);
  const __m128i wv = _mm_set1_epi32(xmax - xmin);
  const __m128i cols0 = _mm_cmpgt_epi32(wv, lanes);
  const __m128i cols1 = _mm_cmpgt_epi32(wv, _mm_add_epi32(lanes, _mm_set1_epi32(4)));
  const __m128i minusOne = _mm_set1_epi32(-1);
  for (int y = ymin; y < ymax; ++y) {
    __m128i in0 = _mm_setzero_si128(), in1 = in0;
    auto test = [&](Edge& g) {
      const __m128i active = _mm_set1_epi32(static_cast<unsigned>(y - g.yLo) < g.rows ? -1 : 0);
      in0 = _mm_xor_si128(in0, _mm_and_si128(active, _mm_cmpgt_epi32(g.e0, minusOne)));
      in1 = _mm_xor_si128(in1, _mm_and_si128(active, _mm_cmpgt_epi32(g.e1, minusOne)));
      g.e0 = _mm_sub_epi32(g.e0, g.step);
      g.e1 = _mm_sub_epi32(g.e1, g.step);
    };
    test(ea);
    test(eb);
    test(ec);
    test(ed);
    row(y, x0, _mm_and_si128(in0, cols0), _mm_and_si128(in1, cols1));
  }
  return true;
}

__m128i Blend(__m128i mask, __m128i ink, __m128i old) {
  return _mm_or_si128(_mm_and_si128(mask, ink), _mm_andnot_si128(mask, old));
}

// Paints the inside pixels of an 8-pixel window row.  A run of pixels (the
// usual case) is written with plain stores, overlapping where it is not a
// whole number of blocks: reading the pixels first would wait for the last
// facet's writes to the same pixels.
void PaintRow(std::uint32_t* row, __m128i in0, __m128i in1, __m128i ink) {
  const unsigned m = static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(in0))) |
                     (static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(in1))) << 4);
  if (m == 0) return;
  const int l = __builtin_ctz(m);
  const int len = 32 - __builtin_clz(m) - l;
  if (m == ((1u << len) - 1) << l) {
    std::uint32_t* p = row + l;
    if (len >= 4) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p), ink);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p + len - 4), ink);
    } else if (len >= 2) {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(p), ink);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(p + len - 2), ink);
    } else {
      *p = static_cast<std::uint32_t>(_mm_cvtsi128_si32(ink));
    }
    return;
  }
  auto* out = reinterpret_cast<__m128i*>(row);
  _mm_storeu_si128(out, Blend(in0, ink, _mm_loadu_si128(out)));
  _mm_storeu_si128(out + 1, Blend(in1, ink, _mm_loadu_si128(out + 1)));
}
#endif

// Pixels x0 .. x1 - 1 of a row in one colour; short runs with a few plain
// stores, overlapping where needed.
inline void PaintSpan(std::uint32_t* row, int x0, int x1, std::uint32_t pixel) {
  const int len = x1 - x0;
  std::uint32_t* p = row + x0;
#if defined(__SSE2__)
  if (len <= 8) {
    const __m128i ink = _mm_set1_epi32(static_cast<int>(pixel));
    if (len >= 4) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p), ink);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p + len - 4), ink);
    } else if (len >= 2) {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(p), ink);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(p + len - 2), ink);
    } else if (len == 1) {
      *p = pixel;
    }
    return;
  }
#endif
  std::fill(p, p + len, pixel);
}

}  // namespace

void Canvas::FillPolygon(const CanvasPoint* points, int count, std::uint32_t colour) {
  if (!points) return;
  const std::uint32_t pixel = PixelFromColour(colour);
#if defined(__SSE2__)
  {
    const __m128i ink = _mm_set1_epi32(static_cast<int>(pixel));
    std::uint32_t* base = pixels_.data();
    const int stride = stride_;
    CanvasBox box;
    if (TinyPolygonRows(points, count, clip_, stride, &box,
                        [&](int y, int x0, __m128i in0, __m128i in1) {
                          PaintRow(base + static_cast<std::size_t>(y) * stride + x0, in0, in1, ink);
                        })) {
      return;
    }
  }
#endif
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
  // parities under each polygon.  Each polygon's rows are gathered as spans;
  // spans of one row that do not overlap (neighbouring facets, the usual
  // case) are painted as they are, overlapping ones by their end points.
  Scratch& s = *scratch_;
  s.spans.clear();
  // Whether two spans of a row may overlap, from the hull of the row's spans
  // so far: exact while they join into one run, cautious once a row has a
  // gap.
  if (s.rowHulls.size() != static_cast<std::size_t>(height_)) {
    s.rowHulls.assign(static_cast<std::size_t>(height_), {});
    s.serial = 0;
  }
  if (++s.serial == 0) {
    std::fill(s.rowHulls.begin(), s.rowHulls.end(), RowHull{});
    s.serial = 1;
  }
  const std::uint32_t serial = s.serial;
  RowHull* hulls = s.rowHulls.data();
  bool mayOverlap = false;
  auto add = [&](int y, int x0, int x1) {
    s.spans.push_back({y, x0, x1});
    RowHull& h = hulls[y];
    if (h.stamp != serial) {
      h = {serial, x0, x1};
    } else if (x1 <= h.lo) {
      h.lo = x0;
    } else if (x0 >= h.hi) {
      h.hi = x1;
    } else {
      mayOverlap = true;
    }
  };
  const CanvasPoint* p = points;
  for (int i = 0; i < polygonCount; ++i) {
    const int n = std::max(counts[i], 0);
#if defined(__SSE2__)
    CanvasBox box;
    if (TinyPolygonRows(p, n, clip_, stride_, &box, [&](int y, int x0, __m128i in0, __m128i in1) {
          unsigned m = static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(in0))) |
                       (static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(in1))) << 4);
          while (m != 0) {
            const int l = __builtin_ctz(m);
            const int len = __builtin_ctz(~(m >> l));
            add(y, x0 + l, x0 + l + len);
            m &= ~(((1u << len) - 1) << l);
          }
        })) {
      p += n;
      continue;
    }
#endif
    ForEachPolygonSpan(p, n, clip_, s.rowCounts, s.crossings, add);
    p += n;
  }
  if (s.spans.empty()) return;
  const std::uint32_t pixel = PixelFromColour(colour);
  std::uint32_t* base = pixels_.data();
  const std::size_t stride = static_cast<std::size_t>(stride_);
  if (!mayOverlap) {
    for (const CanvasSpan& span : s.spans) {
      PaintSpan(base + static_cast<std::size_t>(span.y) * stride, span.x0, span.x1, pixel);
    }
    return;
  }

  // Spans by row, each row in the order the polygons gave them.
  int ymin = s.spans[0].y, ymax = ymin;
  for (const CanvasSpan& span : s.spans) {
    ymin = std::min(ymin, span.y);
    ymax = std::max(ymax, span.y);
  }
  const int rows = ymax - ymin + 1;
  s.rowCounts.assign(static_cast<std::size_t>(rows) + 1, 0);
  for (const CanvasSpan& span : s.spans) ++s.rowCounts[span.y - ymin + 1];
  for (int k = 0; k < rows; ++k) s.rowCounts[k + 1] += s.rowCounts[k];
  s.sorted.resize(s.spans.size());
  for (const CanvasSpan& span : s.spans) s.sorted[s.rowCounts[span.y - ymin]++] = span;
  auto byStart = [](const CanvasSpan& a, const CanvasSpan& b) { return a.x0 < b.x0; };
  std::size_t begin = 0;
  for (int k = 0; k < rows; ++k) {
    const std::size_t end = static_cast<std::size_t>(s.rowCounts[k]);
    if (begin == end) continue;
    CanvasSpan* first = s.sorted.data() + begin;
    CanvasSpan* last = s.sorted.data() + end;
    // A strip of facets gives a row's spans in rising or falling order.
    if (!std::is_sorted(first, last, byStart)) {
      std::reverse(first, last);
      if (!std::is_sorted(first, last, byStart)) std::sort(first, last, byStart);
    }
    std::uint32_t* row = base + static_cast<std::size_t>(first->y) * stride;
    bool disjoint = true;
    for (const CanvasSpan* q = first; q + 1 < last; ++q) {
      if (q->x1 > q[1].x0) {
        disjoint = false;
        break;
      }
    }
    if (disjoint) {
      for (const CanvasSpan* q = first; q < last; ++q) PaintSpan(row, q->x0, q->x1, pixel);
    } else {
      s.crossings.clear();
      for (const CanvasSpan* q = first; q < last; ++q) {
        s.crossings.push_back(q->x0);
        s.crossings.push_back(q->x1);
      }
      std::sort(s.crossings.begin(), s.crossings.end());
      for (std::size_t j = 0; j + 1 < s.crossings.size(); j += 2) {
        PaintSpan(row, s.crossings[j], s.crossings[j + 1], pixel);
      }
    }
    begin = end;
  }
}

}  // namespace korvel
