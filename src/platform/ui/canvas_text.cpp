// Text on the canvas through the toolkit's painter, straight on the pixel
// buffer, without antialiasing so that text pixels take the text colour only.
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QStringDecoder>
#include <algorithm>
#include <atomic>
#include <memory>
#include <unordered_map>

#include "platform/ui/canvas.h"

namespace korvel {
namespace {

// Text needs the toolkit's font database, which lives in the application
// object.  A program with a window makes its application before it draws;
// tests and runs without a window get one here, on the offscreen platform
// when there is no display.
bool EnsureGuiApplication() {
  if (QCoreApplication* app = QCoreApplication::instance()) {
    return qobject_cast<QGuiApplication*>(app) != nullptr;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
      qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  static int argc = 1;
  static char name[] = "korvel";
  static char* argv[] = {name, nullptr};
  // Kept to the end of the process, as an application object is.
  static std::unique_ptr<QGuiApplication> app = std::make_unique<QGuiApplication>(argc, argv);
  return app != nullptr;
}

// UTF-8 when the bytes are valid UTF-8, else CP932, as texts from Japanese
// Windows machines are.
QString DecodeText(std::string_view text) {
  const QByteArray bytes(text.data(), static_cast<qsizetype>(text.size()));
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString s = utf8.decode(bytes);
  if (!utf8.hasError()) return s;
  for (const char* name : {"CP932", "Shift_JIS"}) {
    QStringDecoder japanese(name);
    if (!japanese.isValid()) continue;
    s = japanese.decode(bytes);
    if (!japanese.hasError()) return s;
  }
  return QString::fromLatin1(bytes);
}

constexpr int kDefaultCellHeight = 12;

QFont FaceOfPixelSize(int pixelSize, bool bold) {
  QFont font(QStringLiteral("Noto Sans CJK JP"));
  font.setPixelSize(std::max(pixelSize, 1));
  font.setBold(bold);
  font.setStyleStrategy(
      static_cast<QFont::StyleStrategy>(QFont::NoAntialias | QFont::NoSubpixelAntialias));
  return font;
}

// The toolkit sizes a face by its character height; a cell height asks for
// the largest face whose ascent and descent together fit in it.  The search
// is kept per thread: texts are drawn many times in a few heights.
int PixelSizeForCell(int cell, bool bold) {
  thread_local std::unordered_map<int, int> known;
  const int key = cell * 2 + (bold ? 1 : 0);
  if (auto it = known.find(key); it != known.end()) return it->second;
  int size = cell;
  while (size > 1 && QFontMetrics(FaceOfPixelSize(size, bold)).height() > cell) --size;
  known.emplace(key, size);
  return size;
}

QFont MakeFont(int height, bool bold) {
  if (height < 0) return FaceOfPixelSize(-height, bold);
  const int cell = height > 0 ? height : kDefaultCellHeight;
  return FaceOfPixelSize(PixelSizeForCell(cell, bold), bold);
}

std::atomic<CanvasTextObserver> gTextObserver{nullptr};

void Report(const Canvas* canvas, const QString& text, const CanvasRect& box,
            const CanvasRect& clip) {
  const CanvasTextObserver observer = gTextObserver.load();
  if (!observer) return;
  CanvasTextPlacement p;
  p.canvas = canvas;
  p.text = text.toStdString();
  p.box = box;
  p.clip = clip;
  observer(p);
}

QColor ToQColor(std::uint32_t colour) {
  return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                static_cast<int>((colour >> 16) & 0xFF));
}

QRect ToQRect(const CanvasRect& r) {
  return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

CanvasRect Intersect(const CanvasRect& a, const CanvasRect& b) {
  CanvasRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom)};
  if (r.empty()) return {};
  return r;
}

}  // namespace

void Canvas::SetFont(int height, bool bold) {
  fontHeight_ = height;
  fontBold_ = bold;
}

int Canvas::TextWidth(std::string_view text) {
  if (!EnsureGuiApplication()) return 0;
  return QFontMetrics(MakeFont(fontHeight_, fontBold_)).horizontalAdvance(DecodeText(text));
}

int Canvas::TextCellHeight() {
  if (!EnsureGuiApplication()) return 0;
  return QFontMetrics(MakeFont(fontHeight_, fontBold_)).height();
}

