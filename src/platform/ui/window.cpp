// The window layer over Qt Widgets.  Every window is an entry in one
// registry keyed by a handle that is never reused, so a handle kept by
// another thread after its window is gone finds nothing instead of freed
// memory.  Messages posted or sent from other threads and the input of the
// windows go through one queue that the user-interface thread drains.
#include "platform/ui/window.h"

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCursor>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QScreen>
#include <QSocketNotifier>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>

#include "platform/termination.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_box.h"
#include "platform/ui/status_bar.h"

namespace korvel {

namespace {

// --- Text -----------------------------------------------------------------

bool IsValidUtf8(std::string_view s) {
  // Walks the text one character at a time: the lead byte tells how many bytes follow, and each of
  // those must have 10 as its top two bits. An empty text never enters the loop and counts as
  // valid.
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The high bits of the lead byte give the length. 0xE3 shifted right by 4 is 14, so two bytes
    // follow; 0x82 matches no pattern and gives -1, which makes the whole text invalid.
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    // A sequence cut off by the end of the text is refused before its missing bytes are read. With
    // 3 bytes, a two-byte tail starting at index 1 would end at index 3, and 3 >= 3 fails the
    // text. For a plain ASCII byte the added 1 keeps the test from ever firing.
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= s.size() + (extra == 0 ? 1 : 0))
      return false;
    for (int k = 1; k <= extra; ++k)
      if ((static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) >> 6) != 2) return false;
    i += static_cast<std::size_t>(extra) + 1;
  }
  return true;
}

// Texts are bytes: UTF-8 when valid, else as written on Japanese machines.
QString Decode(std::string_view s) {
  // The view need not end in a zero byte, so the length is passed along and the bytes are copied.
  QByteArray bytes(s.data(), static_cast<qsizetype>(s.size()));
  if (IsValidUtf8(s)) return QString::fromUtf8(bytes);
  // Whether this codec exists depends on how Qt was built, hence the isValid test. Without it, or
  // when the bytes are no proper text in it, the Latin-1 fallback below is used.
  QStringDecoder sjis("Shift_JIS");
  if (sjis.isValid()) {
    // Assigning to a QString is what runs the conversion, so the error state may be asked only
    // after this line.
    QString out = sjis.decode(bytes);
    if (!sjis.hasError()) return out;
  }
  // Latin-1 turns each byte into one character and cannot fail, so every input yields some text.
  return QString::fromLatin1(bytes);
}

// --- Windows ----------------------------------------------------------------

// Dialogs and their controls are made by the dialog layer and known here
// by handle only.
enum class Kind { Frame, Tool, StatusBar, ProgressBar, Dialog, Item };

class ClientWidget;
class FrameWidget;
class StatusBarWidget;

// One field of a status bar. The edge is the x position where the field ends; its start is the
// edge of the field before it. An edge of -1 means the right end of the bar, worked out anew from
// the current width in StatusBarPartRect.
struct StatusPart {
  int edge = -1;
  std::string text;
  unsigned flags = 0;
};

// The state behind one handle. The registry owns it, and DestroyWindow frees it on the
// user-interface thread, so a raw pointer to it must be looked up again after any call that can
// run a window procedure.
struct WindowObject {
  Kind kind = Kind::Frame;
  WindowHandle handle = nullptr;
  WindowHandle parent = nullptr;
  WindowProc proc = nullptr;
  std::string className;
  std::string title;
  // A QPointer turns null by itself when Qt deletes the widget, which happens to child bars when
  // their parent's widget goes. Users of it therefore test it even on a living window.
  QPointer<QWidget> widget;       // the frame, tool window, bar or progress
  QPointer<ClientWidget> client;  // frames: the area below the menu bar
  QPointer<QMenuBar> menuBar;     // frames
  MenuHandle menu = nullptr;      // frames: owned
  // It grows with the client area in resizeEvent but does not shrink, so it may be larger than
  // what is visible. PresentPixels writes to it and paintEvent copies from it.
  QImage presented;               // frames: the client area's pixels
  // Set by InvalidateRect and by a resize, cleared when a paint begins. UpdateWindow repaints at
  // once only while this is set.
  bool pendingPaint = false;
  // Pixels presented since the last paint: showing them is no reason to
  // ask the procedure to paint, which would draw over what was presented.
  bool presentedOnly = false;
  // False until the first paint, so that this one goes to the procedure even if pixels were
  // presented before it.
  bool painted = false;
  // True while the procedure handles kWmPaint. It keeps UpdateWindow from painting recursively and
  // PresentPixels from asking for another paint of what is about to be shown.
  bool inPaint = false;
  // Set under the registry lock. From then on FindAlive denies the window, while Find still
  // returns it, and CallProc lets nothing but kWmDestroy reach its procedure.
  bool destroying = false;
  // The last state told to the procedure, so that changeEvent reports a change to or from the
  // minimized state once and ignores other state changes.
  bool wasMinimized = false;
  std::map<unsigned, std::unique_ptr<QTimer>> timers;
  // By timer id, whether a tick is still in the queue. It limits each timer to one waiting tick,
  // however slowly the window handles them.
  std::map<unsigned, bool> timerQueued;
  // Handles rather than pointers, so an entry whose window is gone is harmless. DestroyWindow
  // destroys these along with the parent.
  std::vector<WindowHandle> children;
  std::vector<StatusPart> parts;  // status bars
};

// Where a thread waits for the answer to something it handed over. The waiting thread and the
// queue entry share it, so it lives until both have let go of it.
struct SendWaiter {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  LResult result = 0;
  void Finish(LResult r) {
    std::lock_guard lock(mutex);
    // The result is stored before the flag and under the same lock, so a thread that sees finished
    // also sees the result.
    result = r;
    finished = true;
    done.notify_all();
  }
};

struct DropData {
  std::vector<std::string> paths;
  unsigned keys = 0;  // kMkShift, kMkControl held when the files were let go
};

// An entry takes one of three forms: a task with a waiter, a message with a waiter (sent), or a
// message alone (posted, input or timer). Deliver tells them apart by testing the task first and
// the waiter second.
struct Queued {
  Message msg;
  char32_t character = 0;  // key presses: the character the key gives
  std::shared_ptr<SendWaiter> waiter;
  // Work another thread hands to the user-interface thread (a message box).
  std::function<LResult()> task;
};

// Registry: written on the user-interface thread, read from any thread.
std::mutex gRegistryMutex;
// Objects are held by pointer, so their addresses stay the same when the map grows and rehashes.
std::unordered_map<std::uintptr_t, std::unique_ptr<WindowObject>> gWindows;
// Main frames only, in the order they were created. Tool windows and dialogs are found by kind in
// the registry instead.
std::vector<WindowHandle> gTopLevelOrder;
// Starts above zero, so a null handle never names a window. The first handles are 0x100, 0x110 and
// 0x120; nothing sets the counter back, not even stopping the layer.
std::uintptr_t gNextHandle = 0x100;

std::mutex gQueueMutex;
// Each entry here has a waiter with a thread blocked on it, so an entry may not be dropped without
// calling Finish.
std::deque<Queued> gSent;    // from other threads, handled before posted ones
std::deque<Queued> gPosted;  // posted messages, input and timers
// True while a wake event is on its way to the dispatcher. A burst of messages then costs one Qt
// event instead of one each. Guarded by the queue mutex.
bool gWakePending = false;
// A counter and not a flag, because an event handled during one PeekMessage may lead to another
// one inside it.
int gCollecting = 0;  // a PeekMessage gathers input: leave the queue alone

std::mutex gDropMutex;
// The number travels as the wParam of kWmDropFiles, and the file list stays here until
// DispatchMessage has run the procedure for it.
std::unordered_map<WParam, std::shared_ptr<DropData>> gDrops;
WParam gNextDrop = 1;

std::atomic<bool> gQuit{false};
std::atomic<bool> gLoopRunning{false};
std::atomic<int> gQuitCode{0};
std::atomic<bool> gStarted{false};
bool gOffscreen = false;
// True only if StartWindowLayer made the QApplication. One made by the host program is left alone
// by StopWindowLayer.
bool gOwnApplication = false;
std::thread::id gUiThread;
const AcceleratorTable* gAccelerators = nullptr;
QObject* gDispatcher = nullptr;
// Merges many menu changes in a row into one rebuild of the menu bars.
bool gMenuRefreshPending = false;

LResult CallProc(WindowHandle h, unsigned message, WParam wParam, LParam lParam);

// What the pointer and the keys did last, as the input events told it: the
// asynchronous key state and the cursor position the shell asks for.
struct InputState {
  // Virtual key codes, as VirtualKeyOf gives them and not Qt's. Entries come and go with key
  // events, and losing the focus empties the set.
  std::set<int> heldKeys;
  Qt::KeyboardModifiers modifiers;
  Qt::MouseButtons buttons;
  QPoint cursor;
  bool clipped = false;
  Rect clip;
  WindowHandle capture = nullptr;
  int trackedPopups = 0;
};
InputState gInput;

std::mutex gProgramStartMutex;
std::vector<ProgramStart> gProgramStarts;

QPoint ClampToClip(QPoint p) {
  if (!gInput.clipped) return p;
  // The right and bottom edges lie outside the clip: a clip from 0 to 100 lets x reach 99. For an
  // empty clip with left and right both 50 the upper bound is raised from 49 to 50, because
  // std::clamp requires that the bounds are not reversed.
  const Rect& c = gInput.clip;
  return {std::clamp(p.x(), c.left, std::max(c.left, c.right - 1)),
          std::clamp(p.y(), c.top, std::max(c.top, c.bottom - 1))};
}

// The window that held the capture is told that it lost it.
void LoseCapture() {
  WindowHandle had = gInput.capture;
  // Cleared before the window is told, so its handler already sees no capture and may release or
  // take it without being called again for the old one.
  gInput.capture = nullptr;
  if (had) CallProc(had, kWmCaptureChanged, 0, 0);
}

// Finds a window even while it is being destroyed, which CallProc needs to deliver kWmDestroy. The
// lock covers the lookup alone; the returned object stays valid only as long as the user-interface
// thread does not destroy it.
WindowObject* Find(WindowHandle h) {
  std::lock_guard lock(gRegistryMutex);
  auto it = gWindows.find(reinterpret_cast<std::uintptr_t>(h));
  return it == gWindows.end() ? nullptr : it->second.get();
}

// Alive: registered and not being destroyed, both seen under the lock so
// that other threads may ask while the user-interface thread destroys.
WindowObject* FindAlive(WindowHandle h) {
  std::lock_guard lock(gRegistryMutex);
  auto it = gWindows.find(reinterpret_cast<std::uintptr_t>(h));
  return it == gWindows.end() || it->second->destroying ? nullptr : it->second.get();
}

// Null for an unknown handle as well as for a window of another kind, so the status bar and
// progress bar functions do nothing when given the wrong handle.
WindowObject* FindKind(WindowHandle h, Kind kind) {
  WindowObject* w = Find(h);
  return w && w->kind == kind ? w : nullptr;
}

WindowObject* Register(std::unique_ptr<WindowObject> object) {
  std::lock_guard lock(gRegistryMutex);
  // The handle is set before the object enters the map, under one lock, so no thread can find an
  // object without its handle.
  object->handle = reinterpret_cast<WindowHandle>(gNextHandle);
  gNextHandle += 0x10;
  WindowObject* raw = object.get();
  gWindows[reinterpret_cast<std::uintptr_t>(raw->handle)] = std::move(object);
  return raw;
}

constexpr QEvent::Type kWakeEvent = static_cast<QEvent::Type>(QEvent::User + 71);

// The caller must hold the queue mutex. Qt takes ownership of the posted event. Without a
// dispatcher, before the start or after the stop, nothing is posted and the flag stays false.
void WakeLocked() {
  if (gWakePending || !gDispatcher) return;
  gWakePending = true;
  QCoreApplication::postEvent(gDispatcher, new QEvent(kWakeEvent));
}

