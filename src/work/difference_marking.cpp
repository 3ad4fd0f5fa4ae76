/*
 * Compares the work's heights with the basic model's, node by node, and marks, widens, measures or
 * draws the differences. Marking takes one of two paths: a plain height comparison finishes inside
 * PaintDifferences, while the normal direction first has the offset workers build an offset
 * surface, and FinishDifferencePaint must then be called to wait for them and mark against it.
 * Both paths end in the same marking rule, which sets attribute bits and, if allocated, a per-node
 * mark array that DilateDifferenceMarks later grows from. Measuring at the cursor uses the model
 * in memory or, failing that, reads rows from its file, and both feed one nearest-point search.
 */
#include "work/difference_marking.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "platform/compression.h"
#include "settings/ini/define_settings.h"
#include "settings/services/view_services.h"
#include "settings/tools/active_tool.h"
#include "work/dmf_file.h"
#include "work/reference_model.h"
#include "work/work_file_common.h"
#include "work/work_model.h"
#include "work/work_offset.h"

namespace korvel {

// One entry per work node, 1 where the last painting found a difference. It is empty until
// AllocateDifferenceMarks runs; painting still works then, but DilateDifferenceMarks has no
// sources and does nothing.
std::vector<std::int32_t> gDifferenceMarkedNodes;
int gDifferenceLinesState = 0;

namespace {

constexpr std::uint8_t kPenBits = 0x4E;

// DifferenceOffsetModel: the copy of the basic model the workers read and
// the offset result they write.
struct DifferenceOffsetModel {
  std::vector<float> source;
  std::vector<float> result;
  // Set from the start of a normal-direction painting until FinishDifferencePaint takes the
  // result. The workers hold raw pointers into the two vectors, so neither may be resized or
  // replaced while they run.
  int pending = 0;
};
DifferenceOffsetModel gDifferenceOffsetModel;

// Pens outside 1 to 15 fall back to pen 1, which also keeps the index into kPenCodeTable in range.
int ValidPen(int pen) {
  return pen >= 1 && pen <= 15 ? pen : 1;
}

// The whole pen field is compared, since a pen is a combination of these bits and testing a single
// bit would confuse pens.
bool CarriesPen(std::uint8_t a, int pen) {
  return (a & kPenBits) == kPenCodeTable[pen];
}

// The old pen is cleared before the new code goes in, because ORing two codes could produce a
// third pen. Attribute bits outside the field survive: 0xFF keeps 0xB1.
std::uint8_t WithPen(std::uint8_t a, int pen) {
  return static_cast<std::uint8_t>((a & ~kPenBits) | kPenCodeTable[pen]);
}

bool WorkReady() {
  return gWorkState > kNoWork && gWorkHeights.current && gWorkAttributes.current &&
         gWorkGrid.nodeCount > 0;
}

// Model heights are read with work node indices, so the two node counts must agree.
bool BasicModelReady() {
  return gBasicModelGrid.heights.data && gBasicModelGrid.cellCount == gWorkGrid.nodeCount;
}

// The reference is the model itself for a height comparison, or the finished offset surface for
// the normal direction. Nodes where it has no material are skipped entirely, so their marks are
// neither set nor cleared.
void ApplyMarkingRule(const float* reference) {
  const DifferenceSettings& s = gDifferenceSettings;
  const float* w = gWorkHeights.current;
  std::uint8_t* a = gWorkAttributes.current;
  const std::uint64_t n = gWorkGrid.nodeCount;
  const bool plus = s.side == 1;
  const bool normal = s.direction == 1;
  const bool byPen = s.markByPen != 0;
  const int pen = ValidPen(s.pen);
  // An array that is missing or sized for a smaller grid is left alone, and only the attributes
  // are marked.
  const bool marks = gDifferenceMarkedNodes.size() >= n;
  for (std::uint64_t i = 0; i < n; ++i) {
    const float r = reference[i];
    if (r == kNoMaterial) continue;
    bool hit;
    if (normal) {
      // The margin is already in the offset surface here, so the heights are compared directly.
      hit = plus ? w[i] > r : r > w[i];
    } else {
      // The comparison is strict and the margin is applied vertically. With side 1, margin 0.1 and
      // model 5.0, work at 5.2 is marked (5.1 > 5.0) and work at 5.05 is not. On the other side,
      // work at 4.8 is marked because 5.0 > 4.9.
      hit = plus ? static_cast<double>(w[i]) - s.margin > r
                 : static_cast<double>(r) > static_cast<double>(w[i]) + s.margin;
    }
    if (hit) {
      a[i] = byPen ? WithPen(a[i], pen) : static_cast<std::uint8_t>(a[i] | kAttrPaint);
      gWorkMarksState = 2;
      gWorkState = kChangedWork;
      if (marks) gDifferenceMarkedNodes[i] = 1;
    } else if (s.clearUnmarked == 1) {
      if (!byPen) {
        // With clearUnmarked set, nodes that no longer differ lose the mark of the chosen kind. In
        // pen mode only the chosen pen is removed, so nodes carrying another pen keep it.
        a[i] = static_cast<std::uint8_t>(a[i] & ~kAttrPaint);
      } else if (CarriesPen(a[i], pen)) {
        a[i] = static_cast<std::uint8_t>(a[i] & ~kPenBits);
      }
    }
  }
}

// Marks every node within the radius, in plan and in space, of each source.
template <typename IsSource>
void GrowMarks(IsSource isSource, int pen, double radius) {
  const double p = gWorkGrid.gridPitch;
  const std::int32_t nx = gWorkGrid.nx, ny = gWorkGrid.ny;
  const float* z = gWorkHeights.current;
  std::uint8_t* a = gWorkAttributes.current;
  if (!(radius > 0) || !(p > 0)) return;
  const double r2 = radius * radius;
  const double reach = radius / p;
  // Half width of the search window in nodes. The comparison with the grid size comes before the
  // cast, so a huge radius cannot overflow the integer. The minimum of 1 marks nothing extra,
  // because the distance tests below still decide.
  const std::int32_t f = std::max<std::int32_t>(1, reach < static_cast<double>(std::max(nx, ny))
                                                       ? static_cast<std::int32_t>(reach)
                                                       : std::max(nx, ny));
  const bool paint = pen == kPaintMark;
  const int markPen = paint ? 0 : ValidPen(pen);
  for (std::int32_t j = 0; j < ny; ++j) {
    for (std::int32_t k = 0; k < nx; ++k) {
      const std::uint64_t at = static_cast<std::uint64_t>(j) * nx + k;
      if (!isSource(at)) continue;
      const float zs = z[at];
      for (std::int32_t l = std::max(0, j - f); l <= std::min(ny - 1, j + f); ++l) {
        for (std::int32_t m = std::max(0, k - f); m <= std::min(nx - 1, k + f); ++m) {
          // Squared plan distance is tested first, then the height difference is added. With pitch
          // 0.5 and radius 1.2 the window is 2 nodes each way; a node 2 columns and 1 row off has
          // 1.25 against 1.44, so it is marked only if its height is within about 0.43 of the
          // source's.
          const double h = static_cast<double>((m - k) * (m - k) + (l - j) * (l - j)) * p * p;
          if (h > r2) continue;
          const std::uint64_t to = static_cast<std::uint64_t>(l) * nx + m;
          const double dz = static_cast<double>(z[to] - zs);
          if (dz * dz + h > r2) continue;
          a[to] = paint ? static_cast<std::uint8_t>(a[to] | kAttrPaint) : WithPen(a[to], markPen);
        }
      }
    }
  }
}

// The search of the measurement over a model given by an accessor.
template <typename Model>
int MeasureNear(Model model, int ix, int iy, float work, float g, float* heightDifference,
                float* distance, double nearest[3]) {
  const double p = gWorkGrid.gridPitch;
  const float d = work - g;
  *heightDifference = d;
  // Within one pitch the grid is too coarse for a search to improve on the vertical difference, so
  // that is the distance. The model accessor is not called on this path, which MeasureFromFile
  // relies on.
  if (std::fabs(d) <= p) {
    if (std::fabs(d) < 0.000001f) {
      *heightDifference = 0;
      *distance = 0;
    } else {
      *distance = d;
    }
    return 0;
  }
  // The search starts from the vertical distance at the cursor's own node. If nothing is nearer,
  // nearest keeps the foot point the caller put there.
  float best = std::fabs(d);
  // A node farther off in plan than |d| cannot beat the starting distance, which bounds the
  // window. With d = 2 and pitch 0.5 that is 4 nodes each way.
  const int n = static_cast<int>(std::ceil(std::fabs(d) / p));
  const int nx = gWorkGrid.nx, ny = gWorkGrid.ny;
  for (int r = std::max(0, iy - n); r <= std::min(ny - 1, iy + n); ++r) {
    for (int c = std::max(0, ix - n); c <= std::min(nx - 1, ix + n); ++c) {
      const float mc = model(c, r);
      const double plan = static_cast<double>((c - ix) * (c - ix) + (r - iy) * (r - iy)) * p * p;
      double candidate;
      float z;
      // Where the neighbour's model height lies on the same side of the work as at the cursor, the
      // distance runs to that model node. With d = 2, pitch 0.5 and a model 0.1 below the work one
      // column away, it is sqrt(0.25 + 0.01), about 0.51.
      if ((mc <= work && d >= 0) || (mc > work && d < 0)) {
        const float dz = work - mc;
        candidate = std::sqrt(plan + static_cast<double>(dz * dz));
        z = mc;
      } else {
        // Here the model crosses the work's height between the cursor and this node, so its
        // surface is met level with the work and only the plan distance counts.
        candidate = std::sqrt(plan);
        z = work;
      }
      if (candidate < best) {
        best = static_cast<float>(candidate);
        nearest[0] = c * p;
        nearest[1] = r * p;
        nearest[2] = z;
      }
    }
  }
  *distance = d < 0 ? -best : best;
  return 0;
}

bool CursorOnGrid(int* ix, int* iy) {
  GetCursorNode(ix, iy);
  return *ix >= 0 && *iy >= 0 && *ix < gWorkGrid.nx && *iy < gWorkGrid.ny &&
         gWorkHeights.current != nullptr;
}

void SetPoint(double out[3], double x, double y, double z) {
  out[0] = x;
  out[1] = y;
  out[2] = z;
}

// The model rows a file measurement reads, one at a time, in order.
bool ReadModelRow(DmfFile& f, std::int32_t row, std::vector<float>& out) {
  const DmfLayout& l = f.layout;
  const std::size_t nx = static_cast<std::size_t>(l.nx);
  std::vector<std::uint8_t> bytes(nx * 4);
  const off_t at = static_cast<off_t>(kDmfHeaderSize + static_cast<std::uint64_t>(row) * nx * 4);
  if (fseeko(f.stream.get(), at, SEEK_SET) != 0) return false;
  if (std::fread(bytes.data(), 1, bytes.size(), f.stream.get()) != bytes.size()) return false;
  out.resize(nx);
  const bool scaled = l.scale != 0;
  const float scale = gDmfFileState.heightScale;
  for (std::size_t i = 0; i < nx; ++i) {
    out[i] = scaled ? DecodeDmfHeight(GetLeInt32(bytes.data() + 4 * i), scale)
                    : GetLeFloat(bytes.data() + 4 * i);
  }
  return true;
}

// Returns 0 when measured, 2 when the model has no material under the cursor, and 1 when the
// cursor or file cannot be used; a nonzero result of the match check is passed on as it is. The
// distance is written only on 0.
int MeasureFromFile(float* heightDifference, float* distance, double foot[3], double nearest[3]) {
  int ix, iy;
  *heightDifference = 0;
  if (!CursorOnGrid(&ix, &iy)) return 1;
  const std::string& path = gBasicModelPath;
  // Only a plain DMF can be read row by row; any other model must be loaded
  // into memory first.
  if (!EndsWithNoCase(path, "DMF") || IsCompressedWorkFile(path)) return 1;
  const int match = CheckDmfMatchesWork(path);
  if (match != 0) return match;
  DmfFile f;
  if (!OpenDmfForRead(f, path)) return 1;
  double origin[3];
  std::int32_t nx = 0, ny = 0;
  if (!ReadDmfHeader(f, origin, &nx, &ny)) return 1;
  const DmfLayout& l = f.layout;
  gDmfFileState.heightsScaled = l.scale != 0 ? 1 : 0;
  if (l.scale != 0) gDmfFileState.heightScale = static_cast<float>(l.scale);
  const double p = gWorkGrid.gridPitch;
  const std::uint64_t at = static_cast<std::uint64_t>(iy) * gWorkGrid.nx + ix;
  const float work = gWorkHeights.current[at];
  // A flat model is read as a single height that holds for the whole grid, so the nearest point is
  // straight above or below the cursor.
  if (l.flatFlag == 1) {
    std::vector<float> row;
    std::uint8_t v[4];
    if (fseeko(f.stream.get(), static_cast<off_t>(kDmfHeaderSize), SEEK_SET) != 0 ||
        std::fread(v, 1, 4, f.stream.get()) != 4)
      return 1;
    const float g =
        l.scale != 0 ? DecodeDmfHeight(GetLeInt32(v), gDmfFileState.heightScale) : GetLeFloat(v);
    if (g == kNoMaterial) return 2;
    SetPoint(foot, ix * p, iy * p, g);
    SetPoint(nearest, ix * p, iy * p, g);
    *heightDifference = work - g;
    *distance = work - g;
    return 0;
  }
  std::vector<float> cursorRow;
  if (!ReadModelRow(f, iy, cursorRow)) return 1;
  const float g = cursorRow[ix];
  if (g == kNoMaterial) return 2;
  SetPoint(foot, ix * p, iy * p, g);
  SetPoint(nearest, ix * p, iy * p, g);
  // The window's rows, read once each.
  const int n = static_cast<int>(std::ceil(std::fabs(work - g) / p));
  const int first = std::max(0, iy - n), last = std::min(gWorkGrid.ny - 1, iy + n);
  std::vector<std::vector<float>> rows;
  // Uses the same limit as MeasureNear: at or below one pitch no rows are loaded, and the search
  // returns before it would ask for one.
  if (std::fabs(work - g) > p) {
    rows.resize(static_cast<std::size_t>(last - first + 1));
    for (int r = first; r <= last; ++r) {
      if (!ReadModelRow(f, r, rows[static_cast<std::size_t>(r - first)])) return 1;
    }
  }
  auto model = [&](int c, int r) { return rows[static_cast<std::size_t>(r - first)][c]; };
  return MeasureNear(model, ix, iy, work, g, heightDifference, distance, nearest);
}

}  // namespace

int AllocateDifferenceMarks() {
  try {
    gDifferenceMarkedNodes.assign(static_cast<std::size_t>(gWorkGrid.nodeCount), 0);
  } catch (const std::bad_alloc&) {
    gDifferenceMarkedNodes.clear();
    return 0;
  }
  return 1;
}

void FreeDifferenceMarks() {
  // Swapping with an empty vector releases the memory, which clear() would keep as capacity.
  std::vector<std::int32_t>().swap(gDifferenceMarkedNodes);
}

// Returns 1 when the marks are set, 2 when FinishDifferencePaint must still be called, 0 when
// nothing was started, and -9 when memory or the workers fail. A painting that is still pending
// blocks a new one, since its buffers are in use.
int PaintDifferences() {
  if (!WorkReady() || !BasicModelReady()) return 0;
  if (gDifferenceOffsetModel.pending) return 0;
  std::fill(gDifferenceMarkedNodes.begin(), gDifferenceMarkedNodes.end(), 0);
  const DifferenceSettings& s = gDifferenceSettings;
  const float* model = gBasicModelGrid.heights.data.get();
  if (s.direction != 1) {
    ApplyMarkingRule(model);
    return 1;
  }
  const std::size_t n = static_cast<std::size_t>(gWorkGrid.nodeCount);
  DifferenceOffsetModel& o = gDifferenceOffsetModel;
  try {
    o.source.assign(model, model + n);
    // The result starts as a copy of the model, so a zero margin can use it without running any
    // workers.
    o.result.assign(model, model + n);
  } catch (const std::bad_alloc&) {
    o = DifferenceOffsetModel{};
    return -9;
  }
  const float margin = static_cast<float>(s.margin);
  const float radius = s.side == 1 ? margin : -margin;
  if (radius == 0) {
    // No margin: the model itself is the offset surface.
    o.pending = 1;
    return 2;
  }
  const int r =
      StartOffsetWorkersWithDirection(o.source.data(), radius, o.result.data(), kOffsetNormal);
  if (r != 1) {
    o = DifferenceOffsetModel{};
    return r == 0 ? 0 : -9;
  }
  o.pending = 1;
  return 2;
}

void FinishDifferencePaint() {
  DifferenceOffsetModel& o = gDifferenceOffsetModel;
  if (!o.pending) return;
  // The wait must come before the result is read or the buffers are released, because the workers
  // write into them.
  WaitForOffsetWorkers();
  FreeOffsetKernel();
  // The work may have changed since the painting began, so a result of another size is dropped
  // without marking.
  if (WorkReady() && o.result.size() == gWorkGrid.nodeCount) ApplyMarkingRule(o.result.data());
  o = DifferenceOffsetModel{};
}

int DifferencePaintPending() {
  return gDifferenceOffsetModel.pending;
}

// Returns 1 even when there is nothing to grow from. The sources are in their own array, so nodes
// marked on the way do not spread further.
int DilateDifferenceMarks(int pen, double radius) {
  if (!WorkReady() || gDifferenceMarkedNodes.size() < gWorkGrid.nodeCount) return 1;
  const std::int32_t* marked = gDifferenceMarkedNodes.data();
  GrowMarks([marked](std::uint64_t i) { return marked[i] != 0; }, pen, radius);
  return 1;
}

int DilateMarks(int pen, double radius) {
  if (!WorkReady()) return 1;
  const std::size_t n = static_cast<std::size_t>(gWorkGrid.nodeCount);
  std::vector<std::uint8_t> copy;
  try {
    // GrowMarks writes the live attributes while it looks for sources. Reading those from a copy
    // stops freshly marked nodes from becoming sources and carrying the mark across the grid.
    copy.assign(gWorkAttributes.current, gWorkAttributes.current + n);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  const std::uint8_t* c = copy.data();
  if (pen == kPaintMark) {
    GrowMarks([c](std::uint64_t i) { return (c[i] & kAttrPaint) != 0; }, pen, radius);
  } else {
    const int p = ValidPen(pen);
    GrowMarks([c, p](std::uint64_t i) { return CarriesPen(c[i], p); }, pen, radius);
  }
  return 1;
}

int MeasureDifferenceInMemory(float* heightDifference, float* distance, double foot[3],
                              double nearest[3]) {
  int ix, iy;
  *heightDifference = 0;
  if (!CursorOnGrid(&ix, &iy) || !BasicModelReady()) return 1;
  const float* m = gBasicModelGrid.heights.data.get();
  const std::int32_t nx = gWorkGrid.nx;
  const std::uint64_t at = static_cast<std::uint64_t>(iy) * nx + ix;
  const float g = m[at];
  if (g == kNoMaterial) return 2;
  const double p = gWorkGrid.gridPitch;
  SetPoint(foot, ix * p, iy * p, g);
  SetPoint(nearest, ix * p, iy * p, g);
  const float work = gWorkHeights.current[at];
  // Untouched work gets the plain height difference, without the nearest-point search.
  if (gWorkState == kUntouchedWork) {
    *heightDifference = work - g;
    *distance = work - g;
    return 0;
  }
  auto model = [m, nx](int c, int r) { return m[static_cast<std::uint64_t>(r) * nx + c]; };
  return MeasureNear(model, ix, iy, work, g, heightDifference, distance, nearest);
}

int MeasureDifferenceAtCursor(float* heightDifference, float* distance, double foot[3],
                              double nearest[3]) {
  if (gBasicModelGrid.heights.data)
    return MeasureDifferenceInMemory(heightDifference, distance, foot, nearest);
  return MeasureFromFile(heightDifference, distance, foot, nearest);
}

// A negative side shows only nodes where the model is higher, a positive side only those where the
// work is higher, and 0 shows both. Each line joins the two heights at one node.
int DrawDifferenceLines(void* dc, int side) {
  if (!WorkReady() || !BasicModelReady()) return 0;
  SelectViewClipRegion(dc);
  const DisplayGrid& v = gDisplayGrid;
  const int t = std::max(v.step, 1);
  const std::int32_t nx = gWorkGrid.nx, ny = gWorkGrid.ny;
  const double p = gWorkGrid.gridPitch;
  const float* m = gBasicModelGrid.heights.data.get();
  const float* w = gWorkHeights.current;
  int selected = -1;
  int nextRow = 0;
  for (std::int32_t iy = 0; iy < ny; ++iy) {
    // Every t-th row is drawn, plus the last one so the edge shows: 10 rows with step 4 give 0, 4,
    // 8 and 9. The counter advances before the visibility test, so the pattern stays tied to row 0
    // when the view moves. Columns work the same way.
    if (iy != nextRow && iy != ny - 1) continue;
    if (iy == nextRow) nextRow += t;
    if (iy < v.minRow || iy > v.maxRow) continue;
    int nextColumn = 0;
    for (std::int32_t ix = 0; ix < nx; ++ix) {
      if (ix != nextColumn && ix != nx - 1) continue;
      if (ix == nextColumn) nextColumn += t;
      if (ix < v.minColumn || ix > v.maxColumn) continue;
      const std::uint64_t at = static_cast<std::uint64_t>(iy) * nx + ix;
      const float model = m[at], work = w[at];
      // A node without a difference draws nothing; the next shown node is
      // still drawn.
      if (model == kNoMaterial || model == work) continue;
      int plus;
      if (model > work && side <= 0) {
        plus = 0;
      } else if (work > model && side >= 0) {
        plus = 1;
      } else {
        continue;
      }
      // The pen is selected only when the sign changes; starting at -1 makes the first line select
      // one.
      if (plus != selected) {
        SelectDifferencePen(dc, plus);
        selected = plus;
      }
      std::int16_t xs[2], ys[2];
      ProjectToScreen(ix * p, iy * p, model, &xs[0], &ys[0]);
      ProjectToScreen(ix * p, iy * p, work, &xs[1], &ys[1]);
      DrawDifferenceLine(dc, xs, ys);
    }
  }
  return 0;
}

void ResetDifferenceMarking() {
  FreeDifferenceMarks();
  gDifferenceOffsetModel = DifferenceOffsetModel{};
  gDifferenceLinesState = 0;
}

}  // namespace korvel
