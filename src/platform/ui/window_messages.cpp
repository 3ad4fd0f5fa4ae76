// The queue the user-interface thread drains.  Messages posted or sent from
// other threads and the input of the windows wait here; a message sent from
// another thread, or a message box asked for there, waits for its answer.
#include <QApplication>
#include <QMessageBox>
#include <cstdio>

#include "platform/ui/menu.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"
#include "platform/ui/window_internal.h"

namespace korvel::window_detail {

std::mutex gQueueMutex;
std::deque<Queued> gSent;    // from other threads, handled before posted ones
std::deque<Queued> gPosted;  // posted messages, input and timers
bool gWakePending = false;

std::atomic<bool> gQuit{false};
std::atomic<bool> gLoopRunning{false};
std::atomic<int> gQuitCode{0};

namespace {

int gCollecting = 0;  // a PeekMessage gathers input: leave the queue alone
const AcceleratorTable* gAccelerators = nullptr;

constexpr QEvent::Type kWakeEvent = static_cast<QEvent::Type>(QEvent::User + 71);

}  // namespace

void WakeLocked() {
  if (gWakePending || !gDispatcher) return;
  gWakePending = true;
  QCoreApplication::postEvent(gDispatcher, new QEvent(kWakeEvent));
}

void Enqueue(Queued q) {
  std::lock_guard lock(gQueueMutex);
  gPosted.push_back(std::move(q));
  WakeLocked();
}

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
  for (auto& w : finish) w->Finish(0);
}

namespace {

// One message taken from the queue, dispatched as the loop does: an
// accelerator becomes its command, a key press also gives its character.
void Deliver(Queued& q) {
  if (q.task) {
    LResult r = q.task();
    if (q.waiter) q.waiter->Finish(r);
    return;
  }
  if (q.waiter) {
    q.waiter->Finish(CallProc(q.msg.window, q.msg.message, q.msg.wParam, q.msg.lParam));
    return;
  }
  Message& m = q.msg;
  if (m.message == kWmTimer) {
    if (WindowObject* w = FindAlive(m.window))
      w->timerQueued[static_cast<unsigned>(m.wParam)] = false;
  }
  bool keyDown = m.message == kWmKeyDown || m.message == kWmSysKeyDown;
  if (keyDown && gAccelerators) {
    bool shift = GetKeyState(kVkShift) < 0, control = GetKeyState(kVkControl) < 0;
    bool alt = m.message == kWmSysKeyDown;
    int command = TranslateAcceleratorKey(*gAccelerators, m.message, static_cast<int>(m.wParam),
                                          shift, control, alt);
    if (!command && q.character && q.character < 0x80)
      command = TranslateAcceleratorKey(*gAccelerators, alt ? kWmSysChar : kWmChar,
                                        static_cast<int>(q.character), shift, control, alt);
    if (command) {
      CallProc(m.window, kWmCommand, MakeWParam(command, 1), 0);
      return;
    }
  }
  DispatchMessage(m);
  if (keyDown && q.character)
    CallProc(m.window, m.message == kWmSysKeyDown ? kWmSysChar : kWmChar, q.character, m.lParam);
}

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
    gWakePending = false;
    if (gCollecting) return;
    budget = gSent.size() + gPosted.size();
  }
  Queued q;
  while (budget-- > 0 && TakeNext(&q)) {
    Deliver(q);
    if (gQuit.load()) break;
  }
  std::lock_guard lock(gQueueMutex);
  if (!gSent.empty() || !gPosted.empty()) WakeLocked();
}

}  // namespace

bool Dispatcher::event(QEvent* e) {
  // The wake event was made by another thread under the queue's lock;
  // reading it under the same lock makes the hand-over visible.
  bool wake;
  {
    std::lock_guard lock(gQueueMutex);
    wake = e->type() == kWakeEvent;
  }
  if (wake) {
    Drain();
    return true;
  }
  return QObject::event(e);
}

}  // namespace korvel::window_detail

