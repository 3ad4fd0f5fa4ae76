// The widgets of a window: what the toolkit tells them (paints, sizes,
// keys, the mouse, activation, drops) becomes the window's messages.
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QShowEvent>
#include <QUrl>
#include <QWheelEvent>
#include <algorithm>

#include "platform/ui/window.h"
#include "platform/ui/window_internal.h"

namespace korvel::window_detail {

namespace {

// Turns toolkit events into window messages by two routes. Keys, mouse, wheel and drops first
// update the shared state (gInput, or gDrops for files) and are then queued with Enqueue, while
// paint, size, move, focus and activation call the window procedure at once through CallProc. A
// procedure may destroy its window, so code that goes on after such a call looks the handle up
// again with FindAlive instead of keeping the old pointer. ClientWidget covers the drawing area
// and its input, FrameWidget the outer window. Key codes are translated here first, and a result
// of 0 means the key has no code.
int VirtualKeyOf(const QKeyEvent* e) {
  int key = e->key();
  bool keypad = (e->modifiers() & Qt::KeypadModifier) != 0;
  // Keypad digits carry the same key values as the digit row and differ only in the modifier, so
  // they must be tested first: keypad 5 gives kVkNumpad0 + 5, not '5'.
  if (keypad && key >= Qt::Key_0 && key <= Qt::Key_9) return kVkNumpad0 + (key - Qt::Key_0);
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return 'A' + (key - Qt::Key_A);
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return '0' + (key - Qt::Key_0);
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return kVkF1 + (key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_Backspace:
      return kVkBack;
    case Qt::Key_Tab:
    // The toolkit reports Shift+Tab as a key of its own; the Shift itself travels in the
    // modifiers.
    case Qt::Key_Backtab:
      return kVkTab;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return kVkReturn;
    case Qt::Key_Shift:
      return kVkShift;
    case Qt::Key_Control:
      return kVkControl;
    case Qt::Key_Alt:
      return kVkMenu;
    case Qt::Key_Pause:
      return kVkPause;
    case Qt::Key_Escape:
      return kVkEscape;
    case Qt::Key_Space:
      return kVkSpace;
    case Qt::Key_PageUp:
      return kVkPrior;
    case Qt::Key_PageDown:
      return kVkNext;
    case Qt::Key_End:
      return kVkEnd;
    case Qt::Key_Home:
      return kVkHome;
    case Qt::Key_Left:
      return kVkLeft;
    case Qt::Key_Up:
      return kVkUp;
    case Qt::Key_Right:
      return kVkRight;
    case Qt::Key_Down:
      return kVkDown;
    case Qt::Key_Insert:
      return kVkInsert;
    case Qt::Key_Delete:
      return kVkDelete;
    case Qt::Key_Asterisk:
      // Off the keypad the asterisk is answered with the key it shares on a US keyboard, the 8.
      // Plus with equals, and slash with question mark, share a code in the same way.
      return keypad ? static_cast<int>(kVkMultiply) : '8';
    case Qt::Key_Plus:
      return keypad ? kVkAdd : kVkOemPlus;
    case Qt::Key_Minus:
      return keypad ? kVkSubtract : kVkOemMinus;
    case Qt::Key_Period:
      return keypad ? kVkDecimal : kVkOemPeriod;
    case Qt::Key_Slash:
      return keypad ? kVkDivide : 0xBF;
    case Qt::Key_Comma:
      return kVkOemComma;
    case Qt::Key_Equal:
      return kVkOemPlus;
    case Qt::Key_Semicolon:
      return 0xBA;
    case Qt::Key_QuoteLeft:
      return 0xC0;
    case Qt::Key_BracketLeft:
      return 0xDB;
    case Qt::Key_Backslash:
      return 0xDC;
    case Qt::Key_BracketRight:
      return 0xDD;
    case Qt::Key_Apostrophe:
      return 0xDE;
    case Qt::Key_Question:
      return 0xBF;
    case Qt::Key_At:
      return kVkOem3;
    default:
      return 0;
  }
}

unsigned MouseKeys(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
  unsigned k = 0;
  if (buttons & Qt::LeftButton) k |= kMkLButton;
  if (buttons & Qt::RightButton) k |= kMkRButton;
  if (buttons & Qt::MiddleButton) k |= kMkMButton;
  if (mods & Qt::ShiftModifier) k |= kMkShift;
  if (mods & Qt::ControlModifier) k |= kMkControl;
  return k;
}

}  // namespace

ClientWidget::ClientWidget(WindowHandle frame, QWidget* parent) : QWidget(parent), frame_(frame) {
  // Without tracking, moves would arrive only while a button is held.
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  // The toolkit then does not clear the background first; paintEvent covers the whole exposed area
  // from the stored picture.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void ClientWidget::paintEvent(QPaintEvent* e) {
  WindowObject* w = FindAlive(frame_);
  if (!w) return;
  // Invalidated, exposed by the system or never painted: the procedure
  // paints; only presented: the picture is shown as it is.
  const bool procedurePaints = w->pendingPaint || !w->presentedOnly || !w->painted;
  // The flags are cleared before the procedure runs, so an invalidation it makes while painting
  // stays set for the next paint.
  w->pendingPaint = false;
  w->presentedOnly = false;
  w->painted = true;
  // A paint that arrives while the procedure is already painting does not call it again; it only
  // shows the picture as it stands.
  if (procedurePaints && !w->inPaint) {
    w->inPaint = true;
    CallProc(frame_, kWmPaint, 0, 0);
    w = FindAlive(frame_);
    if (!w) return;
    w->inPaint = false;
  }
  // Opened only after the procedure has returned, so what it has just put in the picture is what
  // gets copied.
  QPainter p(this);
  p.drawImage(e->rect(), w->presented, e->rect());
}

void ClientWidget::resizeEvent(QResizeEvent*) {
  WindowObject* w = FindAlive(frame_);
  if (!w) return;
  // A new size is painted anew, as a window that redraws on resizing is.
  w->pendingPaint = true;
  // The picture only grows, each side on its own: 800x600 with a widget of 640x700 becomes
  // 800x700. It must cover the widget, since paintEvent copies the exposed rectangle straight from
  // it.
  if (w->presented.width() < width() || w->presented.height() < height()) {
    QImage grown(std::max(width(), w->presented.width()), std::max(height(), w->presented.height()),
                 QImage::Format_RGB32);
    grown.fill(palette().color(QPalette::Window));
    // The old content stays at the top left. The painter ends with this block, before the image it
    // draws on is moved.
    if (!w->presented.isNull()) {
      QPainter p(&grown);
      p.drawImage(0, 0, w->presented);
    }
    w->presented = std::move(grown);
  }
  QWidget* top = window();
  // changeEvent reports minimizing with its own size code, so no restored size may be sent here.
  if (top && top->isMinimized()) return;
  CallProc(frame_, kWmSize, kSizeRestored, MakeLParam(width(), height()));
  if (FindAlive(frame_)) CallProc(frame_, kWmWindowPosChanged, 0, 0);
}

void ClientWidget::keyPressEvent(QKeyEvent* e) {
  Key(e, true);
}

void ClientWidget::keyReleaseEvent(QKeyEvent* e) {
  Key(e, false);
}

void ClientWidget::focusInEvent(QFocusEvent*) {
  CallProc(frame_, kWmSetFocus, 0, 0);
}

void ClientWidget::focusOutEvent(QFocusEvent*) {
  // Keys released while another window had the focus are never seen.
  gInput.heldKeys.clear();
  // GetKeyState also reads these modifiers, so a Ctrl left set here would go on reading as held.
  gInput.modifiers = Qt::NoModifier;
  CallProc(frame_, kWmKillFocus, 0, 0);
}

void ClientWidget::mouseMoveEvent(QMouseEvent* e) {
  Mouse(kWmMouseMove, e);
}

void ClientWidget::mousePressEvent(QMouseEvent* e) {
  Mouse(e->button() == Qt::RightButton    ? kWmRButtonDown
        : e->button() == Qt::MiddleButton ? kWmMButtonDown
                                          : kWmLButtonDown,
        e);
}

void ClientWidget::mouseReleaseEvent(QMouseEvent* e) {
  Mouse(e->button() == Qt::RightButton    ? kWmRButtonUp
        : e->button() == Qt::MiddleButton ? kWmMButtonUp
                                          : kWmLButtonUp,
        e);
}

void ClientWidget::mouseDoubleClickEvent(QMouseEvent* e) {
  Mouse(e->button() == Qt::RightButton ? kWmRButtonDblClk : kWmLButtonDblClk, e);
}

void ClientWidget::wheelEvent(QWheelEvent* e) {
  int delta = e->angleDelta().y();
  QPoint g = e->globalPosition().toPoint();
  gInput.modifiers = e->modifiers();
  gInput.cursor = ClampToClip(g);
  Queued q;
  // The wheel message carries screen coordinates, unlike the other mouse messages, which use the
  // client area's. The keys go in the low half of the first parameter and the turn in the high
  // half.
  q.msg = {frame_, kWmMouseWheel,
           MakeWParam(static_cast<int>(MouseKeys(e->buttons(), e->modifiers())), delta),
           MakeLParam(g.x(), g.y())};
  Enqueue(std::move(q));
}

void ClientWidget::Key(QKeyEvent* e, bool down) {
  int vk = VirtualKeyOf(e);
  if (!vk) {
    e->ignore();
    return;
  }
  // Taken from the event as it came, before the adjustments below, so an Alt press that does not
  // yet count itself goes out as a plain key message.
  bool alt = (e->modifiers() & Qt::AltModifier) != 0;
  gInput.modifiers = e->modifiers();
  if (down) {
    gInput.heldKeys.insert(vk);
    // A modifier key's own event does not count itself as held.
    if (vk == kVkControl) gInput.modifiers |= Qt::ControlModifier;
    if (vk == kVkShift) gInput.modifiers |= Qt::ShiftModifier;
    if (vk == kVkMenu) gInput.modifiers |= Qt::AltModifier;
  } else {
    gInput.heldKeys.erase(vk);
    if (vk == kVkControl) gInput.modifiers &= ~Qt::ControlModifier;
    if (vk == kVkShift) gInput.modifiers &= ~Qt::ShiftModifier;
    if (vk == kVkMenu) gInput.modifiers &= ~Qt::AltModifier;
  }
  Queued q;
  // With Alt held the system variants are used: Alt+F4 gives kWmSysKeyDown with kVkF1 + 3.
  unsigned msg = down ? (alt ? kWmSysKeyDown : kWmKeyDown) : (alt ? kWmSysKeyUp : kWmKeyUp);
  // The low 1 is the repeat count, bit 29 marks Alt, bit 30 an auto-repeat, and bits 30 and 31
  // together a release.
  LParam l =
      1 | (alt ? (1 << 29) : 0) | (e->isAutoRepeat() ? (1 << 30) : 0) | (down ? 0 : (3 << 30));
  q.msg = {frame_, msg, static_cast<WParam>(vk), l};
  QString text = e->text();
  // Only a press carries a character, and control codes are left out: Ctrl+C with text 0x03 gives
  // none. Return, Backspace, Tab and Escape fail this test too and get their character from the
  // key code below.
  if (down && text.size() == 1 && text[0].unicode() >= 0x20 && text[0].unicode() != 0x7F)
    q.character = text[0].unicode();
  else if (down && (vk == kVkReturn || vk == kVkBack || vk == kVkTab || vk == kVkEscape))
    q.character = static_cast<char32_t>(vk);
  Enqueue(std::move(q));
}

void ClientWidget::Mouse(unsigned msg, QMouseEvent* e) {
  QPoint p = e->position().toPoint();
  gInput.buttons = e->buttons();
  gInput.modifiers = e->modifiers();
  // The stored cursor is in screen coordinates and kept inside the clip, while the message below
  // holds the client position.
  gInput.cursor = ClampToClip(e->globalPosition().toPoint());
  Queued q;
  q.msg = {frame_, msg, MouseKeys(e->buttons(), e->modifiers()), MakeLParam(p.x(), p.y())};
  Enqueue(std::move(q));
}

FrameWidget::FrameWidget(WindowHandle h) : handle_(h) {}

void FrameWidget::closeEvent(QCloseEvent* e) {
  // The procedure decides: the close box asks as WM_CLOSE does.
  e->ignore();
  if (FindAlive(handle_)) PostMessage(handle_, kWmClose, 0, 0);
}

void FrameWidget::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  WindowObject* w = FindAlive(handle_);
  if (!w) return;
  if (e->type() == QEvent::WindowStateChange) {
    bool minimized = isMinimized();
    // wasMinimized lets only the change into or out of the icon through; going from normal to
    // maximized sends nothing here and is reported by the client's resizeEvent.
    if (minimized && !w->wasMinimized) {
      w->wasMinimized = true;
      CallProc(handle_, kWmSize, kSizeMinimized, 0);
    } else if (!minimized && w->wasMinimized) {
      w->wasMinimized = false;
      MakeStaleMenuBar(w);
      QSize s = w->client ? w->client->size() : size();
      CallProc(handle_, kWmSize, isMaximized() ? kSizeMaximized : kSizeRestored,
               MakeLParam(s.width(), s.height()));
      // A window shown again from its icon is painted anew, whether or not
      // its size changed.
      if (FindAlive(handle_) && w->client) w->client->update();
    }
  } else if (e->type() == QEvent::ActivationChange) {
    // Another window taking over ends a drag that held the mouse.
    if (!isActiveWindow() && gInput.capture == handle_) LoseCapture();
    // LoseCapture calls this window's procedure, which may have destroyed it.
    if (!FindAlive(handle_)) return;
    CallProc(handle_, kWmActivate, isActiveWindow() ? kWaActive : kWaInactive, 0);
  }
}

