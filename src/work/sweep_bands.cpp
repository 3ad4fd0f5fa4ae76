#include "work/sweep_bands.h"

#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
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
constexpr int kBandsPerThread = 8;

// How long an idle thread, or the caller waiting for the last band, watches
// its word before it parks: a few microseconds (from the end of the job it
// worked on, when that comes within them), so that an idle thread costs no
// core that another process could use.
constexpr auto kSpin = std::chrono::microseconds(4);

// What the split costs, learnt as the run goes.  A node's cost on one
// thread comes from windows swept alone: every so often one that would be
// split is swept alone for that.  The hand-off, what a split window takes
// beyond its share of that work, differs by an order between threads that
// still watch their word (the moves of a run follow each other within the
// spin) and threads that have parked, so each has its own figure: measured
// when the threads start, then from the split windows as the machine gives
// them (on a busy one a thread may wait long for a core).  A window is
// split when what the threads save on it is worth more than the hand-off.
constexpr int kFirstAloneEvery = 8;
constexpr int kMaxAloneEvery = 128;

struct Costs {
  double nsPerNode = 2.0;
  double handoffNs[2] = {2000.0, 20000.0};  // [0] awake, [1] parked
  double baseNs[2] = {2000.0, 20000.0};     // as measured at the start
  // Once split windows no longer pay, a few are split again after so many
  // windows worth a split, twice as long each time they still do not pay.
  int retryIn = 0;
  int retryGap = 0;
  int probeLeft = 0;  // windows of the trial still to split
  double probeOver = 0;
  int probeCount = 0;
  // Windows since the last one swept alone to be timed, and how many to
  // leave between two: few at first, more once the figure has settled.
  int sinceAlone = 0;
  int aloneEvery = kFirstAloneEvery;
  // The window of the last plan: its nodes, whether the threads were
  // parked, whether it is swept alone to be timed.
  double plannedNodes = 0;
  int plannedParked = 0;
  bool timeAlone = false;
  bool lastWasTimedAlone = false;
  unsigned untimed = 0;
  std::chrono::steady_clock::time_point lastSplitEnd;
};
Costs gCosts;
constexpr int kFirstRetryGap = 16;
constexpr int kMaxRetryGap = 8192;
constexpr int kProbeWindows = 8;


int gTestBands = 0;
long gTestMinNodes = 0;

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Parking goes straight to the kernel: the library's wait first spins and
// yields for a while of its own, which on a busy machine takes the core
// from the very thread being waited for.  The word is read again by the
// kernel, so a change since the caller looked is not slept through.
static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t) &&
              std::atomic<std::uint32_t>::is_always_lock_free);

void Park(std::atomic<std::uint32_t>& word, std::uint32_t seen) {
  syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAIT_PRIVATE, seen, nullptr,
          nullptr, 0);
}

