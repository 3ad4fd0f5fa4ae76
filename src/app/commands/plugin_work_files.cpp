/*
 * Passes a whole work grid between memory and the plug-ins that read or write work files. Loading
 * has two halves: the size and cell answers are gathered and checked in local copies, and only
 * then are the global box, pitch, grid and cell arrays replaced and the control point set. Saving
 * asks the optional entries first and calls the save entry last. Entries come from the slot table
 * and are cast to their signatures; a missing optional entry is skipped, a missing required one
 * ends the call.
 */
#include "app/commands/plugin_work_files.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/commands/work_commands.h"
#include "app/shell/command_ids.h"
#include "app/shell/run_state.h"
#include "app/shell/shell_state.h"
#include "nc/interpreter_state.h"
#include "platform/ui/message_box.h"
#include "settings/ini/define_settings.h"
#include "settings/ini/startup_settings.h"
#include "settings/plugins/plugin_host.h"
#include "settings/services/run_state.h"
#include "settings/services/shell_services.h"
#include "settings/tools/active_tool.h"
#include "work/auto_pitch.h"
#include "work/reference_model.h"
#include "work/work_file_common.h"
#include "work/work_model.h"

namespace korvel {

namespace {

// Null stands both for a slot out of range and for one without a loaded plug-in, so callers need
// one test. The family is used as an index unchecked and must be one of the table's.
const PluginSlot* Slot(int family, int slot) {
  if (slot < 0 || slot >= kPluginSlots) return nullptr;
  const PluginSlot& s = gPluginTable.families[family].slots[slot];
  return s.handle ? &s : nullptr;
}

// The path as a writable buffer of the size the plug-ins were written for.
struct PathBuffer {
  // A path over 1023 bytes is cut, and the text still ends in a zero.
  explicit PathBuffer(const std::string& path) {
    std::snprintf(text, sizeof text, "%s", path.c_str());
  }
  char text[1024] = {};
};

// Needed beside the minimum and maximum comparisons: a NaN makes each of them false and would pass
// as a good box.
bool Finite(const double* v, int n) {
  for (int i = 0; i < n; ++i)
    if (!std::isfinite(v[i])) return false;
  return true;
}

void ReportUnusable(const std::string& path) {
  ShowMessageBox(gShellWindows.mainWindow, path.c_str(), "Data Destroyed!", kMbOk | kMbTopmost);
}

}  // namespace

// When two plug-ins list the same extension, the lower slot wins.
int LoadPluginSlotOfName(const std::string& path) {
  const PluginFamilySlots& f = gPluginTable.families[kPluginLoad];
  for (int i = 0; i < kPluginSlots; ++i) {
    const PluginSlot& s = f.slots[i];
    // The length is bounded because a suffix that fills its array has no ending zero.
    std::string list(s.suffix, strnlen(s.suffix, sizeof s.suffix));
    if (MatchesPluginExtension(s.handle, path, list)) return i;
  }
  return -1;
}

int LoadPluginWork(WindowHandle, int slot, const std::string& path) {
  const PluginSlot* s = Slot(kPluginLoad, slot);
  if (!s) return -1;
  auto getSize = PluginEntryAs<KoloadGetWorkSizeFn>(s->entries[kLoadGetWorkSize]);
  auto loadWork = PluginEntryAs<KoloadLoadWorkFn>(s->entries[kLoadLoadWork]);
  if (!getSize || !loadWork) return -1;
  if (auto parameter = PluginEntryAs<KoloadParameterFn>(s->entries[kLoadParameter])) {
    // Starts as a refusal: unless the plug-in writes 1, the load ends quietly. Saving starts from
    // the opposite answer.
    int result = 0;
    parameter(&result);
    if (result != 1) return 0;
  }
  // Mode 0 stays when the plug-in has no start-point entry, and puts the tool at the work's origin
  // corner.
  int startMode = 0;
  double startPoint[3] = {0, 0, 0};
  if (auto start = PluginEntryAs<KoloadStartPointFn>(s->entries[kLoadStartPoint]))
    start(&startMode, startPoint);

  // The plug-in answers into copies; a refusal or a box that makes no grid
  // leaves the work where it is.
  PathBuffer name(path);
  // Preset with the present box, so a value the plug-in does not write keeps its present size.
  double maximum[3] = {gWorkBox.maxX, gWorkBox.maxY, gWorkBox.topZ};
  double minimum[3] = {gWorkBox.originX, gWorkBox.originY, gWorkBox.bottomZ};
  double pitch = 0.0;
  getSize(name.text, maximum, minimum, &pitch);
  // A negative pitch is the plug-in's way to cancel, so no message is shown. Zero goes on and asks
  // for the automatic pitch.
  if (pitch < 0) return 0;
  if (!Finite(maximum, 3) || !Finite(minimum, 3) || !std::isfinite(pitch) ||
      minimum[0] > maximum[0] || minimum[1] > maximum[1] || minimum[2] > maximum[2]) {
    ReportUnusable(path);
    return -1;
  }
  WorkDefinitionBox box;
  box.minX = minimum[0];
  box.minY = minimum[1];
  box.minZ = minimum[2];
  box.maxX = maximum[0];
  box.maxY = maximum[1];
  box.maxZ = maximum[2];
  const double gridPitch = pitch == 0.0 ? PickAutoPitch(box) : pitch;
  // Written as a negation so that a NaN pitch is refused too.
  if (!(gridPitch > 0)) {
    ReportUnusable(path);
    return -1;
  }
  // One is added for the node on the far edge and a half so that the later cast rounds to nearest.
  // A span of 100 at pitch 0.5 gives 201.5, so 201 nodes.
  const double spanX = (box.maxX - box.minX) / gridPitch + 1.5;
  const double spanY = (box.maxY - box.minY) / gridPitch + 1.5;
  // The limit is tested before the casts, which keeps the values within the range of the integer
  // types.
  if (spanX > 1e9 || spanY > 1e9 ||
      !WorkGridFitsInMemory(static_cast<std::int64_t>(spanX), static_cast<std::int64_t>(spanY))) {
    ShowMessageBox(gShellWindows.mainWindow, "Memory over! Try again!", "Work Size",
                   kMbOk | kMbTopmost);
    return -1;
  }
  // A box of no width gives 1.5, cut to 1; the grid still gets two nodes a side.
  const int nx = std::max(2, static_cast<int>(spanX));
  const int ny = std::max(2, static_cast<int>(spanY));
  const std::size_t cells = static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny);
  std::vector<float> heights;
  std::vector<unsigned char> attributes;
  std::vector<int> lines;
  try {
    // Cells the plug-in leaves alone stay at the box top with attribute and line number 0, as
    // uncut material.
    heights.assign(cells, static_cast<float>(box.maxZ));
    attributes.assign(cells, 0);
    lines.assign(cells, 0);
  } catch (...) {
    ShowMessageBox(gShellWindows.mainWindow, "Memory over! Try again!", "Work Size",
                   kMbOk | kMbTopmost);
    return -1;
  }
  // Pitch, columns and rows go in as proposed and may come back changed. The arrays hold nx times
  // ny cells, which the plug-in must not exceed.
  double loadedPitch = gridPitch;
  int columns = nx, rows = ny;
  loadWork(name.text, &loadedPitch, &columns, &rows, heights.data(), attributes.data(),
           lines.data());
  // The plug-in may say the grid it filled; it must fit what it was given.
  if (columns < 2 || rows < 2 || static_cast<std::size_t>(columns) * rows > cells ||
      !(loadedPitch > 0) || !std::isfinite(loadedPitch)) {
    ReportUnusable(path);
    return -1;
  }

