/*
 * Edits the whole work in place on its global height, attribute and line-number grids, with
 * parameters taken mainly from the settings globals below. An edit first checks that a work
 * exists, then picks a source for the old heights, rewrites the current arrays and finally brings
 * the box and grid globals into line. The source is the backup pair when one is kept, otherwise
 * the current arrays or a private copy. Order matters at the end: the new origin and node counts
 * must be set before the box maxima are derived from them. A crop hands over to the Z clip as its
 * last step.
 */
#include "work/work_edits.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "settings/ini/define_settings.h"
#include "settings/ini/startup_settings.h"
#include "settings/services/shell_services.h"
#include "settings/services/view_services.h"
#include "work/work_model.h"

namespace korvel {

WorkMoveSettings gWorkMoveSettings;
int gRotateMirrorCode = kRotate90;
// CropWork takes its rectangle as arguments and reads only the Z fields from here, the same ones
// that ClipWorkZ uses.
XyzCutSettings gXyzCutSettings;
TurnOverSettings gTurnOverSettings;

namespace {

// The three masks share no bit and together fill the byte (0x01 + 0x4E + 0xB0 = 0xFF), so keeping
// all three groups leaves an attribute byte unchanged and keeping none clears it.
constexpr std::uint8_t kPaintGroup = 0x01;
constexpr std::uint8_t kPenGroup = 0x4E;
constexpr std::uint8_t kDirectionGroup = 0xB0;

// The comparison is strict: a height equal to kNoMaterial counts as no material.
bool HasMaterial(float h) {
  return h > kNoMaterial;
}

bool WorkExists() {
  return gWorkState > kNoWork && gWorkHeights.current && gWorkAttributes.current &&
         gWorkGrid.nx > 0 && gWorkGrid.ny > 0;
}

// Null means that line numbers are not kept or that their buffer is smaller than the present grid,
// and callers then skip the layer. The size test uses the current node count, so CropWork asks
// before it changes the grid.
std::int32_t* LineLayer() {
  if (!gDmfSettings.workDataLevel.keepLineNumbers || !gCutLineNumbers.buffer.exists())
    return nullptr;
  if (gCutLineNumbers.buffer.count() < gWorkGrid.nodeCount) return nullptr;
  return gCutLineNumbers.data();
}

// Derives the far corner from origin, last indices and pitch, so it must run after SetOrigin and
// SetWorkGrid. With origin 10, last column 99 and pitch 0.5, the maximum X is 59.5.
void SetMaximaFromGrid() {
  const double p = gWorkGrid.gridPitch;
  gWorkBox.maxX = gWorkBox.originX + gWorkGrid.lastColumn * p;
  gWorkBox.maxY = gWorkBox.originY + gWorkGrid.lastRow * p;
  gWorkDefinitionBox.maxX = gWorkBox.maxX;
  gWorkDefinitionBox.maxY = gWorkBox.maxY;
}

// Changes the near corner only. Until SetMaximaFromGrid runs, the maxima still describe the old
// position.
void SetOrigin(double x, double y) {
  gWorkBox.originX = x;
  gWorkBox.originY = y;
  gWorkDefinitionBox.minX = x;
  gWorkDefinitionBox.minY = y;
}

// Returns null instead of throwing when memory runs out, so the caller can refuse before it has
// changed a node. The memcpy requires a trivially copyable T.
template <typename T>
std::unique_ptr<T[]> CopyOf(const T* data, std::uint64_t n) {
  std::unique_ptr<T[]> copy(new (std::nothrow) T[static_cast<std::size_t>(n)]);
  if (copy) std::memcpy(copy.get(), data, static_cast<std::size_t>(n) * sizeof(T));
  return copy;
}

void Refuse(const char* japanese, const char* english, const char* caption) {
  ShowMessageBox(gShellShared.mainWindow, UiText(japanese, english), caption,
                 kMbOk | kMbIconWarning);
}

void ShiftCellsZ(bool paintedOnly) {
  if (!WorkExists()) return;
  const float v = gDefineSettings.offsetValue;
  const EditSource backup = BackupEditSource();
  // Heights come from the backup when there is one, while the paint test below reads the current
  // attributes.
  const float* src = backup.heights ? backup.heights : gWorkHeights.current;
  float* h = gWorkHeights.current;
  std::uint8_t* a = gWorkAttributes.current;
  std::int32_t* lines = LineLayer();
  const std::uint64_t n = gWorkGrid.nodeCount;
  gWorkMarksState = 0;
  double top = gWorkBox.topZ;
  for (std::uint64_t i = 0; i < n; ++i) {
    if (paintedOnly && !(a[i] & kAttrPaint)) {
      // An unpainted node is written too, so the current array ends up complete even when the
      // source is the other buffer.
      h[i] = src[i];
      continue;
    }
    if (HasMaterial(src[i])) {
      h[i] = src[i] + v;
      if (h[i] > top) top = h[i];
    } else {
      h[i] = src[i];
    }
    a[i] = 0;
    if (lines) lines[i] = 0;
  }
  gWorkBox.topZ = top;
  // The loop above can only raise the top, so a downward shift needs a second pass. With a top of
  // 20 and a shift of -5 on the whole work the new top is 15, but one unpainted node at 20 keeps
  // it at 20 when only painted nodes move.
  if (v < 0) {
    double highest = -99999999.9;
    for (std::uint64_t i = 0; i < n; ++i) {
      if (!HasMaterial(h[i])) continue;
      if (h[i] > highest) highest = h[i];
      if (h[i] < gWorkBox.lowestZ) {
        gWorkBox.lowestZ = h[i];
        gWorkBox.bottomZ = h[i];
      }
    }
    gWorkBox.topZ = highest;
  }
}

// The grid-sized arrays of the view that follow the counts, grown before a
// quarter turn changes them so that a failure leaves the work as it was.
bool GrowViewArraysForCounts(std::int32_t nx, std::int32_t ny) {
  WorkViewArrays& v = gWorkViewArrays;
  // An array that is already large enough is kept, so repeated turns do not allocate again.
  auto grow = [](auto& array, std::uint64_t n) {
    if (array.data && array.count >= n) return true;
    return array.Allocate(n);
  };
  return grow(v.sideWallColumns, static_cast<std::uint64_t>(nx) + 2) &&
         grow(v.sideWallRows, static_cast<std::uint64_t>(ny) + 2) &&
         grow(v.dmfRowBuffer, static_cast<std::uint64_t>(nx));
}

}  // namespace

// Returns the buffers of each pair that are not current. Either both pointers are set or both are
// null, which is why callers may test the heights alone. All four buffers must exist and hold the
// whole grid, otherwise the result is empty.
EditSource BackupEditSource() {
  EditSource s;
  if (!gDmfSettings.workDataLevel.keepBackup) return s;
  const std::uint64_t n = gWorkGrid.nodeCount;
  WorkHeights& h = gWorkHeights;
  WorkAttributes& a = gWorkAttributes;
  if (!h.bufferA.exists() || !h.bufferB.exists() || !a.bufferA.exists() || !a.bufferB.exists())
    return s;
  if (h.bufferA.count() < n || h.bufferB.count() < n || a.bufferA.count() < n ||
      a.bufferB.count() < n)
    return s;
  s.heights = h.current == h.bufferA.data() ? h.bufferB.data() : h.bufferA.data();
  s.attributes = a.current == a.bufferA.data() ? a.bufferB.data() : a.bufferA.data();
  return s;
}

void MoveWork() {
  if (!WorkExists()) return;
  const WorkMoveSettings& s = gWorkMoveSettings;
  double dz;
  // Both branches must leave dz as the distance for the heights, because the node loop below knows
  // nothing of the mode.
  if (s.mode == 1) {
    SetOrigin(gWorkBox.originX + s.shift[0], gWorkBox.originY + s.shift[1]);
    dz = s.shift[2];
    gWorkBox.bottomZ += dz;
    gWorkBox.topZ += dz;
    gWorkBox.lowestZ += dz;
  } else {
    SetOrigin(s.position[0], s.position[1]);
    // The old lowest Z is needed here and again for the top, so it is overwritten last. With
    // lowest -30, top 0 and a target of 5, dz is 35, the top becomes 35 and the lowest 5.
    dz = s.position[2] - gWorkBox.lowestZ;
    gWorkBox.bottomZ = s.position[2];
    gWorkBox.topZ = s.position[2] - gWorkBox.lowestZ + gWorkBox.topZ;
    gWorkBox.lowestZ = s.position[2];
  }
  gWorkDefinitionBox.minZ = gWorkBox.bottomZ;
  gWorkDefinitionBox.maxZ = gWorkBox.topZ;
  const EditSource backup = BackupEditSource();
  const float* src = backup.heights ? backup.heights : gWorkHeights.current;
  float* h = gWorkHeights.current;
  const std::uint64_t n = gWorkGrid.nodeCount;
  for (std::uint64_t i = 0; i < n; ++i) {
    // The sum is formed in double and rounded to float once. A node without material is copied
    // unshifted.
    h[i] = HasMaterial(src[i]) ? static_cast<float>(static_cast<double>(src[i]) + dz) : src[i];
  }
  SetMaximaFromGrid();
}

void ShiftAllCellsZ() {
  ShiftCellsZ(false);
}

void ShiftPaintedCellsZ() {
  ShiftCellsZ(true);
}

// Works in two halves: the nodes are moved to their new indices, then the origin is recalculated
// so that the coordinates turn about zero. Everything that can fail comes before the first node is
// written.
int RotateMirrorWork() {
  const char* caption = "Rotation and Mirror";
  if (!WorkExists()) return 0;
  const int code = gRotateMirrorCode;
  if (code < kRotate90 || code > kMirrorY) return 0;
  const std::int32_t nx = gWorkGrid.nx, ny = gWorkGrid.ny;
  if (nx < 2 || ny < 2) {
    Refuse("一列の被切削材は回転できません。", "A work of a single row or column cannot be turned.",
           caption);
    return 0;
  }
  const bool quarter = code == kRotate90 || code == kRotateMinus90;
  // The counts are passed exchanged because they are those of the grid after the turn.
  if (quarter && !GrowViewArraysForCounts(ny, nx)) {
    Refuse("メモリが足りません。", "Memory over!", caption);
    return 0;
  }
  const std::uint64_t n = gWorkGrid.nodeCount;
  const EditSource backup = BackupEditSource();
  std::unique_ptr<float[]> heightCopy;
  std::unique_ptr<std::uint8_t[]> attributeCopy;
  const float* srcH = backup.heights;
  const std::uint8_t* srcA = backup.attributes;
  // A node's target may be one that has not been read yet, so the source must be separate from the
  // current arrays. Without a backup, both layers are copied.
  if (!srcH) {
    heightCopy = CopyOf(gWorkHeights.current, n);
    attributeCopy = CopyOf(gWorkAttributes.current, n);
    if (!heightCopy || !attributeCopy) {
      Refuse("メモリが足りません。", "Memory over!", caption);
      return 0;
    }
    srcH = heightCopy.get();
    srcA = attributeCopy.get();
  }
  float* h = gWorkHeights.current;
  std::uint8_t* a = gWorkAttributes.current;
  // Row stride of the target: after a quarter turn a row is as long as a column was.
  const std::int32_t newNx = quarter ? ny : nx;
  for (std::int32_t y = 0; y < ny; ++y) {
    for (std::int32_t x = 0; x < nx; ++x) {
      std::int32_t dx = x, dy = y;
      // For a grid of 3 columns and 2 rows, kRotate90 sends node (2, 0) to column 2 - 1 - 0 = 1
      // and row 2, so index 2 goes to 2 * 2 + 1 = 5.
      switch (code) {
        case kRotate90:
          dx = ny - 1 - y;
          dy = x;
          break;
        case kRotate180:
          dx = nx - 1 - x;
          dy = ny - 1 - y;
          break;
        case kRotateMinus90:
          dx = y;
          dy = nx - 1 - x;
          break;
        case kMirrorX:
          dx = nx - 1 - x;
          break;
        default:
          dy = ny - 1 - y;
          break;
      }
      const std::uint64_t from = static_cast<std::uint64_t>(y) * nx + x;
      const std::uint64_t to = static_cast<std::uint64_t>(dy) * newNx + dx;
      h[to] = srcH[from];
      a[to] = srcA[from];
    }
  }
  // Saved first, because SetOrigin overwrites the origin, and the new one is built from the old
  // extents.
  const double ox = gWorkBox.originX, oy = gWorkBox.originY;
  const double mx = gWorkBox.maxX, my = gWorkBox.maxY;
  // A reversed axis starts at the negated old maximum. A box of X 0 to 100 and Y 0 to 50 turned by
  // kRotate90 gets the origin (-50, 0), and its maxima then come out as 0 and 100.
  switch (code) {
    case kRotate90:
      SetOrigin(-my, ox);
      break;
    case kRotate180:
      SetOrigin(-mx, -my);
      break;
    case kRotateMinus90:
      SetOrigin(oy, -mx);
      break;
    case kMirrorX:
      SetOrigin(-mx, oy);
      break;
    default:
      SetOrigin(ox, -my);
      break;
  }
  if (quarter) {
    SetWorkGrid(ny, nx, gWorkGrid.gridPitch);
    gWorkCapacity.columns = gWorkGrid.nx;
    gWorkCapacity.rows = gWorkGrid.ny;
  }
  SetMaximaFromGrid();
  ClearCutLineNumbers();
  return 1;
}

int CropWork(double minX, double minY, double maxX, double maxY) {
  const char* caption = "XYZ-Cut";
  if (!WorkExists()) return 0;
  const double p = gWorkGrid.gridPitch;
  const double ox = gWorkBox.originX, oy = gWorkBox.originY;
  // Rounds down to a node, but with a tenth of a pitch of tolerance for rounding errors. With
  // pitch 0.5 and origin 0, 1.96 gives 4.02 and so node 4, while 1.9 gives 3.9 and so node 3.
  auto index = [p](double v, double o) { return static_cast<long long>((v - o) / p + 0.1); };
  // Tested before the conversion to integers, which is undefined for NaN and infinity.
  if (!std::isfinite(minX) || !std::isfinite(minY) || !std::isfinite(maxX) ||
      !std::isfinite(maxY) || !(minX <= maxX) || !(minY <= maxY)) {
    Refuse("切り取り範囲の最小値が最大値を超えています。",
           "The crop rectangle has its minimum above its maximum.", caption);
    return 0;
  }
  // Kept as fractions because the cast truncates toward zero: a corner half a pitch before the
  // origin gives -0.4, which would pass as index 0.
  const double reachX = (minX - ox) / p + 0.1, reachY = (minY - oy) / p + 0.1;
  const long long ix0 = index(minX, ox), ix1 = index(maxX, ox);
  const long long iy0 = index(minY, oy), iy1 = index(maxY, oy);
  if (reachX < 0 || reachY < 0 || ix1 > gWorkGrid.lastColumn || iy1 > gWorkGrid.lastRow) {
    Refuse("切り取り範囲が被切削材の外に出ています。",
           "The crop rectangle reaches outside the work.", caption);
    return 0;
  }
  if (ix1 - ix0 + 1 < 2 || iy1 - iy0 + 1 < 2) {
    Refuse("切り取り範囲が狭すぎます。", "The crop rectangle is narrower than two nodes.", caption);
    return 0;
  }
  const std::int32_t nx = gWorkGrid.nx;
  const std::int32_t newNx = static_cast<std::int32_t>(ix1 - ix0 + 1);
  const std::int32_t newNy = static_cast<std::int32_t>(iy1 - iy0 + 1);
  // The view centre goes back by the distance the origin advances below. This waits until the
  // refusals are past, so a refused crop leaves the view alone.
  if (ix0 > 0) gViewState.centre[0] -= ix0 * p;
  if (iy0 > 0) gViewState.centre[1] -= iy0 * p;

  const EditSource backup = BackupEditSource();
  const float* srcH = backup.heights ? backup.heights : gWorkHeights.current;
  const std::uint8_t* srcA = backup.attributes ? backup.attributes : gWorkAttributes.current;
  float* h = gWorkHeights.current;
  std::uint8_t* a = gWorkAttributes.current;
  std::int32_t* lines = LineLayer();
  std::uint64_t to = 0;
  // Packs the kept rows together from index 0. With 10 columns, first kept column 2, first kept
  // row 1 and 5 columns kept, the rows start at 12, 22 and so on and land at 0, 5 and so on. Line
  // numbers have no backup here and move within their own array.
  for (long long row = iy0; row <= iy1; ++row) {
    const std::uint64_t from =
        static_cast<std::uint64_t>(row) * nx + static_cast<std::uint64_t>(ix0);
    // Every copy moves towards the start, so a copy within one array is safe.
    std::memmove(h + to, srcH + from, static_cast<std::size_t>(newNx) * sizeof(float));
    std::memmove(a + to, srcA + from, static_cast<std::size_t>(newNx));
    if (lines)
      std::memmove(lines + to, lines + from,
                   static_cast<std::size_t>(newNx) * sizeof(std::int32_t));
    to += static_cast<std::uint64_t>(newNx);
  }
  // The kept nodes stay where they were: the origin is the first kept node,
  // not the corner asked for, which may lie up to a pitch beside it.
  SetOrigin(ox + static_cast<double>(ix0) * p, oy + static_cast<double>(iy0) * p);
  // Only now may the counts change, since the copy above needed the old row stride. The scan for
  // the top relies on the new node count.
  SetWorkGrid(newNx, newNy, p);
  SetMaximaFromGrid();
  double top = -9999999;
  for (std::uint64_t i = 0; i < gWorkGrid.nodeCount; ++i)
    top = std::max(top, static_cast<double>(h[i]));
  gWorkBox.topZ = top;

  const XyzCutSettings& s = gXyzCutSettings;
  // Equality matters only with cutToBottom: at a top and zCut of 20, the plain clip leaves a node
  // at 20, but cutToBottom sends it to the bottom. The test needs the top just measured, which
  // stays in force when the clip is skipped.
  const bool topUnchanged = gWorkBox.topZ < s.zCut || (gWorkBox.topZ == s.zCut && !s.cutToBottom);
  if (!(topUnchanged && s.zMinimum == gWorkBox.lowestZ)) ClipWorkZ();
  return 1;
}

void ClipWorkZ() {
  if (!WorkExists()) return;
  const XyzCutSettings& s = gXyzCutSettings;
  const float c = s.zCut, m = s.zMinimum;
  // Narrowed to float so that the exact comparison with stored heights in lower can match.
  const float b = static_cast<float>(gWorkBox.bottomZ);
  float* h = gWorkHeights.current;
  std::uint8_t* a = gWorkAttributes.current;
  std::int32_t* lines = LineLayer();
  const std::uint64_t n = gWorkGrid.nodeCount;
  bool anyLeftAlone = false;
  // The lower clip applied to a height: the bottom follows to the minimum,
  // nothing stays below the minimum.
  auto lower = [&](float v) {
    if (s.bottomToMinimum && v == b) return m;
    if (v < m) return m;
    return v;
  };
  for (std::uint64_t i = 0; i < n; ++i) {
    const float v = h[i];
    if (!HasMaterial(v)) {
      anyLeftAlone = true;
      continue;
    }
    float w = v;
    // With zCut 10, zMinimum -20 and bottom -30, a node at 15 goes to -20 when cutting to the
    // bottom and to 10 otherwise. A node at exactly 10 also drops to -20 in the first case but
    // stays in the second.
    if (s.cutToBottom) {
      // A node cut to the bottom follows the bottom to its new level, so
      // that it never lies below the new bottom Z.
      if (v >= c)
        w = lower(b);
      else
        w = lower(v);
    } else {
      w = v > c ? c : lower(v);
    }
    // Only nodes whose height changes lose their attributes and line number.
    if (w == v) {
      anyLeftAlone = true;
      continue;
    }
    h[i] = w;
    a[i] = 0;
    if (lines) lines[i] = 0;
    if (gWorkMarksState == 1) gWorkMarksState = 2;
  }
  // Reached with the flag unset only if the clip changed every node; a node without material also
  // counts as left alone.
  if (!anyLeftAlone) gWorkMarksState = 0;
  gWorkBox.lowestZ = m;
  gWorkBox.bottomZ = m;
  gWorkBox.topZ = c;
}

// Mirrors by its argument, not by the direction field of the settings, which supply only the
// attribute groups to keep.
int TurnOverWork(int direction) {
  if (!WorkExists()) return 0;
  const std::int32_t nx = gWorkGrid.nx, ny = gWorkGrid.ny;
  const std::uint64_t n = gWorkGrid.nodeCount;
  float* h = gWorkHeights.current;
  std::uint8_t* a = gWorkAttributes.current;
  double highest = -999999;
  for (std::uint64_t i = 0; i < n; ++i) highest = std::max(highest, static_cast<double>(h[i]));
  // Subtracting from this level turns heights upside down and puts the old highest point 10 above
  // the bottom. With bottom -30 and highest 0 the base is -20, so 0 becomes -20 and -30 becomes
  // 10. A node without material is treated as lying at the bottom and so gets a height.
  const float base = static_cast<float>(gWorkBox.bottomZ + 10 + highest);
  const float bottom = static_cast<float>(gWorkBox.bottomZ);

  // Unlike in the other edits, this pair is the target and the current arrays are the source.
  // Mirroring in place would overwrite nodes not yet read.
  EditSource scratch = BackupEditSource();
  std::unique_ptr<float[]> ownHeights;
  std::unique_ptr<std::uint8_t[]> ownAttributes;
  if (!scratch.heights) {
    ownHeights.reset(new (std::nothrow) float[static_cast<std::size_t>(n)]);
    ownAttributes.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(n)]);
    if (!ownHeights || !ownAttributes) {
      Refuse("メモリが足りません。", "Memory over!", "Reverse Setting");
      return 0;
    }
    scratch.heights = ownHeights.get();
    scratch.attributes = ownAttributes.get();
  }
  const TurnOverSettings& s = gTurnOverSettings;
  // Collects the attribute bits that survive: paint and cut direction together give 0x01 | 0xB0 =
  // 0xB1.
  std::uint8_t keep = 0;
  if (s.keepPaint) keep |= kPaintGroup;
  if (s.keepPenColour) keep |= kPenGroup;
  if (s.keepCutDirection) keep |= kDirectionGroup;
  double top = gWorkBox.topZ;
  for (std::int32_t y = 0; y < ny; ++y) {
    for (std::int32_t x = 0; x < nx; ++x) {
      const std::uint64_t from = static_cast<std::uint64_t>(y) * nx + x;
      // Direction 2 reverses the rows; any other value reverses the columns. The counts do not
      // change, so source and target share one stride.
      const std::int32_t dx = direction == 2 ? x : nx - 1 - x;
      const std::int32_t dy = direction == 2 ? ny - 1 - y : y;
      const std::uint64_t to = static_cast<std::uint64_t>(dy) * nx + dx;
      // Where the work has no material the mould has its top surface.
      const float v = HasMaterial(h[from]) ? h[from] : bottom;
      const float d = base - v;
      scratch.heights[to] = d;
      scratch.attributes[to] = a[from] & keep;
      if (d > top) top = d;
    }
  }
  // Copied back rather than exchanged, so the current pointers stay valid and go on naming the
  // same buffers.
  std::memcpy(h, scratch.heights, static_cast<std::size_t>(n) * sizeof(float));
  std::memcpy(a, scratch.attributes, static_cast<std::size_t>(n));
  ClearCutLineNumbers();
  gWorkBox.topZ = top;
  return 1;
}

void ResetWorkEdits() {
  gWorkMoveSettings = {};
  gRotateMirrorCode = kRotate90;
  gXyzCutSettings = {};
  gTurnOverSettings = {};
}

}  // namespace korvel