void WakeAll(std::atomic<std::uint32_t>& word) {
  syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr,
          nullptr, 0);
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
  std::atomic<std::uint32_t> ended{0};  // the last job the caller saw finished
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
          WakeAll(finished);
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

  // Watches the job word until it moves on from `seen` (true) or the spin
  // has run out.  The spin counts from the end of job `seen` when that comes
  // soon: a thread that ran out of bands first would otherwise spend its
  // spin waiting for the others, and park just before the next move.
  bool WatchForJob(std::uint32_t seen) {
    auto until = std::chrono::steady_clock::now() + kSpin;
    bool fromEnd = false;
    for (;;) {
      for (int i = 0; i < 64; ++i) {
        if (wake.load(std::memory_order_acquire) != seen) return true;
        CpuRelax();
      }
      const auto now = std::chrono::steady_clock::now();
      if (!fromEnd && ended.load(std::memory_order_acquire) == seen) {
        fromEnd = true;
        until = now + kSpin;
      }
      if (now >= until) return false;
    }
  }

  void Worker(int own, std::uint32_t seen) {
    pthread_setname_np(pthread_self(), "korvel-bands");
    for (;;) {
      if (!WatchForJob(seen)) {
        parked.fetch_add(1, std::memory_order_seq_cst);
        if (wake.load(std::memory_order_seq_cst) == seen)
          Park(wake, seen);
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

  // Jobs of a few microseconds' work on every thread, some after the
  // threads have parked, as they are at the first move after a pause, some
  // right after another job, as they are between the moves of a run: the
  // median of what each took beyond its work.  A busy machine stretches
  // every pause and every job into time slices: the trials stop after a
  // couple of milliseconds, which already tells that much.
  void MeasureHandoff() {
    constexpr int kTrials = 9;
    constexpr auto kLongest = std::chrono::milliseconds(2);
    const int t = static_cast<int>(threads.size()) + 1;
    const int n = std::min(t * kBandsPerThread, kMaxSweepBands);
    std::chrono::nanoseconds perBand(1000);
    auto work = [](void* c, int) {
      const auto until =
          std::chrono::steady_clock::now() + *static_cast<const std::chrono::nanoseconds*>(c);
      while (std::chrono::steady_clock::now() < until) CpuRelax();
    };
    const double ideal = 1000.0 * ((n + t - 1) / t);
    double times[2][kTrials];  // [0] awake, [1] parked
    const auto begin = std::chrono::steady_clock::now();
    int trials = 0;
    while (trials < kTrials && (trials == 0 || std::chrono::steady_clock::now() - begin < kLongest)) {
      const int i = trials++;
      std::this_thread::sleep_for(kSpin * 10);
      for (int parked = 1; parked >= 0; --parked) {
        const auto start = std::chrono::steady_clock::now();
        Run(t, n, work, &perBand);
        times[parked][i] =
            std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start)
                .count() -
            ideal;
      }
    }
    for (int parked = 0; parked < 2; ++parked) {
      double* row = times[parked];
      std::nth_element(row, row + trials / 2, row + trials);
      gCosts.baseNs[parked] = gCosts.handoffNs[parked] =
          std::max(row[trials / 2], parked ? 1000.0 : 200.0);
    }
    gCosts.lastSplitEnd = std::chrono::steady_clock::now();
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

  // The caller waits for the last bands watching their words for up to
  // `watch` (a band's time, as the plan expects it), at least the spin,
  // before it parks: it waits for its result, not for work, and a wake
  // from parking costs more than a band.
  void Run(int t, int n, void (*fn)(void*, int), void* ctx,
           std::chrono::nanoseconds watch = std::chrono::nanoseconds(0)) {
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
    if (parked.load(std::memory_order_seq_cst) > 0) WakeAll(wake);
    RunClaimed(id, 0);
    // Each share's own word says when it is finished: no counter that every
    // thread would have to write.
    int next = 0;
    const auto until = std::chrono::steady_clock::now() +
                       std::max<std::chrono::nanoseconds>(kSpin, watch);
    while (!AllDone(id, shares, n, &next)) {
      if (std::chrono::steady_clock::now() < until) {
        const std::uint64_t want = tag | static_cast<std::uint64_t>(BandsOf(next, shares, n));
        for (int i = 0; i < 64 && words[next].done.load(std::memory_order_acquire) != want; ++i)
          CpuRelax();
        continue;
      }
      callerParked.store(1, std::memory_order_seq_cst);
      const std::uint32_t seen = finished.load(std::memory_order_seq_cst);
      if (!AllDone(id, shares, n, &next)) Park(finished, seen);
      callerParked.store(0, std::memory_order_seq_cst);
    }
    ended.store(id, std::memory_order_release);
  }

  void Stop() {
    if (threads.empty()) return;
    stop.store(true, std::memory_order_seq_cst);
    if (++job == 0) ++job;
    wake.store(job, std::memory_order_seq_cst);
    WakeAll(wake);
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

// The cores this process may run on, read once per start of the threads:
// more threads than those only take turns on them, and a thread that waits
// for its turn holds up the whole window.
int gAllowedCores = 0;

int AllowedCores() {
  if (gAllowedCores <= 0) {
    cpu_set_t set;
    CPU_ZERO(&set);
    gAllowedCores = sched_getaffinity(0, sizeof set, &set) == 0 ? std::max(CPU_COUNT(&set), 1)
                                                                : kMaxSweepBands;
  }
  return gAllowedCores;
}

// The threads that may take bands, the caller's included.
int ThreadLimit() {
  if (gTestBands > 0) return std::min(gTestBands, kMaxSweepBands);
  return std::clamp(std::min(gCutWorkerPool.sliceCount, AllowedCores()), 1, kMaxSweepBands);
}

double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start)
      .count();
}

// What a split window of `nodes` nodes that took ns on `threads` threads
// says about the hand-off.
void NoteSplit(double nodes, double ns, int threads) {
  Costs& c = gCosts;
  const double work = nodes * c.nsPerNode;
  const int t = std::min(threads, static_cast<int>(ThePool().threads.size()) + 1);
  const int parked = c.plannedParked;
  const double over = std::max(ns - work / t, 0.5 * c.baseNs[parked]);
  // One window whose thread lost its core for a while moves the figure a
  // little; windows that keep losing move it fast.
  c.handoffNs[parked] =
      0.875 * c.handoffNs[parked] + 0.125 * std::min(over, 2 * c.handoffNs[parked]);
  if (c.probeLeft <= 0) return;
  // A trial ends early at a window that took longer than one thread would
  // have (the first, whose threads had parked, excepted).
  const bool lost = parked == 0 && ns > work;
  if (!parked) {
    c.probeOver += over;
    ++c.probeCount;
  }
  if (!lost && --c.probeLeft > 0) return;
  c.probeLeft = 0;
  const double mean = c.probeCount > 0 ? c.probeOver / c.probeCount : over;
  if (!lost && work - work / t > mean) {
    // The trial paid: its figure stands, and a later loss is tried again
    // soon.
    c.handoffNs[parked] = c.handoffNs[0] = mean;
    c.retryGap = kFirstRetryGap;
  } else {
    c.retryGap = std::min(2 * std::max(c.retryGap, kFirstRetryGap), kMaxRetryGap);
  }
  c.retryIn = c.retryGap;
}

}  // namespace

SweepBandPlan PlanSweepBands(double nodes, double rows) {
  SweepBandPlan plan;
  if (!(nodes >= 1) || !(rows >= 2)) return plan;
  if (gTestBands > 0) {
    gCosts.plannedNodes = 0;
    if (nodes < static_cast<double>(gTestMinNodes)) return plan;
    plan.threads = plan.bands =
        static_cast<int>(std::min(static_cast<double>(ThreadLimit()), rows));
    return plan;
  }
  Costs& c = gCosts;
  c.plannedNodes = nodes;
  const bool afterTimedAlone = c.lastWasTimedAlone;
  c.lastWasTimedAlone = false;
  const int limit = ThreadLimit();
  const double work = nodes * c.nsPerNode;
  // Too small to pay even for threads that are awake.
  if (limit < 2 || work - work / limit <= c.baseNs[0]) return plan;
  // The threads start, and the hand-off is measured, on the first window
  // that could be worth one.
  Pool& pool = ThePool();
  if (pool.threads.empty()) {
    pool.Ensure(limit - 1);
    if (pool.threads.empty()) return plan;
  }
  // The threads watch their word for a while after their last bands: a
  // window that comes soon after a split one finds them awake.  One swept
  // alone to be timed only interrupts a run of split windows: the window
  // after it is judged as the run is, though its threads have parked.
  const int parked = std::chrono::steady_clock::now() - c.lastSplitEnd < kSpin ? 0 : 1;
  c.plannedParked = parked;
  const int judged = afterTimedAlone ? 0 : parked;
  // A split window takes about its share of the work on every thread plus
  // the hand-off; the threads wait for work spinning, so more of them cost
  // little more.
  const double gain = work - work / limit;
  if (c.probeLeft <= 0) {
    if (gain <= c.handoffNs[judged]) {
      if (c.retryGap == 0) c.retryIn = c.retryGap = kFirstRetryGap;
      if (--c.retryIn > 0) return plan;
      // A trial: the next few windows worth a split with the threads as
      // they were at the start are split, however the last ones fared.
      c.probeLeft = kProbeWindows;
      c.probeOver = 0;
      c.probeCount = 0;
    } else if (++c.sinceAlone >= c.aloneEvery) {
      // What a split must beat changes along a run (fresh stock, grooves
      // already cut, other processes): one window in so many is swept
      // alone to measure it.
      c.sinceAlone = 0;
      c.aloneEvery = std::min(2 * c.aloneEvery, kMaxAloneEvery);
      c.timeAlone = true;
      return plan;
    }
  }
  plan.threads = limit;
  plan.bands = static_cast<int>(std::min(static_cast<double>(limit * kBandsPerThread),
                                         std::min(rows, static_cast<double>(kMaxSweepBands))));
  return plan;
}

void RunSweepBands(int threads, int bands, void (*band)(void* context, int k), void* context) {
  Costs& c = gCosts;
  const double nodes = c.plannedNodes;
  c.plannedNodes = 0;
  if (threads > 1 && bands > 1) {
    Pool& pool = ThePool();
    pool.Ensure(std::min(threads, ThreadLimit()) - 1);
    if (!pool.threads.empty()) {
      const auto start = std::chrono::steady_clock::now();
      // At most a tenth of a millisecond however long the bands.
      const double bandNs = std::min(nodes * c.nsPerNode / bands, 100000.0);
      pool.Run(threads, bands, band, context,
               std::chrono::nanoseconds(static_cast<long long>(std::max(bandNs, 0.0))));
      const double ns = Since(start);
      c.lastSplitEnd = std::chrono::steady_clock::now();
      if (nodes > 0 && gTestBands == 0) NoteSplit(nodes, ns, threads);
      return;
    }
  }
  // Every so many windows swept alone are timed, to learn what a node costs.
  const bool timed = c.timeAlone || (nodes >= 4096 && (++c.untimed & 7) == 0);
  c.lastWasTimedAlone = c.timeAlone;
  c.timeAlone = false;
  if (!timed || nodes <= 0 || gTestBands > 0) {
    for (int k = 0; k < bands; ++k) band(context, k);
    return;
  }
  const auto start = std::chrono::steady_clock::now();
  for (int k = 0; k < bands; ++k) band(context, k);
  c.nsPerNode = 0.875 * c.nsPerNode + 0.125 * (Since(start) / nodes);
}

void StopSweepBands() {
  ThePool().Stop();
  gAllowedCores = 0;
  gCosts.plannedNodes = 0;
  gCosts.timeAlone = false;
}

void SetSweepBandsForTesting(int bands, long minNodes) {
  gTestBands = std::max(bands, 0);
  gTestMinNodes = std::max(minNodes, 0L);
}

}  // namespace korvel
