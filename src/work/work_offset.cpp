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

using Lanes = float __attribute__((vector_size(32)));
constexpr int kLanes = 8;

template <bool kGrow>
inline float Better(float a, float b) {
  if constexpr (kGrow) {
    return a > b ? a : b;
  } else {
    return a < b ? a : b;
  }
}

// The best of d and row[l] + table[l] for l from a to b.
template <bool kGrow>
float ScanRun(const float* row, const float* table, std::int32_t a, std::int32_t b, float d) {
  std::int32_t l = a;
  if (b - a + 1 >= 2 * kLanes) {
    Lanes acc;
    for (int q = 0; q < kLanes; ++q) acc[q] = d;
    for (; l + kLanes <= b + 1; l += kLanes) {
      Lanes h, t;
      std::memcpy(&h, row + l, sizeof h);
      std::memcpy(&t, table + l, sizeof t);
      const Lanes v = h + t;
      if constexpr (kGrow) {
        acc = v > acc ? v : acc;
      } else {
        acc = v < acc ? v : acc;
      }
    }
    for (int q = 0; q < kLanes; ++q) d = Better<kGrow>(acc[q], d);
  }
  for (; l <= b; ++l) d = Better<kGrow>(row[l] + table[l], d);
  return d;
}

template <bool kGrow>
float RowBound(const OffsetJob& job, std::int32_t row, std::int32_t a, std::int32_t b) {
  const float* r = job.bounds.data() + static_cast<std::size_t>(row) * job.blocksPerRow;
  float v = r[a / kBoundBlock];
  for (std::int32_t k = a / kBoundBlock + 1; k <= b / kBoundBlock; ++k) v = Better<kGrow>(r[k], v);
  return v;
}

// The offset value of node (i, j) starting from d.
template <bool kGrow>
float OffsetNode(const OffsetJob& job, const OffsetKernel& k, std::int32_t i, std::int32_t j,
                 float d) {
  const std::int32_t n = k.reach;
  const std::int32_t width = 2 * n + 1;
  const std::int32_t nx = job.nx, ny = job.ny;
  for (std::int32_t dy = 0; dy <= n; ++dy) {
    const std::int32_t h = k.hi[dy];
    const std::int32_t a = std::max(0, j - h);
    const std::int32_t b = std::min(nx - 1, j + h);
    if (a > b) continue;
    const float t0 = k.table[static_cast<std::size_t>(dy) * k.size];
    // Indexed by column: the table value at dx = l - j.
    const float* t = k.rowTable.data() + static_cast<std::ptrdiff_t>(dy) * width + n - j;
    for (int side = 0; side < (dy == 0 ? 1 : 2); ++side) {
      const std::int32_t row = side == 0 ? i - dy : i + dy;
      if (row < 0 || row >= ny) continue;
      if (b - a + 1 >= kBoundedRunLength) {
        const float bound = RowBound<kGrow>(job, row, a, b) + t0;
        if (kGrow ? !(bound > d) : !(bound < d)) continue;
      }
      d = ScanRun<kGrow>(job.candidates + static_cast<std::size_t>(row) * nx, t, a, b, d);
    }
  }
  return d;
}

template <bool kGrow>
void OffsetRows(OffsetBand band) {
  const OffsetJob& job = gOffsetJob;
  const OffsetKernel& k = gOffsetKernel;
  const float t00 = k.table[0];
  for (std::int32_t i = band.firstRow; i < band.endRow; ++i) {
    if (gOffsetPool.stop.load(std::memory_order_relaxed)) return;
    const std::size_t rowStart = static_cast<std::size_t>(i) * job.nx;
    for (std::int32_t j = 0; j < job.nx; ++j) {
      const std::size_t at = rowStart + j;
      const float f = job.source[at];
      if (!(f > kNoMaterial)) {
        job.destination[at] = f;
        continue;
      }
      job.destination[at] = OffsetNode<kGrow>(job, k, i, j, f + t00);
    }
    gOffsetPool.progress.fetch_add(job.nx, std::memory_order_relaxed);
  }
}

template <bool kGrow>
void PaintedOffsetRows(OffsetBand band) {
  const OffsetJob& job = gOffsetJob;
  const OffsetKernel& k = gOffsetKernel;
  for (std::int32_t i = band.firstRow; i < band.endRow; ++i) {
    if (gOffsetPool.stop.load(std::memory_order_relaxed)) return;
    const std::size_t rowStart = static_cast<std::size_t>(i) * job.nx;
    for (std::int32_t j = 0; j < job.nx; ++j) {
      const std::size_t at = rowStart + j;
      const float f = job.source[at];
      float d = f;
      if (job.beyondBoundary || (job.sourceAttributes[at] & kAttrPaint)) {
        d = OffsetNode<kGrow>(job, k, i, j, f);
      }
      job.destination[at] = d;
      if (d != f) {
        job.destinationAttributes[at] = 0;
        if (job.lineNumbers) job.lineNumbers[at] = 0;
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
    OffsetRows<true>(band);
  } else {
    OffsetRows<false>(band);
  }
  return 0;
}

int PaintedOffsetRowsWorker(OffsetBand band) {
  if (gOffsetJob.grow) {
    PaintedOffsetRows<true>(band);
  } else {
    PaintedOffsetRows<false>(band);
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
  if (v == 0 || gWorkState <= 0 || !gWorkHeights.current || !gWorkAttributes.current) return 0;
  if (gWorkState == 1 && direction == kOffsetHorizontal) return 0;
  if (gWorkState != 2 || direction == kOffsetZAxis) {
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
