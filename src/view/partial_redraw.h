// The repaint after a cut: only the display cells that reach into the screen
// rectangle the kernels changed, into the back buffer, then onto the window
// at once or together with the tool image's next move.
#pragma once

#include <climits>
#include <cstdint>
#include <vector>

#include "platform/ui/canvas.h"

namespace korvel {

// What the last partial redraw repainted and copied (empty when nothing),
// for the tests and the benchmarks.
struct PartialRedrawResult {
  CanvasRect repainted;
  CanvasRect copied;
  int cellsRepainted = 0;
};
extern PartialRedrawResult gLastPartialRedraw;

// The screen extent of the display cells, tile by tile of 8 x 8 cells, as
// far as it is known: a partial redraw visits only the tiles that reach its
// rectangle.  Every full render and every partial redraw keeps it; a
// projection pass makes it stale.
struct CellBox {
  int minX = INT_MAX, minY = INT_MAX, maxX = INT_MIN, maxY = INT_MIN;
};
inline constexpr int kRedrawTileShift = 3;
struct RedrawTiles {
  std::uint64_t epoch = 0;  // the projection pass it belongs to; 0 none
  int step = 0, columns = 0, rows = 0;
  int tilesX = 0, tilesY = 0;
  std::vector<CellBox> box;
};
extern RedrawTiles gRedrawTiles;

// Empties the tiles for the present display grid and projection pass.
void BeginRedrawTiles();
inline void GrowBox(CellBox& b, const CellBox& c) {
  if (c.minX < b.minX) b.minX = c.minX;
  if (c.minY < b.minY) b.minY = c.minY;
  if (c.maxX > b.maxX) b.maxX = c.maxX;
  if (c.maxY > b.maxY) b.maxY = c.maxY;
}
inline void GrowRedrawTiles(int cx, int cy, const CellBox& c) {
  RedrawTiles& t = gRedrawTiles;
  GrowBox(
      t.box[static_cast<std::size_t>(cy >> kRedrawTileShift) * t.tilesX + (cx >> kRedrawTileShift)],
      c);
}

// Repaints the cells reaching into ScreenDamageRect into context.  Defer 0
// copies the rectangle to the window at once; defer 1 grows the tool image's
// box by it instead, so that the next RedrawToolOverlay copies both.
void ViewRedrawDamagedRegion(Canvas& context, int defer);

}  // namespace korvel
