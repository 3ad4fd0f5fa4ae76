/*
 * Keeps a second copy of the work beside the current one and exchanges the two, and also sets the
 * pitch and coarsens the grid. Heights and attributes each have two buffers, with a current
 * pointer into one of them; the other holds the backup. gWorkBackupState describes the grid and
 * placement belonging to that other buffer, so state and contents have to change together.
 * SaveWorkBackup must run before a change for SwapWorkBackup to bring the earlier work back, and a
 * second swap undoes the first.
 */
#include "work/work_backup.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "settings/ini/define_settings.h"
#include "settings/ini/startup_settings.h"
#include "settings/services/nc_shared.h"
#include "settings/services/run_state.h"
#include "settings/services/view_services.h"
#include "work/auto_pitch.h"
#include "work/work_model.h"

namespace korvel {

WorkBackupState gWorkBackupState;

namespace {

// Both buffers of both kinds must hold n nodes, because either one may be the source or the target
// of a copy.
bool BackupsKept(std::uint64_t n) {
  if (!gDmfSettings.workDataLevel.keepBackup || n == 0) return false;
  const WorkHeights& h = gWorkHeights;
  const WorkAttributes& a = gWorkAttributes;
  if (!h.current || !a.current) return false;
  return h.bufferA.exists() && h.bufferB.exists() && a.bufferA.exists() && a.bufferB.exists() &&
         h.bufferA.count() >= n && h.bufferB.count() >= n && a.bufferA.count() >= n &&
         a.bufferB.count() >= n;
}

// Any pointer other than the start of a yields a, so current has to be the start of one of the two
// buffers.
template <typename T>
T* OtherBuffer(T* current, const NodeArray<T>& a, const NodeArray<T>& b) {
  return current == a.data() ? b.data() : a.data();
}

// The fields gathered here must match those MakeCurrent puts back; one missing from either side
// would stay behind when the works change places.
WorkBackupState CurrentState() {
  WorkBackupState s;
  s.maxX = gWorkBox.maxX;
  s.maxY = gWorkBox.maxY;
  s.topZ = gWorkBox.topZ;
  s.originX = gWorkBox.originX;
  s.originY = gWorkBox.originY;
  s.bottomZ = gWorkBox.bottomZ;
  std::copy(gToolPosition.controlPoint, gToolPosition.controlPoint + 3, s.controlPoint);
  std::copy(gCurrentWorkOffset, gCurrentWorkOffset + 3, s.workOffset);
  s.gridPitch = gWorkGrid.gridPitch;
  s.nx = gWorkGrid.nx;
  s.ny = gWorkGrid.ny;
  s.marksState = gWorkMarksState;
  s.workState = gWorkState;
  return s;
}

// lowestZ is not saved but set again from bottomZ.
void MakeCurrent(const WorkBackupState& s) {
  gWorkBox.maxX = s.maxX;
  gWorkBox.maxY = s.maxY;
  gWorkBox.topZ = s.topZ;
  gWorkBox.originX = s.originX;
  gWorkBox.originY = s.originY;
  gWorkBox.bottomZ = s.bottomZ;
  gWorkBox.lowestZ = s.bottomZ;
  std::copy(s.controlPoint, s.controlPoint + 3, gToolPosition.controlPoint);
  std::copy(s.workOffset, s.workOffset + 3, gCurrentWorkOffset);
  // The settings keep the grid pitch too: the two must not part.
  SetWorkGrid(s.nx, s.ny, s.gridPitch);
  gPitchSettings.gridPitch = s.gridPitch;
  gWorkMarksState = s.marksState;
  gWorkState = s.workState;
}

}  // namespace

// Only the nodes of the current grid are copied, even where the buffers are larger. Attributes
// take one byte per node, hence no size factor in their copy.
void SaveWorkBackup() {
  const std::uint64_t n = gWorkGrid.nodeCount;
  if (!BackupsKept(n)) return;
  gWorkBackupState = CurrentState();
  WorkHeights& h = gWorkHeights;
  WorkAttributes& a = gWorkAttributes;
  std::memcpy(OtherBuffer(h.current, h.bufferA, h.bufferB), h.current, n * sizeof(float));
  std::memcpy(OtherBuffer(a.current, a.bufferA, a.bufferB), a.current, n);
}

void SwapWorkBackup() {
  const std::uint64_t n = gWorkGrid.nodeCount;
  if (!BackupsKept(n)) return;
  const WorkBackupState before = CurrentState();
  const WorkBackupState after = gWorkBackupState;
  // The buffers hold as many nodes as the larger of the two grids.
  const std::uint64_t both =
      std::max(n, static_cast<std::uint64_t>(std::max(after.nx, 0)) * std::max(after.ny, 0));
  // The two works may differ in grid size, and this is tested before anything is changed, so a
  // refusal leaves both intact. With 300 by 200 nodes now and 600 by 400 in the backup, both is
  // 240000.
  if (both > gWorkHeights.bufferA.count() || both > gWorkHeights.bufferB.count() ||
      both > gWorkAttributes.bufferA.count() || both > gWorkAttributes.bufferB.count()) {
    return;
  }
  // What was current becomes the backup state, which is what lets the next call swap back.
  gWorkBackupState = before;
  MakeCurrent(after);
  if (after.nx != before.nx || after.ny != before.ny) UpdateDisplayStep(1);
  // The work keeps its place on the screen.
  if (after.originX != before.originX) gViewState.centre[0] -= after.originX - before.originX;
  if (after.originY != before.originY) gViewState.centre[1] -= after.originY - before.originY;
  WorkHeights& h = gWorkHeights;
  WorkAttributes& a = gWorkAttributes;
  // The whole larger range is exchanged, since swapping just the current grid's nodes would cut
  // off a bigger backup.
  if (gDmfSettings.workShareMode) {
    std::swap_ranges(h.bufferA.data(), h.bufferA.data() + both, h.bufferB.data());
    std::swap_ranges(a.bufferA.data(), a.bufferA.data() + both, a.bufferB.data());
    h.current = h.bufferA.data();
    a.current = a.bufferA.data();
  } else {
    h.current = OtherBuffer(h.current, h.bufferA, h.bufferB);
    a.current = OtherBuffer(a.current, a.bufferA, a.bufferB);
  }
  // The line numbers are not exchanged with the backup, so they are zeroed rather than left
  // describing the work just swapped out.
  if (gDmfSettings.workDataLevel.keepLineNumbers && gCutLineNumbers.buffer.exists()) {
    std::memset(
        gCutLineNumbers.data(), 0,
        std::min(gCutLineNumbers.buffer.count(), gWorkGrid.nodeCount) * sizeof(std::int32_t));
  }
}

// The grid pitch has to be set before the move pitch, which is a multiple of it.
void ChooseAutoPitch() {
  gPitchSettings.configuredPitch = PickAutoPitch(gWorkDefinitionBox);
  gPitchSettings.gridPitch = gPitchSettings.configuredPitch;
  if (gPitchSettings.movePitchAuto)
    gPitchSettings.movePitch = gPitchSettings.movePitchFactor * gPitchSettings.gridPitch;
}

// Writes go only through the current pointers, so the backup keeps its nodes and its finer grid.
void ThinWorkGrid() {
  const int n = gDefineSettings.thinCount;
  const int lx = gWorkGrid.lastColumn, ly = gWorkGrid.lastRow;
  float* h = gWorkHeights.current;
  std::uint8_t* a = gWorkAttributes.current;
  if (n < 2 || lx < 0 || ly < 0 || !h || !a) return;
  // With lx 10 and n 3, columns 0, 3, 6 and 9 are kept, giving nx 4. The edge option adds a fifth,
  // because 9 < 10, and the clamp in the loop makes it read column 10 instead of 12.
  int nx = lx / n + 1, ny = ly / n + 1;
  if (gDefineSettings.thinXEdge && (lx / n) * n < lx) ++nx;
  if (gDefineSettings.thinYEdge && (ly / n) * n < ly) ++ny;
  const std::uint64_t oldNx = static_cast<std::uint64_t>(gWorkGrid.nx);
  std::int32_t* lines =
      gDmfSettings.workDataLevel.keepLineNumbers && gCutLineNumbers.buffer.exists()
          ? gCutLineNumbers.data()
          : nullptr;
  // Each new index is at most the old index it reads, so the copy can run in
  // place from the first node on.
  for (int j = 0; j < ny; ++j) {
    const std::uint64_t oy = static_cast<std::uint64_t>(std::min(j * n, ly));
    for (int i = 0; i < nx; ++i) {
      // Reading uses the old row length and writing the new one. With 11 old columns, 4 new ones
      // and n 3, node (1, 1) is read from 36 and written to 5.
      const std::uint64_t from = oy * oldNx + static_cast<std::uint64_t>(std::min(i * n, lx));
      const std::uint64_t to = static_cast<std::uint64_t>(j) * nx + i;
      h[to] = h[from];
      a[to] = a[from];
      if (lines) lines[to] = lines[from];
    }
  }
  const double pitch = gWorkGrid.gridPitch * n;
  // The grid is changed only after the copy, and the new pitch is worked out first from the old
  // one.
  SetWorkGrid(nx, ny, pitch);
  gPitchSettings.gridPitch = pitch;
  // The box follows the thinned grid: 4 columns at 3 old pitches end at 9 old pitches, where the
  // work reached 10 before.
  gWorkBox.maxX = gWorkBox.originX + (nx - 1) * pitch;
  gWorkBox.maxY = gWorkBox.originY + (ny - 1) * pitch;
}

// Clears only the saved grid and placement values; the buffers keep their contents.
void ResetWorkBackup() {
  gWorkBackupState = {};
}

}  // namespace korvel
