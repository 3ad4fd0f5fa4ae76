// Timers by id: a tick is queued as a message, at most one at a time for
// each timer, and a killed timer's queued tick is taken back.
#include <QTimer>
#include <algorithm>

#include "platform/ui/window.h"
#include "platform/ui/window_internal.h"

namespace korvel {

using namespace window_detail;

// --- Timers -----------------------------------------------------------------------

bool SetTimer(WindowHandle h, unsigned id, unsigned ms) {
  WindowObject* w = FindAlive(h);
  if (!w || !IsUserInterfaceThread()) return false;
  auto& timer = w->timers[id];
  if (!timer) {
    timer = std::make_unique<QTimer>();
    QObject::connect(timer.get(), &QTimer::timeout, [h, id] {
      WindowObject* o = FindAlive(h);
      if (!o || o->timerQueued[id]) return;
      o->timerQueued[id] = true;
      Queued q;
      q.msg = {h, kWmTimer, id, 0};
      Enqueue(std::move(q));
    });
  }
  timer->start(static_cast<int>(std::max(1u, ms)));
  return true;
}

bool KillTimer(WindowHandle h, unsigned id) {
  WindowObject* w = FindAlive(h);
  if (!w) return false;
  auto it = w->timers.find(id);
  if (it == w->timers.end()) return false;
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

}  // namespace korvel
