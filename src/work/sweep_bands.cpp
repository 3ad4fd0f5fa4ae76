#include "work/sweep_bands.h"

#include <pthread.h>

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

// Bands per thread: narrow bands, each thread taking every so many, spread
// the work of a window whose rows differ (cut on one side, fresh on the
// other) evenly over the threads, and leave little to wait for when one
// thread loses its core in the middle of a band.
constexpr int kBandsPerThread = 4;

// How long an idle thread, or the caller waiting for the last band, watches
// its word before it parks: a few microseconds, so that an idle thread costs
// no core that another process could use.
constexpr auto kSpin = std::chrono::microseconds(4);

// What a window costs per node on the calling thread, learnt from the
// windows it sweeps alone (a guess until then), and what handing a job to
// the threads and getting it back costs, measured when they start.  A
// window is split over as many threads as it has hand-offs' worth of work.
double gNsPerNode = 2.0;
double gHandoffNs = 20000.0;
double gHandoffBaseNs = 20000.0;  // as measured when the threads started
double gPlannedNodes = 0;  // the window of the last plan
unsigned gUntimed = 0;

int gTestBands = 0;
long gTestMinNodes = 0;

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
  }
}

// One taker's share of a job's bands, on a line of its own: the job's
// number in the high half of each word, in the low half the next band of
// the share nobody has taken and the bands that are done.
struct alignas(64) ShareWords {
  std::atomic<std::uint64_t> next{0};
  std::atomic<std::uint64_t> done{0};
};

struct Pool {
  std::vector<std::thread> threads;
  // The job handed out: its number (idle threads watch and park on it), what
  // to run, how many bands and how many threads take them.  The values are
  // bracketed by the number of the job they belong to, 0 while they are
  // rewritten: a thread that woke late reads the next job's values only with
  // another number and takes nothing.  The bands fall into one share per
  // taker; a thread takes a band of a share only by moving the share's next
  // word on from a value with the job's number, so no band runs twice.
  std::atomic<std::uint32_t> wake{0};
  std::atomic<std::uint32_t> valuesJob{0};
  std::atomic<void (*)(void*, int)> band{nullptr};
  std::atomic<void*> context{nullptr};
  std::atomic<int> count{0};
  std::atomic<int> takers{1};
  ShareWords words[kMaxSweepBands];
  // The caller parks on finished when the bands take long.
  std::atomic<int> parked{0};
  std::atomic<int> callerParked{0};
  std::atomic<std::uint32_t> finished{0};
  std::atomic<bool> stop{false};
  std::uint32_t job = 0;

  ~Pool() { Stop(); }

  // Runs the bands of job j that nobody has taken, the own share first.
  // Share s is every takers-th band from band s, so that the rows of a band
  // go to the same thread move after move (its cache still holds them) and
  // each share has rows from all over the window (fresh stock lies on one
  // side of a path).  Then what is left of the other shares: a thread looks
  // at one word per share, not per band.  Threads beyond the takers stay out
  // of the job.
  void RunClaimed(std::uint32_t j, int own) {
    if (valuesJob.load(std::memory_order_seq_cst) != j) return;
    void (*const fn)(void*, int) = band.load(std::memory_order_seq_cst);
    void* const ctx = context.load(std::memory_order_seq_cst);
    const int n = count.load(std::memory_order_seq_cst);
    const int t = std::max(takers.load(std::memory_order_seq_cst), 1);
    if (valuesJob.load(std::memory_order_seq_cst) != j || own >= t) return;
    const std::uint64_t tag = static_cast<std::uint64_t>(j) << 32;
    auto take = [&](int share) {
      std::atomic<std::uint64_t>& next = words[share].next;
      const std::uint64_t bands = static_cast<std::uint64_t>(BandsOf(share, t, n));
      std::uint64_t v = next.load(std::memory_order_acquire);
      for (;;) {
        if ((v & ~0xffffffffull) != tag || (v & 0xffffffffull) >= bands) return;
        if (!next.compare_exchange_weak(v, v + 1, std::memory_order_acq_rel,
                                        std::memory_order_acquire))
          continue;
        fn(ctx, share + static_cast<int>(v & 0xffffffffull) * t);
        words[share].done.fetch_add(1, std::memory_order_seq_cst);
        if (callerParked.load(std::memory_order_seq_cst)) {
          finished.fetch_add(1, std::memory_order_seq_cst);
          finished.notify_all();
        }
        v = next.load(std::memory_order_acquire);
      }
    };
    take(own);
    // The other shares' words were written by their threads a moment ago:
    // read them all at once (the reads overlap) and go only where bands are
    // left.
    std::uint64_t seen[kMaxSweepBands];
    for (int i = 0; i < t; ++i) seen[i] = words[i].next.load(std::memory_order_relaxed);
    for (int i = 1; i < t; ++i) {
      const int share = (own + i) % t;
      if ((seen[share] & ~0xffffffffull) == tag &&
          (seen[share] & 0xffffffffull) < static_cast<std::uint64_t>(BandsOf(share, t, n)))
        take(share);
    }
  }

