// The repaint after a cut: only the display cells that reach into the screen
// rectangle the kernels changed, into the back buffer, then onto the window
// at once or together with the tool image's next move.
#pragma once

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

// Repaints the cells reaching into ScreenDamageRect into context.  Defer 0
// copies the rectangle to the window at once; defer 1 grows the tool image's
// box by it instead, so that the next RedrawToolOverlay copies both.
void ViewRedrawDamagedRegion(Canvas& context, int defer);

}  // namespace korvel
