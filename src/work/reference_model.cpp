/*
 * Loads a height field from a file onto the current work grid and merges such a field into the
 * work. LoadReferenceModel allocates the destination and hands it to LoadIntoTarget, which picks a
 * reader by the path's ending. A DMF or plug-in reader fills the destination directly when the
 * model lies on the work grid, and otherwise reads into a grid of its own that ResampleModelGrid
 * carries over. gMergeLoadActive must be set before a load, as it selects both the destination and
 * the message captions. MergeModelIntoWork needs gMergeModelHeights filled for the current grid
 * beforehand.
 */
#include "work/reference_model.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "platform/compression.h"
#include "settings/ini/startup_settings.h"
#include "settings/plugins/plugin_host.h"
#include "settings/services/shell_services.h"
#include "work/dmf_file.h"
#include "work/stl_import.h"
#include "work/work_file_common.h"

namespace korvel {

int gMergeLoadActive = 0;
int gMergeMode = 1;
int gReferenceModelKind = 0;
GrowArray<float> gMergeModelHeights;
std::string gBasicModelPath;

namespace {

using LoadGetWorkSizeFn = void (*)(char* path, double maximum[3], double minimum[3], double* pitch);
using LoadLoadWorkFn = void (*)(char* path, double* pitch, std::int32_t* columns,
                                std::int32_t* rows, float* heights, std::uint8_t* attributes,
                                std::int32_t* lineNumbers);

// Rows are counted as they are finished, but the display is refreshed at most this often inside
// the row loop.
constexpr auto kProgressRefresh = std::chrono::milliseconds(100);

// The messages of the models exist in English only and stand above every
// window.
void Tell(WindowHandle owner, const std::string& text, const char* caption) {
  ShowMessageBox(owner, text.c_str(), caption, kMbOk | kMbTopmost | kMbIconWarning);
}

const char* ModelCaption() {
  return gMergeLoadActive == 1 ? "Merge Model" : "Basic Model";
}
const char* CalculationCaption() {
  return gMergeLoadActive == 1 ? "Calculation for Merge Model" : "Calculation for Basic Model";
}

// Gives null for a zero count, for a byte size beyond PTRDIFF_MAX and for a failed allocation, so
// callers need just one test. The elements are not initialised.
template <typename T>
std::unique_ptr<T[]> NewArray(std::uint64_t n) {
  if (n == 0 || n > PTRDIFF_MAX / sizeof(T)) return nullptr;
  return std::unique_ptr<T[]>(new (std::nothrow) T[static_cast<std::size_t>(n)]);
}

// Messages name the path the user gave, while reading may move to the decompressed copy. temp is
// declared before the DmfFile, so it outlives it.
int LoadDmfModel(WindowHandle owner, std::string_view path, float* target) {
  std::string shown(path);
  std::string readPath(path);
  PrivateTempDmf temp;
  if (IsCompressedWorkFile(path)) {
    if (IsCompressionApiAvailable() != 1) {
      Tell(owner, "Please run on Windows 8 or later.", "Compressed DMF?");
      return 0;
    }
    if (!temp.ok() || DecompressWorkFile(path, temp.path()) != 1) {
      Tell(owner, "The compressed model file cannot be decompressed.\n" + shown, ModelCaption());
      return 0;
    }
    readPath = temp.path();
  }
  const WorkGrid& g = gWorkGrid;
  const int match = CheckDmfMatchesWork(readPath);
  DmfFile f;
  if (!OpenDmfForRead(f, readPath)) {
    Tell(owner, "The model file cannot be opened.\n" + shown, ModelCaption());
    return 0;
  }
  double origin[3];
  std::int32_t nx = 0, ny = 0;
  if (!ReadDmfHeader(f, origin, &nx, &ny)) {
    Tell(owner, f.problem + "\n" + shown, ModelCaption());
    return 0;
  }
  double pitch = 0;
  // Only here do the heights go straight into target, which has room for the work's nodes and no
  // more; the counts are therefore compared again with the header just read.
  if (match == 0 && nx == g.nx && ny == g.ny) {
    if (!ReadDmfHeights(f, nx, ny, &pitch, target)) {
      Tell(owner, f.problem + "\n" + shown, ModelCaption());
      return 0;
    }
    return 1;
  }
  // Both counts are widened before the product: 50000 by 50000 is 2.5 billion nodes, too many for
  // 32 bits.
  auto model = NewArray<float>(static_cast<std::uint64_t>(nx) * static_cast<std::uint64_t>(ny));
  if (!model) {
    Tell(owner, "Memory over!", CalculationCaption());
    return 0;
  }
  BeginProgress(owner, 1, static_cast<std::int64_t>(g.nodeCount), "", "Set Z-Value", "Set Z-Value");
  int ok = ReadDmfHeights(f, nx, ny, &pitch, model.get());
  if (!ok) {
    HideProgress();
    Tell(owner, f.problem + "\n" + shown, ModelCaption());
    return 0;
  }
  // Must follow ReadDmfHeights, which receives pitch to fill in; a pitch still at 0 is refused
  // here.
  ok = ResampleModelGrid(nx, ny, origin[0], origin[1], pitch, model.get(), g.nx, g.ny,
                         gWorkBox.originX, gWorkBox.originY, g.gridPitch, target);
  HideProgress();
  if (!ok) Tell(owner, "The model cannot be fitted to the work grid.\n" + shown, ModelCaption());
  return ok;
}

int LoadPluginModel(WindowHandle owner, std::string_view path, int slotIndex, float* target) {
  const PluginSlot& slot = gPluginTable.families[kPluginLoad].slots[slotIndex];
  auto getSize = PluginEntryAs<LoadGetWorkSizeFn>(slot.entries[kLoadGetWorkSize]);
  auto load = PluginEntryAs<LoadLoadWorkFn>(slot.entries[kLoadLoadWork]);
  std::string shown(path);
  if (!getSize || !load) {
    Tell(owner, "The plug-in cannot load a model.\n" + shown, ModelCaption());
    return 0;
  }
  // The plug-in takes a writable, null-terminated char pointer, and a string_view offers neither,
  // so it gets its own copy.
  std::vector<char> name(path.begin(), path.end());
  name.push_back('\0');
  double maximum[3] = {0, 0, 0}, minimum[3] = {0, 0, 0};
  double pitch = 0;
  getSize(name.data(), maximum, minimum, &pitch);
  const WorkGrid& g = gWorkGrid;
  if (pitch == 0) pitch = g.gridPitch;
  // Nodes are one more than steps, and the further half rounds to nearest when the cast truncates.
  // A width of 10 at pitch 0.5 gives 21.5 and so 21 columns; 9.9999 gives 21.4998 and still 21.
  const double spanX = (maximum[0] - minimum[0]) / pitch + 1.5;
  const double spanY = (maximum[1] - minimum[1]) / pitch + 1.5;
  if (!(pitch > 0) || !std::isfinite(pitch) || !std::isfinite(spanX) || !std::isfinite(spanY) ||
      !std::isfinite(minimum[0]) || !std::isfinite(minimum[1])) {
    Tell(owner, "The plug-in gave no usable model grid.\n" + shown, ModelCaption());
    return 0;
  }
  // Tested before the casts below, because converting a double too large for the integer type is
  // undefined.
  if (spanX > INT32_MAX || spanY > INT32_MAX) {
    Tell(owner, "Memory over!", CalculationCaption());
    return 0;
  }
  std::int32_t columns = std::max<std::int32_t>(2, static_cast<std::int32_t>(spanX));
  std::int32_t rows = std::max<std::int32_t>(2, static_cast<std::int32_t>(spanY));
  const std::uint64_t n = static_cast<std::uint64_t>(columns) * static_cast<std::uint64_t>(rows);
  // The comparison is exact on purpose of node-for-node filling: the slightest difference in
  // pitch, box or counts sends the model through resampling instead.
  const bool onGrid = pitch == g.gridPitch && minimum[0] == gWorkBox.originX &&
                      minimum[1] == gWorkBox.originY && maximum[0] == gWorkBox.maxX &&
                      maximum[1] == gWorkBox.maxY && columns == g.nx && rows == g.ny;
  // Takes the attribute bytes the plug-in writes, one per node; they are dropped on return.
  auto scratch = NewArray<std::uint8_t>(n);
  std::unique_ptr<float[]> model;
  if (!onGrid) model = NewArray<float>(n);
  if (!scratch || (!onGrid && !model)) {
    Tell(owner, "Memory over!", CalculationCaption());
    return 0;
  }
  std::int32_t givenColumns = columns, givenRows = rows;
  load(name.data(), &pitch, &givenColumns, &givenRows, onGrid ? target : model.get(), scratch.get(),
       nullptr);
  if (onGrid) return 1;
  // A plug-in may report the counts it filled; more than were asked for
  // cannot be taken.
  if (givenColumns >= 2 && givenRows >= 2 &&
      static_cast<std::uint64_t>(givenColumns) * static_cast<std::uint64_t>(givenRows) <= n) {
    // The limit is on the product, so a report of 50 by 100 is accepted where 100 by 50 was asked
    // for. The reported columns then become the row stride for resampling.
    columns = givenColumns;
    rows = givenRows;
  }
  BeginProgress(owner, 1, static_cast<std::int64_t>(g.nodeCount), "", "Set Z-Value", "Set Z-Value");
  const int ok = ResampleModelGrid(columns, rows, minimum[0], minimum[1], pitch, model.get(), g.nx,
                                   g.ny, gWorkBox.originX, gWorkBox.originY, g.gridPitch, target);
  HideProgress();
  if (!ok) Tell(owner, "The model cannot be fitted to the work grid.\n" + shown, ModelCaption());
  return ok;
}

// DMF and STL are tested first, so a plug-in claiming either ending is not reached. The kind is
// set before reading and stays set if the read fails: it tells which reader was chosen, not that a
// model is loaded.
int LoadIntoTarget(WindowHandle owner, std::string_view path, float* target) {
  gReferenceModelKind = 0;
  const std::string shown(path);
  if (EndsWithNoCase(path, "DMF")) {
    gReferenceModelKind = 1;
    return LoadDmfModel(owner, path, target);
  }
  if (EndsWithNoCase(path, "STL")) {
    const int kind = DetectStlType(path);
    if (kind == 0) {
      Tell(owner, "The model file is no STL file, or it cannot be opened.\n" + shown,
           ModelCaption());
      return 0;
    }
    gReferenceModelKind = kind;
    if (CalcModelZFromStl(owner, target, kind, path, gMergeLoadActive) != 1) {
      Tell(owner, "The model file cannot be read.\n" + shown, ModelCaption());
      return 0;
    }
    return 1;
  }
  const PluginFamilySlots& loaders = gPluginTable.families[kPluginLoad];
  // The first matching slot wins, and the bound keeps the index inside the slot array whatever
  // count says.
  for (int s = 0; s < std::min(loaders.count, kPluginSlots); ++s) {
    const PluginSlot& slot = loaders.slots[s];
    if (MatchesPluginExtension(slot.handle, path, slot.suffix)) {
      gReferenceModelKind = 6 + s;
      return LoadPluginModel(owner, path, s, target);
    }
  }
  Tell(owner, "The model file is of no kind that can be read.\n" + shown, ModelCaption());
  return 0;
}

}  // namespace

int LoadReferenceModel(WindowHandle owner, std::string_view path, GrowArray<float>* target) {
  const bool merge = gMergeLoadActive == 1;
  GrowArray<float>* place = merge ? target : &gBasicModelGrid.heights;
  // Returns without a message when there is no destination or no work grid to fit the model to.
  if (!place || gWorkGrid.nodeCount == 0) return 0;
  if (merge) {
    if (!place->Allocate(gWorkGrid.nodeCount)) {
      Tell(owner, "Memory over!", "Merge Model");
      return 0;
    }
  } else if (!AllocateBasicModelGrid()) {
    Tell(owner, "Memory over!", "Basic Model");
    return 0;
  }
  // A failed reader may leave the array partly filled, so it is released below rather than kept as
  // a model.
  if (LoadIntoTarget(owner, path, place->data.get()) == 1) return 1;
  if (merge) {
    place->Release();
  } else {
    FreeBasicModelGrid();
  }
  return 0;
}

int ResampleModelGrid(std::int32_t modelColumns, std::int32_t modelRows, double modelOriginX,
                      double modelOriginY, double modelPitch, const float* modelHeights,
                      std::int32_t workColumns, std::int32_t workRows, double workOriginX,
                      double workOriginY, double workPitch, float* output) {
  // The cell search needs a cell: two columns and two rows at least.
  if (modelColumns < 2 || modelRows < 2 || !(modelPitch > 0) || !std::isfinite(modelPitch) ||
      !modelHeights || !output || workColumns <= 0 || workRows <= 0 || !std::isfinite(workPitch))
    return 0;
  const std::uint64_t workNodes =
      static_cast<std::uint64_t>(workColumns) * static_cast<std::uint64_t>(workRows);
  std::fill(output, output + workNodes, kNoMaterial);
  const double mp = modelPitch;
  const double mx0 = modelOriginX, my0 = modelOriginY;
  const double mx1 = mx0 + (modelColumns - 1) * mp, my1 = my0 + (modelRows - 1) * mp;
  const std::uint64_t mnx = static_cast<std::uint64_t>(modelColumns);
  auto lastShown = std::chrono::steady_clock::now();
  for (std::int32_t j = 0; j < workRows; ++j) {
    const double y = workOriginY + j * workPitch;
    // Skips rows off the model, which keep the fill value, and keeps the cast below in range.
    // Skipped rows add no progress, so the count can end below its total.
    if (!(y >= my0 && y <= my1)) continue;
    std::int32_t r = static_cast<std::int32_t>((y - my0) / mp);
    // A row exactly on the model's far edge has no cell above it and uses the last one. With 5
    // rows at pitch 2 from 0, y = 8 gives r = 4, clamped to 3, and dy becomes 2.
    r = std::clamp(r, 0, modelRows - 2);
    const double dy = y - (my0 + r * mp);
    const float* m0 = modelHeights + static_cast<std::uint64_t>(r) * mnx;
    const float* m1 = m0 + mnx;
    float* out = output + static_cast<std::uint64_t>(j) * static_cast<std::uint64_t>(workColumns);
    for (std::int32_t i = 0; i < workColumns; ++i) {
      const double x = workOriginX + i * workPitch;
      if (!(x >= mx0 && x <= mx1)) continue;
      std::int32_t c = static_cast<std::int32_t>((x - mx0) / mp);
      c = std::clamp(c, 0, modelColumns - 2);
      const double dx = x - (mx0 + c * mp);
      // The diagonal from (c + 1, r) to (c, r + 1) splits the cell. With pitch 2 and heights 10 at
      // the near corner, 14 across and 12 up, dx = 0.5 and dy = 1 give 10 + (4 * 0.5 + 2 * 1) / 2
      // = 12.
      if (dx + dy <= mp) {
        const float base = m0[c];
        const float ex = m0[c + 1] - base, ey = m1[c] - base;
        out[i] = base + static_cast<float>(
                            (static_cast<double>(ex) * dx + static_cast<double>(ey) * dy) / mp);
      } else {
        // Measured back from the far corner, so the offsets are negative. If that corner is 20 in
        // the same cell, dx = 1.5 and dy = 1 give 20 + (-0.5 * 8 - 1 * 6) / 2 = 15. On the
        // diagonal both triangles give the same height, so the surface has no step there.
        const float base = m1[c + 1];
        const float ex = base - m1[c], ey = base - m0[c + 1];
        out[i] = base + static_cast<float>(((x - (mx0 + (c + 1) * mp)) * static_cast<double>(ex) +
                                            (y - (my0 + (r + 1) * mp)) * static_cast<double>(ey)) /
                                           mp);
      }
    }
    AddMainProgress(workColumns);
    const auto now = std::chrono::steady_clock::now();
    if (now - lastShown >= kProgressRefresh) {
      UpdateProgress(0);
      lastShown = now;
    }
  }
  // Shows the rows counted since the last timed refresh.
  UpdateProgress(0);
  return 1;
}

void MergeModelIntoWork(int mode) {
  float* w = gWorkHeights.current;
  std::uint8_t* a = gWorkAttributes.current;
  const float* m = gMergeModelHeights.data.get();
  const std::uint64_t n = gWorkGrid.nodeCount;
  // A merge array shorter than the work grid would be read past its end, so nothing is merged
  // then.
  if (!w || !a || !m || gMergeModelHeights.count < n) return;
  std::int32_t* lines =
      (gDmfSettings.workDataLevel.keepLineNumbers && gCutLineNumbers.buffer.exists())
          ? gCutLineNumbers.data()
          : nullptr;
  // The work state changes only when a node is really taken; a merge without effect leaves it
  // alone.
  auto take = [&](std::uint64_t i) {
    w[i] = m[i];
    a[i] = 0;
    if (lines) lines[i] = 0;
    gWorkState = kChangedWork;
  };
  if (mode >= 1) {
    for (std::uint64_t i = 0; i < n; ++i) {
      if (m[i] > w[i]) {
        take(i);
        // Heights only rise in this mode, so comparing each taken node is enough to keep the top
        // right.
        if (w[i] > gWorkBox.topZ) gWorkBox.topZ = w[i];
      }
    }
  } else {
    const double bottom = gWorkBox.bottomZ;
    for (std::uint64_t i = 0; i < n; ++i) {
      // The bottom test also leaves out nodes the model does not cover, which hold -100000, as
      // long as the bottom lies above that.
      if (w[i] > m[i] && m[i] >= bottom) take(i);
    }
    // Lowering can remove the highest node, so the top is searched afresh. Work heights 5, 9, 4
    // against model heights 7, 6, 8 become 5, 6, 4, and the top falls from 9 to 6.
    double top = -999999;
    for (std::uint64_t i = 0; i < n; ++i) top = std::max(top, static_cast<double>(w[i]));
    gWorkBox.topZ = top;
  }
  gWorkDefinitionBox.maxZ = gWorkBox.topZ;
}

// Drops the merge heights and the basic model's path; the heights in gBasicModelGrid are not
// touched here.
void ResetReferenceModels() {
  gMergeLoadActive = 0;
  gMergeMode = 1;
  gReferenceModelKind = 0;
  gMergeModelHeights.Release();
  gBasicModelPath.clear();
}

}  // namespace korvel