  void Worker(int own, std::uint32_t seen) {
    pthread_setname_np(pthread_self(), "korvel-bands");
    for (;;) {
      if (!SpinWhileEqual(wake, seen, std::chrono::steady_clock::now() + kSpin)) {
        parked.fetch_add(1, std::memory_order_seq_cst);
        if (wake.load(std::memory_order_seq_cst) == seen)
          wake.wait(seen, std::memory_order_acquire);
        parked.fetch_sub(1, std::memory_order_seq_cst);
      }
      if (stop.load(std::memory_order_acquire)) return;
      seen = wake.load(std::memory_order_acquire);
      RunClaimed(seen, own);
    }
  }

  void Ensure(int helpers) {
    helpers = std::clamp(helpers, 0, kMaxSweepBands - 1);
    const std::size_t before = threads.size();
    while (static_cast<int>(threads.size()) < helpers) {
      try {
        const int own = static_cast<int>(threads.size()) + 1;
        const std::uint32_t seen = wake.load(std::memory_order_acquire);
        threads.emplace_back([this, own, seen] { Worker(own, seen); });
      } catch (const std::system_error&) {
        break;  // the bands left over run on the calling thread
      }
    }
    if (threads.size() > before) MeasureHandoff();
  }

  // Empty jobs on every thread, each after the threads have parked, as
  // they are between the swept moves of a run: the median of their times.
  void MeasureHandoff() {
    constexpr int kTrials = 9;
    const int t = static_cast<int>(threads.size()) + 1;
    double times[kTrials];
    for (double& time : times) {
      std::this_thread::sleep_for(kSpin * 10);
      const auto start = std::chrono::steady_clock::now();
      Run(t, t, [](void*, int) {}, nullptr);
      time = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start)
                 .count();
    }
    std::nth_element(times, times + kTrials / 2, times + kTrials);
    gHandoffBaseNs = gHandoffNs = std::max(times[kTrials / 2], 1000.0);
  }

  static int BandsOf(int share, int takers, int n) { return (n - share + takers - 1) / takers; }

  bool AllDone(std::uint32_t j, int t, int n, int* from) const {
    const std::uint64_t tag = static_cast<std::uint64_t>(j) << 32;
    for (; *from < t; ++*from) {
      const std::uint64_t want = tag | static_cast<std::uint64_t>(BandsOf(*from, t, n));
      if (words[*from].done.load(std::memory_order_seq_cst) != want) return false;
    }
    return true;
  }

  void Run(int t, int n, void (*fn)(void*, int), void* ctx) {
    // 0 marks values being rewritten: no job has that number.
    if (++job == 0) ++job;
    const std::uint32_t id = job;
    valuesJob.store(0, std::memory_order_seq_cst);
    band.store(fn, std::memory_order_seq_cst);
    context.store(ctx, std::memory_order_seq_cst);
    count.store(n, std::memory_order_seq_cst);
    const int shares = std::clamp(std::min(t, static_cast<int>(threads.size()) + 1), 1, n);
    takers.store(shares, std::memory_order_seq_cst);
    const std::uint64_t tag = static_cast<std::uint64_t>(id) << 32;
    for (int i = 0; i < shares; ++i) {
      words[i].next.store(tag, std::memory_order_seq_cst);
      words[i].done.store(tag, std::memory_order_seq_cst);
    }
    valuesJob.store(id, std::memory_order_seq_cst);
    wake.store(id, std::memory_order_seq_cst);
    if (parked.load(std::memory_order_seq_cst) > 0) wake.notify_all();
    RunClaimed(id, 0);
    // Each share's own word says when it is finished: no counter that every
    // thread would have to write.
    int next = 0;
    const auto until = std::chrono::steady_clock::now() + kSpin;
    while (!AllDone(id, shares, n, &next)) {
      if (std::chrono::steady_clock::now() < until) {
        const std::uint64_t want = tag | static_cast<std::uint64_t>(BandsOf(next, shares, n));
        for (int i = 0; i < 64 && words[next].done.load(std::memory_order_acquire) != want; ++i)
          CpuRelax();
        continue;
      }
      callerParked.store(1, std::memory_order_seq_cst);
      const std::uint32_t seen = finished.load(std::memory_order_seq_cst);
      if (!AllDone(id, shares, n, &next)) finished.wait(seen, std::memory_order_acquire);
      callerParked.store(0, std::memory_order_seq_cst);
    }
  }

  void Stop() {
    if (threads.empty()) return;
    stop.store(true, std::memory_order_seq_cst);
    if (++job == 0) ++job;
    wake.store(job, std::memory_order_seq_cst);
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

// The threads that may take bands, the caller's included.
int ThreadLimit() {
  if (gTestBands > 0) return std::min(gTestBands, kMaxSweepBands);
  return std::clamp(gCutWorkerPool.sliceCount, 1, kMaxSweepBands);
}

}  // namespace