void Enqueue(Queued q) {
  std::lock_guard lock(gQueueMutex);
  // Adding and waking happen under one lock, so a drain cannot slip between them and leave the
  // message without a wake-up.
  gPosted.push_back(std::move(q));
  WakeLocked();
}

// Calls a procedure; the built-in windows answer their own messages.
LResult CallProc(WindowHandle h, unsigned message, WParam wParam, LParam lParam);

// Releases the threads that wait on this window with the answer 0, or all waiting threads when the
// handle is null. Without this, a thread that sent to a window now gone could wait for an answer
// with nobody left to give it.
void FinishWaitersFor(WindowHandle h) {
  std::deque<Queued> keep;
  std::vector<std::shared_ptr<SendWaiter>> finish;
  {
    std::lock_guard lock(gQueueMutex);
    for (auto& q : gSent) {
      if (!h || q.msg.window == h)
        finish.push_back(q.waiter);
      else
        keep.push_back(std::move(q));
    }
    gSent.swap(keep);
  }
  // Done after the queue lock is released, since a woken thread may want to send again at once and
  // needs that lock.
  for (auto& w : finish) w->Finish(0);
}

void FreeDrop(WParam id) {
  std::lock_guard lock(gDropMutex);
  gDrops.erase(id);
}

// One message taken from the queue, dispatched as the loop does: an
// accelerator becomes its command, a key press also gives its character.
void Deliver(Queued& q) {
  // A task carries no message, so it is run and answered before any message field is read.
  if (q.task) {
    LResult r = q.task();
    if (q.waiter) q.waiter->Finish(r);
    return;
  }
  // A sent message goes straight to the procedure. Accelerators and the extra character message
  // apply to queued input alone.
  if (q.waiter) {
    q.waiter->Finish(CallProc(q.msg.window, q.msg.message, q.msg.wParam, q.msg.lParam));
    return;
  }
  Message& m = q.msg;
  // The tick has left the queue, so the timer may queue its next one. This is done before the
  // procedure runs, so a tick that falls due during a slow handler is not lost.
  if (m.message == kWmTimer) {
    if (WindowObject* w = FindAlive(m.window))
      w->timerQueued[static_cast<unsigned>(m.wParam)] = false;
  }
  bool keyDown = m.message == kWmKeyDown || m.message == kWmSysKeyDown;
  if (keyDown && gAccelerators) {
    bool shift = GetKeyState(kVkShift) < 0, control = GetKeyState(kVkControl) < 0;
    bool alt = m.message == kWmSysKeyDown;
    // The key is first tried by its virtual code. If nothing matches and it gave an ASCII
    // character, that character is tried too, which catches table entries written as characters.
    int command = TranslateAcceleratorKey(*gAccelerators, m.message, static_cast<int>(m.wParam),
                                          shift, control, alt);
    if (!command && q.character && q.character < 0x80)
      command = TranslateAcceleratorKey(*gAccelerators, alt ? kWmSysChar : kWmChar,
                                        static_cast<int>(q.character), shift, control, alt);
    if (command) {
      // The high word 1 marks a command from an accelerator; menu items post the same message with
      // 0 there. The key itself is then used up, and neither the key nor its character reaches the
      // window.
      CallProc(m.window, kWmCommand, MakeWParam(command, 1), 0);
      return;
    }
  }
  // The key message comes first and its character second. If the key's handler destroys the
  // window, the character goes to a handle that CallProc no longer finds and is dropped.
  DispatchMessage(m);
  if (keyDown && q.character)
    CallProc(m.window, m.message == kWmSysKeyDown ? kWmSysChar : kWmChar, q.character, m.lParam);
}

// Sent messages come first because a thread is blocked on each of them. The entry is moved out and
// the lock released before it is handled, so handlers can queue more.
bool TakeNext(Queued* out) {
  std::lock_guard lock(gQueueMutex);
  if (!gSent.empty()) {
    *out = std::move(gSent.front());
    gSent.pop_front();
    return true;
  }
  if (!gPosted.empty()) {
    *out = std::move(gPosted.front());
    gPosted.pop_front();
    return true;
  }
  return false;
}

// Handles what waited when the drain began; later arrivals get a new turn
// so that paints and input are not starved by a handler that keeps posting.
void Drain() {
  std::size_t budget;
  {
    std::lock_guard lock(gQueueMutex);
    // Cleared before any message is handled, so that whatever arrives from here on can post a new
    // wake event.
    gWakePending = false;
    // PeekMessage is gathering input and picks from the queue itself. Delivering here would take
    // messages its caller asked to see.
    if (gCollecting) return;
    // With 2 sent and 3 posted messages waiting, at most 5 are handled in this turn. A message
    // sent meanwhile may still take one of these places, since TakeNext prefers it.
    budget = gSent.size() + gPosted.size();
  }
  Queued q;
  while (budget-- > 0 && TakeNext(&q)) {
    Deliver(q);
    // Once a quit is asked for, the remaining messages stay in the queue.
    if (gQuit.load()) break;
  }
  std::lock_guard lock(gQueueMutex);
  if (!gSent.empty() || !gPosted.empty()) WakeLocked();
}

class Dispatcher : public QObject {
 public:
  bool event(QEvent* e) override {
    // The wake event was made by another thread under the queue's lock;
    // reading it under the same lock makes the hand-over visible.
    bool wake;
    {
      std::lock_guard lock(gQueueMutex);
      wake = e->type() == kWakeEvent;
    }
    if (wake) {
      // This runs on the thread that owns the dispatcher, the one that started the layer, so the
      // procedures called for queued messages run there whichever thread queued them.
      Drain();
      return true;
    }
    return QObject::event(e);
  }
};

