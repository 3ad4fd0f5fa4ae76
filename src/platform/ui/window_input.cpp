// The input state as the windows' events left it (keys, the pointer, its
// capture and clip, dropped files), and input given as a user gives it.
#include <QCoreApplication>
#include <QCursor>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QUrl>
#include <QWheelEvent>
#include <algorithm>

#include "platform/ui/window.h"
#include "platform/ui/window_internal.h"

namespace korvel::window_detail {

// Holds the input state that window events leave behind, answers queries from it, and produces
// artificial input. gInput is the shared record of keys, modifiers, buttons, cursor, capture and
// clip, and the queries read it rather than the message queue. The Simulate functions send real
// toolkit events to the widgets, so artificial input takes the same path through the event
// handlers and changes the same state as a user's. Dropped files wait in gDrops under gDropMutex,
// are read by id, and are released with FreeDrop.
std::mutex gDropMutex;
std::unordered_map<WParam, std::shared_ptr<DropData>> gDrops;
WParam gNextDrop = 1;

InputState gInput;

// Right and bottom are exclusive: a clip from 0 to 800 allows x up to 799. The inner max keeps the
// upper bound from falling below the lower one, which std::clamp does not allow, so an empty clip
// from 10 to 10 gives 10.
QPoint ClampToClip(QPoint p) {
  if (!gInput.clipped) return p;
  const Rect& c = gInput.clip;
  return {std::clamp(p.x(), c.left, std::max(c.left, c.right - 1)),
          std::clamp(p.y(), c.top, std::max(c.top, c.bottom - 1))};
}

void LoseCapture() {
  WindowHandle had = gInput.capture;
  // Cleared before the call, so the procedure already finds the capture gone and may take a new
  // one without it being wiped afterwards.
  gInput.capture = nullptr;
  if (had) CallProc(had, kWmCaptureChanged, 0, 0);
}

void FreeDrop(WParam id) {
  std::lock_guard lock(gDropMutex);
  // An id that is unknown or already freed is ignored.
  gDrops.erase(id);
}

}  // namespace korvel::window_detail

