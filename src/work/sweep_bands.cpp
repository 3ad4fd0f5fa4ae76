#include "work/sweep_bands.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <system_error>
#include <thread>
#include <vector>

#include "work/cut_workers.h"

namespace korvel {

namespace {

constexpr int kMaxBands = 256;

// Below this many window nodes a move takes less than waking the threads
// and waiting for the last of them costs (measured on the benchmark
// programs).
constexpr long kDefaultMinNodes = 12000;

// How long an idle thread watches its word before it parks: a little more
// than the steps and air moves between two swept moves take, so that a run
// finds its threads awake and a finished or paused run lets them park soon.
constexpr auto kSpin = std::chrono::microseconds(250);

// The low half of the claim word while a job is replaced: no band to take.
constexpr std::uint32_t kClosed = 0xffffffffu;

int gTestBands = 0;
long gTestMinNodes = -1;

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Watches word until it differs from `from` or `until` passes; true when it
// changed.
template <typename T>
bool SpinWhileEqual(const std::atomic<T>& word, T from,
                    std::chrono::steady_clock::time_point until) {
  for (;;) {
    for (int i = 0; i < 64; ++i) {
      if (word.load(std::memory_order_acquire) != from) return true;
      CpuRelax();
    }
    if (std::chrono::steady_clock::now() >= until) return false;
    // On a busy machine the thread waited for may need this core.
    std::this_thread::yield();
  }
}

struct Pool {
  std::vector<std::thread> threads;
  // The job's number in the high half, the next band nobody has taken in the
  // low half.  A thread takes a band only by moving this word from the value
  // it read the job under, so one that woke too late for a job takes nothing
  // of the next.
  std::atomic<std::uint64_t> claim{0};
  std::atomic<void (*)(void*, int)> band{nullptr};
  std::atomic<void*> context{nullptr};
  std::atomic<int> count{0};
  std::atomic<int> done{0};
  std::atomic<std::uint32_t> wake{0};  // the job's number; idle threads park on it
  std::atomic<int> parked{0};
  std::atomic<int> callerParked{0};
  std::atomic<bool> stop{false};
  std::uint32_t job = 0;

  ~Pool() { Stop(); }

  void RunClaimed() {
    std::uint64_t v = claim.load(std::memory_order_acquire);
    for (;;) {
      const std::uint32_t k = static_cast<std::uint32_t>(v);
      void (*const fn)(void*, int) = band.load(std::memory_order_acquire);
      void* const ctx = context.load(std::memory_order_acquire);
      const int n = count.load(std::memory_order_acquire);
      if (k == kClosed || k >= static_cast<std::uint32_t>(n)) return;
      if (!claim.compare_exchange_weak(v, v + 1, std::memory_order_acq_rel,
                                       std::memory_order_acquire))
        continue;
      fn(ctx, static_cast<int>(k));
      if (done.fetch_add(1, std::memory_order_seq_cst) + 1 == n &&
          callerParked.load(std::memory_order_seq_cst))
        done.notify_all();
      v = claim.load(std::memory_order_acquire);
    }
  }

  void Worker(std::uint32_t seen) {
    for (;;) {
      if (!SpinWhileEqual(wake, seen, std::chrono::steady_clock::now() + kSpin)) {
        parked.fetch_add(1, std::memory_order_seq_cst);
        if (wake.load(std::memory_order_seq_cst) == seen)
          wake.wait(seen, std::memory_order_acquire);
        parked.fetch_sub(1, std::memory_order_seq_cst);
      }
      if (stop.load(std::memory_order_acquire)) return;
      seen = wake.load(std::memory_order_acquire);
      RunClaimed();
    }
  }

  void Ensure(int helpers) {
    helpers = std::clamp(helpers, 0, kMaxBands - 1);
    while (static_cast<int>(threads.size()) < helpers) {
      try {
        const std::uint32_t seen = wake.load(std::memory_order_acquire);
        threads.emplace_back([this, seen] { Worker(seen); });
      } catch (const std::system_error&) {
        return;  // the bands left over run on the calling thread
      }
    }
  }

  void Run(int n, void (*fn)(void*, int), void* ctx) {
    const std::uint32_t id = ++job;
    const std::uint64_t base = static_cast<std::uint64_t>(id) << 32;
    claim.store(base | kClosed, std::memory_order_seq_cst);
    band.store(fn, std::memory_order_relaxed);
    context.store(ctx, std::memory_order_relaxed);
    count.store(n, std::memory_order_relaxed);
    done.store(0, std::memory_order_relaxed);
    claim.store(base, std::memory_order_seq_cst);
    wake.store(id, std::memory_order_seq_cst);
    if (parked.load(std::memory_order_seq_cst) > 0) wake.notify_all();
    RunClaimed();
    int d;
    while ((d = done.load(std::memory_order_acquire)) != n) {
      if (SpinWhileEqual(done, d, std::chrono::steady_clock::now() + std::chrono::milliseconds(1)))
        continue;
      callerParked.store(1, std::memory_order_seq_cst);
      if (done.load(std::memory_order_seq_cst) == d) done.wait(d, std::memory_order_acquire);
      callerParked.store(0, std::memory_order_seq_cst);
    }
  }

  void Stop() {
    if (threads.empty()) return;
    stop.store(true, std::memory_order_seq_cst);
    wake.fetch_add(1, std::memory_order_seq_cst);
    wake.notify_all();
    for (std::thread& t : threads) {
      if (t.joinable()) t.join();
    }
    threads.clear();
    stop.store(false, std::memory_order_seq_cst);
  }
};

Pool& ThePool() {
  static Pool pool;
  return pool;
}

}  // namespace

int SweepBandLimit() {
  if (gTestBands > 0) return std::min(gTestBands, kMaxBands);
  return std::clamp(gCutWorkerPool.sliceCount, 1, kMaxBands);
}

long SweepBandMinNodes() {
  return gTestMinNodes >= 0 ? gTestMinNodes : kDefaultMinNodes;
}

void RunSweepBands(int count, void (*band)(void* context, int k), void* context) {
  if (count > 1) {
    Pool& pool = ThePool();
    pool.Ensure(std::min(count, SweepBandLimit()) - 1);
    if (!pool.threads.empty()) {
      pool.Run(count, band, context);
      return;
    }
  }
  for (int k = 0; k < count; ++k) band(context, k);
}

void StopSweepBands() {
  ThePool().Stop();
}

void SetSweepBandsForTesting(int bands, long minNodes) {
  gTestBands = std::max(bands, 0);
  gTestMinNodes = bands > 0 ? std::max(minNodes, 0L) : -1;
}

}  // namespace korvel