void Canvas::DrawText(int x, int y, std::string_view text) {
  if (clip_.empty() || text.empty() || !EnsureGuiApplication()) return;
  const QFont font = MakeFont(fontHeight_, fontBold_);
  const QFontMetrics metrics(font);
  const QString s = DecodeText(text);
  const CanvasRect box{x, y, x + metrics.horizontalAdvance(s), y + metrics.height()};
  Report(this, s, box, clip_);
  if (backgroundMode_ == BackgroundMode::kOpaque) FillRect(box, backgroundColour_);
  QImage image(reinterpret_cast<uchar*>(pixels_.data()), width_, height_, stride_ * 4,
               QImage::Format_RGB32);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::TextAntialiasing, false);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setClipRect(ToQRect(clip_));
  painter.setFont(font);
  painter.setPen(ToQColor(textColour_));
  painter.drawText(QPoint(x, y + metrics.ascent()), s);
}

void Canvas::DrawStatusText(const CanvasRect& rect, std::string_view text, FieldBorder border) {
  const CanvasRect area = Intersect(rect, clip_);
  if (area.empty()) return;
  const CanvasRect saved = clip_;
  clip_ = area;
  FillRect(rect, faceColour_);
  if (border != FieldBorder::kNone) {
    const std::uint32_t upper = border == FieldBorder::kRaised ? highlightColour_ : shadowColour_;
    const std::uint32_t lower = border == FieldBorder::kRaised ? shadowColour_ : highlightColour_;
    FillRect({rect.left, rect.top, rect.right, rect.top + 1}, upper);
    FillRect({rect.left, rect.top, rect.left + 1, rect.bottom}, upper);
    FillRect({rect.left, rect.bottom - 1, rect.right, rect.bottom}, lower);
    FillRect({rect.right - 1, rect.top, rect.right, rect.bottom}, lower);
  }
  // Left of the first tab, centred after it, right-aligned after the second.
  std::string_view parts[3];
  std::size_t tab1 = text.find('\t');
  parts[0] = text.substr(0, tab1);
  if (tab1 != std::string_view::npos) {
    std::string_view rest = text.substr(tab1 + 1);
    std::size_t tab2 = rest.find('\t');
    parts[1] = rest.substr(0, tab2);
    if (tab2 != std::string_view::npos) parts[2] = rest.substr(tab2 + 1);
  }
  if ((parts[0].empty() && parts[1].empty() && parts[2].empty()) || !EnsureGuiApplication()) {
    clip_ = saved;
    return;
  }
  const int inset = border == FieldBorder::kNone ? 1 : 3;
  const CanvasRect inner{rect.left + inset, rect.top, rect.right - inset, rect.bottom};
  const CanvasRect textClip = Intersect(inner, area);
  if (!textClip.empty()) {
    QImage image(reinterpret_cast<uchar*>(pixels_.data()), width_, height_, stride_ * 4,
                 QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    painter.setClipRect(ToQRect(textClip));
    const QFont font = MakeFont(fontHeight_, fontBold_);
    const QFontMetrics metrics(font);
    painter.setFont(font);
    painter.setPen(ToQColor(textColour_));
    // Placed here rather than by the toolkit's alignment, so that the box
    // reported is the box drawn.
    const int top = inner.top + (inner.bottom - inner.top - metrics.height()) / 2;
    const int width = inner.right - inner.left;
    for (int i = 0; i < 3; ++i) {
      if (parts[i].empty()) continue;
      const QString s = DecodeText(parts[i]);
      const int advance = metrics.horizontalAdvance(s);
      const int left = i == 0   ? inner.left
                       : i == 1 ? inner.left + (width - advance) / 2
                                : inner.right - advance;
      Report(this, s, {left, top, left + advance, top + metrics.height()}, textClip);
      painter.drawText(QPoint(left, top + metrics.ascent()), s);
    }
  }
  clip_ = saved;
}

void SetCanvasTextObserver(CanvasTextObserver observer) {
  gTextObserver.store(observer);
}

int CanvasFontInternalLeading(int cellHeight) {
  if (cellHeight <= 0 || !EnsureGuiApplication()) return 0;
  return std::max(0, cellHeight - PixelSizeForCell(cellHeight, false));
}

}  // namespace korvel