namespace korvel {

using namespace window_detail;

// --- Keys -------------------------------------------------------------------------

int GetKeyState(int vk) {
  if (!gStarted.load()) return 0;
  // Without the toolkit's display side only the keys the layer was told of.
  Qt::KeyboardModifiers mods =
      (gWindowless ? Qt::NoModifier : QGuiApplication::queryKeyboardModifiers()) | gInput.modifiers;
  // A negative result means down. Keys seen by the widgets answer first; the modifiers below cover
  // a Shift, Ctrl or Alt whose own press was not delivered here.
  if (gInput.heldKeys.count(vk)) return -128;
  bool down = (vk == kVkShift && (mods & Qt::ShiftModifier)) ||
              (vk == kVkControl && (mods & Qt::ControlModifier)) ||
              (vk == kVkMenu && (mods & Qt::AltModifier));
  return down ? -128 : 0;
}

int GetAsyncKeyState(int vk) {
  if (!gStarted.load()) return 0;
  Qt::MouseButton button = vk == kVkLButton   ? Qt::LeftButton
                           : vk == kVkRButton ? Qt::RightButton
                           : vk == kVkMButton ? Qt::MiddleButton
                                              : Qt::NoButton;
  // Mouse buttons are not in heldKeys and are answered from the last button state. Every other
  // code goes through GetKeyState, with its negative result turned into the 16-bit form.
  if (button != Qt::NoButton) return (gInput.buttons & button) ? -32768 : 0;
  return GetKeyState(vk) < 0 ? -32768 : 0;
}

int MapVirtualKeyToChar(int vk) {
  if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return vk;
  // The keypad and the digit row give the same character: kVkNumpad0 + 7 becomes '7'. Shift plays
  // no part, and a code without a character gives 0.
  if (vk >= kVkNumpad0 && vk <= kVkNumpad0 + 9) return '0' + (vk - kVkNumpad0);
  switch (vk) {
    case kVkMultiply:
      return '*';
    case kVkAdd:
    case kVkOemPlus:
      return '+';
    case kVkSubtract:
    case kVkOemMinus:
      return '-';
    case kVkDecimal:
    case kVkOemPeriod:
      return '.';
    case kVkDivide:
      return '/';
    case kVkOemComma:
      return ',';
    case kVkOem3:
      return '@';
    case kVkSpace:
      return ' ';
    case kVkTab:
      return '\t';
    case kVkReturn:
      return '\r';
    case kVkBack:
      return '\b';
    case kVkEscape:
      return 0x1B;
    default:
      return 0;
  }
}

// --- Drops --------------------------------------------------------------------------

int DroppedFileCount(WParam drop) {
  std::lock_guard lock(gDropMutex);
  auto it = gDrops.find(drop);
  // A freed or unknown id reads as a drop without files.
  return it == gDrops.end() ? 0 : static_cast<int>(it->second->paths.size());
}

std::string DroppedFilePath(WParam drop, int index) {
  std::lock_guard lock(gDropMutex);
  auto it = gDrops.find(drop);
  if (it == gDrops.end() || index < 0 || index >= static_cast<int>(it->second->paths.size()))
    return {};
  // A copy is returned, so the text stays valid after the lock is gone and the drop is freed.
  return it->second->paths[static_cast<std::size_t>(index)];
}

unsigned DroppedKeyState(WParam drop) {
  std::lock_guard lock(gDropMutex);
  auto it = gDrops.find(drop);
  return it == gDrops.end() ? 0u : it->second->keys;
}

// --- The mouse ---------------------------------------------------------------------

bool GetCursorPos(Point* out) {
  if (!out) return false;
  QPoint p = gInput.cursor;
  // A null cursor, (0, 0), is taken as not set by any event yet, and the toolkit is asked instead.
  // Offscreen the stored point is used as it is.
  if (gStarted.load() && !gOffscreen && gInput.cursor.isNull()) p = QCursor::pos();
  p = ClampToClip(p);
  *out = {p.x(), p.y()};
  return true;
}

bool SetCursorPos(int x, int y) {
  // Stored before the toolkit is told, so GetCursorPos agrees at once, offscreen too.
  gInput.cursor = ClampToClip(QPoint(x, y));
  if (gStarted.load() && !gOffscreen) QCursor::setPos(gInput.cursor);
  return true;
}

bool ClientToScreen(WindowHandle h, Point* point) {
  WindowObject* w = FindAlive(h);
  if (!w || !point) return false;
  QWidget* area = ClientArea(w);
  if (!area) return false;
  // The point is converted in place and is left untouched on each failing return above.
  QPoint g = area->mapToGlobal(QPoint(point->x, point->y));
  *point = {g.x(), g.y()};
  return true;
}

bool ScreenToClient(WindowHandle h, Point* point) {
  WindowObject* w = FindAlive(h);
  if (!w || !point) return false;
  QWidget* area = ClientArea(w);
  if (!area) return false;
  QPoint c = area->mapFromGlobal(QPoint(point->x, point->y));
  *point = {c.x(), c.y()};
  return true;
}

WindowHandle SetCapture(WindowHandle h) {
  WindowHandle had = gInput.capture;
  // The old owner is told first, and setting the same window again sends nothing. Its procedure
  // may destroy windows, so h is looked up only afterwards.
  if (had && had != h) LoseCapture();
  gInput.capture = FindAlive(h) ? h : nullptr;
  return had;
}

bool ReleaseCapture() {
  LoseCapture();
  return true;
}

WindowHandle GetCapture() {
  // A captured window that has since been destroyed reads as no capture.
  return gInput.capture && FindAlive(gInput.capture) ? gInput.capture : nullptr;
}

void ClipCursor(const Rect* r) {
  // A null rectangle lifts the clip; the old one stays stored but is ignored while clipped is
  // false.
  gInput.clipped = r != nullptr;
  if (r) {
    gInput.clip = *r;
    gInput.cursor = ClampToClip(gInput.cursor);
  }
}

bool GetClipCursor(Rect* out) {
  if (!gInput.clipped) return false;
  // A caller that only wants to know whether a clip is set may pass null.
  if (out) *out = gInput.clip;
  return true;
}

void SetWindowCursorImage(WindowHandle h, const std::uint32_t* pixels, int width, int height,
                          int hotX, int hotY) {
  WindowObject* w = FindAlive(h);
  if (!w || !pixels || width <= 0 || height <= 0) return;
  QWidget* area = ClientArea(w);
  if (!area) return;
  QImage image(width, height, QImage::Format_ARGB32);
  // Source rows follow each other without gaps, so pixels must hold width * height values; at
  // width 4, row 1 copies entries 4 to 7. The index is widened before multiplying to avoid
  // overflow.
  for (int y = 0; y < height; ++y)
    std::copy(pixels + static_cast<std::ptrdiff_t>(y) * width,
              pixels + static_cast<std::ptrdiff_t>(y + 1) * width,
              reinterpret_cast<std::uint32_t*>(image.scanLine(y)));
  area->setCursor(QCursor(QPixmap::fromImage(image), hotX, hotY));
}

void SetWindowCursorShape(WindowHandle h, int shape) {
  WindowObject* w = FindAlive(h);
  if (!w) return;
  QWidget* area = ClientArea(w);
  if (area) area->setCursor(shape == kCursorShapeWait ? Qt::WaitCursor : Qt::ArrowCursor);
}

// --- Input as a user gives it -----------------------------------------------------

bool SimulateKeyPress(WindowHandle h, const char* key) {
  WindowObject* w = FindAlive(h);
  if (!w || !w->client || !key) return false;
  // The portable form reads key names the same in every language. Only the first combination of
  // the sequence is used below.
  QKeySequence seq = QKeySequence::fromString(QString::fromUtf8(key), QKeySequence::PortableText);
  if (seq.isEmpty()) return false;
  QKeyCombination combo = seq[0];
  int k = combo.key();
  Qt::KeyboardModifiers mods = combo.keyboardModifiers();
  QString text;
  // A key event needs its text made by hand: "A" alone gives 'a' and "Shift+A" gives 'A'.
  if (k >= 0x20 && k < 0x7F) {
    QChar c(k);
    text = (mods & Qt::ShiftModifier) ? c.toUpper() : c.toLower();
  } else if (k == Qt::Key_Escape) {
    text = QChar(0x1B);
  } else if (k == Qt::Key_Return) {
    text = QChar('\r');
  }
  QKeyEvent press(QEvent::KeyPress, k, mods, text);
  QKeyEvent release(QEvent::KeyRelease, k, mods, text);
  // sendEvent runs the widget's handler before returning, but that handler only queues the
  // message. A true result therefore means delivered, not yet handled by the procedure.
  QCoreApplication::sendEvent(w->client, &press);
  if (FindAlive(h) && w->client) QCoreApplication::sendEvent(w->client, &release);
  return true;
}

bool SimulateFileDrop(WindowHandle h, const std::vector<std::string>& paths, int x, int y,
                      unsigned keys) {
  WindowObject* w = FindAlive(h);
  if (!w || !w->widget) return false;
  // Both events only point to this data, so it has to outlive them.
  QMimeData mime;
  QList<QUrl> urls;
  for (const std::string& p : paths) urls.push_back(QUrl::fromLocalFile(QString::fromStdString(p)));
  mime.setUrls(urls);
  // As a drag does: it enters, then drops.
  QDragEnterEvent enter(QPoint(x, y), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w->widget, &enter);
  // The frame accepts only a drag that carries URLs; as with a real drag, a refusal means there is
  // no drop.
  if (!enter.isAccepted()) return false;
  Qt::KeyboardModifiers mods = ((keys & kMkShift) ? Qt::ShiftModifier : Qt::NoModifier) |
                               ((keys & kMkControl) ? Qt::ControlModifier : Qt::NoModifier);
  QDropEvent drop(QPointF(x, y), Qt::CopyAction, &mime, Qt::LeftButton, mods);
  QCoreApplication::sendEvent(w->widget, &drop);
  return true;
}

// --- Simulated input ---------------------------------------------------------------

bool SimulateKeyEvent(WindowHandle h, const char* key, bool down) {
  // Sends one half of a keystroke, so a key can stay held across other calls: after "Ctrl" goes
  // down, SimulateMouse carries Ctrl until it goes up.
  WindowObject* w = FindAlive(h);
  if (!w || !w->client || !key) return false;
  QKeySequence seq = QKeySequence::fromString(QString::fromUtf8(key), QKeySequence::PortableText);
  int k = 0;
  Qt::KeyboardModifiers mods;
  if (!seq.isEmpty()) {
    k = seq[0].key();
    mods = seq[0].keyboardModifiers();
  }
  QString name = QString::fromUtf8(key);
  // A modifier named alone is matched by hand after the parse, so these names decide whatever the
  // parser made of them.
  if (name == "Ctrl" || name == "Control") k = Qt::Key_Control;
  if (name == "Shift") k = Qt::Key_Shift;
  if (!k) return false;
  if (k == Qt::Key_Control && down) mods |= Qt::ControlModifier;
  if (k == Qt::Key_Shift && down) mods |= Qt::ShiftModifier;
  QString text;
  if (k >= 0x20 && k < 0x7F) text = QChar(k).toLower();
  QKeyEvent event(down ? QEvent::KeyPress : QEvent::KeyRelease, k, mods, text);
  QCoreApplication::sendEvent(w->client, &event);
  return true;
}

bool SimulateMouse(WindowHandle h, unsigned message, int x, int y, int wheelDelta) {
  WindowObject* w = FindAlive(h);
  if (!w || !w->client) return false;
  QWidget* area = w->client;
  QPointF local(x, y);
  QPointF global = area->mapToGlobal(QPoint(x, y));
  Qt::MouseButton button = Qt::NoButton;
  QEvent::Type type = QEvent::MouseMove;
  // Starts from the buttons already held, so a drag can be built from separate calls: a left press
  // followed by a move gives a move with the left button down.
  Qt::MouseButtons buttons = gInput.buttons;
  switch (message) {
    case kWmLButtonDown:
    case kWmRButtonDown:
    case kWmMButtonDown:
      type = QEvent::MouseButtonPress;
      break;
    case kWmLButtonUp:
    case kWmRButtonUp:
    case kWmMButtonUp:
      type = QEvent::MouseButtonRelease;
      break;
    case kWmMouseMove:
    case kWmMouseWheel:
      break;
    default:
      return false;
  }
  if (message == kWmLButtonDown || message == kWmLButtonUp) button = Qt::LeftButton;
  if (message == kWmRButtonDown || message == kWmRButtonUp) button = Qt::RightButton;
  if (message == kWmMButtonDown || message == kWmMButtonUp) button = Qt::MiddleButton;
  // As in real events, a press already includes its own button and a release no longer does.
  if (type == QEvent::MouseButtonPress) buttons |= button;
  if (type == QEvent::MouseButtonRelease) buttons &= ~button;
  Qt::KeyboardModifiers mods = gInput.modifiers;
  if (message == kWmMouseWheel) {
    // The turn goes into the angle, the part wheelEvent reads; the pixel distance stays zero.
    QWheelEvent wheel(local, global, QPoint(0, 0), QPoint(0, wheelDelta), buttons, mods,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(area, &wheel);
    return true;
  }
  QMouseEvent event(type, local, global, button, buttons, mods);
  QCoreApplication::sendEvent(area, &event);
  return true;
}

}  // namespace korvel