SweepBandPlan PlanSweepBands(double nodes, double rows) {
  SweepBandPlan plan;
  if (!(nodes >= 1) || !(rows >= 2)) return plan;
  if (gTestBands > 0) {
    if (nodes < static_cast<double>(gTestMinNodes)) return plan;
    plan.threads = plan.bands =
        static_cast<int>(std::min(static_cast<double>(ThreadLimit()), rows));
    return plan;
  }
  gPlannedNodes = nodes;
  // The threads start, and the hand-off is measured, on the first window
  // that could be worth one.
  if (ThreadLimit() > 1 && ThePool().threads.empty() && nodes * gNsPerNode * 2 >= gHandoffNs)
    ThePool().Ensure(ThreadLimit() - 1);
  const double threads = std::min(static_cast<double>(ThreadLimit()),
                                  std::floor(nodes * gNsPerNode / gHandoffNs));
  if (threads < 2) {
    // A hand-off that grew on a busy machine is tried again now and then.
    if (nodes * gNsPerNode >= 2 * gHandoffBaseNs)
      gHandoffNs = std::max(gHandoffBaseNs, gHandoffNs * 0.99);
    return plan;
  }
  plan.threads = static_cast<int>(threads);
  plan.bands = static_cast<int>(
      std::min(threads * kBandsPerThread, std::min(rows, static_cast<double>(kMaxSweepBands))));
  return plan;
}

void RunSweepBands(int threads, int bands, void (*band)(void* context, int k), void* context) {
  if (threads > 1 && bands > 1) {
    Pool& pool = ThePool();
    pool.Ensure(std::min(threads, ThreadLimit()) - 1);
    if (!pool.threads.empty()) {
      // What the split cost beyond its share of the work is the hand-off as
      // the machine gives it now: on a busy one a thread may wait long for
      // a core, and windows are then split less.
      const double nodes = gPlannedNodes;
      gPlannedNodes = 0;
      const auto start = std::chrono::steady_clock::now();
      pool.Run(threads, bands, band, context);
      if (nodes > 0 && gTestBands == 0) {
        const double ns =
            std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start)
                .count();
        const double over = std::max(ns - nodes * gNsPerNode / threads, gHandoffBaseNs);
        gHandoffNs = 0.875 * gHandoffNs + 0.125 * over;
      }
      return;
    }
  }
  // Every so many windows swept alone are timed, to learn what a node costs.
  const double nodes = gPlannedNodes;
  gPlannedNodes = 0;
  if (nodes < 4096 || gTestBands > 0 || (++gUntimed & 7) != 0) {
    for (int k = 0; k < bands; ++k) band(context, k);
    return;
  }
  const auto start = std::chrono::steady_clock::now();
  for (int k = 0; k < bands; ++k) band(context, k);
  const double ns =
      std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
  gNsPerNode = 0.875 * gNsPerNode + 0.125 * (ns / nodes);
}

void StopSweepBands() {
  ThePool().Stop();
}

void SetSweepBandsForTesting(int bands, long minNodes) {
  gTestBands = std::max(bands, 0);
  gTestMinNodes = std::max(minNodes, 0L);
}

}  // namespace korvel
