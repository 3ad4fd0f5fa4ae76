#include "work/work_offset.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <system_error>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "settings/ini/define_settings.h"
#include "settings/ini/startup_settings.h"
#include "settings/services/shell_services.h"
#include "work/work_edits.h"
#include "work/work_model.h"

namespace korvel {

OffsetSettings gOffsetSettings;
OffsetKernel gOffsetKernel;

namespace {

constexpr int kStillActive = 259;
constexpr int kMaxOffsetWorkers = 256;
// Columns summarised by one entry of the row bounds.
constexpr std::int32_t kBoundBlock = 16;
// Rows narrower than this are scanned without looking at the bounds first.
constexpr std::int32_t kBoundedRunLength = 48;

struct OffsetJob {
  const float* source = nullptr;
  const std::uint8_t* sourceAttributes = nullptr;
  float* destination = nullptr;
  std::uint8_t* destinationAttributes = nullptr;
  std::int32_t* lineNumbers = nullptr;
  std::int32_t nx = 0, ny = 0;
  bool painted = false;
  bool beyondBoundary = false;
  bool grow = true;  // R > 0: the largest value wins, else the smallest
  // What a node is offered from: the source, or in the painted form the
  // source with every unpainted node made a value that never wins.
  const float* candidates = nullptr;
  std::vector<float> masked;
  // Per row and block of columns the largest (growing) or smallest
  // candidate: a row whose bound cannot beat the node's value is passed over.
  std::vector<float> bounds;
  std::int32_t blocksPerRow = 0;
};
OffsetJob gOffsetJob;

struct OffsetWorkerSlot {
  OffsetBand band;
  std::thread thread;
  std::atomic<int> ended{0};
  int exitCode = 0;
  int status = 0;
};

struct OffsetWorkerPool {
  std::vector<std::unique_ptr<OffsetWorkerSlot>> slots;
  std::atomic<int> stop{0};
  std::atomic<std::int64_t> progress{0};
  std::int64_t reported = 0;
};
OffsetWorkerPool gOffsetPool;

// Copies the work offset command made of the work because it keeps no
// backup buffers; released when the operation ends.
struct WorkOffsetCopies {
  std::unique_ptr<float[]> heights;
  std::unique_ptr<std::uint8_t[]> attributes;
  int active = 0;
  int paintedOnly = 0;
  float radius = 0;
};
WorkOffsetCopies gWorkOffsetCopies;

template <bool kGrow>
inline float Better(float a, float b) {
  if constexpr (kGrow) {
    return a > b ? a : b;
  } else {
    return a < b ? a : b;
  }
}

// The best of d and row[l] + table[l - j] for l from a to b.  Four lanes
// at a time: maxps and minps choose as Better does, so the lanes give what
// the plain loop gives.
template <bool kGrow>
float ScanRun(const float* row, const float* table, std::int32_t j, std::int32_t a, std::int32_t b,
              float d) {
  std::int32_t l = a;
#if defined(__SSE2__)
  if (b - a + 1 >= 8) {
    __m128 acc0 = _mm_set1_ps(d), acc1 = acc0;
    for (; l + 8 <= b + 1; l += 8) {
      const __m128 v0 = _mm_add_ps(_mm_loadu_ps(row + l), _mm_loadu_ps(table + (l - j)));
      const __m128 v1 = _mm_add_ps(_mm_loadu_ps(row + l + 4), _mm_loadu_ps(table + (l + 4 - j)));
      if constexpr (kGrow) {
        acc0 = _mm_max_ps(v0, acc0);
        acc1 = _mm_max_ps(v1, acc1);
      } else {
        acc0 = _mm_min_ps(v0, acc0);
        acc1 = _mm_min_ps(v1, acc1);
      }
    }
    alignas(16) float lanes[8];
    _mm_store_ps(lanes, acc0);
    _mm_store_ps(lanes + 4, acc1);
    for (float v : lanes) d = Better<kGrow>(v, d);
  }
#endif
  for (; l <= b; ++l) d = Better<kGrow>(row[l] + table[l - j], d);
  return d;
}

// For one output row, per neighbour row (row distance dy, side) the block
// maxima that bound any window of that row's width: with blocks as long as
// the window, a window spans at most two blocks, and the tail of the first
// block with the head of the second covers it.
template <bool kGrow>
class RowWindowBounds {
 public:
  // False when there is no memory for them: the nodes are then computed
  // without, to the same result.
  bool Prepare(const OffsetJob& job, const OffsetKernel& k) {
    const std::size_t slots = 2 * static_cast<std::size_t>(k.reach) + 2;
    try {
      heads_.resize(slots * static_cast<std::size_t>(job.nx));
      tails_.resize(heads_.size());
    } catch (const std::bad_alloc&) {
      return false;
    }
    nx_ = job.nx;
    return true;
  }
  void Fill(const float* row, int slot, std::int32_t window) {
    float* g = heads_.data() + static_cast<std::size_t>(slot) * nx_;
    float* h = tails_.data() + static_cast<std::size_t>(slot) * nx_;
    for (std::int32_t start = 0; start < nx_; start += window) {
      const std::int32_t end = std::min(nx_, start + window);
      g[start] = row[start];
      for (std::int32_t x = start + 1; x < end; ++x) g[x] = Better<kGrow>(row[x], g[x - 1]);
      h[end - 1] = row[end - 1];
      for (std::int32_t x = end - 2; x >= start; --x) h[x] = Better<kGrow>(row[x], h[x + 1]);
    }
  }
  // The best candidate of the row can hold in columns a to b is no better.
  float Bound(int slot, std::int32_t a, std::int32_t b) const {
    const std::size_t base = static_cast<std::size_t>(slot) * nx_;
    return Better<kGrow>(tails_[base + a], heads_[base + b]);
  }

