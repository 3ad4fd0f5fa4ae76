// Lines and the circle outline.  A segment is the pixel sequence of the
// midpoint rule along its major axis, first pixel drawn, last pixel not, so
// that the segments of a polyline meet without drawing a vertex twice.
// Pixel positions come from a closed form, so a segment clipped far outside
// the buffer still has exactly the pixels and style phase it would have
// unclipped, and costs only the pixels inside the clip.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/ui/canvas.h"

namespace korvel {
namespace {

using Int128 = __int128;

// The style patterns in pixels: dot 3 on, 3 off; dash-dot 9 on, 6 off, 3 on,
// 6 off.  24 is a whole number of periods of both.
constexpr int kStylePeriod = 24;

bool StyleOn(PenStyle style, int k) {
  switch (style) {
    case PenStyle::kDot:
      return k % 6 < 3;
    case PenStyle::kDashDot: {
      const int m = k % 24;
      return m < 9 || (m >= 15 && m < 18);
    }
    default:
      return true;
  }
}

// Minor-axis offset of pixel i of a segment with major length a and minor
// length b (both non-negative, a >= b, a > 0): the nearest integer to
// i * b / a, halves rounded up.
std::int64_t MinorOffset(std::int64_t i, std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>((2 * static_cast<Int128>(i) * b + a) /
                                   (2 * static_cast<Int128>(a)));
}

}  // namespace

void Canvas::MoveTo(int x, int y) {
  penX_ = x;
  penY_ = y;
  styleStep_ = 0;
}

void Canvas::LineTo(int x, int y) {
  DrawSegment(penX_, penY_, x, y);
  penX_ = x;
  penY_ = y;
}

void Canvas::Polyline(const CanvasPoint* points, int count) {
  if (!points || count < 2) return;
  styleStep_ = 0;
  for (int i = 0; i + 1 < count; ++i) {
    DrawSegment(points[i].x, points[i].y, points[i + 1].x, points[i + 1].y);
  }
}

void Canvas::DrawSegment(int x0, int y0, int x1, int y1) {
  const std::int64_t dx = static_cast<std::int64_t>(x1) - x0;
  const std::int64_t dy = static_cast<std::int64_t>(y1) - y0;
  const std::int64_t adx = dx < 0 ? -dx : dx;
  const std::int64_t ady = dy < 0 ? -dy : dy;
  const bool xMajor = adx >= ady;
  const std::int64_t a = xMajor ? adx : ady;  // pixels in the segment
  const std::int64_t b = xMajor ? ady : adx;
  if (a == 0) return;
  const int startStep = styleStep_;
  styleStep_ = static_cast<int>((styleStep_ + a) % kStylePeriod);
  if (pen_.style == PenStyle::kNull || clip_.empty()) return;

  const std::int64_t m0 = xMajor ? x0 : y0;
  const std::int64_t n0 = xMajor ? y0 : x0;
  const int sm = (xMajor ? dx : dy) < 0 ? -1 : 1;
  const int sn = (xMajor ? dy : dx) < 0 ? -1 : 1;
  const int wide = pen_.width > 1 ? 1 : 0;  // the second pixel row lies at minor + 1
  const std::int64_t mLo = xMajor ? clip_.left : clip_.top;
  const std::int64_t mHi = xMajor ? clip_.right : clip_.bottom;
  const std::int64_t nLo = (xMajor ? clip_.top : clip_.left) - wide;
  const std::int64_t nHi = xMajor ? clip_.bottom : clip_.right;

  // Steps whose major coordinate is inside the clip.
  std::int64_t lo = 0, hi = a - 1;
  if (sm > 0) {
    lo = std::max(lo, mLo - m0);
    hi = std::min(hi, mHi - 1 - m0);
  } else {
    lo = std::max(lo, m0 - mHi + 1);
    hi = std::min(hi, m0 - mLo);
  }
  if (lo > hi) return;
  // The minor coordinate moves monotonically: narrow to the steps where it
  // is inside too.
  auto minorAt = [&](std::int64_t i) { return n0 + sn * MinorOffset(i, a, b); };
  auto inside = [&](std::int64_t i) {
    const std::int64_t n = minorAt(i);
    return n >= nLo && n < nHi;
  };
  auto before = [&](std::int64_t i) {  // the minor coordinate has not reached the clip yet
    const std::int64_t n = minorAt(i);
    return sn > 0 ? n < nLo : n >= nHi;
  };
  {
    std::int64_t l = lo, h = hi + 1;  // first step that is not before the clip
    while (l < h) {
      const std::int64_t mid = l + (h - l) / 2;
      if (before(mid)) {
        l = mid + 1;
      } else {
        h = mid;
      }
    }
    lo = l;
  }
  if (lo > hi || !inside(lo)) return;
  {
    std::int64_t l = lo, h = hi;  // last step still inside
    while (l < h) {
      const std::int64_t mid = l + (h - l + 1) / 2;
      if (inside(mid)) {
        l = mid;
      } else {
        h = mid - 1;
      }
    }
    hi = l;
  }

  const std::uint32_t penPixel = PixelFromColour(pen_.colour);
  const std::uint32_t gapPixel = PixelFromColour(backgroundColour_);
  const bool opaque = backgroundMode_ == BackgroundMode::kOpaque && pen_.style != PenStyle::kSolid;
  // The midpoint rule as an error term: offset = (2 i b + a) div 2a.
  const std::int64_t twoA = 2 * a;
  std::int64_t offset = MinorOffset(lo, a, b);
  std::int64_t err = static_cast<std::int64_t>((2 * static_cast<Int128>(lo) * b + a) -
                                               static_cast<Int128>(offset) * twoA);
  const CanvasRect c = clip_;
  auto plot = [&](std::int64_t x, std::int64_t y, std::uint32_t pixel) {
    if (x >= c.left && x < c.right && y >= c.top && y < c.bottom) {
      pixels_[static_cast<std::size_t>(y) * stride_ + static_cast<std::size_t>(x)] = pixel;
    }
  };
  for (std::int64_t i = lo; i <= hi; ++i) {
    const bool on = StyleOn(pen_.style, static_cast<int>((startStep + i) % kStylePeriod));
    if (on || opaque) {
      const std::uint32_t pixel = on ? penPixel : gapPixel;
      const std::int64_t m = m0 + sm * i;
      const std::int64_t n = n0 + sn * offset;
      if (xMajor) {
        plot(m, n, pixel);
        if (wide) plot(m, n + 1, pixel);
      } else {
        plot(n, m, pixel);
        if (wide) plot(n + 1, m, pixel);
      }
    }
    err += 2 * b;
    if (err >= twoA) {
      err -= twoA;
      ++offset;
    }
  }
}

void Canvas::CircleOutline(int cx, int cy, int r) {
  if (pen_.style == PenStyle::kNull || r < 0 || clip_.empty()) return;
  const CanvasRect c = clip_;
  const std::int64_t X = cx, Y = cy, R = r;
  if (X + R < c.left || X - R >= c.right || Y + R < c.top || Y - R >= c.bottom) return;
  const std::uint32_t pixel = PixelFromColour(pen_.colour);
  auto plot = [&](std::int64_t x, std::int64_t y) {
    if (x >= c.left && x < c.right && y >= c.top && y < c.bottom) {
      pixels_[static_cast<std::size_t>(y) * stride_ + static_cast<std::size_t>(x)] = pixel;
    }
  };
  // For 0 <= t <= u the point at offset t along one axis has offset u, the
  // integer nearest sqrt(r^2 - t^2), along the other; the eight symmetric
  // copies make the circle.  Only t whose copy can land in the clip is
  // visited, so a huge circle costs the clip's size, not its own.
  auto other = [&](std::int64_t t) {
    const Int128 rest = static_cast<Int128>(R) * R - static_cast<Int128>(t) * t;
    std::int64_t u = static_cast<std::int64_t>(std::sqrt(static_cast<double>(rest)));
    while (static_cast<Int128>(u) * u > rest) --u;
    while (static_cast<Int128>(u + 1) * (u + 1) <= rest) ++u;
    if (4 * rest > static_cast<Int128>(2 * u + 1) * (2 * u + 1)) ++u;
    return u;
  };
  // t along x (the copies at cx +- t) or along y (cy +- t).
  auto visit = [&](std::int64_t lo, std::int64_t hi, bool alongX) {
    lo = std::max<std::int64_t>(lo, 0);
    for (std::int64_t t = lo; t <= hi; ++t) {
      const std::int64_t u = other(t);
      if (t > u) break;
      if (alongX) {
        plot(X + t, Y + u);
        plot(X + t, Y - u);
        plot(X - t, Y + u);
        plot(X - t, Y - u);
      } else {
        plot(X + u, Y + t);
        plot(X - u, Y + t);
        plot(X + u, Y - t);
        plot(X - u, Y - t);
      }
    }
  };
  auto range = [](std::int64_t centre, std::int64_t lo, std::int64_t hi, std::int64_t* tLo,
                  std::int64_t* tHi) {
    // |t| with centre +- t inside [lo, hi).
    const std::int64_t a = lo - centre, b = hi - 1 - centre;
    if (a <= 0 && b >= 0) {
      *tLo = 0;
      *tHi = std::max(-a, b);
    } else if (a > 0) {
      *tLo = a;
      *tHi = b;
    } else {
      *tLo = -b;
      *tHi = -a;
    }
  };
  std::int64_t lo, hi;
  range(X, c.left, c.right, &lo, &hi);
  visit(lo, std::min(hi, R), true);
  range(Y, c.top, c.bottom, &lo, &hi);
  visit(lo, std::min(hi, R), false);
}

}  // namespace korvel