int VirtualKeyOf(const QKeyEvent* e) {
  int key = e->key();
  bool keypad = (e->modifiers() & Qt::KeypadModifier) != 0;
  // Tested before the plain digits, because Qt gives the same key for both and only the modifier
  // tells the keypad apart: keypad 5 becomes kVkNumpad0 + 5, the 5 of the main row becomes '5'.
  if (keypad && key >= Qt::Key_0 && key <= Qt::Key_9) return kVkNumpad0 + (key - Qt::Key_0);
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return 'A' + (key - Qt::Key_A);
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return '0' + (key - Qt::Key_0);
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return kVkF1 + (key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_Backspace:
      return kVkBack;
    case Qt::Key_Tab:
    // Qt reports Shift+Tab as a key of its own; here it is Tab again, with Shift told by the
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
      // Qt names the character a key gives, while a virtual code names the key. Outside the keypad
      // an asterisk is taken as the 8 key, and likewise a plus and an equals sign below share one
      // code.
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
      // Zero means that the key has no virtual code here; the client widget then leaves the event
      // to its parent.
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

Rect ToRect(const QRect& r) {
  // QRect::right() is the last column inside, while Rect ends one past it, so the edge is computed
  // from the width: left 10 and width 100 give right 110, where QRect would say 109.
  return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

class ClientWidget : public QWidget {
 public:
  ClientWidget(WindowHandle frame, QWidget* parent) : QWidget(parent), frame_(frame) {
    // Without tracking, Qt reports moves only while a button is held, and the procedure would miss
    // plain pointer movement.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Tells Qt not to erase the background first, since paintEvent covers the whole exposed area
    // with the stored picture.
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

 protected:
  void paintEvent(QPaintEvent* e) override {
    WindowObject* w = FindAlive(frame_);
    if (!w) return;
    // Invalidated, exposed by the system or never painted: the procedure
    // paints; only presented: the picture is shown as it is.
    const bool procedurePaints = w->pendingPaint || !w->presentedOnly || !w->painted;
    // The flags are cleared before the procedure runs, so an InvalidateRect made during its paint
    // counts for the next paint and is not wiped afterwards.
    w->pendingPaint = false;
    w->presentedOnly = false;
    w->painted = true;
    if (procedurePaints && !w->inPaint) {
      w->inPaint = true;
      CallProc(frame_, kWmPaint, 0, 0);
      // The procedure may have destroyed the window, so the old pointer is not used again. If the
      // window is gone, nothing is drawn.
      w = FindAlive(frame_);
      if (!w) return;
      w->inPaint = false;
    }
    QPainter p(this);
    // The picture uses client coordinates, so source and target are the same rectangle and nothing
    // is scaled.
    p.drawImage(e->rect(), w->presented, e->rect());
  }
  void resizeEvent(QResizeEvent*) override {
    WindowObject* w = FindAlive(frame_);
    if (!w) return;
    // A new size is painted anew, as a window that redraws on resizing is.
    w->pendingPaint = true;
    // The picture grows in each direction on its own and keeps what it holds: going from 800 by
    // 600 to 640 by 700 makes it 800 by 700. Added space gets the window colour until something is
    // presented there.
    if (w->presented.width() < width() || w->presented.height() < height()) {
      QImage grown(std::max(width(), w->presented.width()),
                   std::max(height(), w->presented.height()), QImage::Format_RGB32);
      grown.fill(palette().color(QPalette::Window));
      if (!w->presented.isNull()) {
        QPainter p(&grown);
        p.drawImage(0, 0, w->presented);
      }
      w->presented = std::move(grown);
    }
    QWidget* top = window();
    // The change to minimized is reported by the frame's changeEvent with its own size code, so it
    // is not reported here as a normal size.
    if (top && top->isMinimized()) return;
    // The picture has its new size by now, so a procedure that presents pixels while handling this
    // message can fill the whole client area.
    CallProc(frame_, kWmSize, kSizeRestored, MakeLParam(width(), height()));
    if (FindAlive(frame_)) CallProc(frame_, kWmWindowPosChanged, 0, 0);
  }
  void keyPressEvent(QKeyEvent* e) override { Key(e, true); }
  void keyReleaseEvent(QKeyEvent* e) override { Key(e, false); }
  void focusInEvent(QFocusEvent*) override { CallProc(frame_, kWmSetFocus, 0, 0); }
  void focusOutEvent(QFocusEvent*) override {
    // Keys released while another window had the focus are never seen.
    gInput.heldKeys.clear();
    gInput.modifiers = Qt::NoModifier;
    CallProc(frame_, kWmKillFocus, 0, 0);
  }
  void mouseMoveEvent(QMouseEvent* e) override { Mouse(kWmMouseMove, e); }
  void mousePressEvent(QMouseEvent* e) override {
    Mouse(e->button() == Qt::RightButton    ? kWmRButtonDown
          : e->button() == Qt::MiddleButton ? kWmMButtonDown
                                            : kWmLButtonDown,
          e);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    Mouse(e->button() == Qt::RightButton    ? kWmRButtonUp
          : e->button() == Qt::MiddleButton ? kWmMButtonUp
                                            : kWmLButtonUp,
          e);
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    Mouse(e->button() == Qt::RightButton ? kWmRButtonDblClk : kWmLButtonDblClk, e);
  }
  void wheelEvent(QWheelEvent* e) override {
    // The turn goes in the high word of wParam. Unlike the other mouse messages, whose position is
    // relative to the client area, this one carries the pointer's screen position.
    int delta = e->angleDelta().y();
    QPoint g = e->globalPosition().toPoint();
    gInput.modifiers = e->modifiers();
    gInput.cursor = ClampToClip(g);
    Queued q;
    q.msg = {frame_, kWmMouseWheel,
             MakeWParam(static_cast<int>(MouseKeys(e->buttons(), e->modifiers())), delta),
             MakeLParam(g.x(), g.y())};
    Enqueue(std::move(q));
  }

 private:
  void Key(QKeyEvent* e, bool down) {
    int vk = VirtualKeyOf(e);
    // A key without a virtual code is handed on to the parent widget and leaves the input state as
    // it was.
    if (!vk) {
      e->ignore();
      return;
    }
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
    unsigned msg = down ? (alt ? kWmSysKeyDown : kWmKeyDown) : (alt ? kWmSysKeyUp : kWmKeyUp);
    // Bit 0 is a repeat count of 1, bit 29 tells that Alt is held, and bit 30 that the key was
    // already down. A release sets bits 30 and 31. Alt with a repeating key gives 0x60000001.
    LParam l =
        1 | (alt ? (1 << 29) : 0) | (e->isAutoRepeat() ? (1 << 30) : 0) | (down ? 0 : (3 << 30));
    q.msg = {frame_, msg, static_cast<WParam>(vk), l};
    // Only a single printable character is passed on. Ctrl+C, for example, gives the control code
    // 3 as its text and so no character. Return, Backspace, Tab and Escape are let through
    // separately, with their virtual code as the character.
    QString text = e->text();
    if (down && text.size() == 1 && text[0].unicode() >= 0x20 && text[0].unicode() != 0x7F)
      q.character = text[0].unicode();
    else if (down && (vk == kVkReturn || vk == kVkBack || vk == kVkTab || vk == kVkEscape))
      q.character = static_cast<char32_t>(vk);
    Enqueue(std::move(q));
  }
  void Mouse(unsigned msg, QMouseEvent* e) {
    // The message carries the position in the client area, while the cursor state keeps the screen
    // position, held inside the clip if there is one.
    QPoint p = e->position().toPoint();
    gInput.buttons = e->buttons();
    gInput.modifiers = e->modifiers();
    gInput.cursor = ClampToClip(e->globalPosition().toPoint());
    Queued q;
    // Qt's button set describes the state after the event: a press includes its own button, a
    // release no longer does.
    q.msg = {frame_, msg, MouseKeys(e->buttons(), e->modifiers()), MakeLParam(p.x(), p.y())};
    Enqueue(std::move(q));
  }

  WindowHandle frame_;
};

// The widget a window's client coordinates refer to: a frame's client area
// below its menu bar, else the window itself.
QWidget* ClientArea(const WindowObject* w) {
  // May be null when Qt has already deleted the widget, so callers test the result.
  return w->client ? static_cast<QWidget*>(w->client) : w->widget.data();
}

class FrameWidget : public QWidget {
 public:
  explicit FrameWidget(WindowHandle h) : handle_(h) {}

 protected:
  void closeEvent(QCloseEvent* e) override {
    // The procedure decides: the close box asks as WM_CLOSE does.
    e->ignore();
    // Posted and not called, so the window is not destroyed from inside its own close event. If
    // nobody handles the message, DefWindowProc destroys the window.
    if (FindAlive(handle_)) PostMessage(handle_, kWmClose, 0, 0);
  }
  void changeEvent(QEvent* e) override {
    QWidget::changeEvent(e);
    WindowObject* w = FindAlive(handle_);
    if (!w) return;
    if (e->type() == QEvent::WindowStateChange) {
      bool minimized = isMinimized();
      if (minimized && !w->wasMinimized) {
        w->wasMinimized = true;
        CallProc(handle_, kWmSize, kSizeMinimized, 0);
      } else if (!minimized && w->wasMinimized) {
        w->wasMinimized = false;
        // The procedure is told the size of its client area, without the menu bar, just as
        // resizeEvent tells it.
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
      // The procedure has just been told that it lost the capture and may have destroyed the
      // window in reply.
      if (!FindAlive(handle_)) return;
      CallProc(handle_, kWmActivate, isActiveWindow() ? kWaActive : kWaInactive, 0);
    }
  }
  void moveEvent(QMoveEvent*) override {
    WindowObject* w = FindAlive(handle_);
    if (!w) return;
    // The position reported is the screen position of the client area's corner, below title and
    // menu bar, and not that of the window's frame.
    QPoint origin = w->client ? w->client->mapToGlobal(QPoint(0, 0)) : pos();
    CallProc(handle_, kWmMove, 0, MakeLParam(origin.x(), origin.y()));
    if (FindAlive(handle_)) CallProc(handle_, kWmWindowPosChanged, 0, 0);
  }
  void dragEnterEvent(QDragEnterEvent* e) override {
    // A drag that is not accepted here gets no drop event, so plain text or pictures dragged onto
    // the window are refused at once.
    if (e->mimeData()->hasUrls()) e->acceptProposedAction();
  }
  void dropEvent(QDropEvent* e) override {
    auto data = std::make_shared<DropData>();
    for (const QUrl& url : e->mimeData()->urls())
      if (url.isLocalFile()) data->paths.push_back(url.toLocalFile().toStdString());
    // Links that are not local files were left out above. If nothing remains, no message is queued
    // and the drop stays unaccepted.
    if (data->paths.empty()) return;
    Qt::KeyboardModifiers mods = e->modifiers();
    data->keys = ((mods & Qt::ShiftModifier) ? kMkShift : 0u) |
                 ((mods & Qt::ControlModifier) ? kMkControl : 0u);
    WParam id;
    {
      std::lock_guard lock(gDropMutex);
      // The list is stored before its message is queued, so the handler is sure to find it.
      // Numbers count up from 1 and are not reused.
      id = gNextDrop++;
      gDrops[id] = data;
    }
    Queued q;
    q.msg = {handle_, kWmDropFiles, id, 0};
    // Even if the window is destroyed before its turn, DispatchMessage still frees the list,
    // because the message stays in the queue and is only not answered.
    Enqueue(std::move(q));
    e->acceptProposedAction();
  }

 private:
  WindowHandle handle_;
};

class ToolWidget : public QWidget {
 public:
  ToolWidget(WindowHandle h, QWidget* owner) : QWidget(owner, Qt::Tool), handle_(h) {}

 protected:
  void closeEvent(QCloseEvent* e) override {
    // A side panel is hidden, not destroyed, by its close box.
    e->ignore();
    // The window keeps its handle and contents, and ShowWindow can bring it back.
    hide();
  }

 private:
  WindowHandle handle_;
};

// A panel window: a tool window whose procedure answers its messages.
class PanelWidget : public QWidget {
 public:
  PanelWidget(WindowHandle h, QWidget* owner) : QWidget(owner, Qt::Tool), handle_(h) {}

 protected:
  void closeEvent(QCloseEvent* e) override {
    e->ignore();
    if (FindAlive(handle_)) PostMessage(handle_, kWmClose, 0, 0);
  }
  void changeEvent(QEvent* e) override {
    QWidget::changeEvent(e);
    // The title bar's double click reaches us as the desktop's maximise:
    // the procedure decides what the window becomes.  The platform may
    // repeat the request as it follows the state back; one double click is
    // one message.
    if (e->type() != QEvent::WindowStateChange || !isMaximized() || !FindAlive(handle_)) return;
    // Going back to normal raises another state change, which ends at the test above because the
    // window is no longer maximized.
    showNormal();
    const auto now = std::chrono::steady_clock::now();
    // Of two requests 100 ms apart only the first posts a message. The time is updated only for
    // accepted requests, so ignored ones do not prolong the pause.
    if (now - lastRequest_ < std::chrono::milliseconds(300)) return;
    lastRequest_ = now;
    PostMessage(handle_, kWmNcLButtonDblClk, kHtCaption, 0);
  }

 private:
  WindowHandle handle_;
  std::chrono::steady_clock::time_point lastRequest_{};
};

class StatusBarWidget : public QWidget {
 public:
  StatusBarWidget(WindowHandle h, QWidget* parent) : QWidget(parent), handle_(h) {
    // PlaceStatusBar reads this height back to find the bar's top edge. A font 15 pixels high
    // gives a bar of 23.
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
    p.fillRect(rect(), palette().color(QPalette::Window));
    for (int i = 0; i < static_cast<int>(w->parts.size()); ++i) {
      Rect r;
      if (!StatusBarPartRect(handle_, i, &r)) continue;
      // Drawing an outline covers one pixel more than the rectangle's width and height, so the
      // rectangle is shrunk by one below to keep the border inside its part.
      QRect q(r.left, r.top, r.Width(), r.Height());
      if (!(w->parts[i].flags & kSbtNoBorders)) {
        p.setPen(palette().color(QPalette::Mid));
        p.drawRect(q.adjusted(0, 0, -1, -1));
      }
      p.setPen(palette().color(QPalette::WindowText));
      QString text = Decode(w->parts[i].text);
      // The text is inset by 4 pixels on the left and 2 on the right, the same 6 that the
      // shortening with an ellipsis takes from the width.
      p.drawText(q.adjusted(4, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft,
                 fontMetrics().elidedText(text, Qt::ElideRight, std::max(0, q.width() - 6)));
    }
  }

 private:
  WindowHandle handle_;
};

void PlaceStatusBar(WindowObject* bar) {
  WindowObject* parent = Find(bar->parent);
  if (!parent || !bar->widget) return;
  QWidget* area = parent->client ? static_cast<QWidget*>(parent->client) : parent->widget.data();
  if (!area) return;
  int h = bar->widget->height();
  // Along the bottom of the parent's client area: with an area 600 high and a bar of 23, the top
  // is at 577. The bar does not follow by itself; it is placed anew when it is sent kWmSize.
  bar->widget->setGeometry(0, area->height() - h, area->width(), h);
}

// The one place where procedures are called, for sent, posted and direct messages alike. It must
// run on the user-interface thread and without the registry or queue lock, because procedures call
// back into functions that take them.
LResult CallProc(WindowHandle h, unsigned message, WParam wParam, LParam lParam) {
  WindowObject* w = Find(h);
  if (!w) return 0;
  // A status bar has no procedure. A size message makes it fit its parent again, whatever size the
  // message carries; other messages get 0.
  if (w->kind == Kind::StatusBar) {
    if (message == kWmSize) {
      PlaceStatusBar(w);
      if (w->widget) w->widget->update();
    }
    return 0;
  }
  // A window without a procedure gets the default behaviour, so a plain tool window still closes
  // and minimizes by message.
  if (!w->proc) return DefWindowProc(h, message, wParam, lParam);
  // Once its destruction is under way, a window gets no more messages, though it can still be
  // found in the registry.
  if (w->destroying && message != kWmDestroy) return 0;
  return w->proc(h, message, wParam, lParam);
}

// Menus shown in the bar are rebuilt from the model after every change.
void FillQtMenu(QMenu* into, MenuHandle menu, WindowHandle owner);

// Fills either a menu or the menu bar from the model, and calls itself through FillQtMenu for
// submenus. What Qt reports later is turned into posted messages, so a handler does not run inside
// Qt's menu code and may rebuild the menu.
void AddItems(QWidget* into, MenuHandle menu, WindowHandle owner) {
  for (const MenuItemView& item : MenuItems(menu)) {
    bool enabled = !(item.flags & (kMfGrayed | kMfDisabled));
    if (item.flags & kMfSeparator) {
      // The menu bar has no separators; there the item is passed over.
      if (auto* m = qobject_cast<QMenu*>(into)) m->addSeparator();
      continue;
    }
    if (item.sub) {
      // The new menu belongs to the widget it is put into, so Qt frees it no later than that
      // widget.
      QMenu* sub = new QMenu(Decode(item.text), into);
      FillQtMenu(sub, item.sub, owner);
      QObject::connect(sub, &QMenu::aboutToShow,
                       [owner] { PostMessage(owner, kWmMenuSelect, 0, 0); });
      sub->setEnabled(enabled);
      if (auto* m = qobject_cast<QMenu*>(into))
        m->addMenu(sub);
      else if (auto* bar = qobject_cast<QMenuBar*>(into))
        bar->addMenu(sub);
      continue;
    }
    auto* action = new QAction(Decode(item.text), into);
    action->setEnabled(enabled);
    if (item.flags & kMfChecked) {
      action->setCheckable(true);
      action->setChecked(true);
    }
    // Copied, because the action outlives this loop and its item. The action keeps the window by
    // handle too, so a choice made after the window is gone posts nothing.
    int id = item.id;
    QObject::connect(action, &QAction::triggered,
                     [owner, id] { PostMessage(owner, kWmCommand, MakeWParam(id, 0), 0); });
    into->addAction(action);
  }
}

void FillQtMenu(QMenu* into, MenuHandle menu, WindowHandle owner) {
  AddItems(into, menu, owner);
}

void RebuildMenuBar(WindowObject* w) {
  if (!w->menuBar) return;
  w->menuBar->clear();
  if (w->menu) AddItems(w->menuBar, w->menu, w->handle);
}

void RefreshAllMenuBars() {
  // Cleared first, so a change that comes during the rebuild asks for another one.
  gMenuRefreshPending = false;
  std::vector<WindowObject*> frames;
  {
    std::lock_guard lock(gRegistryMutex);
    for (auto& [id, w] : gWindows)
      if (w->kind == Kind::Frame && !w->destroying) frames.push_back(w.get());
  }
  // Done after the registry lock is released, so that Qt code does not run while other threads
  // wait for the registry.
  for (WindowObject* w : frames) RebuildMenuBar(w);
}

void OnMenuChanged() {
  // The rebuild is put off to the event loop, so building a menu of fifty items step by step
  // rebuilds the bars once. It also keeps a bar from being cleared while one of its own actions is
  // being handled.
  if (gMenuRefreshPending || !gDispatcher) return;
  gMenuRefreshPending = true;
  QMetaObject::invokeMethod(
      gDispatcher, [] { RefreshAllMenuBars(); }, Qt::QueuedConnection);
}

// A termination request (the session ending, kill, Ctrl+C) closes the
// windows as their close boxes do, so that the program ends in order.  The
// signal only writes a byte; the loop reads it.
int gSignalPipe[2] = {-1, -1};
QSocketNotifier* gSignalNotifier = nullptr;

void OnTerminationSignal(int) {
  NoteTerminationRequest();
  char byte = 1;
  // Little may be done inside a signal handler; write is among the calls allowed there. The pipe
  // does not block, and if it is full a byte is already waiting, so a failed write loses nothing.
  if (gSignalPipe[1] >= 0) {
    ssize_t ignored = ::write(gSignalPipe[1], &byte, 1);
    (void)ignored;
  }
}

void CloseTopLevelFrames() {
  std::vector<WindowHandle> frames;
  {
    std::lock_guard lock(gRegistryMutex);
    // The handles are copied because PostMessage takes the registry lock itself, and this mutex
    // cannot be locked twice by one thread.
    for (WindowHandle h : gTopLevelOrder) frames.push_back(h);
  }
  for (WindowHandle h : frames) PostMessage(h, kWmClose, 0, 0);
}

void WatchTerminationSignals() {
  // An open pipe means the signals are already watched. If no pipe can be made, the signals keep
  // their normal effect.
  if (gSignalPipe[0] >= 0 || ::pipe(gSignalPipe) != 0) return;
  // The write end must not block inside the signal handler, and the read loop below relies on read
  // failing once the pipe is empty.
  for (int fd : gSignalPipe) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  gSignalNotifier = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read);
  QObject::connect(gSignalNotifier, &QSocketNotifier::activated, [] {
    char buf[16];
    // Empties the pipe, so several signals in quick succession post one round of close messages.
    while (::read(gSignalPipe[0], buf, sizeof buf) > 0) {
    }
    CloseTopLevelFrames();
  });
  struct sigaction sa {};
  sa.sa_handler = &OnTerminationSignal;
  sigemptyset(&sa.sa_mask);
  // System calls interrupted by the signal are resumed where the system allows it, so code
  // elsewhere in the program does not fail in the middle of a read or write.
  sa.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &sa, nullptr);
  ::sigaction(SIGINT, &sa, nullptr);
}

void UnwatchTerminationSignals() {
  if (gSignalPipe[0] < 0) return;
  struct sigaction sa {};
  // The default handling comes back before the pipe is closed, so a late signal cannot write to a
  // closed descriptor or to another file that got its number.
  sa.sa_handler = SIG_DFL;
  ::sigaction(SIGTERM, &sa, nullptr);
  ::sigaction(SIGINT, &sa, nullptr);
  ClearTerminationRequest();
  delete gSignalNotifier;
  gSignalNotifier = nullptr;
  for (int& fd : gSignalPipe) {
    ::close(fd);
    fd = -1;
  }
}

// QApplication keeps a reference to the count and the argument array, so both need storage that
// outlives it.
int gArgc = 1;
char gArgv0[] = "korvel";
char* gArgvStore[] = {gArgv0, nullptr};

QWidget* WidgetOf(WindowHandle h) {
  WindowObject* w = Find(h);
  return w ? w->widget.data() : nullptr;
}

}  // namespace

// --- Lifetime ---------------------------------------------------------------

int StartWindowLayer(int argc, char** argv, bool offscreen) {
  if (gStarted.load()) return 1;
  // Qt reads this variable while the application object is being built, so it has to be set before
  // that.
  if (offscreen) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (!QCoreApplication::instance()) {
    if (argc > 0 && argv) {
      // The parameter ends with this function while Qt goes on referring to the count, hence the
      // copy into the global. The argument array must be kept alive by the caller.
      gArgc = argc;
      new QApplication(gArgc, argv);
    } else {
      gArgc = 1;
      new QApplication(gArgc, gArgvStore);
    }
    gOwnApplication = true;
  }
  // The toolkit takes the desktop's locale for the C library; numbers in
  // the files we write and read must keep their point whatever it is.
  std::setlocale(LC_NUMERIC, "C");
  // Asked of Qt and not taken from the parameter, because the environment may have picked a
  // platform without a screen on its own.
  QString platform = QGuiApplication::platformName();
  gOffscreen = platform == "offscreen" || platform == "minimal";
  // Whichever thread starts the layer is the user-interface thread from then on, and has to run
  // the loop.
  gUiThread = std::this_thread::get_id();
  gDispatcher = new Dispatcher;
  SetMenuChangeListener(&OnMenuChanged);
  WatchTerminationSignals();
  gQuit = false;
  gQuitCode = 0;
  // Set last, when the dispatcher exists and the thread is known, because other threads take it as
  // the sign that they may post and send.
  gStarted = true;
  return 1;
}

void StopWindowLayer() {
  if (!gStarted.load()) return;
  std::vector<WindowHandle> tops = TopLevelWindows();
  // The list has the main frames first, so going backwards destroys tool windows and dialogs
  // before the frames they may belong to. A handle that went with its owner is simply no longer
  // found.
  for (auto it = tops.rbegin(); it != tops.rend(); ++it) DestroyWindow(*it);
  FinishWaitersFor(nullptr);
  {
    std::lock_guard lock(gQueueMutex);
    gPosted.clear();
    gWakePending = false;
  }
  {
    std::lock_guard lock(gDropMutex);
    gDrops.clear();
  }
  // DestroyWindow leaves its widgets to deleteLater. No loop may be running any more, so the
  // deletions are carried out here, while the application object still exists.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  SetMenuChangeListener(nullptr);
  UnwatchTerminationSignals();
  delete gDispatcher;
  gDispatcher = nullptr;
  gStarted = false;
  if (gOwnApplication) {
    delete QCoreApplication::instance();
    gOwnApplication = false;
  }
}

bool WindowLayerStarted() {
  return gStarted.load();
}

bool WindowLayerOffscreen() {
  return gOffscreen;
}

bool IsUserInterfaceThread() {
  return gStarted.load() && std::this_thread::get_id() == gUiThread;
}

// --- Windows ------------------------------------------------------------------

WindowHandle CreateMainFrame(const MainWindowOptions& o) {
  // Creating goes in a fixed order: the object is registered, the widgets are built with its
  // handle, the picture is made, and only then is kWmCreate sent, so the procedure finds a
  // complete window.
  if (!gStarted.load()) return nullptr;
  auto object = std::make_unique<WindowObject>();
  object->kind = Kind::Frame;
  object->proc = o.proc;
  object->className = o.className;
  object->title = o.title;
  object->menu = o.menu;
  // The object owns the menu from here on. If creation fails later, DestroyWindow destroys the
  // menu too, and the caller must not use it again.
  WindowObject* w = Register(std::move(object));
  WindowHandle h = w->handle;
  {
    std::lock_guard lock(gRegistryMutex);
    gTopLevelOrder.push_back(h);
  }

  auto* frame = new FrameWidget(h);
  frame->setAttribute(Qt::WA_DeleteOnClose, false);
  auto* layout = new QVBoxLayout(frame);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* bar = new QMenuBar(frame);
  // A menu bar inside the window on every desktop: the shell finds its
  // items by position in the window.
  bar->setNativeMenuBar(false);
  layout->setMenuBar(bar);
  auto* client = new ClientWidget(h, frame);
  layout->addWidget(client);
  w->widget = frame;
  w->client = client;
  w->menuBar = bar;
  frame->setWindowTitle(Decode(o.title));
  frame->setAcceptDrops(o.acceptFiles);
  if (o.iconData && o.iconSize) {
    QPixmap icon;
    // Data that is no readable picture leaves the window with its default icon and is not an
    // error.
    if (icon.loadFromData(o.iconData, static_cast<uint>(o.iconSize))) frame->setWindowIcon(icon);
  }
  RebuildMenuBar(w);

  QRect avail = QGuiApplication::primaryScreen()
                    ? QGuiApplication::primaryScreen()->availableGeometry()
                    : QRect(0, 0, 800, 600);
  // By default a frame takes three quarters of the free screen area in each direction: 1200 by 750
  // on an area of 1600 by 1000.
  int width = o.width == kUseDefault ? avail.width() * 3 / 4 : o.width;
  int height = o.height == kUseDefault ? avail.height() * 3 / 4 : o.height;
  // A placement is the window's area inside its frame, as the normal
  // placement reports it, so that a saved place comes back where it was
  // whatever frame the desktop draws around it.
  if (o.x != kUseDefault && o.y != kUseDefault)
    frame->setGeometry(o.x, o.y, std::max(1, width), std::max(1, height));
  else
    frame->resize(std::max(1, width), std::max(1, height));
  // Made before kWmCreate is sent, so the procedure can already present pixels. The first resize
  // enlarges it if needed.
  w->presented = QImage(std::max(1, width), std::max(1, height), QImage::Format_RGB32);
  w->presented.fill(frame->palette().color(QPalette::Window));

  // The procedure refuses the window by answering -1, and gets kWmDestroy while the window is
  // taken down again.
  if (CallProc(h, kWmCreate, 0, 0) == -1) {
    DestroyWindow(h);
    return nullptr;
  }
  // The procedure may have destroyed its window and still returned success, so the handle is
  // checked once more.
  return FindAlive(h) ? h : nullptr;
}

WindowHandle CreateToolWindow(WindowHandle owner, const char* title, int width, int height) {
  if (!gStarted.load()) return nullptr;
  auto object = std::make_unique<WindowObject>();
  object->kind = Kind::Tool;
  object->parent = owner;
  object->title = title ? title : "";
  WindowObject* w = Register(std::move(object));
  // An unknown or null owner gives a null parent widget, and the tool window then stands on its
  // own.
  auto* widget = new ToolWidget(w->handle, WidgetOf(owner));
  widget->setWindowTitle(Decode(w->title));
  widget->resize(std::max(1, width), std::max(1, height));
  w->widget = widget;
  // Entering it with the owner makes DestroyWindow on the owner take this window along.
  if (WindowObject* o = FindAlive(owner)) o->children.push_back(w->handle);
  return w->handle;
}

WindowHandle CreatePanelWindow(WindowHandle owner, WindowProc proc, const char* title,
                               int clientWidth, int clientHeight) {
  if (!gStarted.load()) return nullptr;
  auto object = std::make_unique<WindowObject>();
  object->kind = Kind::Tool;
  object->parent = owner;
  object->proc = proc;
  object->title = title ? title : "";
  WindowObject* w = Register(std::move(object));
  WindowHandle h = w->handle;
  auto* widget = new PanelWidget(h, WidgetOf(owner));
  widget->setWindowTitle(Decode(w->title));
  auto* layout = new QVBoxLayout(widget);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* client = new ClientWidget(h, widget);
  layout->addWidget(client);
  w->widget = widget;
  w->client = client;
  const int width = std::max(1, clientWidth), height = std::max(1, clientHeight);
  widget->resize(width, height);
  // The layout does its work only when the window is shown. Sizing the client directly makes
  // GetClientRect right during kWmCreate already.
  client->resize(width, height);
  w->presented = QImage(width, height, QImage::Format_RGB32);
  w->presented.fill(Qt::black);
  if (WindowObject* o = FindAlive(owner)) o->children.push_back(h);
  if (CallProc(h, kWmCreate, 0, 0) == -1) {
    DestroyWindow(h);
    return nullptr;
  }
  return FindAlive(h) ? h : nullptr;
}

bool IsWindow(WindowHandle window) {
  // False from the moment destruction begins, though the object stays in the registry a little
  // longer.
  return FindAlive(window) != nullptr;
}

void DestroyWindow(WindowHandle h) {
  WindowObject* w = FindAlive(h);
  if (!w) return;
  // The message is sent before the window is marked, so its handler can still use the window and
  // its children. Bars and dialog controls are not told.
  if (w->kind == Kind::Frame || w->kind == Kind::Tool || w->kind == Kind::Dialog)
    CallProc(h, kWmDestroy, 0, 0);
  // The handler may have destroyed the same window itself, in which case everything below has
  // already been done.
  w = Find(h);
  if (!w) return;
  {
    std::lock_guard lock(gRegistryMutex);
    // A further DestroyWindow on this handle now ends at its first test, which keeps parent and
    // children from destroying each other in circles.
    w->destroying = true;
  }
  // Cleared without sending kWmCaptureChanged, since the window would not get it any more.
  if (gInput.capture == h) gInput.capture = nullptr;
  // A copy, because each child removes itself from the parent's list while it is destroyed.
  std::vector<WindowHandle> children = w->children;
  for (WindowHandle c : children) DestroyWindow(c);
  w->timers.clear();
  // Threads whose messages to this window are still waiting get 0. Its posted messages stay queued
  // and find no window later.
  FinishWaitersFor(h);
  std::unique_ptr<WindowObject> owned;
  {
    std::lock_guard lock(gRegistryMutex);
    auto it = gWindows.find(reinterpret_cast<std::uintptr_t>(h));
    if (it != gWindows.end()) {
      // The object is moved out under the lock but freed when the function returns, after the lock
      // is gone, so its destructors cannot meet a locked registry.
      owned = std::move(it->second);
      gWindows.erase(it);
    }
    gTopLevelOrder.erase(std::remove(gTopLevelOrder.begin(), gTopLevelOrder.end(), h),
                         gTopLevelOrder.end());
    if (owned) {
      auto p = gWindows.find(reinterpret_cast<std::uintptr_t>(owned->parent));
      if (p != gWindows.end()) {
        auto& c = p->second->children;
        c.erase(std::remove(c.begin(), c.end(), h), c.end());
      }
    }
  }
  if (!owned) return;
  // The widget is hidden at once but deleted later, because this call may come from one of its own
  // event handlers.
  if (owned->widget) {
    owned->widget->hide();
    // Children go with their parent's widget; only a top-level is freed here.
    if (owned->kind == Kind::Frame || owned->kind == Kind::Tool || owned->kind == Kind::Dialog)
      owned->widget->deleteLater();
  }
  if (owned->menu) DestroyMenu(owned->menu);
}

bool ShowWindow(WindowHandle h, int command) {
  WindowObject* w = FindAlive(h);
  if (!w || !w->widget) return false;
  QWidget* widget = w->widget;
  // The result tells whether the window was visible before the call, not whether the call worked.
  bool wasVisible = widget->isVisible();
  switch (command) {
    case kSwHide:
      widget->hide();
      break;
    case kSwShowMinimized:
    case kSwMinimize:
    case kSwShowMinNoActive:
      widget->showMinimized();
      break;
    case kSwMaximize:
      widget->showMaximized();
      break;
    case kSwRestore:
    case kSwShowNormal:
      // Only a minimized or maximized window needs its state reset; any other is just shown.
      if (widget->isMinimized() || widget->isMaximized())
        widget->showNormal();
      else
        widget->show();
      break;
    default:
      widget->show();
      break;
  }
  return wasVisible;
}

void UpdateWindow(WindowHandle h) {
  WindowObject* w = FindAlive(h);
  // Paints at once instead of waiting for the event loop, and only when an area was invalidated.
  // During a paint it does nothing, so a procedure may call it from its kWmPaint handler.
  if (!w || !w->client || w->inPaint || !w->pendingPaint) return;
  if (!w->client->isVisible() || w->widget->isMinimized()) return;
  w->client->repaint();
}

void InvalidateRect(WindowHandle h, const Rect* rect, bool) {
  WindowObject* w = FindAlive(h);
  if (!w) return;
  QWidget* target = ClientArea(w);
  if (!target) return;
  // Marks the coming paint as one for the procedure. Without it, a paint that follows
  // PresentPixels would only show the stored picture again.
  w->pendingPaint = true;
  if (rect)
    target->update(QRect(rect->left, rect->top, rect->Width(), rect->Height()));
  else
    target->update();
}

void SetWindowText(WindowHandle h, const char* text) {
  WindowObject* w = FindAlive(h);
  if (!w) return;
  w->title = text ? text : "";
  if (w->widget) w->widget->setWindowTitle(Decode(w->title));
}

std::string GetWindowText(WindowHandle h) {
  WindowObject* w = FindAlive(h);
  return w ? w->title : std::string();
}

std::string GetWindowClassName(WindowHandle h) {
  WindowObject* w = FindAlive(h);
  if (!w) return {};
  if (!w->className.empty()) return w->className;
  // Windows created without a class name answer with the names that Windows itself gives to such
  // controls and dialogs.
  switch (w->kind) {
    case Kind::StatusBar:
      return "msctls_statusbar32";
    case Kind::ProgressBar:
      return "msctls_progress32";
    case Kind::Tool:
    case Kind::Dialog:
      return "#32770";
    default:
      return {};
  }
}

bool GetClientRect(WindowHandle h, Rect* out) {
  WindowObject* w = FindAlive(h);
  if (!w || !out) return false;
  QWidget* area = ClientArea(w);
  if (!area) return false;
  *out = {0, 0, area->width(), area->height()};
  return true;
}

bool GetWindowRect(WindowHandle h, Rect* out) {
  WindowObject* w = FindAlive(h);
  if (!w || !w->widget || !out) return false;
  QWidget* widget = w->widget;
  // A top-level window is measured with its title bar and borders. A bar or control has no frame,
  // so its corner is mapped to the screen.
  if (widget->isWindow()) {
    *out = ToRect(widget->frameGeometry());
  } else {
    QPoint g = widget->mapToGlobal(QPoint(0, 0));
    *out = {g.x(), g.y(), g.x() + widget->width(), g.y() + widget->height()};
  }
  return true;
}

bool GetNormalPlacement(WindowHandle h, Rect* frame, int* showState) {
  WindowObject* w = FindAlive(h);
  if (!w || !w->widget) return false;
  QWidget* widget = w->widget;
  // Gives the place the window returns to, even while it is minimized or maximized, and without
  // the frame around it. CreateMainFrame takes the same kind of rectangle, so a saved one can be
  // passed back as it is.
  if (frame)
    *frame =
        ToRect(widget->normalGeometry().isValid() ? widget->normalGeometry() : widget->geometry());
  if (showState)
    *showState = widget->isMinimized()   ? kSwShowMinimized
                 : widget->isMaximized() ? kSwMaximize
                                         : kSwShowNormal;
  return true;
}

bool IsIconic(WindowHandle h) {
  WindowObject* w = FindAlive(h);
  return w && w->widget && w->widget->isMinimized();
}

bool IsWindowVisible(WindowHandle h) {
  WindowObject* w = FindAlive(h);
  return w && w->widget && w->widget->isVisible();
}

void SetWindowPos(WindowHandle h, int x, int y, int width, int height, unsigned flags) {
  WindowObject* w = FindAlive(h);
  if (!w || !w->widget) return;
  // For a top-level window, move places the corner of the frame, while the size leaves the frame
  // out. MoveWindow differs: there position and size both describe the inner area.
  if (!(flags & kSwpNoMove)) w->widget->move(x, y);
  if (!(flags & kSwpNoSize)) w->widget->resize(std::max(1, width), std::max(1, height));
  if (flags & kSwpHideWindow) w->widget->hide();
  if (flags & kSwpShowWindow) w->widget->show();
}

void MoveWindow(WindowHandle h, int x, int y, int width, int height) {
  WindowObject* w = FindAlive(h);
  if (!w || !w->widget) return;
  w->widget->setGeometry(x, y, std::max(1, width), std::max(1, height));
}

void ResizeClient(WindowHandle h, int width, int height) {
  WindowObject* w = FindAlive(h);
  if (!w || !w->widget) return;
  int extraW = 0, extraH = 0;
  if (w->client) {
    // What the window has beyond its client area, such as the menu bar, is measured and added: for
    // a client height of 480 and a bar of 24 the window becomes 504 high.
    extraW = w->widget->width() - w->client->width();
    extraH = w->widget->height() - w->client->height();
  }
  w->widget->resize(std::max(1, width + extraW), std::max(1, height + extraH));
}

void SetForegroundWindow(WindowHandle h) {
  WindowObject* w = FindAlive(h);
  if (!w || !w->widget) return;
  w->widget->raise();
  w->widget->activateWindow();
}

void SetFocus(WindowHandle h) {
  WindowObject* w = FindAlive(h);
  if (!w) return;
  QWidget* target = ClientArea(w);
  if (target) target->setFocus();
}

WindowHandle GetParent(WindowHandle h) {
  WindowObject* w = FindAlive(h);
  return w ? w->parent : nullptr;
}

LResult DefWindowProc(WindowHandle h, unsigned message, WParam wParam, LParam) {
  // Here a close request becomes destruction. A procedure that wants to ask the user first must
  // handle kWmClose itself and not pass it on.
  if (message == kWmClose) {
    DestroyWindow(h);
  } else if (message == kWmSysCommand && (wParam & 0xFFF0) == kScClose) {
    // The low four bits of a system command are left out of the comparison, as Windows reserves
    // them. Closing is posted as kWmClose so that the procedure gets its chance to refuse.
    PostMessage(h, kWmClose, 0, 0);
  } else if (message == kWmSysCommand && (wParam & 0xFFF0) == kScMinimize) {
    ShowWindow(h, kSwMinimize);
  } else if (message == kWmSysCommand && (wParam & 0xFFF0) == kScMaximize) {
    ShowWindow(h, kSwMaximize);
  } else if (message == kWmSysCommand && (wParam & 0xFFF0) == kScRestore) {
    ShowWindow(h, kSwRestore);
  }
  return 0;
}

std::vector<WindowHandle> TopLevelWindows() {
  std::lock_guard lock(gRegistryMutex);
  std::vector<WindowHandle> out;
  // Main frames come first in order of creation. The tool windows and dialogs after them follow
  // the hash map and have no dependable order.
  for (WindowHandle h : gTopLevelOrder) out.push_back(h);
  for (auto& [id, w] : gWindows)
    if ((w->kind == Kind::Tool || w->kind == Kind::Dialog) && !w->destroying)
      out.push_back(w->handle);
  return out;
}

// --- The desktop ----------------------------------------------------------------

std::vector<Rect> ScreenRects() {
  std::vector<Rect> out;
  if (gStarted.load()) {
    QScreen* primary = QGuiApplication::primaryScreen();
    // The primary screen is put first, so index 0 means the main screen whatever order Qt lists
    // them in.
    if (primary) out.push_back(ToRect(primary->geometry()));
    for (QScreen* s : QGuiApplication::screens())
      if (s != primary) out.push_back(ToRect(s->geometry()));
  }
  // The list is never empty: without a started layer or a screen it holds one of 800 by 600.
  // ScreenCount therefore gives at least 1.
  if (out.empty()) out.push_back({0, 0, 800, 600});
  return out;
}

int ScreenCount() {
  return static_cast<int>(ScreenRects().size());
}

Rect DesktopWorkArea() {
  if (gStarted.load() && QGuiApplication::primaryScreen())
    return ToRect(QGuiApplication::primaryScreen()->availableGeometry());
  return {0, 0, 800, 600};
}

Rect ScreenRectOfWindow(WindowHandle h) {
  if (!gStarted.load()) return {0, 0, 800, 600};
  QWidget* widget = WidgetOf(h);
  // A window that is unknown or has no screen is treated as lying on the primary one.
  QScreen* screen = widget ? widget->screen() : nullptr;
  if (!screen) screen = QGuiApplication::primaryScreen();
  return screen ? ToRect(screen->geometry()) : Rect{0, 0, 800, 600};
}

void SetCursorScreenPos(int x, int y) {
  if (gStarted.load()) QCursor::setPos(x, y);
}

// --- Messages -------------------------------------------------------------------

bool PostMessage(WindowHandle h, unsigned message, WParam wParam, LParam lParam) {
  // False means that nothing was queued. True promises only that the message is queued; the window
  // may be gone before its turn comes.
  if (!gStarted.load() || !FindAlive(h)) return false;
  Queued q;
  q.msg = {h, message, wParam, lParam};
  Enqueue(std::move(q));
  return true;
}

LResult SendMessage(WindowHandle h, unsigned message, WParam wParam, LParam lParam) {
  if (!gStarted.load()) return 0;
  // On the user-interface thread the procedure is called directly. Queuing and waiting would block
  // the very thread that has to answer.
  if (IsUserInterfaceThread()) return FindAlive(h) ? CallProc(h, message, wParam, lParam) : 0;
  if (!FindAlive(h)) return 0;
  auto waiter = std::make_shared<SendWaiter>();
  {
    std::lock_guard lock(gQueueMutex);
    Queued q;
    q.msg = {h, message, wParam, lParam};
    q.waiter = waiter;
    gSent.push_back(std::move(q));
    // The message is queued in front of all posted ones. The caller must not hold a lock that a
    // window procedure needs, since it now blocks until that procedure has returned.
    WakeLocked();
  }
  std::unique_lock lock(waiter->mutex);
  // The condition covers both an answer that came before the wait began and a wake-up without
  // cause. Destroying the window or stopping the layer also ends the wait, with 0.
  waiter->done.wait(lock, [&] { return waiter->finished; });
  return waiter->result;
}

void PostQuitMessage(int code) {
  // The code is stored before the flag, so whoever sees the flag reads the right code.
  gQuitCode = code;
  gQuit = true;
  // Only a running loop is told: told outside one, the toolkit would end
  // every loop started later at once, the modal dialogs' too.
  if (gLoopRunning.load() && QCoreApplication::instance()) QCoreApplication::exit(code);
}

void ClearQuitMessage() {
  gQuit = false;
  gQuitCode = 0;
}

bool QuitPosted() {
  return gQuit.load();
}

int QuitCode() {
  return gQuitCode.load();
}

int RunMessageLoop(const AcceleratorTable* accelerators) {
  if (!gStarted.load()) return 0;
  gAccelerators = accelerators;
  if (!gQuit.load()) {
    // Handles what was queued before the loop began. One of those messages may already ask to
    // quit, and then the loop is not entered.
    Drain();
    if (!gQuit.load()) {
      // Marks the time in which PostQuitMessage may end Qt's loop. A quit asked for outside it is
      // only remembered in the flag and noticed by the test above.
      gLoopRunning = true;
      QApplication::exec();
      gLoopRunning = false;
    }
  }
  return gQuitCode.load();
}

bool PeekMessage(Message* out, MessageFilter mayTake) {
  if (!IsUserInterfaceThread()) return false;
  {
    std::lock_guard lock(gQueueMutex);
    // While this count is above zero, wake events do not deliver anything. Qt's events are
    // processed next and add their input to the queue, where the search below finds it.
    ++gCollecting;
  }
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  {
    std::lock_guard lock(gQueueMutex);
    --gCollecting;
  }
  // Messages sent by other threads are answered on the way, as long as the
  // caller lets them run here.
  for (;;) {
    // The search starts from the front each time, because the lock is released for the delivery
    // and the handler may have changed the queue.
    Queued q;
    bool found = false;
    {
      std::lock_guard lock(gQueueMutex);
      for (auto it = gSent.begin(); it != gSent.end(); ++it) {
        // An empty filter takes every message. One that the filter refuses stays in its place for
        // a later drain or peek.
        if (!mayTake || mayTake(it->msg)) {
          q = std::move(*it);
          gSent.erase(it);
          found = true;
          break;
        }
      }
    }
    if (!found) break;
    Deliver(q);
  }
  std::lock_guard lock(gQueueMutex);
  // The first match is taken out and handed to the caller without being dispatched; those before
  // it keep their order. The caller has to pass it to DispatchMessage, which also frees the data
  // of a file drop.
  for (auto it = gPosted.begin(); it != gPosted.end(); ++it) {
    if (!mayTake || mayTake(it->msg)) {
      *out = it->msg;
      gPosted.erase(it);
      // This message bypasses Deliver, so the timer is released for its next tick here.
      if (out->message == kWmTimer) {
        if (WindowObject* w = FindAlive(out->window))
          w->timerQueued[static_cast<unsigned>(out->wParam)] = false;
      }
      return true;
    }
  }
  return false;
}

LResult DispatchMessage(const Message& m) {
  LResult r = CallProc(m.window, m.message, m.wParam, m.lParam);
  // The file list lives only as long as the procedure handles the message. A window that needs the
  // paths later must copy them.
  if (m.message == kWmDropFiles) FreeDrop(m.wParam);
  return r;
}

void ProcessPendingEvents() {
  if (!IsUserInterfaceThread()) return;
  // Handling messages can create new events and the other way round, so the steps are repeated
  // until the queue is empty, but at most four times, so that a handler that keeps posting cannot
  // hold the caller here.
  for (int round = 0; round < 4; ++round) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    Drain();
    std::lock_guard lock(gQueueMutex);
    if (gSent.empty() && gPosted.empty()) break;
  }
}

// --- Timers -----------------------------------------------------------------------

bool SetTimer(WindowHandle h, unsigned id, unsigned ms) {
  WindowObject* w = FindAlive(h);
  // A QTimer has to be started and stopped on the thread it belongs to, so other threads are
  // refused.
  if (!w || !IsUserInterfaceThread()) return false;
  // An id already in use keeps its timer, which is then started again with the new interval; there
  // are no two timers with one id in a window.
  auto& timer = w->timers[id];
  if (!timer) {
    timer = std::make_unique<QTimer>();
    // The handle is captured and not the object, and is looked up at each tick.
    QObject::connect(timer.get(), &QTimer::timeout, [h, id] {
      WindowObject* o = FindAlive(h);
      // A tick that comes while the last one still waits is dropped. A window busy for a second
      // with a 10 ms timer finds one tick afterwards and not a hundred.
      if (!o || o->timerQueued[id]) return;
      o->timerQueued[id] = true;
      Queued q;
      q.msg = {h, kWmTimer, id, 0};
      Enqueue(std::move(q));
    });
  }
  // An interval of 0 becomes 1 ms.
  timer->start(static_cast<int>(std::max(1u, ms)));
  return true;
}

bool KillTimer(WindowHandle h, unsigned id) {
  WindowObject* w = FindAlive(h);
  if (!w) return false;
  auto it = w->timers.find(id);
  if (it == w->timers.end()) return false;
  // Destroying the QTimer stops it, so no further tick can be queued after the removal below.
  w->timers.erase(it);
  w->timerQueued[id] = false;
  // A tick already queued is not delivered after the kill.
  std::lock_guard lock(gQueueMutex);
  gPosted.erase(std::remove_if(gPosted.begin(), gPosted.end(),
                               [&](const Queued& q) {
                                 return q.msg.window == h && q.msg.message == kWmTimer &&
                                        q.msg.wParam == id;
                               }),
                gPosted.end());
  return true;
}

bool TimerActive(WindowHandle h, unsigned id) {
  WindowObject* w = FindAlive(h);
  if (!w) return false;
  auto it = w->timers.find(id);
  return it != w->timers.end() && it->second->isActive();
}

// --- Keys -------------------------------------------------------------------------

int GetKeyState(int vk) {
  if (!gStarted.load()) return 0;
  // Qt's current view of the keyboard is joined with what the last events told. Simulated keys
  // appear only in the latter.
  Qt::KeyboardModifiers mods = QGuiApplication::queryKeyboardModifiers() | gInput.modifiers;
  // A negative value means that the key is down, so callers test for less than zero. Keys other
  // than Shift, Control and Alt are known only from the held set.
  if (gInput.heldKeys.count(vk)) return -128;
  bool down = (vk == kVkShift && (mods & Qt::ShiftModifier)) ||
              (vk == kVkControl && (mods & Qt::ControlModifier)) ||
              (vk == kVkMenu && (mods & Qt::AltModifier));
  return down ? -128 : 0;
}

// --- Drops --------------------------------------------------------------------------

int DroppedFileCount(WParam drop) {
  std::lock_guard lock(gDropMutex);
  auto it = gDrops.find(drop);
  return it == gDrops.end() ? 0 : static_cast<int>(it->second->paths.size());
}

std::string DroppedFilePath(WParam drop, int index) {
  std::lock_guard lock(gDropMutex);
  auto it = gDrops.find(drop);
  // An unknown drop, one already freed and an index out of range all give an empty path.
  if (it == gDrops.end() || index < 0 || index >= static_cast<int>(it->second->paths.size()))
    return {};
  return it->second->paths[static_cast<std::size_t>(index)];
}

unsigned DroppedKeyState(WParam drop) {
  std::lock_guard lock(gDropMutex);
  auto it = gDrops.find(drop);
  return it == gDrops.end() ? 0u : it->second->keys;
}

// --- Input as a user gives it -----------------------------------------------------

bool SimulateKeyPress(WindowHandle h, const char* key) {
  WindowObject* w = FindAlive(h);
  if (!w || !w->client || !key) return false;
  QKeySequence seq = QKeySequence::fromString(QString::fromUtf8(key), QKeySequence::PortableText);
  if (seq.isEmpty()) return false;
  // Of a sequence such as "Ctrl+K, Ctrl+C" only the first combination is pressed.
  QKeyCombination combo = seq[0];
  int k = combo.key();
  Qt::KeyboardModifiers mods = combo.keyboardModifiers();
  QString text;
  // For these keys Qt's code is the ASCII character, in upper case for letters. "A" alone
  // therefore types a small a, and "Shift+A" a capital one.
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
  // The event reaches the widget at once, but the message it produces is only queued. The
  // procedure sees it after the next drain, for example through ProcessPendingEvents.
  QCoreApplication::sendEvent(w->client, &press);
  if (FindAlive(h) && w->client) QCoreApplication::sendEvent(w->client, &release);
  return true;
}

bool SimulateFileDrop(WindowHandle h, const std::vector<std::string>& paths, int x, int y,
                      unsigned keys) {
  WindowObject* w = FindAlive(h);
  if (!w || !w->widget) return false;
  QMimeData mime;
  QList<QUrl> urls;
  for (const std::string& p : paths) urls.push_back(QUrl::fromLocalFile(QString::fromStdString(p)));
  mime.setUrls(urls);
  // As a drag does: it enters, then drops.
  QDragEnterEvent enter(QPoint(x, y), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w->widget, &enter);
  // Stops where a real drag would, when the window does not accept what is dragged.
  if (!enter.isAccepted()) return false;
  Qt::KeyboardModifiers mods = ((keys & kMkShift) ? Qt::ShiftModifier : Qt::NoModifier) |
                               ((keys & kMkControl) ? Qt::ControlModifier : Qt::NoModifier);
  QDropEvent drop(QPointF(x, y), Qt::CopyAction, &mime, Qt::LeftButton, mods);
  QCoreApplication::sendEvent(w->widget, &drop);
  return true;
}

void SetActiveAccelerators(const AcceleratorTable* table) {
  gAccelerators = table;
}

// --- Pixels -------------------------------------------------------------------------

void PresentPixels(WindowHandle h, const PixelView& buffer, int destX, int destY,
                   const Rect* part) {
  WindowObject* w = FindAlive(h);
  if (!w || !w->client || !buffer.pixels || buffer.width <= 0 || buffer.height <= 0) return;
  // The part is given in the buffer's coordinates and keeps its place relative to the buffer: with
  // destX 10, the buffer's column 5 lands in column 15 of the client area.
  Rect src = part ? *part : Rect{0, 0, buffer.width, buffer.height};
  src.left = std::max(src.left, 0);
  src.top = std::max(src.top, 0);
  src.right = std::min(src.right, buffer.width);
  src.bottom = std::min(src.bottom, buffer.height);
  QImage& img = w->presented;
  // Clip to the client image.
  if (destX + src.left < 0) src.left = -destX;
  // Rows that would land above the picture are cut off: with destY -20 the copy begins at row 20
  // of the buffer, which lands in row 0.
  if (destY + src.top < 0) src.top = -destY;
  src.right = std::min(src.right, img.width() - destX);
  src.bottom = std::min(src.bottom, img.height() - destY);
  if (src.right <= src.left || src.bottom <= src.top) return;
  // The stride counts pixels, not bytes. Zero or less means that the rows follow each other
  // without a gap.
  int stride = buffer.stride > 0 ? buffer.stride : buffer.width;
  for (int y = src.top; y < src.bottom; ++y) {
    // The row offset is computed in a wider type, so a large buffer does not overflow an int.
    const std::uint32_t* from = buffer.pixels + static_cast<std::ptrdiff_t>(y) * stride + src.left;
    auto* to = reinterpret_cast<std::uint32_t*>(img.scanLine(y + destY)) + destX + src.left;
    std::copy(from, from + (src.right - src.left), to);
  }
  // During a paint no update is needed, because paintEvent draws the picture as soon as the
  // procedure returns. Otherwise the flag tells the coming paint to show the picture without
  // asking the procedure.
  if (!w->inPaint) {
    w->presentedOnly = true;
    w->client->update(destX + src.left, destY + src.top, src.Width(), src.Height());
  }
}

std::uint32_t PresentedPixel(WindowHandle h, int x, int y) {
  WindowObject* w = FindAlive(h);
  // A point outside the picture gives 0. The picture may be larger than the visible area, so
  // pixels beyond its edge can still be read.
  if (!w || x < 0 || y < 0 || x >= w->presented.width() || y >= w->presented.height()) return 0;
  return reinterpret_cast<const std::uint32_t*>(w->presented.constScanLine(y))[x];
}

// --- Menus of windows ---------------------------------------------------------------

MenuHandle GetMenu(WindowHandle h) {
  WindowObject* w = FindAlive(h);
  return w ? w->menu : nullptr;
}

void DrawMenuBar(WindowHandle h) {
  WindowObject* w = FindAlive(h);
  if (w) RebuildMenuBar(w);
}

// --- Status bar and progress bars -----------------------------------------------------

WindowHandle CreateStatusBar(WindowHandle parent) {
  WindowObject* p = FindAlive(parent);
  if (!p) return nullptr;
  auto object = std::make_unique<WindowObject>();
  object->kind = Kind::StatusBar;
  object->parent = parent;
  WindowObject* w = Register(std::move(object));
  // The bar lies inside the client area and covers its bottom strip; GetClientRect of the parent
  // still includes that strip.
  QWidget* area = p->client ? static_cast<QWidget*>(p->client) : p->widget.data();
  auto* widget = new StatusBarWidget(w->handle, area);
  w->widget = widget;
  // A new bar has one part, and its edge of -1 makes it as wide as the bar.
  w->parts.resize(1);
  p->children.push_back(w->handle);
  PlaceStatusBar(w);
  widget->show();
  return w->handle;
}

void StatusBarSetParts(WindowHandle bar, int count, const int* edges) {
  WindowObject* w = FindKind(bar, Kind::StatusBar);
  if (!w || count <= 0 || !edges) return;
  // At most 256 parts are kept, and the array must hold as many edges as are used. Parts that
  // remain keep their text, new ones start empty.
  w->parts.resize(static_cast<std::size_t>(std::min(count, 256)));
  for (std::size_t i = 0; i < w->parts.size(); ++i) w->parts[i].edge = edges[i];
  if (w->widget) w->widget->update();
}

int StatusBarPartCount(WindowHandle bar) {
  WindowObject* w = FindKind(bar, Kind::StatusBar);
  return w ? static_cast<int>(w->parts.size()) : 0;
}

void StatusBarSetText(WindowHandle bar, int part, const char* text, unsigned flags) {
  WindowObject* w = FindKind(bar, Kind::StatusBar);
  // A text for a part that does not exist is ignored, so the parts have to be set before their
  // texts.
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

bool StatusBarPartRect(WindowHandle bar, int part, Rect* out) {
  WindowObject* w = FindKind(bar, Kind::StatusBar);
  if (!w || !w->widget || !out || part < 0 || part >= static_cast<int>(w->parts.size()))
    return false;
  int width = w->widget->width();
  // In a bar 400 wide with the edges 100, 250 and -1, part 1 reaches from 100 to 250 and part 2
  // from 250 to 400. If an edge lies left of the one before it, the part is empty and not of
  // negative width.
  int left = part == 0 ? 0 : w->parts[static_cast<std::size_t>(part - 1)].edge;
  int right = w->parts[static_cast<std::size_t>(part)].edge;
  if (left < 0) left = width;
  if (right < 0) right = width;
  *out = {left, 2, std::max(left, right), w->widget->height() - 1};
  return true;
}

WindowHandle CreateProgressBar(WindowHandle parent, const Rect& rect, const char* title) {
  WindowObject* p = FindAlive(parent);
  if (!p || !p->widget) return nullptr;
  auto object = std::make_unique<WindowObject>();
  object->kind = Kind::ProgressBar;
  object->parent = parent;
  object->title = title ? title : "";
  WindowObject* w = Register(std::move(object));
  // The bar is a child of the parent's whole window and not of its client area, so its rectangle
  // is counted from the window's inner corner.
  auto* bar = new QProgressBar(p->widget);
  bar->setTextVisible(false);
  bar->setAutoFillBackground(true);
  bar->setRange(0, 100);
  bar->setValue(0);
  bar->setGeometry(rect.left, rect.top, std::max(1, rect.Width()), std::max(1, rect.Height()));
  // It starts hidden and takes up no attention until ShowWindow is called on its handle.
  bar->hide();
  w->widget = bar;
  p->children.push_back(w->handle);
  return w->handle;
}

void ProgressBarSetRange(WindowHandle h, int low, int high) {
  WindowObject* w = FindKind(h, Kind::ProgressBar);
  // The cast gives null for a widget already deleted, so the call then does nothing. A high end
  // below the low one is raised to it.
  if (auto* bar = w ? qobject_cast<QProgressBar*>(w->widget.data()) : nullptr)
    bar->setRange(low, std::max(low, high));
}

void ProgressBarSetStep(WindowHandle, int) {
  // Positions are always set directly; the step only matters for stepping.
}

void ProgressBarSetPos(WindowHandle h, int position) {
  WindowObject* w = FindKind(h, Kind::ProgressBar);
  // QProgressBar ignores a value outside its range, so it is brought to the nearest end: 120 in a
  // range of 0 to 100 shows as full.
  if (auto* bar = w ? qobject_cast<QProgressBar*>(w->widget.data()) : nullptr)
    bar->setValue(std::clamp(position, bar->minimum(), bar->maximum()));
}

int ProgressBarPos(WindowHandle h) {
  WindowObject* w = FindKind(h, Kind::ProgressBar);
  auto* bar = w ? qobject_cast<QProgressBar*>(w->widget.data()) : nullptr;
  return bar ? bar->value() : 0;
}

int ProgressBarRangeHigh(WindowHandle h) {
  WindowObject* w = FindKind(h, Kind::ProgressBar);
  auto* bar = w ? qobject_cast<QProgressBar*>(w->widget.data()) : nullptr;
  return bar ? bar->maximum() : 0;
}

// --- Widgets of the rest of the layer -------------------------------------------------

// The dialog layer's windows: a dialog (with its procedure) or one of its
// controls, registered so that handles, messages, timers, ShowWindow and
// DestroyWindow work on them as on every window.
WindowHandle RegisterLayerWidget(QWidget* widget, WindowHandle parent, WindowProc proc,
                                 bool dialog) {
  if (!gStarted.load() || !widget) return nullptr;
  auto object = std::make_unique<WindowObject>();
  // The kind decides what DestroyWindow does: a dialog gets kWmDestroy and has its widget deleted,
  // while a control is only hidden and left to go with its parent's widget.
  object->kind = dialog ? Kind::Dialog : Kind::Item;
  object->parent = parent;
  object->proc = proc;
  object->widget = widget;
  object->title = widget->windowTitle().toStdString();
  WindowObject* w = Register(std::move(object));
  // Without a living parent the entry stands alone and must be destroyed by its own handle.
  if (WindowObject* p = FindAlive(parent)) p->children.push_back(w->handle);
  return w->handle;
}

QString DecodeLayerText(std::string_view s) {
  return Decode(s);
}

QWidget* LayerWidget(WindowHandle h) {
  WindowObject* w = FindAlive(h);
  return w ? w->widget.data() : nullptr;
}

// Runs the task on the user-interface thread and waits for its result, as
// a message sent from another thread waits.
LResult CallOnUserInterfaceThread(const std::function<LResult()>& task) {
  if (!gStarted.load()) return 0;
  // Run directly on the user-interface thread, which would otherwise wait for itself.
  if (IsUserInterfaceThread()) return task();
  auto waiter = std::make_shared<SendWaiter>();
  {
    std::lock_guard lock(gQueueMutex);
    Queued q;
    // The task is copied into the queue. What it refers to must stay valid until it has run, which
    // holds for the caller's own variables as the caller waits below.
    q.task = task;
    q.waiter = waiter;
    gSent.push_back(std::move(q));
    WakeLocked();
  }
  std::unique_lock lock(waiter->mutex);
  waiter->done.wait(lock, [&] { return waiter->finished; });
  return waiter->result;
}

// --- Message boxes ----------------------------------------------------------------------

namespace {

int ShowQtBox(WindowHandle owner, const std::string& text, const std::string& caption,
              unsigned style) {
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  switch (style & kMbIconMask) {
    case kMbIconError:
      icon = QMessageBox::Critical;
      break;
    case kMbIconQuestion:
      icon = QMessageBox::Question;
      break;
    case kMbIconWarning:
      icon = QMessageBox::Warning;
      break;
    case kMbIconInformation:
      icon = QMessageBox::Information;
      break;
    default:
      break;
  }
  QMessageBox::StandardButtons buttons;
  switch (style & kMbButtonMask) {
    case kMbOkCancel:
      buttons = QMessageBox::Ok | QMessageBox::Cancel;
      break;
    case kMbAbortRetryIgnore:
      buttons = QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
      break;
    case kMbYesNoCancel:
      buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
      break;
    case kMbYesNo:
      buttons = QMessageBox::Yes | QMessageBox::No;
      break;
    case kMbRetryCancel:
      buttons = QMessageBox::Retry | QMessageBox::Cancel;
      break;
    default:
      buttons = QMessageBox::Ok;
      break;
  }
  // Without a living owner the box has no parent and belongs to no window.
  QMessageBox box(icon, Decode(caption), Decode(text), buttons, WidgetOf(owner));
  if (style & kMbTopmost) box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  // This runs an event loop of its own until the box is answered. Queued messages go on being
  // delivered meanwhile, so window procedures can be called before this returns.
  switch (box.exec()) {
    case QMessageBox::Ok:
      return kIdOk;
    case QMessageBox::Cancel:
      return kIdCancel;
    case QMessageBox::Abort:
      return kIdAbort;
    case QMessageBox::Retry:
      return kIdRetry;
    case QMessageBox::Ignore:
      return kIdIgnore;
    case QMessageBox::Yes:
      return kIdYes;
    case QMessageBox::No:
      return kIdNo;
    default:
      return DefaultMessageBoxAnswer(style);
  }
}

}  // namespace

int MessageBox(WindowHandle owner, const char* text, const char* caption, unsigned style) {
  MessageBoxRecord record{owner, text ? text : "", caption ? caption : "", style, 0};
  // A scripted answer comes before everything else, so a scripted run shows no box even where
  // there is a screen, and needs no started layer.
  if (ScriptedResponder* r = ScriptedResponder::Current()) return r->Answer(std::move(record));
  if (!gStarted.load() || gOffscreen) {
    // Nobody can see it: answered as a silent run answers, and kept in the
    // error stream so that an unattended run still tells what happened.
    std::fprintf(stderr, "korvel: %s: %s\n", record.caption.c_str(), record.text.c_str());
    return DefaultMessageBoxAnswer(style);
  }
  if (IsUserInterfaceThread()) return ShowQtBox(owner, record.text, record.caption, style);
  // Another thread: the box is shown by the user-interface thread, and this
  // one waits for the answer as a sent message waits.
  auto waiter = std::make_shared<SendWaiter>();
  {
    std::lock_guard lock(gQueueMutex);
    Queued q;
    // The texts are captured by value, so the task does not depend on the waiting thread's
    // variables.
    q.task = [owner, record, style] {
      return static_cast<LResult>(ShowQtBox(owner, record.text, record.caption, style));
    };
    q.waiter = waiter;
    gSent.push_back(std::move(q));
    WakeLocked();
  }
  std::unique_lock lock(waiter->mutex);
  waiter->done.wait(lock, [&] { return waiter->finished; });
  // An answer of 0 means that the wait was ended without a box, as when the layer stops; the
  // caller then gets the default answer for this style.
  return waiter->finished && waiter->result ? static_cast<int>(waiter->result)
                                            : DefaultMessageBoxAnswer(style);
}

int FontInternalLeading(int cellHeight) {
  if (!gStarted.load() || cellHeight <= 0) return 0;
  QFont font = QApplication::font();
  // Leading is what the font needs beyond the height asked for: a height of 16 with an ascent of
  // 15 and a descent of 4 gives 3. A font that stays within the height gives 0.
  font.setPixelSize(cellHeight);
  QFontMetrics m(font);
  // Qt sizes fonts by the character height; the cell is what is above and
  // below it together.
  return std::max(0, m.ascent() + m.descent() - cellHeight);
}

bool ShellOpen(const std::string& target) {
  if (ScriptedResponder* r = ScriptedResponder::Current()) {
    r->RecordShellOpen(target);
    return true;
  }
  if (!gStarted.load() || gOffscreen) return false;
  // Text that could be either a file or an address is taken as a local file.
  QUrl url = QUrl::fromUserInput(QString::fromStdString(target), QString(), QUrl::AssumeLocalFile);
  return QDesktopServices::openUrl(url);
}

int GetAsyncKeyState(int vk) {
  if (!gStarted.load()) return 0;
  Qt::MouseButton button = vk == kVkLButton   ? Qt::LeftButton
                           : vk == kVkRButton ? Qt::RightButton
                           : vk == kVkMButton ? Qt::MiddleButton
                                              : Qt::NoButton;
  // Mouse buttons are known only from the last mouse event a client widget saw. As with keys, a
  // negative value means down.
  if (button != Qt::NoButton) return (gInput.buttons & button) ? -32768 : 0;
  return GetKeyState(vk) < 0 ? -32768 : 0;
}

int MapVirtualKeyToChar(int vk) {
  // The virtual codes of letters and digits equal their characters, so they are returned as they
  // are, letters in upper case.
  if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return vk;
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

// --- The mouse ---------------------------------------------------------------------

bool GetCursorPos(Point* out) {
  if (!out) return false;
  QPoint p = gInput.cursor;
  // A position of 0, 0 is taken to mean that no event has told one yet, so the system is asked.
  // Without a screen the remembered position is all there is.
  if (gStarted.load() && !gOffscreen && gInput.cursor.isNull()) p = QCursor::pos();
  p = ClampToClip(p);
  *out = {p.x(), p.y()};
  return true;
}

bool SetCursorPos(int x, int y) {
  // The clip applies to the program's own requests too, so the pointer cannot be set outside it.
  // The position is remembered even where no real pointer can be moved.
  gInput.cursor = ClampToClip(QPoint(x, y));
  if (gStarted.load() && !gOffscreen) QCursor::setPos(gInput.cursor);
  return true;
}

bool ClientToScreen(WindowHandle h, Point* point) {
  WindowObject* w = FindAlive(h);
  if (!w || !point) return false;
  QWidget* area = ClientArea(w);
  if (!area) return false;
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
  // Only another window is told of the loss; taking the capture again for the same window sends
  // nothing.
  if (had && had != h) LoseCapture();
  // Set after the old holder was told, because LoseCapture clears the field. A window that is
  // gone, or was destroyed by that handler, does not get the capture.
  gInput.capture = FindAlive(h) ? h : nullptr;
  return had;
}

bool ReleaseCapture() {
  LoseCapture();
  return true;
}

WindowHandle GetCapture() {
  return gInput.capture && FindAlive(gInput.capture) ? gInput.capture : nullptr;
}

void ClipCursor(const Rect* r) {
  gInput.clipped = r != nullptr;
  if (r) {
    gInput.clip = *r;
    // A pointer position outside the new clip is moved inside at once, as later events would do.
    gInput.cursor = ClampToClip(gInput.cursor);
  }
}

bool GetClipCursor(Rect* out) {
  if (!gInput.clipped) return false;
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
  // The source rows lie close together, width pixels each, while the image may have its own row
  // length, so the rows are copied one by one.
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

WindowHandle GetForegroundWindow() {
  if (!gStarted.load()) return nullptr;
  std::lock_guard lock(gRegistryMutex);
  for (WindowHandle h : gTopLevelOrder) {
    // The map is read directly because the lock is already held; FindAlive would try to lock the
    // same mutex again.
    auto it = gWindows.find(reinterpret_cast<std::uintptr_t>(h));
    if (it == gWindows.end() || it->second->destroying) continue;
    QWidget* widget = it->second->widget;
    if (widget && widget->isActiveWindow()) return h;
  }
  return nullptr;
}

bool TrackPopupMenu(MenuHandle menu, int x, int y, WindowHandle owner) {
  if (!menu || !FindAlive(owner)) return false;
  PostMessage(owner, kWmMenuSelect, 0, 0);
  ++gInput.trackedPopups;
  // The request counts as shown, and the owner has been told, but no menu appears. A scripted run
  // can choose its command by other means and check the count.
  if (ScriptedResponder::Current() || gOffscreen) return true;
  QMenu popup;
  FillQtMenu(&popup, menu, owner);
  // Blocks until the menu is closed. A chosen item has then only posted its command, which the
  // owner gets from the queue later.
  popup.exec(QPoint(x, y));
  return true;
}

int TrackedPopupMenuCount() {
  return gInput.trackedPopups;
}

// --- The clipboard -----------------------------------------------------------------

bool SetClipboardImage(const PixelView& buffer, const Rect& part) {
  if (!gStarted.load() || !buffer.pixels) return false;
  // The part is cut to the buffer, so no pixel outside it is read. If nothing remains, the
  // clipboard keeps what it has.
  Rect r{std::max(part.left, 0), std::max(part.top, 0), std::min(part.right, buffer.width),
         std::min(part.bottom, buffer.height)};
  if (r.Width() <= 0 || r.Height() <= 0) return false;
  const int stride = buffer.stride > 0 ? buffer.stride : buffer.width;
  QImage image(r.Width(), r.Height(), QImage::Format_RGB32);
  for (int y = 0; y < r.Height(); ++y) {
    const std::uint32_t* from =
        buffer.pixels + static_cast<std::ptrdiff_t>(r.top + y) * stride + r.left;
    std::copy(from, from + r.Width(), reinterpret_cast<std::uint32_t*>(image.scanLine(y)));
  }
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return false;
  clipboard->setImage(image);
  return true;
}

bool GetClipboardImage(std::vector<std::uint32_t>* pixels, int* width, int* height) {
  if (!gStarted.load()) return false;
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return false;
  QImage image = clipboard->image();
  if (image.isNull()) return false;
  // Whatever format the clipboard held, each pixel now takes 32 bits, which the row copy below
  // relies on.
  image = image.convertToFormat(QImage::Format_RGB32);
  if (width) *width = image.width();
  if (height) *height = image.height();
  if (pixels) {
    // The result has no gaps between rows: pixel x of row y is at y times width plus x. The
    // product is computed in size_t so that it does not overflow an int.
    pixels->resize(static_cast<std::size_t>(image.width()) * image.height());
    for (int y = 0; y < image.height(); ++y) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
      std::copy(row, row + image.width(),
                pixels->begin() + static_cast<std::ptrdiff_t>(y) * image.width());
    }
  }
  return true;
}

// --- Simulated input ---------------------------------------------------------------

bool SimulateKeyEvent(WindowHandle h, const char* key, bool down) {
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
  // A modifier pressed alone is recognised by its name, whatever the key sequence parser makes of
  // it.
  if (name == "Ctrl" || name == "Control") k = Qt::Key_Control;
  if (name == "Shift") k = Qt::Key_Shift;
  if (!k) return false;
  // A pressed modifier counts as held in its own event, and a released one does not. Unlike
  // SimulateKeyPress, one call gives one half of a key stroke, so a test can hold a key while it
  // sends mouse events.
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
  // Starts from the buttons held according to the last event, so a move after a simulated press is
  // a drag until the release is simulated.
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
  // The set must describe the state after the event, as Qt reports it: the pressed button is
  // added, the released one taken out.
  if (type == QEvent::MouseButtonPress) buttons |= button;
  if (type == QEvent::MouseButtonRelease) buttons &= ~button;
  // Modifiers come from the keys seen last, so Ctrl held through SimulateKeyEvent turns a click
  // into a Ctrl click.
  Qt::KeyboardModifiers mods = gInput.modifiers;
  if (message == kWmMouseWheel) {
    QWheelEvent wheel(local, global, QPoint(0, 0), QPoint(0, wheelDelta), buttons, mods,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(area, &wheel);
    return true;
  }
  QMouseEvent event(type, local, global, button, buttons, mods);
  QCoreApplication::sendEvent(area, &event);
  return true;
}

// --- Programs ----------------------------------------------------------------------

bool StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                  const std::string& folder) {
  // A scripted run only notes the start, even for an empty program name, and reports success.
  // RecordedProgramStarts gives the notes back.
  if (ScriptedResponder::Current()) {
    std::lock_guard lock(gProgramStartMutex);
    gProgramStarts.push_back({program, arguments, folder});
    return true;
  }
  if (program.empty()) return false;
  QStringList args;
  for (const std::string& a : arguments) args << QString::fromStdString(a);
  // The program runs on by itself after this one ends. True tells that it was started, not how it
  // went.
  return QProcess::startDetached(QString::fromStdString(program), args,
                                 QString::fromStdString(folder));
}

std::vector<ProgramStart> RecordedProgramStarts() {
  // A copy made under the lock, so the caller can read it while other threads add starts.
  std::lock_guard lock(gProgramStartMutex);
  return gProgramStarts;
}

}  // namespace korvel