namespace korvel {

using namespace window_detail;

// --- Messages -------------------------------------------------------------------

bool PostMessage(WindowHandle h, unsigned message, WParam wParam, LParam lParam) {
  if (!gStarted.load() || !FindAlive(h)) return false;
  Queued q;
  q.msg = {h, message, wParam, lParam};
  Enqueue(std::move(q));
  return true;
}

LResult SendMessage(WindowHandle h, unsigned message, WParam wParam, LParam lParam) {
  if (!gStarted.load()) return 0;
  if (IsUserInterfaceThread()) return FindAlive(h) ? CallProc(h, message, wParam, lParam) : 0;
  if (!FindAlive(h)) return 0;
  auto waiter = std::make_shared<SendWaiter>();
  {
    std::lock_guard lock(gQueueMutex);
    Queued q;
    q.msg = {h, message, wParam, lParam};
    q.waiter = waiter;
    gSent.push_back(std::move(q));
    WakeLocked();
  }
  std::unique_lock lock(waiter->mutex);
  waiter->done.wait(lock, [&] { return waiter->finished; });
  return waiter->result;
}

void PostQuitMessage(int code) {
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
    Drain();
    if (!gQuit.load()) {
      gLoopRunning = true;
      if (gWindowless)
        QCoreApplication::exec();
      else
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
    Queued q;
    bool found = false;
    {
      std::lock_guard lock(gQueueMutex);
      for (auto it = gSent.begin(); it != gSent.end(); ++it) {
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
  for (auto it = gPosted.begin(); it != gPosted.end(); ++it) {
    if (!mayTake || mayTake(it->msg)) {
      *out = it->msg;
      gPosted.erase(it);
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
  if (m.message == kWmDropFiles) FreeDrop(m.wParam);
  return r;
}

void ProcessPendingEvents() {
  if (!IsUserInterfaceThread()) return;
  for (int round = 0; round < 4; ++round) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    Drain();
    std::lock_guard lock(gQueueMutex);
    if (gSent.empty() && gPosted.empty()) break;
  }
}

void SetActiveAccelerators(const AcceleratorTable* table) {
  gAccelerators = table;
}

// Runs the task on the user-interface thread and waits for its result, as
// a message sent from another thread waits.
LResult CallOnUserInterfaceThread(const std::function<LResult()>& task) {
  if (!gStarted.load()) return 0;
  if (IsUserInterfaceThread()) return task();
  auto waiter = std::make_shared<SendWaiter>();
  {
    std::lock_guard lock(gQueueMutex);
    Queued q;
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

// The window manager keeps the windows of a minimised window out of sight
// with it: a box shown over one would wait, unseen, for an answer, and
// would hold its owner minimised (the desktop gives the restore to the
// box).  Such a box stands on its own.
WindowHandle OwnerToShowOver(WindowHandle owner) {
  if (!owner || !IsUserInterfaceThread()) return owner;
  QWidget* widget = WidgetOf(owner);
  QWidget* top = widget ? widget->window() : nullptr;
  return top && top->isMinimized() ? nullptr : owner;
}

int ShowQtBox(WindowHandle owner, const std::string& text, const std::string& caption,
              unsigned style, bool standsAlone) {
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
  QMessageBox box(icon, Decode(caption), Decode(text), buttons, WidgetOf(owner));
  // A box whose window was minimised is a window of the desktop's own, not
  // one kept with the minimised window, and stays in front of it once
  // restored.
  if (standsAlone) box.setWindowFlags((box.windowFlags() & ~Qt::WindowType_Mask) | Qt::Window);
  if ((style & kMbTopmost) || standsAlone) box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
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
  const WindowHandle asked = owner;
  owner = OwnerToShowOver(owner);
  MessageBoxRecord record{owner, text ? text : "", caption ? caption : "", style, 0};
  if (ScriptedResponder* r = ScriptedResponder::Current()) return r->Answer(std::move(record));
  if (!gStarted.load() || gOffscreen) {
    // Nobody can see it: answered as a silent run answers, and kept in the
    // error stream so that an unattended run still tells what happened.
    // One line each, so that every line of the stream is one of korvel's.
    std::string oneLine = record.text;
    for (char& c : oneLine)
      if (c == '\n' || c == '\r') c = ' ';
    std::fprintf(stderr, "korvel: %s: %s\n", record.caption.c_str(), oneLine.c_str());
    return DefaultMessageBoxAnswer(style);
  }
  if (IsUserInterfaceThread())
    return ShowQtBox(owner, record.text, record.caption, style, asked && !owner);
  // Another thread: the box is shown by the user-interface thread, and this
  // one waits for the answer as a sent message waits.
  auto waiter = std::make_shared<SendWaiter>();
  {
    std::lock_guard lock(gQueueMutex);
    Queued q;
    q.task = [owner, record, style] {
      const WindowHandle over = OwnerToShowOver(owner);
      return static_cast<LResult>(
          ShowQtBox(over, record.text, record.caption, style, owner && !over));
    };
    q.waiter = waiter;
    gSent.push_back(std::move(q));
    WakeLocked();
  }
  std::unique_lock lock(waiter->mutex);
  waiter->done.wait(lock, [&] { return waiter->finished; });
  return waiter->finished && waiter->result ? static_cast<int>(waiter->result)
                                            : DefaultMessageBoxAnswer(style);
}

}  // namespace korvel