  // Committed from here on.
  const std::size_t n = static_cast<std::size_t>(columns) * rows;
  gWorkDefinitionBox = box;
  gPitchSettings.gridPitch = loadedPitch;
  // An automatic move pitch follows the loaded grid: factor 0.5 at pitch 0.2 gives 0.1.
  if (gPitchSettings.movePitchAuto)
    gPitchSettings.movePitch = gPitchSettings.movePitchFactor * loadedPitch;
  TakeWorkGrid(columns, rows, loadedPitch, box.minX, box.minY, box.minZ, box.maxZ);
  // Read back after the grid is taken, since the plug-in may have changed the columns, rows or
  // pitch the asked box was based on.
  gWorkDefinitionBox.maxX = gWorkBox.maxX;
  gWorkDefinitionBox.maxY = gWorkBox.maxY;
  // The former grid is already replaced here, so a failure cannot return -1, which promises an
  // unchanged work.
  if (!AllocateWorkArrays(1)) {
    ShowMessageBox(gShellWindows.mainWindow, "Memory over! Try again!", "Work Size",
                   kMbOk | kMbTopmost);
    return -9;
  }
  gWorkArraysAllocated = 1;
  std::copy(heights.begin(), heights.begin() + n, gWorkHeights.current);
  std::copy(attributes.begin(), attributes.begin() + n, gWorkAttributes.current);
  // Cleared first, so that no old numbers remain when the line buffer is absent or too small and
  // the copy is skipped.
  ClearCutLineNumbers();
  if (gCutLineNumbers.buffer.exists() && gCutLineNumbers.buffer.count() >= n)
    std::copy(lines.begin(), lines.begin() + n, gCutLineNumbers.data());