void FrameWidget::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Shown some other way than through the layer: the bar follows.
  if (WindowObject* w = FindAlive(handle_); w && !isMinimized()) MakeStaleMenuBar(w);
}

void FrameWidget::moveEvent(QMoveEvent*) {
  WindowObject* w = FindAlive(handle_);
  if (!w) return;
  // The position reported is the screen origin of the client area, not of the frame: with a title
  // bar of 30 above it, a frame at (100, 100) reports (100, 130).
  QPoint origin = w->client ? w->client->mapToGlobal(QPoint(0, 0)) : pos();
  CallProc(handle_, kWmMove, 0, MakeLParam(origin.x(), origin.y()));
  if (FindAlive(handle_)) CallProc(handle_, kWmWindowPosChanged, 0, 0);
}

void FrameWidget::dragEnterEvent(QDragEnterEvent* e) {
  if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void FrameWidget::dropEvent(QDropEvent* e) {
  auto data = std::make_shared<DropData>();
  // Links to anything but local files are dropped; if none is left, the drop is not accepted and
  // no message is sent.
  for (const QUrl& url : e->mimeData()->urls())
    if (url.isLocalFile()) data->paths.push_back(url.toLocalFile().toStdString());
  if (data->paths.empty()) return;
  Qt::KeyboardModifiers mods = e->modifiers();
  data->keys = ((mods & Qt::ShiftModifier) ? kMkShift : 0u) |
               ((mods & Qt::ControlModifier) ? kMkControl : 0u);
  WParam id;
  {
    std::lock_guard lock(gDropMutex);
    id = gNextDrop++;
    // A message parameter cannot hold the list, so it carries an id. The entry is stored before
    // the message is queued, so the receiver finds it, and it stays until FreeDrop.
    gDrops[id] = data;
  }
  Queued q;
  q.msg = {handle_, kWmDropFiles, id, 0};
  Enqueue(std::move(q));
  e->acceptProposedAction();
}

}  // namespace korvel::window_detail
