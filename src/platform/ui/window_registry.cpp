// The registry of windows.  Every window is an entry keyed by a handle that
// is never reused, so a handle kept by another thread after its window is
// gone finds nothing instead of freed memory.  Here windows are made,
// placed, shown and destroyed.
#include <QCloseEvent>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QStringDecoder>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>

#include "platform/ui/menu.h"
#include "platform/ui/window.h"
#include "platform/ui/window_internal.h"

namespace korvel::window_detail {

// --- Text -----------------------------------------------------------------

namespace {

// Steps from lead byte to lead byte, taking the number of continuation bytes from the lead's top
// bits. For E3 81 82, E3 >> 4 is 14, so two more bytes are needed; both have 2 as their top two
// bits, and i moves on by 3. An empty string is valid.
bool IsValidUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    // The last continuation byte must lie inside the string: a three-byte lead at index 1 of 3
    // bytes gives 1 + 2 >= 3 and fails. The extra 1 for plain ASCII keeps this test from rejecting
    // a single byte.
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= s.size() + (extra == 0 ? 1 : 0))
      return false;
    for (int k = 1; k <= extra; ++k)
      if ((static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) >> 6) != 2) return false;
    i += static_cast<std::size_t>(extra) + 1;
  }
  return true;
}

}  // namespace

// The order of the attempts matters. UTF-8 has the strictest pattern, so it goes first; Shift_JIS
// is taken only if it decodes without error; Latin-1 accepts every byte and so ends the chain with
// some text in each case.
QString Decode(std::string_view s) {
  QByteArray bytes(s.data(), static_cast<qsizetype>(s.size()));
  if (IsValidUtf8(s)) return QString::fromUtf8(bytes);
  QStringDecoder sjis("Shift_JIS");
  // The decoder is invalid when Qt has no codec of that name, and the text then falls through to
  // Latin-1.
  if (sjis.isValid()) {
    QString out = sjis.decode(bytes);
    if (!sjis.hasError()) return out;
  }
  return QString::fromLatin1(bytes);
}

// --- The registry -----------------------------------------------------------

std::mutex gRegistryMutex;
// Owns the window objects. The mutex guards the map, not the objects: lookups hand out raw
// pointers that outlive the lock and stay good until DestroyWindow takes the entry out. A rehash
// does not move the objects, since the map holds only pointers to them.
std::unordered_map<std::uintptr_t, std::unique_ptr<WindowObject>> gWindows;
// Main frames in the order of their creation; tool windows and dialogs are not kept here but
// picked out of the map by TopLevelWindows.
std::vector<WindowHandle> gTopLevelOrder;

namespace {

// Guarded by the registry mutex. Handles run 0x100, 0x110, 0x120 and so on, so a null handle
// matches no entry.
std::uintptr_t gNextHandle = 0x100;

}  // namespace

// Also returns a window whose destruction has begun, which CallProc and DestroyWindow rely on.
// After anything that may run a window procedure, look the handle up again instead of keeping the
// pointer.
WindowObject* Find(WindowHandle h) {
  std::lock_guard lock(gRegistryMutex);
  auto it = gWindows.find(reinterpret_cast<std::uintptr_t>(h));
  return it == gWindows.end() ? nullptr : it->second.get();
}

// Treats a window as gone as soon as its destroying flag is set, even though its entry still
// exists. This makes a nested DestroyWindow on the same handle return at once.
WindowObject* FindAlive(WindowHandle h) {
  std::lock_guard lock(gRegistryMutex);
  auto it = gWindows.find(reinterpret_cast<std::uintptr_t>(h));
  return it == gWindows.end() || it->second->destroying ? nullptr : it->second.get();
}

WindowObject* FindKind(WindowHandle h, Kind kind) {
  WindowObject* w = Find(h);
  return w && w->kind == kind ? w : nullptr;
}

// Takes ownership and gives the object its handle under the same lock that publishes it, so no
// other thread can find an entry without one. The raw pointer is taken before the move empties the
// argument.
WindowObject* Register(std::unique_ptr<WindowObject> object) {
  std::lock_guard lock(gRegistryMutex);
  object->handle = reinterpret_cast<WindowHandle>(gNextHandle);
  gNextHandle += 0x10;
  WindowObject* raw = object.get();
  gWindows[reinterpret_cast<std::uintptr_t>(raw->handle)] = std::move(object);
  return raw;
}