  // The highest loaded cell, which may lie below the box top the plug-in gave.
  float top = -999999.0f;
  for (std::size_t i = 0; i < n; ++i) top = std::max(top, heights[i]);
  bool touched = false;
  // One cell that differs in height from the top, or has an attribute, makes the work a changed
  // one. A flat grid counts as untouched unless work sharing is on.
  for (std::size_t i = 0; i < n && !touched; ++i) touched = heights[i] != top || attributes[i] != 0;
  gWorkState = touched ? kChangedWork : gDmfSettings.workShareMode ? kChangedWork : kUntouchedWork;
  gWorkDefinitionBox.maxZ = top;
  gWorkBox.lowestZ = gWorkBox.bottomZ;
  ResetWorkHeights();

  double* p = gToolPosition.controlPoint;
  // Mode 2 takes the plug-in's point as it is. Mode 1 keeps X and Y and only raises Z: with the
  // top at 10, a Z of 5 becomes 10 and a Z of 50 stays. Other modes use the origin corner at the
  // top height.
  if (startMode == 2) {
    for (int a = 0; a < 3; ++a) p[a] = startPoint[a];
  } else if (startMode == 1) {
    p[2] = std::max(p[2], static_cast<double>(top));
  } else {
    p[0] = gWorkBox.originX;
    p[1] = gWorkBox.originY;
    p[2] = top;
  }
  for (int a = 0; a < 3; ++a) gRunState.lastToolPoint[a] = p[a];
  SetInitialWorkOffset();
  return 1;
}

// The save entry returns nothing, so 1 says that the plug-in was called, not that a file exists.
int SavePluginWork(WindowHandle window, int slot, const std::string& path, bool quiet) {
  const PluginSlot* s = Slot(kPluginSave, slot);
  if (!s) return 0;
  auto save = PluginEntryAs<KosaveSaveWorkFn>(s->entries[kSaveSaveWork]);
  if (!save || !gWorkHeights.current || gWorkGrid.nodeCount == 0) return 0;
  if (auto parameter = PluginEntryAs<KosaveParameterFn>(s->entries[kSaveParameter])) {
    // Starts as consent: only a written 0 stops the save.
    int result = 1;
    parameter(&result);
    if (result == 0) return 0;
  }
  if (auto basic = PluginEntryAs<KosaveGetBasicModelFn>(s->entries[kSaveGetBasicModel])) {
    if (!gBasicModelPath.empty() &&
        LoadReferenceModel(window, gBasicModelPath, &gBasicModelGrid.heights) == 1)
      EnableMenuItem(gShellWindows.mainMenu, IDM_WORK_DIFFERENCE_PAINT, kMfByCommand | kMfEnabled);
    // The heights decide, not the result of the load above. The message is left out in quiet mode,
    // but the save ends either way.
    if (!gBasicModelGrid.heights.data) {
      if (!quiet)
        ShowMessageBox(gShellWindows.mainWindow, "Please select!", "Basic Model",
                       kMbOk | kMbTopmost);
      return 0;
    }
    basic(gBasicModelGrid.heights.data.get());
  }
  if (auto level = PluginEntryAs<KosaveGetSaveLevelFn>(s->entries[kSaveGetSaveLevel])) {
    // Only the three levels there are: a plug-in's other answer is not kept.
    int asked = gDmfSettings.workSaveLevel;
    level(&asked);
    if (asked >= 1 && asked <= 3) gDmfSettings.workSaveLevel = asked;
  }
  // The plug-in writes; it gets copies of the grid's description, so that
  // nothing it changes there reaches the work.
  PathBuffer name(path);
  double maximum[3] = {gWorkBox.maxX, gWorkBox.maxY, gWorkBox.topZ};
  double minimum[3] = {gWorkBox.originX, gWorkBox.originY, gWorkBox.bottomZ};
  double pitch = gWorkGrid.gridPitch;
  int columns = gWorkGrid.nx, rows = gWorkGrid.ny;
  // A work kept without its line layer hands over zeros, never no array.
  std::vector<int> noLines;
  int* lines = gCutLineNumbers.buffer.exists() ? gCutLineNumbers.data() : nullptr;
  if (!lines) {
    noLines.assign(gWorkGrid.nodeCount, 0);
    lines = noLines.data();
  }
  // The box, pitch and counts are copies; the height and attribute arrays are the work's own.
  save(name.text, maximum, minimum, &pitch, &columns, &rows, gWorkHeights.current,
       gWorkAttributes.current, lines);
  return 1;
}

}  // namespace korvel
