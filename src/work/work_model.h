// The work model: a height field over a regular XY grid, one float height and
// one attribute byte per node and, optionally, the NC line that last cut the
// node; the arrays that the view keeps beside it; the reference-model grid.
// Arrays only grow: a smaller grid reuses the arrays of a larger one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/shared_memory.h"
#include "settings/ini/startup_settings.h"

namespace korvel {

struct WorkGrid {
  std::int32_t nx = 0;  // columns
  std::int32_t ny = 0;  // rows
  std::int32_t lastColumn = -1;
  std::int32_t lastRow = -1;
  std::uint64_t nodeCount = 0;
  double gridPitch = 0;  // GridPitch
  double cellArea = 0;   // GridPitch squared
};
extern WorkGrid gWorkGrid;

// A height of this or less is a node without material.
inline constexpr float kNoMaterial = -100000.0f;

// Zeroed memory for the work's arrays: a large block comes straight from the
// system, so that its pages cost nothing until they are written (a batch run
// leaves most of the view's arrays and layers untouched).  ZeroNodeMemory
// clears such a block by handing its pages back rather than writing them.
struct NodeMemoryDeleter {
  std::size_t bytes = 0;
  void operator()(void* p) const;
};
void* AllocateNodeMemory(std::size_t bytes);
void ZeroNodeMemory(void* block, std::size_t blockBytes, std::size_t bytes);

// A per-node array in private memory or in a named shared mapping.  It keeps
// its element count so that growth can be decided by size.
template <typename T>
class NodeArray {
 public:
  T* data() const { return data_; }
  std::uint64_t count() const { return count_; }
  bool exists() const { return data_ != nullptr; }
  bool shared() const { return mapping_.isOpen(); }
  // Private memory for n elements, zeroed.  Returns false when memory runs
  // out; the array is then released.
  bool AllocatePrivate(std::uint64_t n);
  // Sets the first n elements to zero.
  void ZeroFirst(std::uint64_t n);
  // The named mapping for n elements.  Returns false with the reason.
  bool AllocateShared(const std::string& name, std::uint64_t n, std::string* error);
  void Release();

 private:
  T* data_ = nullptr;
  std::uint64_t count_ = 0;
  std::unique_ptr<T[], NodeMemoryDeleter> own_;
  SharedMemoryMapping mapping_;
};

// Heights with buffers A and B (B only when backups are kept) and the
// current reference, which points at one of them.  In share mode buffer A is
// the view a partner sees and B stays private: an undo there must exchange
// the contents of the buffers, not the references, or the partner would be
// left with the old state.
struct WorkHeights {
  NodeArray<float> bufferA;
  NodeArray<float> bufferB;
  float* current = nullptr;
};
extern WorkHeights gWorkHeights;

// Attribute bits.
inline constexpr std::uint8_t kAttrPaint = 0x01;
inline constexpr std::uint8_t kAttrPenBits = 0x4E;
inline constexpr std::uint8_t kAttrLeftOfTravel = 0x10;
inline constexpr std::uint8_t kAttrRightOfTravel = 0x20;
inline constexpr std::uint8_t kAttrNoXyMotion = 0x30;
inline constexpr std::uint8_t kAttrDirectionBits = 0x30;
inline constexpr std::uint8_t kAttrForeign = 0x80;

struct WorkAttributes {
  NodeArray<std::uint8_t> bufferA;
  NodeArray<std::uint8_t> bufferB;
  std::uint8_t* current = nullptr;
};
extern WorkAttributes gWorkAttributes;

// NC line that last cut each node; one buffer, only with the line layer.
struct CutLineNumbers {
  NodeArray<std::int32_t> buffer;
  std::int32_t* data() const { return buffer.data(); }
};
extern CutLineNumbers gCutLineNumbers;

struct WorkBox {
  double originX = 0, originY = 0;
  double bottomZ = 0;
  double maxX = 100, maxY = 100;
  double topZ = 30;
  double lowestZ = 0;
};
extern WorkBox gWorkBox;

enum WorkStateCode : int {
  kNoWork = 0,
  kUntouchedWork = 1,
  kChangedWork = 2,
};
// A WorkStateCode.
extern int gWorkState;
// 0 while no paint marks can be on the work, above 0 when they may be.
extern int gWorkMarksState;

struct WorkCapacity {
  std::int32_t columns = 0;
  std::int32_t rows = 0;
};
extern WorkCapacity gWorkCapacity;
extern int gWorkArraysAllocated;

// Left uninitialised on purpose: the buffers are large and filled by the view.
struct ScreenPoint {
  std::int32_t x;
  std::int32_t y;
};

// Arrays sized by the grid but not per node.
// Allocate gives zeroed elements.
template <typename T>
struct GrowArray {
  std::unique_ptr<T[], NodeMemoryDeleter> data;
  std::uint64_t count = 0;
  bool Allocate(std::uint64_t n);
  void Release() {
    data.reset();
    count = 0;
  }
};

// The view's arrays and the node coordinates.
struct WorkViewArrays {
  // Screen x of every node, then screen y (the y plane starts at node count).
  GrowArray<std::int16_t> projectedNodes;
  GrowArray<ScreenPoint> viewPointBuffer;
  GrowArray<ScreenPoint> sideWallColumns;  // nx + 2
  GrowArray<ScreenPoint> sideWallRows;     // ny + 2
  GrowArray<std::int32_t> dmfRowBuffer;    // nx
  GrowArray<double> nodeCoordinates;       // NodeCoordinateTable, i x pitch
};
extern WorkViewArrays gWorkViewArrays;

// Reference model on the work grid (-100000: not covered).
struct BasicModelGrid {
  GrowArray<float> heights;  // BasicModelHeights
  std::uint64_t cellCount = 0;
};
extern BasicModelGrid gBasicModelGrid;

// Sets columns, rows, last column and row and node count; pitch and its
// square.
void SetWorkGrid(std::int32_t nx, std::int32_t ny, double pitch);

int AllocateWorkArrays(int fillFlag);
void ReleaseWorkArraysForGrowth();
void FreeWorkArrays();
void ResetWorkHeights();
void ClearWorkAttributes();
void ClearCutLineNumbers();
void ClampWorkToBottom();
std::uint64_t EstimateWorkMemory();
int AllocateBasicModelGrid();
void FreeBasicModelGrid();

// Program start: no work, default boxes, levels and share mode.
void ResetWorkModel();

}  // namespace korvel