QWidget* WidgetOf(WindowHandle h) {
  WindowObject* w = Find(h);
  return w ? w->widget.data() : nullptr;
}

// Frames and panels have a separate client widget; for other kinds the widget itself is the client
// area. The result is null for a windowless frame, so callers test it.
QWidget* ClientArea(const WindowObject* w) {
  return w->client ? static_cast<QWidget*>(w->client) : w->widget.data();
}

// Right and bottom are exclusive here, while QRect::right() is left + width - 1. A QRect at 10
// with width 100 becomes left 10, right 110, not 109.
Rect ToRect(const QRect& r) {
  return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// Calls the procedure directly, on the caller's stack. A status bar answers only kWmSize, a window
// without a procedure gets the default handling, and an unknown handle yields 0.
LResult CallProc(WindowHandle h, unsigned message, WParam wParam, LParam lParam) {
  WindowObject* w = Find(h);
  if (!w) return 0;
  if (w->kind == Kind::StatusBar) {
    if (message == kWmSize) {
      PlaceStatusBar(w);
      if (w->widget) w->widget->update();
    }
    return 0;
  }
  if (!w->proc) return DefWindowProc(h, message, wParam, lParam);
  // Once destruction has begun, the procedure hears nothing but kWmDestroy.
  if (w->destroying && message != kWmDestroy) return 0;
  return w->proc(h, message, wParam, lParam);
}

}  // namespace korvel::window_detail

namespace korvel {

using namespace window_detail;

namespace {

// The window made by CreateToolWindow has no procedure to ask, so its close box is handled in the
// widget itself.
class ToolWidget : public QWidget {
 public:
  ToolWidget(WindowHandle h, QWidget* owner) : QWidget(owner, Qt::Tool), handle_(h) {}

 protected:
  void closeEvent(QCloseEvent* e) override {
    // A side panel is hidden, not destroyed, by its close box.
    e->ignore();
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
    // Ignoring the event keeps the widget open; the procedure decides what closing means when the
    // posted kWmClose reaches it. The lookup covers the time after DestroyWindow, when the widget
    // still waits for its deferred deletion.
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
    // Undone before the time test, so that a repeated request is also taken back and only its
    // message is dropped. The state change this causes comes back here but stops at the
    // isMaximized() test.
    showNormal();
    const auto now = std::chrono::steady_clock::now();
    // Requests at 0, 120 and 310 ms post two messages: the one at 120 is dropped without moving
    // lastRequest_, so the one at 310 is measured from 0.
    if (now - lastRequest_ < std::chrono::milliseconds(300)) return;
    lastRequest_ = now;
    PostMessage(handle_, kWmNcLButtonDblClk, kHtCaption, 0);
  }

