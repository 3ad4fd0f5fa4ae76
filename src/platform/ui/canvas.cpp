/*
 * Manages the pixel buffer and the clip, and does the drawing that works on whole runs of a row.
 * Resize sets dimensions, stride and clip together, and a pixel is then found at y * stride + x.
 * Because the clip is confined to the buffer whenever it is set, FillRect and CopyFrom intersect
 * with it once and write their rows without further bounds checks.
 */
#include "platform/ui/canvas.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/ui/canvas_internal.h"

namespace korvel {

Canvas::Canvas() : scratch_(std::make_unique<Scratch>()) {}

Canvas::Canvas(int width, int height) : Canvas() {
  Resize(width, height);
}

// Defined here, where canvas_internal.h makes Scratch a complete type, as unique_ptr needs in
// order to delete it.
Canvas::~Canvas() = default;

bool Canvas::Resize(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  // Rounds up to a multiple of 4: a width of 5 gives a stride of 8.
  const int stride = (width + 3) & ~3;
  const std::size_t n = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
  try {
    pixels_.assign(n, PixelFromColour(0));
  } catch (const std::bad_alloc&) {
    pixels_.clear();
    pixels_.shrink_to_fit();
    width_ = height_ = stride_ = 0;
    clip_ = {};
    return false;
  }
  width_ = width;
  height_ = height;
  stride_ = stride;
  // Must follow the new width and height, which bounds() reads; a clip set earlier is lost.
  clip_ = bounds();
  return true;
}

std::uint32_t Canvas::ColourAt(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  return ColourFromPixel(pixels_[static_cast<std::size_t>(y) * stride_ + x]);
}

void Canvas::SetClip(const CanvasRect& clip) {
  clip_.left = std::clamp(clip.left, 0, width_);
  clip_.top = std::clamp(clip.top, 0, height_);
  // Using the clamped left as lower limit turns an inverted rectangle into an empty one: on a
  // 100-pixel width, left 80 and right 50 become 80 and 80.
  clip_.right = std::clamp(clip.right, clip_.left, width_);
  clip_.bottom = std::clamp(clip.bottom, clip_.top, height_);
}

void Canvas::ClearClip() {
  clip_ = bounds();
}

// Does no clipping: the caller must pass a row and a range x0 to x1, x1 excluded, that lie inside
// the buffer.
void Canvas::FillSpan(int y, int x0, int x1, std::uint32_t pixel) {
  std::uint32_t* row = pixels_.data() + static_cast<std::size_t>(y) * stride_;
  std::fill(row + x0, row + x1, pixel);
}

void Canvas::FillRect(const CanvasRect& rect, std::uint32_t colour) {
  const int left = std::max(rect.left, clip_.left);
  const int right = std::min(rect.right, clip_.right);
  const int top = std::max(rect.top, clip_.top);
  const int bottom = std::min(rect.bottom, clip_.bottom);
  if (left >= right || top >= bottom) return;
  const std::uint32_t pixel = PixelFromColour(colour);
  for (int y = top; y < bottom; ++y) FillSpan(y, left, right, pixel);
}

void Canvas::CopyFrom(const Canvas& source, const CanvasRect& sourceRect, int x, int y) {
  // Clip against the source buffer, then against this clip, moving both
  // corners together.
  long long sx0 = sourceRect.left, sy0 = sourceRect.top;
  long long sx1 = sourceRect.right, sy1 = sourceRect.bottom;
  long long dx0 = x, dy0 = y;
  // Cutting the low side shifts the destination equally: a source left of -3 copied to x = 10
  // becomes 0 copied to 13. The high side only shortens the run.
  auto cut = [](long long& s0, long long& s1, long long& d0, long long lo, long long hi) {
    if (s0 < lo) {
      d0 += lo - s0;
      s0 = lo;
    }
    s1 = std::min(s1, hi);
  };
  cut(sx0, sx1, dx0, 0, source.width_);
  cut(sy0, sy1, dy0, 0, source.height_);
  long long w = sx1 - sx0, h = sy1 - sy0;
  if (dx0 < clip_.left) {
    sx0 += clip_.left - dx0;
    w -= clip_.left - dx0;
    dx0 = clip_.left;
  }
  if (dy0 < clip_.top) {
    sy0 += clip_.top - dy0;
    h -= clip_.top - dy0;
    dy0 = clip_.top;
  }
  w = std::min(w, clip_.right - dx0);
  h = std::min(h, clip_.bottom - dy0);
  if (w <= 0 || h <= 0) return;
  // Within one buffer a copy downward runs from the bottom row up, so that no
  // row is overwritten before it is read.
  const bool upward = &source == this && dy0 > sy0;
  for (long long i = 0; i < h; ++i) {
    const long long r = upward ? h - 1 - i : i;
    const std::uint32_t* from =
        source.pixels_.data() + static_cast<std::size_t>(sy0 + r) * source.stride_ + sx0;
    std::uint32_t* to = pixels_.data() + static_cast<std::size_t>(dy0 + r) * stride_ + dx0;
    // memmove, since source and destination overlap within a row when a canvas is shifted sideways
    // onto itself.
    std::memmove(to, from, static_cast<std::size_t>(w) * sizeof(std::uint32_t));
  }
}

void Canvas::SetPen(const Pen& pen) {
  pen_ = pen;
  // Line drawing knows one extra pixel row at most, so a width of 5 is stored as 2.
  pen_.width = std::clamp(pen.width, 1, 2);
}

void Canvas::SetFieldColours(std::uint32_t face, std::uint32_t highlight, std::uint32_t shadow) {
  faceColour_ = face;
  highlightColour_ = highlight;
  shadowColour_ = shadow;
}

}  // namespace korvel
