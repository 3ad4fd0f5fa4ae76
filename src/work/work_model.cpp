/*
 * Holds the global state of the work and manages the memory behind it: heights, attributes, cut
 * line numbers, the view's arrays and the reference grid. Array sizes come from gWorkGrid, so
 * SetWorkGrid has to run before AllocateWorkArrays, which keeps arrays that still fit and replaces
 * the rest. ResetWorkHeights then gives a new work its flat top, and gWorkState records whether
 * there is a work at all. Heights and attributes are reached through a current pointer into buffer
 * A or B, so code that releases a buffer must also repair that pointer. Blocks are either private
 * zeroed memory or, in share mode, named mappings.
 */
#include "work/work_model.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <new>

#include "settings/services/shell_services.h"
#include "settings/services/view_services.h"
#include "work/run_shared.h"

namespace korvel {

WorkGrid gWorkGrid;
WorkHeights gWorkHeights;
WorkAttributes gWorkAttributes;
CutLineNumbers gCutLineNumbers;
WorkBox gWorkBox;
int gWorkState = kNoWork;
int gWorkMarksState = 0;
WorkCapacity gWorkCapacity;
int gWorkArraysAllocated = 0;
WorkViewArrays gWorkViewArrays;
BasicModelGrid gBasicModelGrid;

namespace {

// Below this a block comes from the heap; the system's pages are not worth
// their own mapping.
constexpr std::size_t kMappedBlockBytes = std::size_t{1} << 20;
constexpr std::size_t kPageBytes = 4096;

}  // namespace

// The size decides between munmap and free, so bytes must be the very size passed to
// AllocateNodeMemory; both functions compare it with the same threshold.
void NodeMemoryDeleter::operator()(void* p) const {
  if (!p) return;
  if (bytes >= kMappedBlockBytes)
    ::munmap(p, bytes);
  else
    std::free(p);
}

// Gives zeroed memory either way: calloc below 1 MiB, an anonymous mapping from there on. Returns
// null for zero bytes and on failure, with MAP_FAILED turned into null so that callers need one
// test only.
void* AllocateNodeMemory(std::size_t bytes) {
  if (bytes == 0) return nullptr;
  if (bytes < kMappedBlockBytes) return std::calloc(1, bytes);
  void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
#ifdef MADV_HUGEPAGE
  // Fewer faults for the layers that are written all over (the heights).
  ::madvise(p, bytes, MADV_HUGEPAGE);
#endif
  return p;
}

// blockBytes is the size the block was allocated with and tells whether it is a mapping; bytes is
// the part to clear, cut to the block. A short range is written directly even in a mapped block.
void ZeroNodeMemory(void* block, std::size_t blockBytes, std::size_t bytes) {
  auto* b = static_cast<std::uint8_t*>(block);
  bytes = std::min(bytes, blockBytes);
  if (blockBytes < kMappedBlockBytes || bytes < kMappedBlockBytes) {
    std::memset(b, 0, bytes);
    return;
  }
  // The block starts on a page; pages given back read as zeros again.
  const std::size_t whole = bytes / kPageBytes * kPageBytes;
  // Only whole pages can be handed back. For 1,050,000 bytes that is 256 pages or 1,048,576 bytes,
  // and the memset at the end clears the other 1,424. If the system refuses, the full range is
  // written instead.
  if (::madvise(b, whole, MADV_DONTNEED) != 0) {
    std::memset(b, 0, bytes);
    return;
  }
  std::memset(b + whole, 0, bytes - whole);
}

// The old contents are gone even when the call fails, because Release comes first. Dividing the
// limit by the element size keeps the byte count below from overflowing.
template <typename T>
bool NodeArray<T>::AllocatePrivate(std::uint64_t n) {
  Release();
  if (n == 0 || n > PTRDIFF_MAX / sizeof(T)) return false;
  const std::size_t bytes = static_cast<std::size_t>(n) * sizeof(T);
  own_ = std::unique_ptr<T[], NodeMemoryDeleter>(static_cast<T*>(AllocateNodeMemory(bytes)),
                                                 NodeMemoryDeleter{bytes});
  if (!own_) return false;
  data_ = own_.get();
  count_ = n;
  return true;
}

// Does nothing without data and never passes the array's own count. Handing pages back works for
// private memory only: in a shared mapping the old contents would return, so there the zeros are
// written.
template <typename T>
void NodeArray<T>::ZeroFirst(std::uint64_t n) {
  if (!data_) return;
  n = std::min(n, count_);
  if (own_)
    ZeroNodeMemory(data_, static_cast<std::size_t>(count_) * sizeof(T),
                   static_cast<std::size_t>(n) * sizeof(T));
  else
    std::memset(data_, 0, static_cast<std::size_t>(n) * sizeof(T));
}

// On failure the array stays empty, and the reason goes to error if the caller gave one.
template <typename T>
bool NodeArray<T>::AllocateShared(const std::string& name, std::uint64_t n, std::string* error) {
  Release();
  if (n == 0 || n > PTRDIFF_MAX / sizeof(T)) {
    if (error) *error = "shared memory \"" + name + "\": no size for this grid";
    return false;
  }
  if (!mapping_.Open(name, static_cast<std::size_t>(n * sizeof(T)), error)) return false;
  data_ = static_cast<T*>(mapping_.data());
  count_ = n;
  return true;
}

// At most one of own_ and mapping_ holds the memory, and data_ merely points into it, so releasing
// both covers either kind.
template <typename T>
void NodeArray<T>::Release() {
  own_.reset();
  mapping_.Close();
  data_ = nullptr;
  count_ = 0;
}

// The member bodies are visible in this source file only, so an element type needs its own line
// here or its users will not link.
template class NodeArray<float>;
template class NodeArray<std::uint8_t>;
template class NodeArray<std::int32_t>;

template <typename T>
bool GrowArray<T>::Allocate(std::uint64_t n) {
  Release();
  if (n == 0 || n > PTRDIFF_MAX / sizeof(T)) return false;
  const std::size_t bytes = static_cast<std::size_t>(n) * sizeof(T);
  data = std::unique_ptr<T[], NodeMemoryDeleter>(static_cast<T*>(AllocateNodeMemory(bytes)),
                                                 NodeMemoryDeleter{bytes});
  if (!data) return false;
  count = n;
  return true;
}

template struct GrowArray<std::int16_t>;
template struct GrowArray<ScreenPoint>;
template struct GrowArray<std::int32_t>;
template struct GrowArray<double>;
template struct GrowArray<float>;

// Changes the figures only, no array. The product is formed in 64 bits because 60,000 by 60,000
// nodes already exceed 32; a zero or negative side gives a node count of 0.
void SetWorkGrid(std::int32_t nx, std::int32_t ny, double pitch) {
  gWorkGrid.nx = nx;
  gWorkGrid.ny = ny;
  gWorkGrid.lastColumn = nx - 1;
  gWorkGrid.lastRow = ny - 1;
  gWorkGrid.nodeCount =
      (nx > 0 && ny > 0) ? static_cast<std::uint64_t>(nx) * static_cast<std::uint64_t>(ny) : 0;
  gWorkGrid.gridPitch = pitch;
  gWorkGrid.cellArea = pitch * pitch;
}

namespace {

std::uint64_t NodeCount() {
  return gWorkGrid.nodeCount;
}
std::uint64_t MaxDimension() {
  return static_cast<std::uint64_t>(std::max(std::max(gWorkGrid.nx, gWorkGrid.ny), 0));
}

// A shared view must have exactly the grid's size: a partner opening it with
// another size is refused, so a smaller grid cannot keep a larger view.
template <typename T>
void ReleaseNodeArrayIfUnfit(NodeArray<T>& a, std::uint64_t n) {
  if (!a.exists()) return;
  // A private array for 5,000 nodes is kept for a grid of 4,000, while a shared one is released.
  if (a.count() < n || (a.shared() && a.count() != n)) a.Release();
}

template <typename T>
void ReleaseGrowArrayIfSmall(GrowArray<T>& a, std::uint64_t n) {
  if (a.data && a.count < n) a.Release();
}

// Clears both current pointers along with the buffers they point into.
void ReleaseAllArrays() {
  WorkViewArrays& v = gWorkViewArrays;
  v.sideWallColumns.Release();
  v.sideWallRows.Release();
  v.dmfRowBuffer.Release();
  gCutLineNumbers.buffer.Release();
  gWorkAttributes.bufferB.Release();
  gWorkHeights.bufferB.Release();
  gWorkAttributes.bufferA.Release();
  gWorkHeights.bufferA.Release();
  gWorkAttributes.current = nullptr;
  gWorkHeights.current = nullptr;
  v.projectedNodes.Release();
  v.nodeCoordinates.Release();
  v.viewPointBuffer.Release();
}

// Each layer is a separate mapping, named by the share name plus its suffix. The B buffers do not
// come through here, which keeps them private in share mode.
template <typename T>
bool AllocateNodeBuffer(NodeArray<T>& a, std::uint64_t n, const char* suffix, std::string* error) {
  if (gDmfSettings.workShareMode && suffix) {
    return a.AllocateShared(gDmfSettings.shareName + suffix, n, error);
  }
  return a.AllocatePrivate(n);
}

}  // namespace

// Releases what the present grid has outgrown and allocates nothing, so a current pointer may be
// null afterwards until AllocateWorkArrays sets it.
void ReleaseWorkArraysForGrowth() {
  const std::uint64_t n = NodeCount();
  const std::uint64_t m = MaxDimension();
  const std::uint64_t nx = static_cast<std::uint64_t>(std::max(gWorkGrid.nx, 0));
  const std::uint64_t ny = static_cast<std::uint64_t>(std::max(gWorkGrid.ny, 0));
  WorkViewArrays& v = gWorkViewArrays;
  ReleaseGrowArrayIfSmall(v.sideWallRows, ny + 2);
  ReleaseGrowArrayIfSmall(v.sideWallColumns, nx + 2);
  ReleaseGrowArrayIfSmall(v.dmfRowBuffer, nx);
  ReleaseNodeArrayIfUnfit(gCutLineNumbers.buffer, n);
  ReleaseNodeArrayIfUnfit(gWorkAttributes.bufferB, n);
  ReleaseNodeArrayIfUnfit(gWorkHeights.bufferB, n);
  ReleaseNodeArrayIfUnfit(gWorkAttributes.bufferA, n);
  ReleaseNodeArrayIfUnfit(gWorkHeights.bufferA, n);
  ReleaseGrowArrayIfSmall(v.projectedNodes, 2 * n);
  ReleaseGrowArrayIfSmall(v.nodeCoordinates, m);
  // Room for the longer side but at least 300 points, plus 3: a side of 200 gives 303, one of
  // 1,000 gives 1,003.
  ReleaseGrowArrayIfSmall(v.viewPointBuffer, std::max<std::uint64_t>(m, 300) + 3);
  // A released buffer leaves no reference behind.
  auto dangling = [](const void* cur, const void* a, const void* b) {
    return cur != nullptr && cur != a && cur != b;
  };
  // A released buffer reports null, so a pointer that matches neither buffer belonged to one just
  // released. If current is B and only A was released, it stays.
  if (dangling(gWorkHeights.current, gWorkHeights.bufferA.data(), gWorkHeights.bufferB.data())) {
    gWorkHeights.current = nullptr;
  }
  if (dangling(gWorkAttributes.current, gWorkAttributes.bufferA.data(),
               gWorkAttributes.bufferB.data())) {
    gWorkAttributes.current = nullptr;
  }
}

// Returns 1 when every array needed is there, else 0. Each step runs only while ok holds, so the
// first failure skips the rest. With fillFlag set the coordinate table is also rewritten, which a
// kept table needs after a change of pitch.
int AllocateWorkArrays(int fillFlag) {
  const std::uint64_t n = NodeCount();
  const std::uint64_t m = MaxDimension();
  if (n == 0 || gWorkGrid.nx <= 0 || gWorkGrid.ny <= 0) {
    FreeWorkArrays();
    return 0;
  }
  if (gWorkArraysAllocated) {
    ReleaseWorkArraysForGrowth();
  } else {
    ReleaseAllArrays();
  }
  WorkViewArrays& v = gWorkViewArrays;
  std::string shareError;
  bool ok = true;
  if (!v.viewPointBuffer.data) ok = v.viewPointBuffer.Allocate(std::max<std::uint64_t>(m, 300) + 3);
  if (ok && !v.nodeCoordinates.data) ok = v.nodeCoordinates.Allocate(m);
  if (ok && !v.projectedNodes.data) {
    // The view fills these as it draws; until then they hold the origin (the
    // allocation's zeros), so that the damage rectangle never reads an unset
    // value.
    ok = v.projectedNodes.Allocate(2 * n);
  }
  bool heightsNew = false;
  bool attributesNew = false;
  if (ok && !gWorkHeights.bufferA.exists()) {
    ok = AllocateNodeBuffer(gWorkHeights.bufferA, n, "_TOP", &shareError);
    heightsNew = true;
  }
  if (ok && !gWorkAttributes.bufferA.exists()) {
    ok = AllocateNodeBuffer(gWorkAttributes.bufferA, n, "_TOPC", &shareError);
    attributesNew = true;
  }
  if (ok && gDmfSettings.workDataLevel.keepBackup) {
    if (!gWorkHeights.bufferB.exists()) {
      ok = gWorkHeights.bufferB.AllocatePrivate(n);
      heightsNew = true;
    }
    if (ok && !gWorkAttributes.bufferB.exists()) {
      ok = gWorkAttributes.bufferB.AllocatePrivate(n);
      attributesNew = true;
    }
  }
  // The layer is optional, so other code has to test for the buffer before using it.
  if (ok && gDmfSettings.workDataLevel.keepLineNumbers && !gCutLineNumbers.buffer.exists()) {
    ok = AllocateNodeBuffer(gCutLineNumbers.buffer, n, "_TOPN", &shareError);
  }
  if (ok && !v.dmfRowBuffer.data) ok = v.dmfRowBuffer.Allocate(gWorkGrid.nx);
  if (ok && !v.sideWallColumns.data) ok = v.sideWallColumns.Allocate(gWorkGrid.nx + 2);
  if (ok && !v.sideWallRows.data) ok = v.sideWallRows.Allocate(gWorkGrid.ny + 2);
  // No half-built set is left: everything is freed, including arrays that had fitted, and the
  // state becomes kNoWork. A message appears only if a shared mapping gave a reason; plain lack of
  // memory is told by the 0 alone.
  if (!ok) {
    FreeWorkArrays();
    if (!shareError.empty()) {
      std::string text = std::string(UiText("被切削材の共有メモリを使えません。",
                                            "The shared work memory cannot be used. ")) +
                         shareError;
      ShowMessageBox(gShellShared.mainWindow, text.c_str(), "Work Size", 0);
    }
    return 0;
  }
  // A new buffer, A or B, puts the reference back on A. If both were kept, it stays where it was,
  // possibly on B.
  if (heightsNew || !gWorkHeights.current) gWorkHeights.current = gWorkHeights.bufferA.data();
  if (attributesNew || !gWorkAttributes.current) {
    gWorkAttributes.current = gWorkAttributes.bufferA.data();
  }
  gWorkCapacity.columns = gWorkGrid.nx;
  gWorkCapacity.rows = gWorkGrid.ny;
  if (fillFlag) {
    // One table serves both axes, hence the length of the longer side. At a pitch of 0.5, entry 3
    // is 1.5.
    for (std::uint64_t i = 0; i < m; ++i) {
      v.nodeCoordinates.data[i] = static_cast<double>(i) * gWorkGrid.gridPitch;
    }
  }
  return 1;
}

void FreeWorkArrays() {
  ReleaseAllArrays();
  gWorkArraysAllocated = 0;
  gWorkState = kNoWork;
}

// Heights are filled only when the state is kNoWork and a buffer exists; for an existing work only
// the watch point, the view and the colour bands are renewed.
void ResetWorkHeights() {
  const std::uint64_t n = NodeCount();
  if (gWorkState == kNoWork && gWorkHeights.current) {
    const float top = static_cast<float>(gWorkBox.topZ);
    std::fill(gWorkHeights.current, gWorkHeights.current + n, top);
    gWorkBox.lowestZ = gWorkBox.bottomZ;
    // A shared work may be changed by a partner at any time.
    gWorkState = gDmfSettings.workShareMode ? kChangedWork : kUntouchedWork;
  }
  ClearCutWatchPoint(n);
  CenterViewOnWork();
  // The distance uses lowestZ, so it must follow the fill above. With a centre at 50, 50 and a
  // work from 0 to 30 the candidates are 1000, 1000, 300 and 300, giving 1000.
  const double* c = gViewState.centre;
  gViewState.eyeDistance =
      std::max({20.0 * c[0], 20.0 * c[1], 300.0, 10.0 * (gWorkBox.topZ - gWorkBox.lowestZ)});
  // Bands the user did not set follow the new work: its lower two thirds.
  const float lower = static_cast<float>(gWorkBox.bottomZ);
  // For a work from 0 to 30 the band runs from 0 to 20.
  const float upper =
      static_cast<float>(gWorkBox.bottomZ + 2.0 / 3.0 * (gWorkBox.topZ - gWorkBox.bottomZ));
  for (HeightColourBand& band : gHeightColourBands.bands) {
    if (band.mode == 0) {
      band.lower = lower;
      band.upper = upper;
    }
  }
}

// Clears the buffers themselves rather than through current, so the result does not depend on
// which one is in use. A missing buffer is passed over by ZeroFirst.
void ClearWorkAttributes() {
  const std::uint64_t n = NodeCount();
  gWorkAttributes.bufferA.ZeroFirst(n);
  if (gDmfSettings.workDataLevel.keepBackup) gWorkAttributes.bufferB.ZeroFirst(n);
}

void ClearCutLineNumbers() {
  if (!gDmfSettings.workDataLevel.keepLineNumbers || !gCutLineNumbers.buffer.exists()) return;
  gCutLineNumbers.buffer.ZeroFirst(NodeCount());
}

// Acts on the current buffer only; the other keeps its heights. The bottom is converted to float
// first, so that heights are compared at their own precision.
void ClampWorkToBottom() {
  float* h = gWorkHeights.current;
  if (!h) return;
  const float bottom = static_cast<float>(gWorkBox.bottomZ);
  const std::uint64_t n = NodeCount();
  for (std::uint64_t i = 0; i < n; ++i) {
    if (h[i] < bottom) h[i] = bottom;
  }
}

// Counts what the present grid and settings call for, not the real size of arrays kept from a
// larger grid.
std::uint64_t EstimateWorkMemory() {
  if (gWorkState == kNoWork) return 0;
  const std::uint64_t nx = static_cast<std::uint64_t>(std::max(gWorkGrid.nx, 0));
  const std::uint64_t ny = static_cast<std::uint64_t>(std::max(gWorkGrid.ny, 0));
  const std::uint64_t n = nx * ny;
  const std::uint64_t m = std::max(nx, ny);
  // The 9 bytes per node are 4 for the height, 1 for the attribute and 4 for two 16-bit screen
  // coordinates. A grid of 100 by 50 gives 1,232 + 800 + 400 + 45,000 + 2,424 = 49,856 bytes; a
  // backup adds 5 per node, or 25,000.
  std::uint64_t bytes =
      8 * (nx + 2 + ny + 2) + 8 * m + 4 * nx + 9 * n + 8 * (std::max<std::uint64_t>(m, 300) + 3);
  if (gDmfSettings.workDataLevel.keepBackup) bytes += 5 * n;
  if (gDmfSettings.workDataLevel.keepLineNumbers) bytes += 4 * n;
  if (gBasicModelGrid.heights.data) bytes += 4 * n;
  return bytes;
}

// Unlike the work's arrays this grid is reused only at exactly the same node count, and then with
// its old contents. A new one holds zeros, not the -100000 that marks an uncovered node. Returns 0
// for an empty grid or when memory runs out.
int AllocateBasicModelGrid() {
  const std::uint64_t n = NodeCount();
  if (gBasicModelGrid.heights.data && gBasicModelGrid.cellCount == n) return 1;
  gBasicModelGrid.heights.Release();
  gBasicModelGrid.cellCount = 0;
  if (!gBasicModelGrid.heights.Allocate(n)) return 0;
  gBasicModelGrid.cellCount = n;
  return 1;
}

void FreeBasicModelGrid() {
  gBasicModelGrid.heights.Release();
  gBasicModelGrid.cellCount = 0;
}

// Assigning {} restores the defaults of the header, so the box becomes 100 by 100 by 30 and the
// last column and row -1. The levels and share mode in gDmfSettings are not touched here.
void ResetWorkModel() {
  FreeWorkArrays();
  FreeBasicModelGrid();
  gWorkGrid = {};
  gWorkBox = {};
  gWorkMarksState = 0;
  gWorkCapacity = {};
}

}  // namespace korvel
