#include "app/run/run_sync.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "app/automation/log_file.h"
#include "app/run/run_services.h"
#include "app/shell/progress.h"
#include "app/shell/run_state.h"
#include "app/shell/shell_state.h"
#include "nc/interpreter_state.h"
#include "platform/ui/message_box.h"
#include "platform/ui/status_bar.h"
#include "platform/ui/window.h"
#include "settings/ini/define_settings.h"
#include "settings/ini/startup_settings.h"
#include "settings/services/run_state.h"
#include "settings/services/shell_services.h"
#include "view/main_dc.h"

namespace korvel {

namespace {

constexpr std::size_t kHandOverSize = 120;

// The partners write the block from other processes: every access is an
// atomic byte access, so that neither the compiler nor the hardware keeps a
// stale copy.
std::uint8_t Load(std::uint8_t* p) {
  return std::atomic_ref<std::uint8_t>(*p).load(std::memory_order_acquire);
}
void Store(std::uint8_t* p, std::uint8_t v) {
  std::atomic_ref<std::uint8_t>(*p).store(v, std::memory_order_release);
}

std::int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

struct RunSyncProcess {
  SyncBarrier barrier;
  PartnerHandOver handOver;
  int held = 0;
};
RunSyncProcess gSync;
std::int64_t (*gSyncClock)() = nullptr;

// A wait at every block is the normal lock-step; only a wait this long is
// worth telling the user about.
constexpr std::int64_t kSayWaitingAfterMs = 500;

// What the window takes in while the run waits inside its handler: the
// abort key and the panel's presses.  Everything else stays queued for
// when the run has its block.
bool TakenWhileWaiting(const Message& m) {
  switch (m.message) {
    case kWmKeyDown:
    case kWmKeyUp:
      return m.window == gShellShared.mainWindow &&
             static_cast<int>(m.wParam) == gDefineSettings.abortKey;
    case kWmLButtonDown:
    case kWmLButtonUp:
      return m.window == gShellShared.mainWindow;
    default:
      return false;
  }
}

void SayWaiting(bool waiting) {
  WindowHandle bar = gShellWindows.mainStatusBar;
  if (!bar) return;
  StatusBarSetText(bar, 2, waiting ? shell::SyncWaitStatusText() : "", 0);
}

// Paints come in while the queue is looked at; the abort key and ESC reach
// their handlers, which mark the wait as given up.
int AttendWhileWaiting(std::int64_t waitedMs) {
  ShellRunState& run = gShellRunState;
  if (waitedMs >= kSayWaitingAfterMs && !run.syncWaitShown) {
    run.syncWaitShown = 1;
    SayWaiting(true);
  }
  Message m;
  while (!run.syncWaitAbort && PeekMessage(&m, &TakenWhileWaiting)) {
    ++run.handlerDepth;
    DispatchMessage(m);
    --run.handlerDepth;
  }
  // The run holds the window's context through its block: what the paints
  // drew meanwhile would otherwise stay unseen until the wait is over.
  PresentMainDcChanges();
  return run.syncWaitAbort;
}

void ShowPartnerLost() {
  const bool en = gShellShared.englishUi != 0;
  const char* text =
      en ? "A synchronised instance does not answer." : "同期している相手が応答しません";
  if (gRunState.silentMode)
    AppendLogText(text);
  else
    ShowMessageBox(gShellShared.mainWindow, gShellFiles.ncFilePath.c_str(), text,
                   kMbOk | kMbTopmost);
}

int HookWait() {
  SyncBarrier b = gSync.barrier;
  b.clock = gSyncClock;
  ShellRunState& run = gShellRunState;
  // Somebody at the window can see the wait and end it: a partner started
  // late is waited for.  Without a display nobody could, and a lost
  // partner must not hold a batch for ever.
  const bool attended = !NobodyAtScreen() && gShellShared.mainWindow && WindowLayerStarted() &&
                        IsUserInterfaceThread();
  if (attended) {
    b.patienceMs = -1;
    b.attend = &AttendWhileWaiting;
    run.syncWaitActive = 1;
    run.syncWaitAbort = 0;
  }
  int r = b.Wait();
  run.syncWaitActive = run.syncWaitAbort = 0;
  if (run.syncWaitShown) {
    run.syncWaitShown = 0;
    SayWaiting(false);
  }
  gSync.held = r == kSyncHoldResult ? 1 : 0;
  if (r == kSyncAbandoned) {
    gSync.barrier.EndRun();
    return kSyncEndedResult;
  }
  if (r == kSyncPartnerLost) {
    ShowPartnerLost();
    // The others learn of the end at their own barrier.
    gSync.barrier.EndRun();
    return kSyncEndedResult;
  }
  return r;
}

int HookHandOver() {
  gSync.handOver.Offer(gNcReadState.MainLine, gToolPosition.controlPoint);
  return 1;
}

}  // namespace

bool SyncBarrier::Valid() const {
  return bytes && count >= 1 && count <= kMaxSyncInstances && self >= 0 && self < count;
}

std::uint8_t SyncBarrier::Status(int i) const {
  return Load(bytes + i);
}
std::uint8_t SyncBarrier::Control() const {
  return Load(bytes + count);
}
void SyncBarrier::SetStatus(int i, std::uint8_t v) const {
  Store(bytes + i, v);
}
void SyncBarrier::SetControl(std::uint8_t v) const {
  Store(bytes + count, v);
}

void SyncBarrier::Clear() const {
  for (int i = 0; i <= kMaxSyncInstances; ++i) Store(bytes + i, 0);
}

void SyncBarrier::EndRun() const {
  SetStatus(self, kSyncWaiting);
  SetControl(kSyncControlEnded);
}

int SyncBarrier::FirstActiveSlot() const {
  for (int i = 0; i < count; ++i)
    if (Status(i) != kSyncNotTakingPart) return i;
  return 0;
}

int SyncBarrier::Wait() const {
  if (!Valid()) return kSyncGo;
  std::int64_t (*now)() = clock ? clock : &SteadyMs;
  std::uint8_t seen[kMaxSyncInstances + 1] = {};
  for (int i = 0; i <= count; ++i) seen[i] = Load(bytes + i);
  std::int64_t lastChange = now();
  const std::int64_t started = lastChange;
  auto others = [&](auto allowed) {
    for (int i = 0; i < count; ++i)
      if (i != self && !allowed(Status(i))) return false;
    return true;
  };
  auto releaseAll = [&] {
    for (int i = 0; i < count; ++i)
      if (Status(i) != kSyncNotTakingPart) SetStatus(i, kSyncReleased);
    SetStatus(self, kSyncRunning);
  };
  for (;;) {
    // An ended run wins over every state: a held or waiting copy would
    // otherwise wait for a partner that never comes again.
    const std::uint8_t control = Control();
    if (control == kSyncControlEnded) return kSyncEndedResult;
    const bool leader = FirstActiveSlot() == self;
    switch (Status(self)) {
      case kSyncRunning:
        SetStatus(self, kSyncWaiting);
        continue;
      case kSyncReleased:
        SetStatus(self, kSyncRunning);
        return kSyncGo;
      case kSyncWaiting:
        if (!others([](std::uint8_t s) {
              return s == kSyncWaiting || s == kSyncHeld || s == kSyncNotTakingPart;
            }))
          break;
        if (control == kSyncControlStop) {
          SetStatus(self, kSyncHeld);
          continue;
        }
        if (!leader) break;
        releaseAll();
        return kSyncGo;
      case kSyncHeld:
        // A partner still on its way to the barrier (status 2) arrives held
        // or is released with the others; waiting for it to reach 3 first
        // would stall both when the control byte is cleared meanwhile.
        if (!others([](std::uint8_t s) {
              return s == kSyncWaiting || s == kSyncHeld || s == kSyncNotTakingPart;
            }))
          break;
        if (control == kSyncControlStop) return kSyncHoldResult;
        if (!leader) break;
        releaseAll();
        return kSyncGo;
      default:
        break;
    }
    bool changed = false;
    for (int i = 0; i <= count; ++i) {
      const std::uint8_t v = Load(bytes + i);
      changed = changed || v != seen[i];
      seen[i] = v;
    }
    if (changed) {
      lastChange = now();
    } else if (patienceMs >= 0 && now() - lastChange > patienceMs) {
      return kSyncPartnerLost;
    }
    if (attend && attend(now() - started)) return kSyncAbandoned;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

void PartnerHandOver::Offer(int mainLine, const double toolPoint[3]) const {
  if (!bytes) return;
  const std::int32_t line = mainLine;
  std::memcpy(bytes + 4, &line, 4);
  std::memcpy(bytes + 8, toolPoint, 24);
  // The flag last and released: a partner that sees 1 finds the position.
  std::atomic_ref<std::int32_t>(*reinterpret_cast<std::int32_t*>(bytes))
      .store(1, std::memory_order_release);
}

std::int32_t PartnerHandOver::Flag() const {
  if (!bytes) return 0;
  return std::atomic_ref<std::int32_t>(*reinterpret_cast<std::int32_t*>(bytes))
      .load(std::memory_order_acquire);
}

bool PartnerHandOver::Taken() const {
  return Flag() == 0;
}

void PartnerHandOver::EndRun() const {
  if (!bytes) return;
  std::atomic_ref<std::int32_t>(*reinterpret_cast<std::int32_t*>(bytes))
      .store(2, std::memory_order_release);
}

void AttachRunSync(void* data, std::size_t size, std::string* problem) {
  DetachRunSync();
  const SyncSettings& s = gSyncSettings;
  auto* bytes = static_cast<std::uint8_t*>(data);
  if (s.syncMode == 1) {
    SyncBarrier& b = gSync.barrier;
    b.bytes = size >= static_cast<std::size_t>(kSyncStatusBlockSize) ? bytes : nullptr;
    b.count = s.syncInstanceCount;
    b.self = s.syncInstanceIndex;
    b.clock = nullptr;
    if (!b.Valid()) {
      if (problem)
        *problem =
            "[Sync] SYNC TOTAL must be 1 to 8 and SYNC NO at most SYNC TOTAL; the copies "
            "are not synchronised";
      b = SyncBarrier{};
      return;
    }
  } else if (s.syncMode == 2) {
    if (!bytes || size < kHandOverSize) {
      if (problem) *problem = "the MAPFILE block is too small; no position is handed over";
      return;
    }
    gSync.handOver.bytes = bytes;
  }
}

void DetachRunSync() {
  gSync = RunSyncProcess{};
}

// The hooks stay wired; without an attached block each answers as an
// instance that takes part in no synchronisation.
void InstallRunSyncServices() {
  RunSyncHooks& h = gRunSyncHooks;
  h.runStarted = [] {
    if (gSync.barrier.bytes) gSync.barrier.Clear();
  };
  h.waitForSyncedInstances = [] { return gSync.barrier.bytes ? HookWait() : 0; };
  h.runEnded = [] {
    if (gSync.barrier.bytes) gSync.barrier.EndRun();
    if (gSync.handOver.bytes) gSync.handOver.EndRun();
  };
  h.releaseHold = [] {
    const SyncBarrier& b = gSync.barrier;
    if (!b.bytes || b.Status(b.self) != kSyncHeld) return 0;
    b.SetControl(kSyncControlRun);
    return 1;
  };
  h.holdReleased = [] {
    if (!gSync.barrier.bytes || !gSync.held || gSync.barrier.Control() == kSyncControlStop)
      return 0;
    gSync.held = 0;
    return 1;
  };
  h.handPositionToPartner = [] { return gSync.handOver.bytes ? HookHandOver() : 0; };
  h.partnerReleased = [] { return gSync.handOver.Taken() ? 1 : 0; };
}

const SyncBarrier& RunSyncBarrier() {
  return gSync.barrier;
}

void SetRunSyncClock(std::int64_t (*clock)()) {
  gSyncClock = clock;
}

int AbandonRunSyncWait() {
  ShellRunState& run = gShellRunState;
  if (!run.syncWaitActive) return 0;
  run.syncWaitAbort = 1;
  return 1;
}

}  // namespace korvel
