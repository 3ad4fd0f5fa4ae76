// The program's cursors, drawn as XPM pictures in resources/cursors/ and
// built into the program from there: a picture's header line carries its
// size, its colour count, one character per pixel and the hot spot.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "view/gdi_resources.h"

namespace korvel {
namespace {

#include "../../resources/cursors/cursor_238.xpm"
#include "../../resources/cursors/cursor_239.xpm"
#include "../../resources/cursors/cursor_240.xpm"
#include "../../resources/cursors/cursor_241.xpm"
#include "../../resources/cursors/cursor_242.xpm"
#include "../../resources/cursors/cursor_243.xpm"
#include "../../resources/cursors/cursor_244.xpm"
#include "../../resources/cursors/cursor_245.xpm"
#include "../../resources/cursors/cursor_246.xpm"
#include "../../resources/cursors/cursor_247.xpm"
#include "../../resources/cursors/cursor_248.xpm"
#include "../../resources/cursors/cursor_249.xpm"
#include "../../resources/cursors/cursor_250.xpm"
#include "../../resources/cursors/cursor_251.xpm"
#include "../../resources/cursors/cursor_252.xpm"
#include "../../resources/cursors/cursor_253.xpm"
#include "../../resources/cursors/cursor_254.xpm"
#include "../../resources/cursors/cursor_255.xpm"
#include "../../resources/cursors/cursor_257.xpm"
#include "../../resources/cursors/cursor_258.xpm"
#include "../../resources/cursors/cursor_265.xpm"
#include "../../resources/cursors/cursor_266.xpm"

// One built-in picture: the id that ModeCursorImage is asked for and the picture's text lines. The
// strings belong to the included arrays, so nothing here frees them. The line count travels along
// because a plain pointer no longer knows its array's length, and Decode checks it against the
// header.
struct CursorData {
  int id;
  const char* const* lines;
  std::size_t lineCount;
};

// The ids have gaps (no 256, and none from 259 to 264), so a cursor is looked up by id and not by
// its place in this table. The sizeof quotient counts lines only because the names are real arrays
// here.
const CursorData kCursorData[] = {{238, kCursor238, sizeof(kCursor238) / sizeof(kCursor238[0])},
                                  {239, kCursor239, sizeof(kCursor239) / sizeof(kCursor239[0])},
                                  {240, kCursor240, sizeof(kCursor240) / sizeof(kCursor240[0])},
                                  {241, kCursor241, sizeof(kCursor241) / sizeof(kCursor241[0])},
                                  {242, kCursor242, sizeof(kCursor242) / sizeof(kCursor242[0])},
                                  {243, kCursor243, sizeof(kCursor243) / sizeof(kCursor243[0])},
                                  {244, kCursor244, sizeof(kCursor244) / sizeof(kCursor244[0])},
                                  {245, kCursor245, sizeof(kCursor245) / sizeof(kCursor245[0])},
                                  {246, kCursor246, sizeof(kCursor246) / sizeof(kCursor246[0])},
                                  {247, kCursor247, sizeof(kCursor247) / sizeof(kCursor247[0])},
                                  {248, kCursor248, sizeof(kCursor248) / sizeof(kCursor248[0])},
                                  {249, kCursor249, sizeof(kCursor249) / sizeof(kCursor249[0])},
                                  {250, kCursor250, sizeof(kCursor250) / sizeof(kCursor250[0])},
                                  {251, kCursor251, sizeof(kCursor251) / sizeof(kCursor251[0])},
                                  {252, kCursor252, sizeof(kCursor252) / sizeof(kCursor252[0])},
                                  {253, kCursor253, sizeof(kCursor253) / sizeof(kCursor253[0])},
                                  {254, kCursor254, sizeof(kCursor254) / sizeof(kCursor254[0])},
                                  {255, kCursor255, sizeof(kCursor255) / sizeof(kCursor255[0])},
                                  {257, kCursor257, sizeof(kCursor257) / sizeof(kCursor257[0])},
                                  {258, kCursor258, sizeof(kCursor258) / sizeof(kCursor258[0])},
                                  {265, kCursor265, sizeof(kCursor265) / sizeof(kCursor265[0])},
                                  {266, kCursor266, sizeof(kCursor266) / sizeof(kCursor266[0])}};

// 0xAARRGGBB of an XPM colour: "None" is transparent, "#RRGGBB" opaque.
bool ParseColour(const char* text, std::uint32_t* out) {
  // Zero alpha with zero colour, so a transparent pixel has the same value as the cleared pixel
  // array.
  if (std::strcmp(text, "None") == 0) {
    *out = 0;
    return true;
  }
  unsigned rgb = 0;
  // Exactly one # and six characters are taken; a short form or a colour name is refused and the
  // output stays untouched. "#FF8000" gives rgb 0xFF8000 and, with full alpha, 0xFFFF8000.
  if (text[0] != '#' || std::strlen(text) != 7 || std::sscanf(text + 1, "%6x", &rgb) != 1) {
    return false;
  }
  *out = 0xFF000000u | rgb;
  return true;
}

// Reads header, palette and pixel rows in that order and gives up at the first mismatch. On
// failure the image may be partly filled, so the caller must drop it.
bool Decode(const CursorData& d, CursorImage* image) {
  if (d.lineCount < 1) return false;
  int w = 0, h = 0, colours = 0, perPixel = 0, hx = 0, hy = 0;
  // The line count has to match exactly, because the loops below index the lines by these header
  // numbers. A 32 by 32 picture with 3 colours needs 1 + 3 + 32 = 36 lines.
  if (std::sscanf(d.lines[0], "%d %d %d %d %d %d", &w, &h, &colours, &perPixel, &hx, &hy) != 6 ||
      perPixel != 1 || w <= 0 || h <= 0 || colours <= 0 ||
      d.lineCount != static_cast<std::size_t>(1 + colours + h)) {
    return false;
  }
  std::map<char, std::uint32_t> palette;
  for (int i = 0; i < colours; ++i) {
    const char* line = d.lines[1 + i];
    // "<key> c <colour>"
    if (std::strlen(line) < 5 || std::strncmp(line + 1, " c ", 3) != 0) return false;
    std::uint32_t argb;
    if (!ParseColour(line + 4, &argb)) return false;
    // A key that appears twice keeps its last colour.
    palette[line[0]] = argb;
  }
  image->width = w;
  image->height = h;
  image->hotX = hx;
  image->hotY = hy;
  image->pixels.assign(static_cast<std::size_t>(w) * h, 0);
  for (int y = 0; y < h; ++y) {
    const char* row = d.lines[1 + colours + y];
    // Checked before the inner loop, which reads w characters from the row without looking for its
    // end.
    if (std::strlen(row) != static_cast<std::size_t>(w)) return false;
    for (int x = 0; x < w; ++x) {
      auto it = palette.find(row[x]);
      // A character that no palette line defines rejects the whole picture.
      if (it == palette.end()) return false;
      image->pixels[static_cast<std::size_t>(y) * w + x] = it->second;
    }
  }
  return true;
}

}  // namespace

// The pictures are decoded once, on the first call, and kept until the program ends. The map does
// not change afterwards, so a returned pointer stays valid and the caller must not free it. An
// unknown id gives null.
const CursorImage* ModeCursorImage(int id) {
  static const std::map<int, CursorImage> images = [] {
    std::map<int, CursorImage> m;
    for (const CursorData& d : kCursorData) {
      CursorImage image;
      image.id = d.id;
      // A picture that fails to decode gets no entry, so asking for it gives null just as for an
      // unknown id.
      if (Decode(d, &image)) m[d.id] = std::move(image);
    }
    return m;
  }();
  auto it = images.find(id);
  return it == images.end() ? nullptr : &it->second;
}

}  // namespace korvel