 private:
  std::vector<float> heads_, tails_;
  std::int32_t nx_ = 0;
};

// Where the best candidate of the node before in the same row lay: on a
// smooth surface it is nearly the best of the next node too, and tried first
// it lets the bounds pass over almost everything else.  A row's nodes are
// visited in the same order whatever the band, so the result does not
// depend on the worker count.
struct WinnerHint {
  std::int32_t row = -1, column = -1;
};

// The first column from a to b whose candidate gives d.
inline std::int32_t ColumnGiving(const float* row, const float* table, std::int32_t j,
                                 std::int32_t a, std::int32_t b, float d) {
  for (std::int32_t l = a; l <= b; ++l)
    if (row[l] + table[l - j] == d) return l;
  return a;
}

// The offset value of node (i, j) starting from d: the best over every
// candidate.  A row, and within a long row a block, is scanned only when its
// largest candidate plus the largest table value in it could beat d, a bound
// that never passes over a winner.
template <bool kGrow>
float OffsetNode(const OffsetJob& job, const OffsetKernel& k, std::int32_t i, std::int32_t j,
                 float d, WinnerHint& hint, const RowWindowBounds<kGrow>* windows) {
  const std::int32_t n = k.reach;
  const std::int32_t width = 2 * n + 1;
  const std::int32_t nx = job.nx, ny = job.ny;
  auto tableOf = [&](std::int32_t dy) {
    // The table of this row distance, indexed by dx from -n to n.
    return k.rowTable.data() + static_cast<std::size_t>(dy) * width + n;
  };
  if (hint.row >= 0) {
    const std::int32_t dy = std::abs(hint.row - i);
    if (dy <= n && std::abs(hint.column - j) <= k.hi[dy]) {
      const float v = job.candidates[static_cast<std::size_t>(hint.row) * nx + hint.column] +
                      tableOf(dy)[hint.column - j];
      d = Better<kGrow>(v, d);
    }
  }
  for (std::int32_t dy = 0; dy <= n; ++dy) {
    const std::int32_t h = k.hi[dy];
    const std::int32_t a = std::max(0, j - h);
    const std::int32_t b = std::min(nx - 1, j + h);
    if (a > b) continue;
    const float* t = tableOf(dy);
    const float t0 = t[0];
    for (int side = 0; side < (dy == 0 ? 1 : 2); ++side) {
      const std::int32_t row = side == 0 ? i - dy : i + dy;
      if (row < 0 || row >= ny) continue;
      if (windows) {
        const float bound = windows->Bound(2 * dy + side, a, b) + t0;
        if (kGrow ? !(bound > d) : !(bound < d)) continue;
      }
      const float* candidates = job.candidates + static_cast<std::size_t>(row) * nx;
      auto scan = [&](std::int32_t first, std::int32_t last) {
        const float before = d;
        d = ScanRun<kGrow>(candidates, t, j, first, last, d);
        if (d != before) hint = WinnerHint{row, ColumnGiving(candidates, t, j, first, last, d)};
      };
      if (b - a + 1 < kBoundedRunLength) {
        scan(a, b);
        continue;
      }
      const float* bounds = job.bounds.data() + static_cast<std::size_t>(row) * job.blocksPerRow;
      for (std::int32_t blk = a / kBoundBlock; blk <= b / kBoundBlock; ++blk) {
        const std::int32_t first = std::max(a, blk * kBoundBlock);
        const std::int32_t last = std::min(b, blk * kBoundBlock + kBoundBlock - 1);
        // The table is largest (for an erosion smallest) nearest the centre.
        const std::int32_t nearest = std::clamp(j, first, last);
        const float bound = bounds[blk] + t[nearest - j];
        if (kGrow ? bound > d : bound < d) scan(first, last);
      }
    }
  }
  return d;
}

// Fills the window bounds of every neighbour row of output row i.
template <bool kGrow>
void FillRowWindows(const OffsetJob& job, const OffsetKernel& k, std::int32_t i,
                    RowWindowBounds<kGrow>& windows) {
  for (std::int32_t dy = 0; dy <= k.reach; ++dy) {
    for (int side = 0; side < (dy == 0 ? 1 : 2); ++side) {
      const std::int32_t row = side == 0 ? i - dy : i + dy;
      if (row < 0 || row >= job.ny) continue;
      windows.Fill(job.candidates + static_cast<std::size_t>(row) * job.nx, 2 * dy + side,
                   2 * k.hi[dy] + 1);
    }
  }
}

template <bool kGrow, bool kPainted>
void OffsetBandRows(OffsetBand band) {
  const OffsetJob& job = gOffsetJob;
  const OffsetKernel& k = gOffsetKernel;
  const float t00 = k.table[0];
  RowWindowBounds<kGrow> windows;
  // Below a few rows the nodes are cheaper than their bounds.
  const bool bounded = k.reach >= 3 && windows.Prepare(job, k);
  for (std::int32_t i = band.firstRow; i < band.endRow; ++i) {
    if (gOffsetPool.stop.load(std::memory_order_relaxed)) return;
    if (bounded) FillRowWindows(job, k, i, windows);
    const RowWindowBounds<kGrow>* w = bounded ? &windows : nullptr;
    const std::size_t rowStart = static_cast<std::size_t>(i) * job.nx;
    WinnerHint hint;
    for (std::int32_t j = 0; j < job.nx; ++j) {
      const std::size_t at = rowStart + j;
      const float f = job.source[at];
      if constexpr (kPainted) {
        float d = f;
        if (job.beyondBoundary || (job.sourceAttributes[at] & kAttrPaint))
          d = OffsetNode<kGrow>(job, k, i, j, f, hint, w);
        job.destination[at] = d;
        if (d != f) {
          job.destinationAttributes[at] = 0;
          if (job.lineNumbers) job.lineNumbers[at] = 0;
        }
      } else if (!(f > kNoMaterial)) {
        job.destination[at] = f;
      } else {
        job.destination[at] = OffsetNode<kGrow>(job, k, i, j, f + t00, hint, w);
      }
    }
    gOffsetPool.progress.fetch_add(job.nx, std::memory_order_relaxed);
  }
}

bool PoolRunning() {
  for (const auto& s : gOffsetPool.slots)
    if (s->status == kStillActive) return true;
  return false;
}

void JoinSlot(OffsetWorkerSlot& s) {
  if (s.thread.joinable()) s.thread.join();
  s.status = s.exitCode;
}

void ForwardProgress() {
  const std::int64_t now = gOffsetPool.progress.load(std::memory_order_relaxed);
  const std::int64_t delta = now - gOffsetPool.reported;
  gOffsetPool.reported = now;
  if (delta > 0 && gDefineSettings.progressBar) AddMainProgress(delta);
}

void ReleasePool() {
  StopOffsetWorkers();
  gOffsetPool.slots.clear();
  gOffsetPool.stop.store(0);
  gOffsetPool.progress.store(0);
  gOffsetPool.reported = 0;
}

void ReleaseJob() {
  gOffsetJob = OffsetJob{};
}

// Fills the candidates and their row bounds.  False when memory runs out.
bool PrepareCandidates(OffsetJob& job) {
  const std::size_t n = static_cast<std::size_t>(job.nx) * static_cast<std::size_t>(job.ny);
  try {
    if (job.painted) {
      const float never = job.grow ? -std::numeric_limits<float>::infinity()
                                   : std::numeric_limits<float>::infinity();
      job.masked.resize(n);
      for (std::size_t i = 0; i < n; ++i)
        job.masked[i] = (job.sourceAttributes[i] & kAttrPaint) ? job.source[i] : never;
      job.candidates = job.masked.data();
    } else {
      job.candidates = job.source;
    }
    job.blocksPerRow = (job.nx + kBoundBlock - 1) / kBoundBlock;
    job.bounds.resize(static_cast<std::size_t>(job.blocksPerRow) * job.ny);
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (std::int32_t row = 0; row < job.ny; ++row) {
    const float* r = job.candidates + static_cast<std::size_t>(row) * job.nx;
    float* out = job.bounds.data() + static_cast<std::size_t>(row) * job.blocksPerRow;
    for (std::int32_t blk = 0; blk < job.blocksPerRow; ++blk) {
      const std::int32_t a = blk * kBoundBlock;
      const std::int32_t b = std::min(job.nx, a + kBoundBlock);
      float v = r[a];
      for (std::int32_t l = a + 1; l < b; ++l)
        v = job.grow ? (r[l] > v ? r[l] : v) : (r[l] < v ? r[l] : v);
      out[blk] = v;
    }
  }
  return true;
}

int StartJob(OffsetJob&& job, float radius, int direction) {
  if (PoolRunning()) return 0;
  ReleasePool();
  FreeOffsetKernel();
  const int built = BuildOffsetKernel(radius, direction);
  if (built != 1) return built;
  job.grow = radius > 0;
  gOffsetJob = std::move(job);
  if (!PrepareCandidates(gOffsetJob)) {
    ReleaseJob();
    FreeOffsetKernel();
    return -9;
  }
  const int count = std::clamp(gDefineSettings.offsetWorkerCount, 1,
                               std::min<int>(kMaxOffsetWorkers, std::max(gOffsetJob.ny, 1)));
  const bool painted = gOffsetJob.painted;
  try {
    for (int i = 0; i < count; ++i) {
      auto slot = std::make_unique<OffsetWorkerSlot>();
      slot->band = OffsetBandOf(i, count, gOffsetJob.ny);
      gOffsetPool.slots.push_back(std::move(slot));
    }
  } catch (const std::bad_alloc&) {
    gOffsetPool.slots.clear();
    ReleaseJob();
    FreeOffsetKernel();
    return -9;
  }
  for (auto& s : gOffsetPool.slots) {
    OffsetWorkerSlot* slot = s.get();
    try {
      slot->thread = std::thread([slot, painted] {
        slot->exitCode =
            painted ? PaintedOffsetRowsWorker(slot->band) : OffsetRowsWorker(slot->band);
        slot->ended.store(1, std::memory_order_release);
      });
      slot->status = kStillActive;
    } catch (const std::system_error&) {
      // A worker that could not start is recorded as ended: its band stays
      // as the destination held it, and the poll does not wait for it.
      slot->status = 0;
    }
  }
  return 1;
}

}  // namespace

int BuildOffsetKernel(float radius, int direction) {
  FreeOffsetKernel();
  const double pitch = gWorkGrid.gridPitch;
  if (radius == 0 || !std::isfinite(radius) || !(pitch > 0)) return 0;
  OffsetKernel& k = gOffsetKernel;
  k.radius = radius;
  k.radiusSq = static_cast<double>(radius * radius);
  const double reach = std::fabs(static_cast<double>(radius)) / pitch;
  const double pitchSq = pitch * pitch;
  const double m = k.radiusSq / pitchSq;
  // A reach beyond any grid is refused before its tables are asked for.
  if (!(reach < 1e6) || !(m < 1e12)) return -9;
  // No node lies farther from another than the grid is wide: a longer reach
  // would only fill tables that are never read.
  const std::int32_t widest = std::max(std::max(gWorkGrid.nx, gWorkGrid.ny) - 1, 0);
  k.reach = std::min(static_cast<std::int32_t>(reach), widest);
  k.size = k.reach + 1;
  k.m = static_cast<std::int64_t>(m);
  const std::int32_t n = k.reach, size = k.size, width = 2 * n + 1;
  try {
    k.hi.assign(size, 0);
    k.lo.assign(size, 0);
    k.table.assign(static_cast<std::size_t>(size) * size, 0.0f);
    k.rowTable.assign(static_cast<std::size_t>(size) * width, 0.0f);
  } catch (const std::bad_alloc&) {
    FreeOffsetKernel();
    return -9;
  }
  for (std::int32_t dy = 0; dy <= n; ++dy) {
    // m - dy squared may come out below 0 where the reach was rounded up.
    const double rest =
        std::max<double>(0.0, static_cast<double>(k.m - static_cast<std::int64_t>(dy) * dy));
    k.hi[dy] = std::min(n, static_cast<std::int32_t>(std::sqrt(rest)));
    k.lo[dy] = -k.hi[dy];
    for (std::int32_t dx = 0; dx <= n; ++dx) {
      const double d2 = static_cast<double>(dx * dx + dy * dy) * pitchSq;
      float t = 0.0f;
      if (direction == kOffsetNormal && d2 <= k.radiusSq)
        t = static_cast<float>(radius * std::sqrt(1.0 - d2 / k.radiusSq));
      k.table[static_cast<std::size_t>(dy) * size + dx] = t;
      float* row = k.rowTable.data() + static_cast<std::size_t>(dy) * width + n;
      row[dx] = t;
      row[-dx] = t;
    }
  }
  k.built = 1;
  return 1;
}

void FreeOffsetKernel() {
  gOffsetKernel = OffsetKernel{};
}

OffsetBand OffsetBandOf(int i, int count, std::int32_t ny) {
  OffsetBand b;
  b.firstRow = static_cast<std::int32_t>(static_cast<std::int64_t>(i) * ny / count);
  b.endRow = static_cast<std::int32_t>(static_cast<std::int64_t>(i + 1) * ny / count);
  return b;
}

int StartOffsetWorkersWithDirection(const float* sourceHeights, float radius,
                                    float* destinationHeights, int direction) {
  if (!sourceHeights || !destinationHeights || sourceHeights == destinationHeights) return 0;
  if (gWorkGrid.nx <= 0 || gWorkGrid.ny <= 0) return 0;
  OffsetJob job;
  job.source = sourceHeights;
  job.destination = destinationHeights;
  job.nx = gWorkGrid.nx;
  job.ny = gWorkGrid.ny;
  return StartJob(std::move(job), radius, direction);
}

int StartOffsetWorkers(const float* sourceHeights, float radius, float* destinationHeights) {
  return StartOffsetWorkersWithDirection(sourceHeights, radius, destinationHeights,
                                         gOffsetSettings.direction);
}

int StartPaintedOffsetWorkers(const float* sourceHeights, const std::uint8_t* sourceAttributes,
                              float radius, float* destinationHeights,
                              std::uint8_t* destinationAttributes) {
  if (!sourceHeights || !destinationHeights || !sourceAttributes || !destinationAttributes ||
      sourceHeights == destinationHeights || sourceAttributes == destinationAttributes)
    return 0;
  if (gWorkGrid.nx <= 0 || gWorkGrid.ny <= 0) return 0;
  gWorkMarksState = 0;
  OffsetJob job;
  job.source = sourceHeights;
  job.sourceAttributes = sourceAttributes;
  job.destination = destinationHeights;
  job.destinationAttributes = destinationAttributes;
  job.nx = gWorkGrid.nx;
  job.ny = gWorkGrid.ny;
  job.painted = true;
  job.beyondBoundary = gOffsetSettings.beyondBoundary == 1;
  if (gDmfSettings.workDataLevel.keepLineNumbers && gCutLineNumbers.buffer.exists() &&
      gCutLineNumbers.buffer.count() >= gWorkGrid.nodeCount)
    job.lineNumbers = gCutLineNumbers.data();
  return StartJob(std::move(job), radius, gOffsetSettings.direction);
}

int OffsetRowsWorker(OffsetBand band) {
  if (gOffsetJob.grow) {
    OffsetBandRows<true, false>(band);
  } else {
    OffsetBandRows<false, false>(band);
  }
  return 0;
}

int PaintedOffsetRowsWorker(OffsetBand band) {
  if (gOffsetJob.grow) {
    OffsetBandRows<true, true>(band);
  } else {
    OffsetBandRows<false, true>(band);
  }
  return 0;
}

int PollOffsetWorkers() {
  int running = 0;
  for (auto& s : gOffsetPool.slots) {
    if (s->status != kStillActive) continue;
    if (s->ended.load(std::memory_order_acquire)) {
      JoinSlot(*s);
    } else {
      ++running;
    }
  }
  ForwardProgress();
  return running;
}

std::vector<int> OffsetWorkerStatuses() {
  std::vector<int> statuses;
  for (const auto& s : gOffsetPool.slots) statuses.push_back(s->status);
  return statuses;
}

void StopOffsetWorkers() {
  gOffsetPool.stop.store(1, std::memory_order_relaxed);
  for (auto& s : gOffsetPool.slots) {
    if (s->thread.joinable()) JoinSlot(*s);
  }
  ForwardProgress();
}

void WaitForOffsetWorkers() {
  for (auto& s : gOffsetPool.slots) {
    if (s->thread.joinable()) JoinSlot(*s);
  }
  ForwardProgress();
}

int OffsetWorkersRunning() {
  return PoolRunning() ? 1 : 0;
}

int BeginWorkOffset() {
  const float v = gDefineSettings.offsetValue;
  const int direction = gOffsetSettings.direction;
  if (v == 0 || gWorkState <= kNoWork || !gWorkHeights.current || !gWorkAttributes.current)
    return 0;
  if (gWorkState == kUntouchedWork && direction == kOffsetHorizontal) return 0;
  if (gWorkState != kChangedWork || direction == kOffsetZAxis) {
    if (gOffsetSettings.paintedOnly == 1) {
      ShiftPaintedCellsZ();
    } else {
      ShiftAllCellsZ();
    }
    return 1;
  }
  if (PoolRunning()) return 0;
  const char* caption = "Offset";
  const double p = gWorkGrid.gridPitch;
  const double extent = std::max(gWorkGrid.lastColumn, gWorkGrid.lastRow) * p;
  if (!(std::fabs(static_cast<double>(v)) <= extent)) {
    ShowMessageBox(gShellShared.mainWindow,
                   UiText("オフセット量が被切削材より大きすぎます。",
                          "The offset distance is larger than the work."),
                   caption, kMbOk | kMbIconWarning);
    return -1;
  }
  const std::uint64_t n = gWorkGrid.nodeCount;
  const bool painted = gOffsetSettings.paintedOnly == 1;
  WorkOffsetCopies& c = gWorkOffsetCopies;
  c = WorkOffsetCopies{};
  EditSource source = BackupEditSource();
  if (!source.heights) {
    c.heights.reset(new (std::nothrow) float[static_cast<std::size_t>(n)]);
    if (painted) c.attributes.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(n)]);
    if (!c.heights || (painted && !c.attributes)) {
      c = WorkOffsetCopies{};
      ShowMessageBox(gShellShared.mainWindow, "Memory over!", caption, kMbOk | kMbIconWarning);
      return -9;
    }
    std::memcpy(c.heights.get(), gWorkHeights.current, static_cast<std::size_t>(n) * sizeof(float));
    if (painted)
      std::memcpy(c.attributes.get(), gWorkAttributes.current, static_cast<std::size_t>(n));
    source.heights = c.heights.get();
    source.attributes = c.attributes.get();
  }
  if (gDefineSettings.progressBar)
    BeginProgress(gShellShared.mainWindow, 1, static_cast<std::int64_t>(n), "", "オフセット中",
                  "Offset");
  const int r = painted ? StartPaintedOffsetWorkers(source.heights, source.attributes, v,
                                                    gWorkHeights.current, gWorkAttributes.current)
                        : StartOffsetWorkers(source.heights, v, gWorkHeights.current);
  if (r != 1) {
    if (gDefineSettings.progressBar) HideProgress();
    c = WorkOffsetCopies{};
    ShowMessageBox(gShellShared.mainWindow, "Memory over!", caption, kMbOk | kMbIconWarning);
    return -9;
  }
  c.active = 1;
  c.paintedOnly = painted ? 1 : 0;
  c.radius = v;
  return 2;
}

