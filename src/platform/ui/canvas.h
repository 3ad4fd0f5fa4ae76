// A drawing surface over a 32-bit pixel buffer: the view's back buffer and the
// window's front buffer.  Polygons and lines are our own scanline code writing
// straight into the buffer (the view fills hundreds of thousands of small
// facets a frame); text goes through the toolkit on the same buffer.  Nothing
// is antialiased, so every picture is exact pixel by pixel.
//
// Colours are 0x00BBGGRR (red in the low byte), as the colour table keeps
// them.  A pixel in the buffer is 0xFFRRGGBB: bytes B, G, R, 0xFF in memory.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korvel {

struct CanvasPoint {
  std::int32_t x;
  std::int32_t y;
};

// Left and top inside, right and bottom outside.
struct CanvasRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool empty() const { return right <= left || bottom <= top; }
  friend bool operator==(const CanvasRect&, const CanvasRect&) = default;
};

enum class PenStyle : std::uint8_t { kNull, kSolid, kDot, kDashDot };

struct Pen {
  PenStyle style = PenStyle::kSolid;
  int width = 1;  // 1 or 2
  std::uint32_t colour = 0;
  friend bool operator==(const Pen&, const Pen&) = default;
};

enum class BackgroundMode : std::uint8_t { kTransparent, kOpaque };

// Borders of a status-text field.
enum class FieldBorder : std::uint8_t { kSunken, kNone, kRaised };

// The pixel value of a colour, and back.
inline constexpr std::uint32_t PixelFromColour(std::uint32_t colour) {
  return 0xFF000000u | ((colour & 0xFFu) << 16) | (colour & 0xFF00u) | ((colour >> 16) & 0xFFu);
}
inline constexpr std::uint32_t ColourFromPixel(std::uint32_t pixel) {
  return ((pixel >> 16) & 0xFFu) | (pixel & 0xFF00u) | ((pixel & 0xFFu) << 16);
}

class Canvas {
 public:
  Canvas();
  Canvas(int width, int height);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  // A new size: every pixel black, the clip the whole buffer.  False (and an
  // empty canvas) when the memory is not there.
  bool Resize(int width, int height);
  int width() const { return width_; }
  int height() const { return height_; }
  CanvasRect bounds() const { return {0, 0, width_, height_}; }
  std::uint32_t* pixels() { return pixels_.data(); }
  const std::uint32_t* pixels() const { return pixels_.data(); }
  // Pixels per row: the width rounded up to a multiple of 4, so that every
  // row starts on a 16-byte boundary.
  int stride() const { return stride_; }
  // The colour at a pixel; 0 outside the buffer.
  std::uint32_t ColourAt(int x, int y) const;

  // Every drawing call stays inside the clip, which never reaches beyond the
  // buffer.
  void SetClip(const CanvasRect& clip);
  void ClearClip();
  const CanvasRect& clip() const { return clip_; }

  void FillRect(const CanvasRect& rect, std::uint32_t colour);
  // A polygon, closed implicitly, and a batch of polygons drawn as one shape
  // under the even-odd rule: where polygons of one batch overlap, they cancel.
  // Pixels on right and bottom edges are not filled, so polygons sharing an
  // edge never both fill it.
  void FillPolygon(const CanvasPoint* points, int count, std::uint32_t colour);
  void FillPolyPolygon(const CanvasPoint* points, const int* counts, int polygonCount,
                       std::uint32_t colour);

  // Lines: the last pixel of a segment is not drawn, the style pattern runs on
  // across the vertices of a polyline and from one LineTo to the next.
  void SetPen(const Pen& pen);
  const Pen& pen() const { return pen_; }
  void SetBackgroundMode(BackgroundMode mode) { backgroundMode_ = mode; }
  BackgroundMode backgroundMode() const { return backgroundMode_; }
  void SetBackgroundColour(std::uint32_t colour) { backgroundColour_ = colour; }
  std::uint32_t backgroundColour() const { return backgroundColour_; }
  void MoveTo(int x, int y);
  void LineTo(int x, int y);
  void Polyline(const CanvasPoint* points, int count);
  // The outline of the circle of radius r about (cx, cy) in the pen colour.
  void CircleOutline(int cx, int cy, int r);

  // Copies a rectangle of source to (x, y) here, inside this canvas's clip.
  // The source may be this canvas, overlapping or not.
  void CopyFrom(const Canvas& source, const CanvasRect& sourceRect, int x, int y);

  // Text, UTF-8, in a CJK sans face.  The height means what a Windows
  // font's does: a positive one is the cell (ascent and descent, the
  // internal leading included), which the largest face that fits fills; a
  // negative one is the character height; 0 the default.
  void SetFont(int height, bool bold = false);
  void SetTextColour(std::uint32_t colour) { textColour_ = colour; }
  // Text with its top-left corner at (x, y); the background mode decides
  // whether the text's box is filled with the background colour.
  void DrawText(int x, int y, std::string_view text);
  // Width in pixels of a text in the current font.
  int TextWidth(std::string_view text);
  // Height in pixels of the current font's cell: ascent and descent.
  int TextCellHeight();
  // A status-text field: the rectangle filled with the face colour, the
  // border, and the text split at tabs into a left, a centred and a
  // right-aligned part, clipped to the rectangle.
  void DrawStatusText(const CanvasRect& rect, std::string_view text, FieldBorder border);
  void SetFieldColours(std::uint32_t face, std::uint32_t highlight, std::uint32_t shadow);

 private:
  struct Scratch;
  void DrawSegment(int x0, int y0, int x1, int y1);
  void FillSpan(int y, int x0, int x1, std::uint32_t pixel);

  int width_ = 0;
  int height_ = 0;
  int stride_ = 0;
  std::vector<std::uint32_t> pixels_;
  CanvasRect clip_;
  Pen pen_;
  BackgroundMode backgroundMode_ = BackgroundMode::kOpaque;
  std::uint32_t backgroundColour_ = 0xFFFFFF;
  std::uint32_t textColour_ = 0;
  std::uint32_t faceColour_ = 0xF0F0F0;
  std::uint32_t highlightColour_ = 0xFFFFFF;
  std::uint32_t shadowColour_ = 0xA0A0A0;
  int fontHeight_ = 12;
  bool fontBold_ = false;
  // Where the pen stands, and how far along its style pattern it is.
  int penX_ = 0, penY_ = 0;
  int styleStep_ = 0;
  std::unique_ptr<Scratch> scratch_;
};

// Where a canvas put a piece of text: its box (the advance by the font's
// cell height, at the place drawn, before any clipping) and the clip it was
// drawn in.  A status-text field reports each of its parts.
struct CanvasTextPlacement {
  const Canvas* canvas = nullptr;
  std::string text;
  CanvasRect box;
  CanvasRect clip;
};
// The observer sees every text drawn from then on, on every canvas; null
// ends it.  For checks that texts fit the fields laid out for them.
using CanvasTextObserver = void (*)(const CanvasTextPlacement&);
void SetCanvasTextObserver(CanvasTextObserver observer);

// The internal leading of the canvas font made for a cell height: the cell
// less the character height.
int CanvasFontInternalLeading(int cellHeight);

}  // namespace korvel
