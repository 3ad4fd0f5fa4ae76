#include "work/cut_workers.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <new>
#include <system_error>
#include <thread>

#include "settings/services/run_state.h"
#include "settings/services/shell_services.h"
#include "work/sweep_bands.h"
#include "work/work_model.h"

namespace korvel {

CutWorkerPool gCutWorkerPool;
std::vector<std::thread> gWorkerThreadHandles;
std::vector<int> gWorkerExitStatuses;

namespace {

// A slice count beyond this is taken as this many: more slices than rows of
// any footprint only add hand-offs.
constexpr int kMaxSlices = 256;

// The claim word of the step handed out: the step's number in the high
// half, the next slice nobody has taken yet in the low half.  The rows of a
// footprint differ in work (fresh material on one side, cut grooves on the
// other), so the executors take slices one at a time until none are left
// rather than a fixed share each.  Every slice still writes only its own
// record, and the slices are combined in slice order, so who ran which
// slice never shows in the results.  A worker that wakes only after its
// step has ended finds another step's number and takes nothing.
std::atomic<std::uint64_t> gClaim{0};
std::uint32_t gStepNumber = 0;

// Slices of the step handed out that are finished; the calling thread waits
// for all of them, not for every worker it woke.
std::atomic<int> gSlicesDone{0};

// Takes the next slice of step `step` of `slices`; -1 when none is left or
// the step is over.
int ClaimSlice(std::uint32_t step, int slices) {
  std::uint64_t v = gClaim.load(std::memory_order_acquire);
  for (;;) {
    if (static_cast<std::uint32_t>(v >> 32) != step) return -1;
    const int k = static_cast<int>(v & 0xffffffffu);
    if (k >= slices) return -1;
    if (gClaim.compare_exchange_weak(v, v + 1, std::memory_order_acq_rel,
                                     std::memory_order_acquire))
      return k;
  }
}

void RunClaimedSlices(std::uint32_t step, int slices) {
  for (int k; (k = ClaimSlice(step, slices)) >= 0;) {
    CutRowsWorker(gCutWorkerPool.records[k]);
    if (gSlicesDone.fetch_add(1, std::memory_order_acq_rel) + 1 == slices) gSlicesDone.notify_all();
  }
}

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// How long a waiter watches its word before it parks, in nanoseconds: a
// little more than the steps take, so that during a run the hand-offs find
// the workers awake, and a paused run lets them park soon.
std::atomic<long long> gSpinNanos{200000};

// The hand-offs of a run come every few microseconds, and parking on a word
// costs a system call and a context switch on each side, more than a step's
// work: a waiter first watches the word for a while.  Returns the word's
// value once it differs from `from`, or `from` when the spin ran out (the
// caller then parks).
int SpinWhile(const std::atomic<int>& word, int from) {
  const auto until = std::chrono::steady_clock::now() +
                     std::chrono::nanoseconds(gSpinNanos.load(std::memory_order_relaxed));
  for (;;) {
    for (int i = 0; i < 64; ++i) {
      const int v = word.load(std::memory_order_acquire);
      if (v != from) return v;
      CpuRelax();
    }
    if (std::chrono::steady_clock::now() >= until) return from;
    // On a busy machine the thread this one waits for may need the core.
    std::this_thread::yield();
  }
}

void WorkerMain(CutWorkerRecord* record) {
  record->state.store(2, std::memory_order_release);
  record->state.notify_all();
  for (;;) {
    int state = record->state.load(std::memory_order_acquire);
    while (state != 1) {
      if (state == -1) return;
      const int seen = SpinWhile(record->state, state);
      if (seen != state) {
        state = seen;
        continue;
      }
      record->state.wait(state, std::memory_order_acquire);
      state = record->state.load(std::memory_order_acquire);
    }
    RunClaimedSlices(record->handedStep, record->handedSlices);
    // A stop that came meanwhile stays.
    int expected = 1;
    record->state.compare_exchange_strong(expected, 2, std::memory_order_acq_rel);
  }
}

// Waits until a handed-out record reports done, then makes it idle.
void WaitDone(CutWorkerRecord& record) {
  while (record.state.load(std::memory_order_acquire) == 1) {
    if (SpinWhile(record.state, 1) != 1) continue;
    record.state.wait(1, std::memory_order_acquire);
  }
  record.state.store(0, std::memory_order_relaxed);
}

void ApplyDeferredMarks(CutWorkerRecord* records, int count) {
  const CutStepSnapshot& s = gCutStepSnapshot;
  std::uint8_t* attrs = s.attributes;
  const std::uint64_t nx = static_cast<std::uint64_t>(s.nx);
  for (int j = 0; j < count; ++j) {
    CutWorkerRecord& rec = records[j];
    if (rec.lastRow < rec.firstRow) continue;
    SlicePartialResults& p = rec.partial;
    if (p.belowMax >= p.belowMin) {
      std::uint8_t* row = attrs + static_cast<std::uint64_t>(rec.firstRow - 1) * nx;
      for (int c = p.belowMin; c <= p.belowMax; ++c) {
        if (p.markBelow[c]) row[c] |= 0x01;
        p.markBelow[c] = 0;
      }
    }
    if (p.aboveMax >= p.aboveMin) {
      const int target = rec.lastRow + 1;
      // Marked before the next band cut this row: a cut of that node clears
      // the paint bit again, as it would in one pass over all rows.
      const CutWorkerRecord* next = nullptr;
      for (int k = j + 1; k < count; ++k) {
        if (records[k].firstRow <= records[k].lastRow) {
          next = &records[k];
          break;
        }
      }
      const bool conditional = next && next->firstRow == target;
      std::uint8_t* row = attrs + static_cast<std::uint64_t>(target) * nx;
      for (int c = p.aboveMin; c <= p.aboveMax; ++c) {
        if (p.markAbove[c] && !(conditional && next->partial.cutFirstRow[c])) row[c] |= 0x01;
        p.markAbove[c] = 0;
      }
    }
  }
  const int c0 = std::max(s.step.firstColumn, 0);
  const int c1 = std::min(s.step.lastColumn, s.lastColumn);
  for (int j = 0; j < count; ++j) {
    CutWorkerRecord& rec = records[j];
    if (rec.lastRow < rec.firstRow || rec.partial.cutFirstRow.empty()) continue;
    if (c1 >= c0)
      std::fill(rec.partial.cutFirstRow.begin() + c0, rec.partial.cutFirstRow.begin() + c1 + 1, 0);
  }
}

void CombineSlices(CutWorkerRecord* records, int count, bool deferred) {
  const CutStepSnapshot& s = gCutStepSnapshot;
  CutStepResults& res = gCutStepResults;
  ScreenDamageRect& rect = gScreenDamageRect;
  InterferenceExtent& ext = gInterferenceExtent;
  ToolLengthReport& rep = gToolLengthReport;
  bool taperLost = false;
  for (int i = 0; i < count; ++i) {
    const SlicePartialResults& p = records[i].partial;
    const CutStepResults& r = p.results;
    res.removedVolume += r.removedVolume;
    res.volumeTimesRadius += r.volumeTimesRadius;
    res.holderFlag |= r.holderFlag;
    res.taperFlag |= r.taperFlag;
    res.overLengthFlag |= r.overLengthFlag;
    res.overChipFlag |= r.overChipFlag;
    res.attachmentFlag |= r.attachmentFlag;
    if (r.clearanceContactFlag != 0) res.clearanceContactFlag = r.clearanceContactFlag;
    res.somethingCut |= r.somethingCut;
    res.directionSummary = FoldDirection(res.directionSummary, r.directionSummary);
    rect.maxX = std::max(rect.maxX, p.damage.maxX);
    rect.maxY = std::max(rect.maxY, p.damage.maxY);
    rect.minX = std::min(rect.minX, p.damage.minX);
    rect.minY = std::min(rect.minY, p.damage.minY);
    if (p.extentRecorded) {
      ext.toolNumber = s.toolNumber;
      std::copy(s.controlPoint, s.controlPoint + 3, ext.position);
      FoldPartialExtent(ext, p);
    }
    const ToolLengthReport& pr = p.report;
    rep.protrusion = std::max(rep.protrusion, pr.protrusion);
    rep.cuttingHeight = std::max(rep.cuttingHeight, pr.cuttingHeight);
    rep.tipWidth = std::max(rep.tipWidth, pr.tipWidth);
    rep.centreHeight = std::max(rep.centreHeight, pr.centreHeight);
    rep.underNeckLength = std::max(rep.underNeckLength, pr.underNeckLength);
    rep.taperSlope = std::max(rep.taperSlope, pr.taperSlope);
    if (pr.taperLength == -1) {
      taperLost = true;
    } else if (pr.taperLength > rep.taperLength) {
      rep.taperLength = pr.taperLength;
    }
    if (p.marksRaised) gWorkMarksState = 2;
    if (p.stopRequest) {
      gCutRunState.cutStopRequest = 1;
      gCutWatchPoint.lastStopLine = p.stopLine;
    }
  }
  if (taperLost) rep.taperLength = -1;
  if (deferred) ApplyDeferredMarks(records, count);
}

}  // namespace

void ComputeSliceBounds(int iy0, int iy1, int sliceCount, int* first, int* last) {
  const long long span = static_cast<long long>(iy1) - iy0;
  int start = iy0;
  for (int i = 0; i < sliceCount; ++i) {
    first[i] = start;
    last[i] = static_cast<int>(iy0 + (static_cast<long long>(i) + 1) * span / sliceCount);
    start = last[i] + 1;
  }
}

int AllocateCutThreadBuffers() {
  FreeCutThreadBuffers();
  CutWorkerPool& pool = gCutWorkerPool;
  int slices = std::clamp(gDefineSettings.cutSlices, 0, kMaxSlices);
  int offsetWorkers = std::clamp(gDefineSettings.offsetWorkerCount, 0, kMaxSlices);
  try {
    if (slices > 0) pool.records = std::make_unique<CutWorkerRecord[]>(slices);
    int handles = std::max(slices, offsetWorkers);
    gWorkerThreadHandles.resize(handles);
    gWorkerExitStatuses.assign(handles, 0);
  } catch (const std::bad_alloc&) {
    FreeCutThreadBuffers();
    return -9;
  }
  pool.sliceCount = slices;
  pool.threadCount = slices > 0 ? slices - 1 : 0;
  return 1;
}

void FreeCutThreadBuffers() {
  StopCutWorkers();
  StopSweepBands();
  CutWorkerPool& pool = gCutWorkerPool;
  pool.records.reset();
  pool.sliceCount = 0;
  pool.threadCount = 0;
  pool.markColumns = 0;
  gWorkerThreadHandles.clear();
  gWorkerExitStatuses.clear();
}

void StartCutWorkers() {
  CutWorkerPool& pool = gCutWorkerPool;
  if (pool.sliceCount <= 0 || pool.started || !pool.records) return;
  for (int i = 0; i < pool.sliceCount; ++i) {
    CutWorkerRecord& rec = pool.records[i];
    rec.hasThread = 0;
    rec.state.store(0, std::memory_order_relaxed);
    if (i >= pool.threadCount) continue;
    rec.hasThread = 1;
    rec.state.store(1, std::memory_order_relaxed);
    try {
      gWorkerThreadHandles[i] = std::thread(WorkerMain, &rec);
    } catch (const std::system_error&) {
      rec.hasThread = 0;
      rec.state.store(0, std::memory_order_relaxed);
    }
  }
  for (int i = 0; i < pool.threadCount; ++i) {
    if (pool.records[i].hasThread) WaitDone(pool.records[i]);
  }
  pool.started = 1;
}

void StopCutWorkers() {
  CutWorkerPool& pool = gCutWorkerPool;
  if (!pool.records) {
    pool.started = 0;
    return;
  }
  for (int i = 0; i < pool.sliceCount; ++i) {
    CutWorkerRecord& rec = pool.records[i];
    if (!rec.hasThread) continue;
    rec.state.store(-1, std::memory_order_release);
    rec.state.notify_all();
    if (gWorkerThreadHandles[i].joinable()) gWorkerThreadHandles[i].join();
    gWorkerExitStatuses[i] = 0;
    rec.hasThread = 0;
    rec.state.store(0, std::memory_order_relaxed);
  }
  pool.started = 0;
}

bool EnsureSliceMarkRows(int nx) {
  CutWorkerPool& pool = gCutWorkerPool;
  if (pool.markColumns >= nx) return true;
  try {
    for (int i = 0; i < pool.sliceCount; ++i) {
      SlicePartialResults& p = pool.records[i].partial;
      p.markBelow.assign(nx, 0);
      p.markAbove.assign(nx, 0);
      p.cutFirstRow.assign(nx, 0);
    }
  } catch (const std::bad_alloc&) {
    pool.markColumns = 0;
    return false;
  }
  pool.markColumns = nx;
  return true;
}

void RunRowsOnCallingThread(int iy0, int iy1, int (*rows)(CutWorkerRecord&)) {
  CutWorkerRecord& rec = gCutWorkerPool.single;
  rec.firstRow = iy0;
  rec.lastRow = iy1;
  rec.hasThread = 0;
  rec.deferMarks = 0;
  BeginSlice(rec, gCutStepSnapshot);
  rows(rec);
  CombineSlices(&rec, 1, false);
}

namespace {

// The whole footprint as one slice on the calling thread.
void RunRowsAsOneSlice(int iy0, int iy1, const CutStepSnapshot&) {
  RunRowsOnCallingThread(iy0, iy1, CutRowsWorker);
}

}  // namespace

void RunCutRows(int iy0, int iy1) {
  CutWorkerPool& pool = gCutWorkerPool;
  const CutStepSnapshot& s = gCutStepSnapshot;
  const int slices = pool.sliceCount;
  if (slices <= 0 || gRunModes.fastRun || !pool.records || !EnsureSliceMarkRows(s.nx)) {
    RunRowsAsOneSlice(iy0, iy1, s);
    return;
  }
  const long columns = static_cast<long>(s.step.lastColumn) - s.step.firstColumn + 1;
  const long nodes = (static_cast<long>(iy1) - iy0 + 1) * std::max(columns, 0L);
  // Workers that have a thread and are not still on an earlier step they
  // woke too late for, in slice order.
  int helpers[kMaxSlices];
  int available = 0;
  if (pool.started) {
    for (int i = 0; i < pool.threadCount; ++i) {
      if (pool.records[i].hasThread && pool.records[i].state.load(std::memory_order_acquire) != 1)
        helpers[available++] = i;
    }
  }
  const int used = static_cast<int>(std::min<long>(available, nodes / kNodesPerWorker));
  // A footprint too small to be worth waking a worker is cut in one pass:
  // the work is the same for every slice count, so nothing is gained by
  // walking it slice by slice on this thread.
  if (used == 0) {
    RunRowsAsOneSlice(iy0, iy1, s);
    return;
  }
  int first[kMaxSlices], last[kMaxSlices];
  ComputeSliceBounds(iy0, iy1, slices, first, last);
  for (int i = 0; i < slices; ++i) {
    CutWorkerRecord& rec = pool.records[i];
    rec.firstRow = first[i];
    rec.lastRow = last[i];
    rec.deferMarks = 1;
    BeginSlice(rec, s);
  }
  const auto started = std::chrono::steady_clock::now();
  // used workers and the calling thread take the slices between them.
  const std::uint32_t step = ++gStepNumber;
  gSlicesDone.store(0, std::memory_order_relaxed);
  gClaim.store(static_cast<std::uint64_t>(step) << 32, std::memory_order_release);
  for (int e = 0; e < used; ++e) {
    CutWorkerRecord& rec = pool.records[helpers[e]];
    rec.handedStep = step;
    rec.handedSlices = slices;
    rec.state.store(1, std::memory_order_release);
    rec.state.notify_one();
  }
  RunClaimedSlices(step, slices);
  int done;
  while ((done = gSlicesDone.load(std::memory_order_acquire)) != slices) {
    if (SpinWhile(gSlicesDone, done) != done) continue;
    gSlicesDone.wait(done, std::memory_order_acquire);
  }
  CombineSlices(pool.records.get(), slices, true);
  const long long took = std::chrono::duration_cast<std::chrono::nanoseconds>(
                             std::chrono::steady_clock::now() - started)
                             .count();
  gSpinNanos.store(std::clamp(200000 + 3 * took, 200000LL, 10000000LL), std::memory_order_relaxed);
}

void ResetCutWorkers() {
  FreeCutThreadBuffers();
}

}  // namespace korvel