void FinishWorkOffset() {
  WaitForOffsetWorkers();
  FreeOffsetKernel();
  ReleaseJob();
  WorkOffsetCopies& c = gWorkOffsetCopies;
  const bool painted = c.paintedOnly == 1;
  const float radius = c.radius;
  c = WorkOffsetCopies{};
  if (gDefineSettings.progressBar) UpdateProgress(0);
  const std::uint64_t n = gWorkGrid.nodeCount;
  float* h = gWorkHeights.current;
  if (!h) return;
  if (!painted) {
    if (gWorkAttributes.current)
      std::memset(gWorkAttributes.current, 0, static_cast<std::size_t>(n));
    ClearCutLineNumbers();
  }
  double top = -99999999.9;
  double lowest = gWorkBox.lowestZ;
  for (std::uint64_t i = 0; i < n; ++i) {
    if (!(h[i] > kNoMaterial)) continue;
    top = std::max(top, static_cast<double>(h[i]));
    lowest = std::min(lowest, static_cast<double>(h[i]));
  }
  gWorkBox.topZ = top;
  if (radius < 0 && lowest < gWorkBox.lowestZ) {
    gWorkBox.lowestZ = lowest;
    gWorkBox.bottomZ = lowest;
  }
  gWorkMarksState = 0;
  if (gDefineSettings.progressBar) HideProgress();
}

void ResetWorkOffset() {
  ReleasePool();
  ReleaseJob();
  FreeOffsetKernel();
  gWorkOffsetCopies = WorkOffsetCopies{};
  gOffsetSettings = OffsetSettings{};
}

}  // namespace korvel