 private:
  WindowHandle handle_;
  std::chrono::steady_clock::time_point lastRequest_{};
};

}  // namespace

// --- Windows ------------------------------------------------------------------

WindowHandle CreateMainFrame(const MainWindowOptions& o) {
  if (!gStarted.load()) return nullptr;
  auto object = std::make_unique<WindowObject>();
  object->kind = Kind::Frame;
  object->proc = o.proc;
  object->className = o.className;
  object->title = o.title;
  object->menu = o.menu;
  // Registered before any widget exists, because the widgets are built with the handle and the
  // procedure may use it during kWmCreate.
  WindowObject* w = Register(std::move(object));
  WindowHandle h = w->handle;
  {
    std::lock_guard lock(gRegistryMutex);
    gTopLevelOrder.push_back(h);
  }
  if (gWindowless) {
    // The place a frame of the default size would take, without a frame
    // drawn around it or a menu bar above its client area.
    const int width = o.width == kUseDefault ? 600 : std::max(1, o.width);
    const int height = o.height == kUseDefault ? 450 : std::max(1, o.height);
    const int x = o.x == kUseDefault ? 0 : o.x, y = o.y == kUseDefault ? 0 : o.y;
    // With all defaults this is {0, 0, 600, 450}. It stands in for the widget's geometry in the
    // functions that test Headless.
    w->headlessFrame = {x, y, x + width, y + height};
    // A procedure refuses its window by returning -1. DestroyWindow then sends it kWmDestroy and
    // removes the entry.
    if (CallProc(h, kWmCreate, 0, 0) == -1) {
      DestroyWindow(h);
      return nullptr;
    }
    // The procedure may have destroyed its own window during kWmCreate, so w is not used again and
    // the handle is looked up afresh.
    return FindAlive(h) ? h : nullptr;
  }

  auto* frame = new FrameWidget(h);
  // DestroyWindow decides when the widget is freed; a close event must not delete it behind the
  // registry's back.
  frame->setAttribute(Qt::WA_DeleteOnClose, false);
  auto* layout = new QVBoxLayout(frame);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The menu bar is made when the frame is first shown (RebuildMenuBar).
  auto* client = new ClientWidget(h, frame);
  layout->addWidget(client);
  w->widget = frame;
  w->client = client;
  frame->setWindowTitle(Decode(o.title));
  frame->setAcceptDrops(o.acceptFiles);
  // Nobody sees the icon of an offscreen window; decoding it would load
  // the image plug-ins for nothing.
  if (o.iconData && o.iconSize && !gOffscreen) {
    QPixmap icon;
    if (icon.loadFromData(o.iconData, static_cast<uint>(o.iconSize))) frame->setWindowIcon(icon);
  }
  RebuildMenuBar(w);

  QRect avail = QGuiApplication::primaryScreen()
                    ? QGuiApplication::primaryScreen()->availableGeometry()
                    : QRect(0, 0, 800, 600);
  // By default the frame takes three quarters of the free screen area: 1920 x 1040 gives 1440 x
  // 780.
  int width = o.width == kUseDefault ? avail.width() * 3 / 4 : o.width;
  int height = o.height == kUseDefault ? avail.height() * 3 / 4 : o.height;
  // A placement is the window's area inside its frame, as the normal
  // placement reports it, so that a saved place comes back where it was
  // whatever frame the desktop draws around it.
  if (o.x != kUseDefault && o.y != kUseDefault)
    frame->setGeometry(o.x, o.y, std::max(1, width), std::max(1, height));
  else
    frame->resize(std::max(1, width), std::max(1, height));
  // A new QImage holds uninitialised pixels, so it is filled before the procedure first runs.
  w->presented = QImage(std::max(1, width), std::max(1, height), QImage::Format_RGB32);
  w->presented.fill(frame->palette().color(QPalette::Window));

  if (CallProc(h, kWmCreate, 0, 0) == -1) {
    DestroyWindow(h);
    return nullptr;
  }
  return FindAlive(h) ? h : nullptr;
}

// Makes a hidden window with neither procedure nor client widget, so no kWmCreate is sent. The
// owner's widget becomes the Qt parent, and a null title is kept as empty text.
WindowHandle CreateToolWindow(WindowHandle owner, const char* title, int width, int height) {
  if (!gStarted.load() || gWindowless) return nullptr;
  auto object = std::make_unique<WindowObject>();
  object->kind = Kind::Tool;
  object->parent = owner;
  object->title = title ? title : "";
  WindowObject* w = Register(std::move(object));
  auto* widget = new ToolWidget(w->handle, WidgetOf(owner));
  widget->setWindowTitle(Decode(w->title));
  widget->resize(std::max(1, width), std::max(1, height));
  w->widget = widget;
  // The owner's list is what lets DestroyWindow take this window along with its owner.
  if (WindowObject* o = FindAlive(owner)) o->children.push_back(w->handle);
  return w->handle;
}

// Unlike a plain tool window, a panel has a procedure and a client widget, and its creation can be
// refused. It shares Kind::Tool, so listing, class name and destruction treat both alike.
WindowHandle CreatePanelWindow(WindowHandle owner, WindowProc proc, const char* title,
                               int clientWidth, int clientHeight) {
  if (!gStarted.load() || gWindowless) return nullptr;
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
  // The layout does not size the client until the panel is shown, so it is sized by hand for a
  // procedure that asks for its client area during kWmCreate.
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
  return FindAlive(window) != nullptr;
}

// Tears a window down in a fixed order: tell the procedure, mark the entry, destroy the children,
// stop the timers, take the entry out of the registry, then release widget and menu. A handle that
// is unknown or already being destroyed is ignored.
void DestroyWindow(WindowHandle h) {
  WindowObject* w = FindAlive(h);
  if (!w) return;
  if (w->kind == Kind::Frame || w->kind == Kind::Tool || w->kind == Kind::Dialog)
    CallProc(h, kWmDestroy, 0, 0);
  // The procedure has just run and may have destroyed the window itself, which would leave the old
  // pointer dangling.
  w = Find(h);
  if (!w) return;
  {
    std::lock_guard lock(gRegistryMutex);
    w->destroying = true;
  }
  if (gInput.capture == h) gInput.capture = nullptr;
  // A copy is walked because each child removes itself from this window's list as it goes.
  std::vector<WindowHandle> children = w->children;
  for (WindowHandle c : children) DestroyWindow(c);
  w->timers.clear();
  FinishWaitersFor(h);
  // Receives the object under the lock and frees it on return, after the lock is released. The
  // registry mutex is not recursive, so nothing that looks up a handle may run while it is held.
  std::unique_ptr<WindowObject> owned;
  {
    std::lock_guard lock(gRegistryMutex);
    auto it = gWindows.find(reinterpret_cast<std::uintptr_t>(h));
    if (it != gWindows.end()) {
      owned = std::move(it->second);
      gWindows.erase(it);
    }
    gTopLevelOrder.erase(std::remove(gTopLevelOrder.begin(), gTopLevelOrder.end(), h),
                         gTopLevelOrder.end());
    if (owned) {
      // Searched directly because Find would lock the mutex a second time. The parent may be gone
      // already or have none, and then there is no list to correct.
      auto p = gWindows.find(reinterpret_cast<std::uintptr_t>(owned->parent));
      if (p != gWindows.end()) {
        auto& c = p->second->children;
        c.erase(std::remove(c.begin(), c.end(), h), c.end());
      }
    }
  }
  if (!owned) return;
  if (owned->widget) {
    // Hidden at once but deleted later from the event loop, since this call may have come from one
    // of the widget's own event handlers.
    owned->widget->hide();
    // Children go with their parent's widget; only a top-level is freed here.
    if (owned->kind == Kind::Frame || owned->kind == Kind::Tool || owned->kind == Kind::Dialog)
      owned->widget->deleteLater();
  }
  if (owned->menu) DestroyMenu(owned->menu);
}

namespace {

// A windowless frame changes its state and tells its procedure what a
// widget's events would have told it.
bool ShowHeadlessFrame(WindowObject* w, int command) {
  const WindowHandle h = w->handle;
  // The states are 0 hidden, 1 normal, 2 minimised and 3 maximised. The result is the visibility
  // before the call, as in ShowWindow, and a minimised frame counts as visible.
  const bool wasVisible = w->headlessState != 0;
  const bool wasMinimized = w->headlessState == 2;
  switch (command) {
    case kSwHide:
      w->headlessState = 0;
      return wasVisible;
    case kSwShowMinimized:
    case kSwMinimize:
    case kSwShowMinNoActive:
      w->headlessState = 2;
      // Minimising a frame that is already minimised sends no second kWmSize.
      if (!wasMinimized) {
        w->wasMinimized = true;
        CallProc(h, kWmSize, kSizeMinimized, 0);
      }
      return wasVisible;
    case kSwMaximize:
      w->headlessState = 3;
      break;
    case kSwRestore:
    case kSwShowNormal:
      w->headlessState = 1;
      break;
    default:
      // A plain show brings a hidden frame back as normal and leaves a minimised or maximised one
      // in its state.
      if (w->headlessState == 0) w->headlessState = 1;
      break;
  }
  if (w->headlessState == 2) return wasVisible;
  w->wasMinimized = false;
  // The size is told when the frame comes out of hiding or out of the minimised state. A first
  // plain show of a 600 x 450 frame sends kWmSize with kSizeRestored and 600, 450, then
  // kWmWindowPosChanged.
  if (!wasVisible || wasMinimized) {
    const Rect& f = w->headlessFrame;
    CallProc(h, kWmSize, w->headlessState == 3 ? kSizeMaximized : kSizeRestored,
             MakeLParam(f.Width(), f.Height()));
    // The kWmSize handler may have destroyed the window; from here on only the saved handle and
    // the local flags are used.
    if (FindAlive(h)) CallProc(h, kWmWindowPosChanged, 0, 0);
  }
  return wasVisible;
}

bool Headless(const WindowObject* w) {
  return gWindowless && w->kind == Kind::Frame && !w->widget;
}

}  // namespace

// Returns whether the window was visible before the call, not whether the command succeeded.
bool ShowWindow(WindowHandle h, int command) {
  WindowObject* w = FindAlive(h);
  if (w && Headless(w)) return ShowHeadlessFrame(w, command);
  if (!w || !w->widget) return false;
  QWidget* widget = w->widget;
  bool wasVisible = widget->isVisible();
  // The menu bar is brought up before the window appears; commands that hide or minimise it skip
  // that work.
  if (command != kSwHide && command != kSwShowMinimized && command != kSwMinimize &&
      command != kSwShowMinNoActive)
    MakeStaleMenuBar(w);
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
      // showNormal() is kept for leaving the minimised or maximised state; otherwise a plain
      // show() is enough.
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
  // Paints at once, but only if InvalidateRect has left something pending. The inPaint test stops
  // a procedure that calls this while painting from entering repaint() again.
  if (!w || !w->client || w->inPaint || !w->pendingPaint) return;
  if (!w->client->isVisible() || w->widget->isMinimized()) return;
  w->client->repaint();
}

void InvalidateRect(WindowHandle h, const Rect* rect, bool) {
  WindowObject* w = FindAlive(h);
  if (!w) return;
  QWidget* target = ClientArea(w);
  if (!target) return;
  // Lets a following UpdateWindow know there is something to paint; without that call, Qt paints
  // when its event loop gets to the update. A null rectangle means the whole client area.
  w->pendingPaint = true;
  if (rect)
    target->update(QRect(rect->left, rect->top, rect->Width(), rect->Height()));
  else
    target->update();
}

void SetWindowText(WindowHandle h, const char* text) {
  WindowObject* w = FindAlive(h);
  if (!w) return;
  // The caller's bytes are kept as given and decoded only for the title bar, so GetWindowText
  // returns the same bytes.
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
  // A name given at creation wins; the fallbacks below are the Win32 class names for the same
  // kinds of window.
  if (!w->className.empty()) return w->className;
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
  // A windowless frame has no border or menu bar, so its client area is as large as the frame.
  if (Headless(w)) {
    *out = {0, 0, w->headlessFrame.Width(), w->headlessFrame.Height()};
    return true;
  }
  QWidget* area = ClientArea(w);
  if (!area) return false;
  *out = {0, 0, area->width(), area->height()};
  return true;
}

bool GetWindowRect(WindowHandle h, Rect* out) {
  WindowObject* w = FindAlive(h);
  if (w && out && Headless(w)) {
    *out = w->headlessFrame;
    return true;
  }
  if (!w || !w->widget || !out) return false;
  QWidget* widget = w->widget;
  // A top-level window is measured with the desktop's frame around it; a control is measured by
  // its own area, moved into screen coordinates.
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
  if (w && Headless(w)) {
    if (frame) *frame = w->headlessFrame;
    if (showState)
      *showState = w->headlessState == 2   ? kSwShowMinimized
                   : w->headlessState == 3 ? kSwMaximize
                                           : kSwShowNormal;
    return true;
  }
  if (!w || !w->widget) return false;
  QWidget* widget = w->widget;
  // The restored place is reported even while the window is maximised or minimised, and without
  // the desktop's frame, which is the form CreateMainFrame takes. Either output pointer may be
  // null.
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
  if (w && Headless(w)) return w->headlessState == 2;
  return w && w->widget && w->widget->isMinimized();
}

bool IsWindowVisible(WindowHandle h) {
  WindowObject* w = FindAlive(h);
  if (w && Headless(w)) return w->headlessState != 0;
  return w && w->widget && w->widget->isVisible();
}

void SetWindowPos(WindowHandle h, int x, int y, int width, int height, unsigned flags) {
  WindowObject* w = FindAlive(h);
  if (w && Headless(w)) {
    Rect& f = w->headlessFrame;
    // A move keeps the size and a resize keeps the corner: {0, 0, 600, 450} moved to 20, 30
    // becomes {20, 30, 620, 480}, and sizing that to 300 x 200 gives {20, 30, 320, 230}.
    if (!(flags & kSwpNoMove)) f = {x, y, x + f.Width(), y + f.Height()};
    if (!(flags & kSwpNoSize))
      f = {f.left, f.top, f.left + std::max(1, width), f.top + std::max(1, height)};
    if (flags & kSwpHideWindow) ShowHeadlessFrame(w, kSwHide);
    if (flags & kSwpShowWindow) ShowHeadlessFrame(w, kSwShow);
    return;
  }
  if (!w || !w->widget) return;
  if (!(flags & kSwpNoMove)) w->widget->move(x, y);
  if (!(flags & kSwpNoSize)) w->widget->resize(std::max(1, width), std::max(1, height));
  if (flags & kSwpHideWindow) w->widget->hide();
  if (flags & kSwpShowWindow) {
    MakeStaleMenuBar(w);
    w->widget->show();
  }
}

void ResizeClient(WindowHandle h, int width, int height) {
  WindowObject* w = FindAlive(h);
  if (w && Headless(w)) {
    Rect& f = w->headlessFrame;
    f = {f.left, f.top, f.left + std::max(1, width), f.top + std::max(1, height)};
    return;
  }
  if (!w || !w->widget) return;
  int extraW = 0, extraH = 0;
  if (w->client) {
    // What surrounds the client, such as a menu bar, is measured and added back. With a 600 x 480
    // widget and a 600 x 450 client, asking for a height of 300 resizes the widget to 330.
    extraW = w->widget->width() - w->client->width();
    extraH = w->widget->height() - w->client->height();
  }
  w->widget->resize(std::max(1, width + extraW), std::max(1, height + extraH));
}
void SetFocus(WindowHandle h) {
  WindowObject* w = FindAlive(h);
  if (!w) return;
  QWidget* target = ClientArea(w);
  if (target) target->setFocus();
}

// Handles what a procedure passes on, and everything for a window without one. The low four bits
// of a system command are masked off because Win32 reserves them for the system.
LResult DefWindowProc(WindowHandle h, unsigned message, WParam wParam, LParam) {
  if (message == kWmClose) {
    DestroyWindow(h);
  } else if (message == kWmSysCommand && (wParam & 0xFFF0) == kScClose) {
    // Posted as kWmClose instead of destroying here, so the window's own procedure can still
    // answer or refuse it.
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

// Returns a copy, so a caller can destroy windows while walking it. Frames come first in creation
// order; tool windows and dialogs follow in the map's unspecified order.
std::vector<WindowHandle> TopLevelWindows() {
  std::lock_guard lock(gRegistryMutex);
  std::vector<WindowHandle> out;
  for (WindowHandle h : gTopLevelOrder) out.push_back(h);
  for (auto& [id, w] : gWindows)
    if ((w->kind == Kind::Tool || w->kind == Kind::Dialog) && !w->destroying)
      out.push_back(w->handle);
  return out;
}

// --- Widgets of the rest of the layer -------------------------------------------------

// The dialog layer's windows: a dialog (with its procedure) or one of its
// controls, registered so that handles, messages, timers, ShowWindow and
// DestroyWindow work on them as on every window.
WindowHandle RegisterLayerWidget(QWidget* widget, WindowHandle parent, WindowProc proc,
                                 bool dialog) {
  if (!gStarted.load() || !widget) return nullptr;
  auto object = std::make_unique<WindowObject>();
  // The kind decides the end of the widget: DestroyWindow sends kWmDestroy to a dialog and frees
  // its widget, but only hides an item, which goes with its parent's widget.
  object->kind = dialog ? Kind::Dialog : Kind::Item;
  object->parent = parent;
  object->proc = proc;
  object->widget = widget;
  object->title = widget->windowTitle().toStdString();
  WindowObject* w = Register(std::move(object));
  if (WindowObject* p = FindAlive(parent)) p->children.push_back(w->handle);
  return w->handle;
}

QString DecodeLayerText(std::string_view s) {
  return Decode(s);
}

// Unlike WidgetOf, gives null as soon as the window's destruction has begun.
QWidget* LayerWidget(WindowHandle h) {
  WindowObject* w = FindAlive(h);
  return w ? w->widget.data() : nullptr;
}

}  // namespace korvel
