/*
 * Polygons go through a QPainter that Begin opens on a QImage and End closes, and ColourAt reads
 * that image back. Only the constructor blackens the image, so a later frame paints over the
 * earlier ones.
 */
#include "platform/ui/canvas_reference.h"

#include <QImage>
#include <QPainter>
#include <QPoint>
#include <vector>

namespace korvel {

struct ToolkitPolygonPainter::State {
  // Declared before the painter, so it is destroyed after it.
  QImage image;
  QPainter painter;
  std::vector<QPoint> points;
};

ToolkitPolygonPainter::ToolkitPolygonPainter(int width, int height)
    : state_(std::make_unique<State>()) {
  state_->image = QImage(width, height, QImage::Format_RGB32);
  state_->image.fill(Qt::black);
}

ToolkitPolygonPainter::~ToolkitPolygonPainter() {
  if (state_->painter.isActive()) state_->painter.end();
}

void ToolkitPolygonPainter::Begin() {
  State& s = *state_;
  // Opening resets the painter's settings, so hint, pen and the brush from SetColour must be set
  // again each frame.
  s.painter.begin(&s.image);
  s.painter.setRenderHint(QPainter::Antialiasing, false);
  s.painter.setPen(Qt::NoPen);
}

void ToolkitPolygonPainter::SetColour(std::uint32_t colour) {
  // Red is the low byte: 0x00FF8000 gives red 0, green 128, blue 255.
  state_->painter.setBrush(QColor(static_cast<int>(colour & 0xFF),
                                  static_cast<int>((colour >> 8) & 0xFF),
                                  static_cast<int>((colour >> 16) & 0xFF)));
}

void ToolkitPolygonPainter::FillPolygon(const CanvasPoint* points, int count) {
  State& s = *state_;
  s.points.resize(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) s.points[i] = QPoint(points[i].x, points[i].y);
  s.painter.drawPolygon(s.points.data(), count, Qt::OddEvenFill);
}

void ToolkitPolygonPainter::End() {
  state_->painter.end();
}

std::uint32_t ToolkitPolygonPainter::ColourAt(int x, int y) const {
  // Outside the image the result is 0, the same value as black.
  if (!state_->image.valid(x, y)) return 0;
  return ColourFromPixel(state_->image.pixel(x, y));
}

}  // namespace korvel
