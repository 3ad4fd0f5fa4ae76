// The status bar and the progress bars: children of a frame, drawn and
// placed here, known to the rest of the program by handle.
#include <QPainter>
#include <QProgressBar>
#include <algorithm>

#include "platform/ui/status_bar.h"
#include "platform/ui/window.h"
#include "platform/ui/window_internal.h"

namespace korvel::window_detail {

namespace {

// Keeps only the handle and looks the record up at each paint, so the texts, flags and edges live
// in the WindowObject alone; the setters below change that record and then ask for a repaint.
class StatusBarWidget : public QWidget {
 public:
  StatusBarWidget(WindowHandle h, QWidget* parent) : QWidget(parent), handle_(h) {
    // The height is fixed here and PlaceStatusBar reads it back: a 16 pixel font gives a bar of
    // 24.
    setFixedHeight(fontMetrics().height() + 8);
    // Opaque, so that drawing the bar never repaints the client area under
    // it (that would reach the window procedure as a paint of its own).
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    WindowObject* w = Find(handle_);
    if (!w) return;
    QPainter p(this);
    // An opaque widget gets no background from Qt, so the whole bar must be filled first or old
    // text would show through.
    p.fillRect(rect(), palette().color(QPalette::Window));
    for (int i = 0; i < static_cast<int>(w->parts.size()); ++i) {
      Rect r;
      if (!StatusBarPartRect(handle_, i, &r)) continue;
      QRect q(r.left, r.top, r.Width(), r.Height());
      if (!(w->parts[i].flags & kSbtNoBorders)) {
        p.setPen(palette().color(QPalette::Mid));
        // A one pixel outline reaches one pixel past the rectangle's width and height, hence the
        // -1 to stay inside the part.
        p.drawRect(q.adjusted(0, 0, -1, -1));
      }
      p.setPen(palette().color(QPalette::WindowText));
      QString text = Decode(w->parts[i].text);
      // The text is inset by 4 on the left and 2 on the right, so a part 100 wide elides at 94;
      // max keeps very narrow parts from giving a negative width.
      p.drawText(q.adjusted(4, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft,
                 fontMetrics().elidedText(text, Qt::ElideRight, std::max(0, q.width() - 6)));
    }
  }

 private:
  WindowHandle handle_;
};

}  // namespace

// Works from the area's present size, so it must run again whenever that size changes. In an area
// 300 high, a bar of 24 goes to y = 276.
void PlaceStatusBar(WindowObject* bar) {
  WindowObject* parent = Find(bar->parent);
  if (!parent || !bar->widget) return;
  // Must pick the same area as CreateStatusBar, since the geometry is relative to the widget's Qt
  // parent.
  QWidget* area = parent->client ? static_cast<QWidget*>(parent->client) : parent->widget.data();
  if (!area) return;
  int h = bar->widget->height();
  bar->widget->setGeometry(0, area->height() - h, area->width(), h);
}

}  // namespace korvel::window_detail

namespace korvel {

using namespace window_detail;

// --- Status bar and progress bars -----------------------------------------------------

WindowHandle CreateStatusBar(WindowHandle parent) {
  WindowObject* p = FindAlive(parent);
  if (!p || gWindowless) return nullptr;
  auto object = std::make_unique<WindowObject>();
  object->kind = Kind::StatusBar;
  object->parent = parent;
  // Registered before the widget is made, because the widget's constructor needs the handle.
  WindowObject* w = Register(std::move(object));
  QWidget* area = p->client ? static_cast<QWidget*>(p->client) : p->widget.data();
  auto* widget = new StatusBarWidget(w->handle, area);
  w->widget = widget;
  // One part exists from the start, so text can be set on part 0 before StatusBarSetParts is
  // called.
  w->parts.resize(1);
  p->children.push_back(w->handle);
  PlaceStatusBar(w);
  widget->show();
  return w->handle;
}

// The edges are the parts' right ends in pixels, negative for the bar's own right end. The array
// must hold count entries, of which at most 256 are read; parts that remain keep their text and
// flags.
void StatusBarSetParts(WindowHandle bar, int count, const int* edges) {
  WindowObject* w = FindKind(bar, Kind::StatusBar);
  if (!w || count <= 0 || !edges) return;
  w->parts.resize(static_cast<std::size_t>(std::min(count, 256)));
  for (std::size_t i = 0; i < w->parts.size(); ++i) w->parts[i].edge = edges[i];
  if (w->widget) w->widget->update();
}

int StatusBarPartCount(WindowHandle bar) {
  WindowObject* w = FindKind(bar, Kind::StatusBar);
  return w ? static_cast<int>(w->parts.size()) : 0;
}

// A part out of range is ignored, so the parts must be set before their texts.
void StatusBarSetText(WindowHandle bar, int part, const char* text, unsigned flags) {
  WindowObject* w = FindKind(bar, Kind::StatusBar);
  if (!w || part < 0 || part >= static_cast<int>(w->parts.size())) return;
  StatusPart& p = w->parts[static_cast<std::size_t>(part)];
  p.text = text ? text : "";
  p.flags = flags;
  if (w->widget) w->widget->update();
}

std::string StatusBarText(WindowHandle bar, int part) {
  WindowObject* w = FindKind(bar, Kind::StatusBar);
  if (!w || part < 0 || part >= static_cast<int>(w->parts.size())) return {};
  return w->parts[static_cast<std::size_t>(part)].text;
}

unsigned StatusBarTextFlags(WindowHandle bar, int part) {
  WindowObject* w = FindKind(bar, Kind::StatusBar);
  if (!w || part < 0 || part >= static_cast<int>(w->parts.size())) return 0;
  return w->parts[static_cast<std::size_t>(part)].flags;
}

// Each part starts where the one before it ends. Edges 100, 250, -1 on a bar 400 wide give 0-100,
// 100-250 and 250-400; an edge left of its start gives an empty part. On failure out is left
// untouched.
bool StatusBarPartRect(WindowHandle bar, int part, Rect* out) {
  WindowObject* w = FindKind(bar, Kind::StatusBar);
  if (!w || !w->widget || !out || part < 0 || part >= static_cast<int>(w->parts.size()))
    return false;
  int width = w->widget->width();
  int left = part == 0 ? 0 : w->parts[static_cast<std::size_t>(part - 1)].edge;
  int right = w->parts[static_cast<std::size_t>(part)].edge;
  if (left < 0) left = width;
  if (right < 0) right = width;
  *out = {left, 2, std::max(left, right), w->widget->height() - 1};
  return true;
}

// The rectangle is relative to the parent's whole widget, not its client area as for the status
// bar. The bar starts hidden with a range of 0 to 100.
WindowHandle CreateProgressBar(WindowHandle parent, const Rect& rect, const char* title) {
  WindowObject* p = FindAlive(parent);
  if (!p || !p->widget) return nullptr;
  auto object = std::make_unique<WindowObject>();
  object->kind = Kind::ProgressBar;
  object->parent = parent;
  object->title = title ? title : "";
  WindowObject* w = Register(std::move(object));
  auto* bar = new QProgressBar(p->widget);
  bar->setTextVisible(false);
  bar->setAutoFillBackground(true);
  bar->setRange(0, 100);
  bar->setValue(0);
  bar->setGeometry(rect.left, rect.top, std::max(1, rect.Width()), std::max(1, rect.Height()));
  bar->hide();
  w->widget = bar;
  p->children.push_back(w->handle);
  return w->handle;
}

// A high below low is raised to low. Set the range before the position, as Qt resets a bar whose
// value falls outside the new range.
void ProgressBarSetRange(WindowHandle h, int low, int high) {
  WindowObject* w = FindKind(h, Kind::ProgressBar);
  if (auto* bar = w ? qobject_cast<QProgressBar*>(w->widget.data()) : nullptr)
    bar->setRange(low, std::max(low, high));
}

void ProgressBarSetStep(WindowHandle, int) {
  // Positions are always set directly; the step only matters for stepping.
}

// Clamped because Qt ignores a value out of range: 150 in 0 to 100 shows as full instead of
// leaving the old position.
void ProgressBarSetPos(WindowHandle h, int position) {
  WindowObject* w = FindKind(h, Kind::ProgressBar);
  if (auto* bar = w ? qobject_cast<QProgressBar*>(w->widget.data()) : nullptr)
    bar->setValue(std::clamp(position, bar->minimum(), bar->maximum()));
}

// A handle that is no progress bar also answers 0.
int ProgressBarPos(WindowHandle h) {
  WindowObject* w = FindKind(h, Kind::ProgressBar);
  auto* bar = w ? qobject_cast<QProgressBar*>(w->widget.data()) : nullptr;
  return bar ? bar->value() : 0;
}

}  // namespace korvel
