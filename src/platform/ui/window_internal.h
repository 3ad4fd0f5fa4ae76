// What the files of the window layer share: the registry of windows, the
// queue the user-interface thread drains, the input state and the widgets
// a window is made of.  Only the window layer's own files include it; the
// rest of the program sees window.h.
#pragma once

#include <QImage>
#include <QMenuBar>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/ui/window.h"

namespace korvel::window_detail {

// --- Text -----------------------------------------------------------------

// Texts are bytes: UTF-8 when valid, else as written on Japanese machines.
QString Decode(std::string_view s);

// --- Windows ----------------------------------------------------------------

// Dialogs and their controls are made by the dialog layer and known here
// by handle only.
enum class Kind { Frame, Tool, StatusBar, ProgressBar, Dialog, Item };

class ClientWidget;

struct StatusPart {
  int edge = -1;
  std::string text;
  unsigned flags = 0;
};

struct WindowObject {
  Kind kind = Kind::Frame;
  WindowHandle handle = nullptr;
  WindowHandle parent = nullptr;
  WindowProc proc = nullptr;
  std::string className;
  std::string title;
  QPointer<QWidget> widget;       // the frame, tool window, bar or progress
  QPointer<ClientWidget> client;  // frames: the area below the menu bar
  QPointer<QMenuBar> menuBar;     // frames, once shown
  MenuHandle menu = nullptr;      // frames: owned
  QImage presented;               // frames: the client area's pixels
  bool pendingPaint = false;
  // Pixels presented since the last paint: showing them is no reason to
  // ask the procedure to paint, which would draw over what was presented.
  bool presentedOnly = false;
  bool painted = false;
  bool inPaint = false;
  bool destroying = false;
  bool wasMinimized = false;
  // Frames: the bar is behind its menu model, made when the frame is next
  // shown where it can be seen.
  bool menuBarStale = false;
  // Frames of a windowless layer: the place and state a widget would have.
  Rect headlessFrame;
  int headlessState = 0;  // 0 hidden, 1 shown, 2 minimised, 3 maximised
  std::map<unsigned, std::unique_ptr<QTimer>> timers;
  std::map<unsigned, bool> timerQueued;
  std::vector<WindowHandle> children;
  std::vector<StatusPart> parts;  // status bars
};

struct SendWaiter {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  LResult result = 0;
  void Finish(LResult r) {
    std::lock_guard lock(mutex);
    result = r;
    finished = true;
    done.notify_all();
  }
};

struct DropData {
  std::vector<std::string> paths;
  unsigned keys = 0;  // kMkShift, kMkControl held when the files were let go
};

struct Queued {
  Message msg;
  char32_t character = 0;  // key presses: the character the key gives
  std::shared_ptr<SendWaiter> waiter;
  // Work another thread hands to the user-interface thread (a message box).
  std::function<LResult()> task;
};

// Registry: written on the user-interface thread, read from any thread.
extern std::mutex gRegistryMutex;
extern std::unordered_map<std::uintptr_t, std::unique_ptr<WindowObject>> gWindows;
extern std::vector<WindowHandle> gTopLevelOrder;

WindowObject* Find(WindowHandle h);
// Alive: registered and not being destroyed, both seen under the lock so
// that other threads may ask while the user-interface thread destroys.
WindowObject* FindAlive(WindowHandle h);
WindowObject* FindKind(WindowHandle h, Kind kind);
WindowObject* Register(std::unique_ptr<WindowObject> object);
QWidget* WidgetOf(WindowHandle h);
// The widget a window's client coordinates refer to: a frame's client area
// below its menu bar, else the window itself.
QWidget* ClientArea(const WindowObject* w);
Rect ToRect(const QRect& r);

// Calls a procedure; the built-in windows answer their own messages.
LResult CallProc(WindowHandle h, unsigned message, WParam wParam, LParam lParam);

// --- The layer's lifetime ---------------------------------------------------

extern std::atomic<bool> gStarted;
extern bool gOffscreen;
// Started for a run that nobody sees: the toolkit's core only, no widget.
extern bool gWindowless;
extern QObject* gDispatcher;

// --- The queue --------------------------------------------------------------

extern std::mutex gQueueMutex;
extern std::deque<Queued> gSent;    // from other threads, handled before posted ones
extern std::deque<Queued> gPosted;  // posted messages, input and timers
extern bool gWakePending;

extern std::atomic<bool> gQuit;
extern std::atomic<bool> gLoopRunning;
extern std::atomic<int> gQuitCode;

void WakeLocked();
void Enqueue(Queued q);
void FinishWaitersFor(WindowHandle h);

// Drains the queue when the wake event posted by WakeLocked arrives.
class Dispatcher : public QObject {
 public:
  bool event(QEvent* e) override;
};

// --- Input ------------------------------------------------------------------

extern std::mutex gDropMutex;
extern std::unordered_map<WParam, std::shared_ptr<DropData>> gDrops;
extern WParam gNextDrop;

// What the pointer and the keys did last, as the input events told it: the
// asynchronous key state and the cursor position the shell asks for.
struct InputState {
  std::set<int> heldKeys;
  Qt::KeyboardModifiers modifiers;
  Qt::MouseButtons buttons;
  QPoint cursor;
  bool clipped = false;
  Rect clip;
  WindowHandle capture = nullptr;
  int trackedPopups = 0;
};
extern InputState gInput;

QPoint ClampToClip(QPoint p);
// The window that held the capture is told that it lost it.
void LoseCapture();
void FreeDrop(WParam id);

// --- The widgets of a window -----------------------------------------------

class ClientWidget : public QWidget {
 public:
  ClientWidget(WindowHandle frame, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent*) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent*) override;
  void focusOutEvent(QFocusEvent*) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;

 private:
  void Key(QKeyEvent* e, bool down);
  void Mouse(unsigned msg, QMouseEvent* e);

  WindowHandle frame_;
};

class FrameWidget : public QWidget {
 public:
  explicit FrameWidget(WindowHandle h);

 protected:
  void closeEvent(QCloseEvent* e) override;
  void changeEvent(QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void moveEvent(QMoveEvent*) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dropEvent(QDropEvent* e) override;

 private:
  WindowHandle handle_;
};

// --- Bars and menus ---------------------------------------------------------

void PlaceStatusBar(WindowObject* bar);

// Menus shown in the bar are rebuilt from the model after every change.  A
// frame that is hidden or an icon only notes the change: its bar is made
// when it is shown (a silent run never measures a menu text).
void RebuildMenuBar(WindowObject* w);
// Makes a noted bar now, before the frame is shown.
void MakeStaleMenuBar(WindowObject* w);
void OnMenuChanged();

// The stand-in for another program's window, if a test made one.
void ForgetOtherProgram();

}  // namespace korvel::window_detail
