// The toolkit's own painter filling polygons one call each into an image of
// its own: the yardstick the canvas's filler is measured against.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/ui/canvas.h"

namespace korvel {

class ToolkitPolygonPainter {
 public:
  ToolkitPolygonPainter(int width, int height);
  ~ToolkitPolygonPainter();
  ToolkitPolygonPainter(const ToolkitPolygonPainter&) = delete;
  ToolkitPolygonPainter& operator=(const ToolkitPolygonPainter&) = delete;

  // A frame: open the painter, fill polygons (even-odd, no outline, no
  // antialiasing), close it.
  void Begin();
  void SetColour(std::uint32_t colour);
  void FillPolygon(const CanvasPoint* points, int count);
  void End();
  // The colour at a pixel of the image (0x00BBGGRR).
  std::uint32_t ColourAt(int x, int y) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace korvel
