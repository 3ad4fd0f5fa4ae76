/*
 * Runs an NC program through a simulation plug-in that does the cutting itself. The menu command
 * gives the plug-in the work arrays and the active tool, then has the interpreter read the program
 * move by move, applies tool changes and passes the moves on as one or more cut calls. The current
 * move, the modal state and the active tool are globals that these steps share, so their order
 * within the loop matters. An NC error, the operator's abort or a plug-in result of zero or less
 * leaves the loop, and all these ends go through the same closing steps.
 */
#include "app/run/sim_plugin_run.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "app/automation/batch_thread.h"
#include "app/automation/command_line.h"
#include "app/automation/log_file.h"
#include "app/run/cutting_run.h"
#include "app/run/message_pump.h"
#include "app/run/run_control.h"
#include "app/run/run_end.h"
#include "app/run/run_services.h"
#include "app/shell/command_ids.h"
#include "app/shell/menu_state.h"
#include "app/shell/run_state.h"
#include "app/shell/shell_state.h"
#include "app/shell/sounds.h"
#include "nc/block_reader.h"
#include "nc/interpreter_state.h"
#include "nc/motion_producer.h"
#include "nc/nc_errors.h"
#include "nc/nc_services.h"
#include "platform/ui/message_box.h"
#include "settings/controller/controller_reader.h"
#include "settings/ini/define_settings.h"
#include "settings/ini/startup_settings.h"
#include "settings/machine/machine_reader.h"
#include "settings/plugins/plugin_host.h"
#include "settings/services/nc_shared.h"
#include "settings/services/run_state.h"
#include "settings/services/shell_services.h"
#include "settings/services/view_services.h"
#include "settings/tools/active_tool.h"
#include "settings/tools/tool_table.h"
#include "view/display_grid.h"
#include "view/gdi_resources.h"
#include "view/view_state.h"
#include "work/cut_step.h"
#include "work/run_shared.h"
#include "work/work_model.h"

namespace korvel {

SimPluginRunState gSimPluginRun;

namespace {


bool WindowShown() {
  return !gShellShared.noDisplayMode && !gCutRunState.mainWindowIconic;
}

// Null when the plug-in has no such entry, so callers can look up and test an optional entry in
// one condition.
template <class Fn>
Fn Entry(const PluginSlot& slot, int op) {
  return slot.entries[op] ? PluginEntryAs<Fn>(slot.entries[op]) : nullptr;
}

bool Finite(float v) {
  return std::isfinite(v);
}

// The active tool, its length and its holder to the plug-in, which may
// change them.  The arrays go through copies with room to spare, so that a
// plug-in writing past them harms nothing, and what comes back is taken
// only within the records' bounds.
void HandOverTool(const PluginSlot& slot, bool derive) {
  // Works on copies of the tool, length and arbor records in turn; each goes back into the active
  // tool only after its own checks, so a rejected tool does not stop the length or the arbor from
  // being taken.
  ActiveTool& a = gActiveTool;
  if (auto getTool = Entry<SimGetToolEntry>(slot, kSimGetTool)) {
    ToolRecord t = a.tool;
    std::int32_t code = 0;
    PluginToolValues values;
    ConvertToolToPluginData(t, &code, &values);
    // The pairs with a margin behind them.
    float words[8 + 32] = {};
    std::memcpy(words, values.words, sizeof values.words);
    float shift = a.activeShift;
    std::int32_t pen = a.activePen;
    getTool(&code, &t.D, words, &t.e, &t.f, &t.alpha, words + 4, words + 6, &t.h, &shift, &pen);
    std::memcpy(values.words, words, sizeof values.words);
    t.type = code;
    ConvertPluginTool(t, values);
    // An unusable tool drops the whole answer, shift and pen included, and the active tool stays
    // as it was. Within a usable one, a shift that is not finite or a pen outside 0 to 15 is
    // ignored on its own; the pen also indexes kPenCodeTable.
    if (PluginToolUsable(t)) {
      a.tool = t;
      if (std::isfinite(shift)) a.activeShift = shift;
      if (pen >= 0 && pen < 16) {
        a.activePen = pen;
        a.activePenCode = kPenCodeTable[pen];
      }
    }
  }
  // Has to follow the copy back above, so that the geometry is derived from the tool as the
  // plug-in left it.
  if (derive) DeriveToolGeometry(a.tool);
  if (auto getLength = Entry<SimGetToolLenEntry>(slot, kSimGetToolLen)) {
    ToolLengthRecord l = a.length;
    PluginLengthExtra extra;
    ConvertArborToPluginData(l, &extra);
    float words[3 + 32] = {};
    std::memcpy(words, extra.words, sizeof extra.words);
    getLength(&l.kind, &l.L[0], &l.L[1], &l.L[2], words);
    l.L[5] = words[0];
    // The kind is read after the call, so the kind the plug-in chose decides whether the two
    // further lengths are taken; L[5] is taken for every kind.
    if (l.kind == kLength3) {
      l.L[3] = words[1];
      l.L[4] = words[2];
    }
    // One value that is not finite rejects the whole length record, because a mix of old and new
    // lengths would describe no real tool.
    bool finite = true;
    for (float v : l.L) finite = finite && Finite(v);
    if (finite) a.length = l;
  }
  if (auto getArbor = Entry<SimGetArborEntry>(slot, kSimGetArbor)) {
    constexpr int kRoom = 64;
    ArborRecord r = a.arbor;
    float diameters[kRoom] = {}, heights[kRoom] = {};
    std::int32_t kinds[kRoom] = {};
    std::copy(std::begin(r.diameters), std::end(r.diameters), diameters);
    std::copy(std::begin(r.heights), std::end(r.heights), heights);
    std::copy(std::begin(r.kinds), std::end(r.kinds), kinds);
    // Only as many steps as the record holds are copied back from the roomier arrays; a step count
    // outside 0 to kArborMaxSteps is clamped and an unknown form becomes 0.
    getArbor(&r.defined, &r.form, &r.stepCount, diameters, heights, kinds);
    std::copy(diameters, diameters + std::size(r.diameters), r.diameters);
    std::copy(heights, heights + std::size(r.heights), r.heights);
    std::copy(kinds, kinds + std::size(r.kinds), r.kinds);
    r.stepCount = std::clamp(r.stepCount, 0, kArborMaxSteps);
    if (r.form < 0 || r.form > 2) r.form = 0;
    a.arbor = r;
  }
}

// The size test comes before the index: a number that is a valid slot may still lie beyond the end
// of the table's vector.
bool ToolDefined(int t) {
  return gToolTable.IsSlot(t) && gToolTable.tools.size() > static_cast<std::size_t>(t) &&
         gToolTable.tools[t].defined;
}

// Makes tool t current and lets the plug-in adjust it. With immediate set, t is also the prepared
// tool; otherwise the caller sets the prepared tool itself.
void MountForPlugin(WindowHandle window, const PluginSlot& slot, int t, bool immediate) {
  gCurrentToolNumber = t;
  if (immediate) gPreparedToolNumber = t;
  SelectCurrentTool(t, 1, 0.0);
  SelectCurrentTool(t, 0, gWorkGrid.gridPitch);
  // Comes after the selection, so that the plug-in is given the new tool, and before the repaint,
  // so that the panel shows what the plug-in made of it.
  HandOverTool(slot, false);
  if (!gShellShared.noDisplayMode) {
    ProjectWorkToScreen();
    if (gRunViewHooks.paintWorkSurface) gRunViewHooks.paintWorkSurface();
    gViewRedrawRequest = 1;
    InvalidateRect(window, &gShellLayout.viewRect, false);
  }
  if (gRunViewHooks.repaintToolPanel && !gShellShared.noDisplayMode)
    gRunViewHooks.repaintToolPanel(1);
  if (WindowShown()) SetFocus(window);
}

// The ATC rules of the cutting run, without sounds, reports or lists.
void PluginToolChange(WindowHandle window, const PluginSlot& slot) {
  InterpreterModalState& m = gInterpreterModalState;
  if (m.SelectedTool == 0) return;
  const int atc = gMachineSettings.atcType;
  // With this changer type M6 mounts the tool prepared earlier and the newly selected one takes
  // its place. With tool 3 prepared and 5 selected, 3 is mounted and 5 is then the prepared tool.
  // An undefined selection changes nothing.
  if (atc == kAtcWait2 && m.CurrentMCode == 6 && m.ProgrammedTool >= 0) {
    if (ToolDefined(m.SelectedTool)) {
      MountForPlugin(window, slot, gPreparedToolNumber, false);
      gPreparedToolNumber = m.SelectedTool;
    }
  } else if (atc == kAtcDirect || m.CurrentMCode == 6 || ReaderPluginSelected()) {
    if (ToolDefined(m.SelectedTool)) MountForPlugin(window, slot, m.SelectedTool, true);
    // Cleared even when the tool is undefined, so that the following blocks return at the top
    // instead of mounting the same tool again.
    m.SelectedTool = 0;
  } else if (ToolDefined(m.SelectedTool) && m.SelectedTool != gPreparedToolNumber) {
    // A selection without M6 only prepares the tool; the current tool stays in use until a later
    // change.
    gPreparedToolNumber = m.SelectedTool;
    if (gRunViewHooks.repaintToolPanel && !gShellShared.noDisplayMode)
      gRunViewHooks.repaintToolPanel(2);
  }
  gRunState.processTool = gCurrentToolNumber;
}

// One KOSIMCUTWORK call; false when the run must end.
bool CutWork(const SimCutWorkEntry cut, int motion, const double from[3], const double to[3]) {
  // All arguments go out as local copies, so a plug-in that writes to them cannot shift the move
  // the interpreter continues from.
  CurrentMove& cm = gCurrentMove;
  std::int32_t line = gNcReadState.LinesRead;
  std::int32_t mo = motion;
  double f[3] = {from[0], from[1], from[2]};
  double t[3] = {to[0], to[1], to[2]};
  double centre[3] = {cm.arcCentre[0], cm.arcCentre[1], cm.arcCentre[2]};
  std::int32_t plane = std::abs(cm.planeCode);
  double feed = cm.feed;
  // The plug-in gets a copy of the reader record: what it writes there
  // stays with the call.
  ReaderBlock block = gReaderPlugin.block;
  // Starts at 0, which ends the run, so a plug-in must write a positive result for the run to go
  // on. A negative one is kept as well and is reported at the end as an alarm with the sign
  // removed: -3 becomes result 3.
  std::int32_t result = 0;
  cut(&line, &mo, f, t, centre, &plane, &feed, &block, &result);
  gSimPluginRun.result = result;
  return result > 0;
}

void SetToolPoint(const double p[3]) {
  ToolPosition& tp = gToolPosition;
  std::copy(p, p + 3, tp.controlPoint);
  // X and Y are stored relative to the work's origin while Z stays as it is: with originX 100, a
  // point at X 130 gives 30.
  gCutRunState.toolPointOnWork[0] = p[0] - gWorkBox.originX;
  gCutRunState.toolPointOnWork[1] = p[1] - gWorkBox.originY;
  gCutRunState.toolPointOnWork[2] = p[2];
}

// The point of step i of n of the current line or arc (the stepping of the
// cutting run, without its rotated form).
void StepPoint(int i, int n, double out[3]) {
  const CurrentMove& cm = gCurrentMove;
  // The last step returns the programmed end itself, so rounding in the interpolation cannot leave
  // a gap before the next move.
  if (i >= n) {
    std::copy(cm.moveEnd, cm.moveEnd + 3, out);
    return;
  }
  const double t = static_cast<double>(i) / n;
  if (cm.motionMode != kClockwiseArc && cm.motionMode != kCounterClockwiseArc) {
    for (int a = 0; a < 3; ++a) out[a] = cm.moveStart[a] + t * (cm.moveEnd[a] - cm.moveStart[a]);
    return;
  }
  const InterpreterModalState& m = gInterpreterModalState;
  const int p1 = m.PlaneAxis1, p2 = m.PlaneAxis2, nz = m.NormalAxis;
  // arcAngle is the angle of the whole move without a direction; the motion mode gives the sign.
  // An arc of 90 degrees in 3 steps turns 30 degrees at step 1, or -30 when clockwise.
  double angle = i * cm.arcAngle / n;
  if (cm.motionMode == kClockwiseArc) angle = -angle;
  // The radius runs evenly from start to end, which closes arcs whose two radii differ: from 10 to
  // 13, step 1 of 3 uses 11. centreToStart serves as the direction that is turned and then scaled
  // by this radius.
  const double r = (1 - t) * cm.startRadius + t * cm.endRadius;
  const double c = std::cos(angle), s = std::sin(angle);
  const double u1 = cm.centreToStart[p1], u2 = cm.centreToStart[p2];
  out[p1] = (u1 * c - u2 * s) * r + cm.arcCentre[p1];
  out[p2] = (u2 * c + u1 * s) * r + cm.arcCentre[p2];
  // The axis normal to the plane moves linearly with t, which makes a helix of an arc whose ends
  // differ in that axis.
  out[nz] = cm.moveStart[nz] + t * (cm.moveEnd[nz] - cm.moveStart[nz]);
}

// Checks the three answers of the plug-in's path type entry: arcs at all, arcs whose normal axis
// is not Z (index 2), and arcs that also travel along their normal axis. An arc that needs an
// ability the plug-in denied is cut in linear steps instead.
bool ArcTakenWhole() {
  const CurrentMove& cm = gCurrentMove;
  const InterpreterModalState& m = gInterpreterModalState;
  const int* h = gSimPluginRun.arcHandling;
  if (!h[0]) return false;
  if (m.NormalAxis != 2 && !h[1]) return false;
  if (cm.moveStart[m.NormalAxis] != cm.moveEnd[m.NormalAxis] && !h[2]) return false;
  return true;
}

// One move of the program; false when the run must end.
bool CutMove(const SimCutWorkEntry cut) {
  CurrentMove& cm = gCurrentMove;
  const InterpreterModalState& m = gInterpreterModalState;
  const bool arc = IsArcMotion(cm.motionMode);
  double delta[3];
  for (int a = 0; a < 3; ++a) delta[a] = cm.moveEnd[a] - cm.moveStart[a];
  gRunState.noXYMotion = !arc && delta[0] == 0 && delta[1] == 0 ? 1 : 0;
  // An arc without length or angle has nothing to step along; true lets the program go on with the
  // next block.
  if (arc && cm.length == 0 && cm.arcAngle == 0) return true;
  // Set to the end of the move before the path is drawn; when the move is cut in steps, each step
  // sets the point again.
  SetToolPoint(cm.moveEnd);
  if (gDefineSettings.pathResult && WindowShown() && gRunViewHooks.drawNcMotion)
    gRunViewHooks.drawNcMotion(kResultCutting);

  if (cm.motionMode == kNurbsMotion) {
    // Without the full set of hooks, or without a held curve, nothing is cut and go stays true, so
    // the run passes over the curve.
    const RunNurbsHooks& h = gRunNurbsHooks;
    int first = 0, last = -1;
    bool go = true;
    if (h.spanRange && h.spanKnots && h.spanLength && h.evaluatePoint &&
        h.spanRange(&first, &last)) {
      double previous[3];
      std::copy(cm.moveStart, cm.moveStart + 3, previous);
      for (int span = first; go && span <= last; ++span) {
        double k0 = 0, k1 = 0;
        h.spanKnots(span, &k0, &k1);
        // Repeated knots make a span of no length, which has no points to step through.
        if (k0 == k1) continue;
        const long long n = std::max(
            1LL, static_cast<long long>(std::ceil(h.spanLength(span) / gPitchSettings.movePitch)));
        for (long long j = 1; go && j <= n; ++j) {
          // The last step takes the end knot itself, so that consecutive spans meet without a
          // rounding gap.
          const double u = j == n ? k1 : k0 + static_cast<double>(j) * (k1 - k0) / n;
          h.evaluatePoint(span, u);
          // evaluatePoint writes only the block target; this must run before moveEnd is read for
          // the cut.
          FinishBlockTarget();
          SetToolPoint(cm.moveEnd);
          go = CutWork(cut, kLinearMotion, previous, cm.moveEnd);
          std::copy(cm.moveEnd, cm.moveEnd + 3, previous);
        }
      }
    }
    cm.motionMode = kRapidMotion;
    return go;
  }

  // An arc's cm.length is combined with the travel along the normal axis: 30 in the plane and a
  // rise of 40 give 50.
  const double rise = delta[m.NormalAxis];
  const double length =
      arc ? std::sqrt(cm.length * cm.length + rise * rise)
          : std::sqrt(delta[0] * delta[0] + delta[1] * delta[1] + delta[2] * delta[2]);
  // A move below the tolerance is passed over without a call to the plug-in, and the run goes on.
  if (length < gControllerSettings.moveLengthTolerance) return true;
  // A line goes out in one call only if it travels more than 0.1 in X or Y. A line with X 0.05 and
  // Z 20 is stepped: at pitch 1 its length of just over 20 gives 21 steps.
  const bool whole =
      arc ? ArcTakenWhole() : (std::fabs(delta[0]) > 0.1 || std::fabs(delta[1]) > 0.1);
  if (whole) {
    std::copy(cm.moveStart, cm.moveStart + 3, gToolPosition.previousControlPoint);
    return CutWork(cut, cm.motionMode, cm.moveStart, cm.moveEnd);
  }
  const double pitch = gPitchSettings.movePitch > 0 ? gPitchSettings.movePitch : 1.0;
  // A line with no X or Y travel needs one step however long it is, since the tool stays over the
  // same place.
  const long long steps =
      gRunState.noXYMotion ? 1 : std::max(1LL, static_cast<long long>(std::ceil(length / pitch)));
  // The cap keeps the count within an int for the loop and for StepPoint.
  const int n = static_cast<int>(std::min<long long>(steps, 100000000LL));
  double previous[3], point[3];
  std::copy(cm.moveStart, cm.moveStart + 3, previous);
  for (int i = 1; i <= n; ++i) {
    StepPoint(i, n, point);
    std::copy(previous, previous + 3, gToolPosition.previousControlPoint);
    SetToolPoint(point);
    // Steps are handed over as linear moves, also those of an arc, so the plug-in sees chords that
    // join end to end.
    if (!CutWork(cut, kLinearMotion, previous, point)) return false;
    std::copy(point, point + 3, previous);
  }
  return true;
}

// Compares every node with the first one, so an even surface answers false whatever its height, as
// does a work without nodes or a height array.
bool AnyHeightDiffers() {
  const std::uint64_t n = gWorkGrid.nodeCount;
  const float* h = gWorkHeights.current;
  if (!h || n == 0) return false;
  for (std::uint64_t k = 1; k < n; ++k)
    if (h[k] != h[0]) return true;
  return false;
}

void RestoreModeCursor() {
  SetModeCursor();
}

// The run ends before the program is read: what the start changed goes
// back.
void EndBeforeProgram(WindowHandle window) {
  gCuttingMode = kNoRun;
  EnableMenusAfterRun(window, gShellWindows.mainMenu);
  RestoreModeCursor();
  gSimPluginRun.active = 0;
}

// Holds the active flag for the whole command; the destructor clears it on every early return.
// Clearing the abort request here keeps an abort left from an earlier run from ending this one at
// once.
struct ActiveScope {
  ActiveScope() {
    gSimPluginRun.active = 1;
    gSimPluginRun.abortRequested = 0;
  }
  ~ActiveScope() { gSimPluginRun.active = 0; }
};

}  // namespace

// Decides which messages may be handled while the plug-in run is on the stack. Input, commands,
// close and destroy are refused, because their handlers could change the work or tear down the
// window under the run; messages not listed, such as paints, go through.
bool MayRunInsidePluginRun(const Message& m) {
  switch (m.message) {
    case kWmKeyDown:
      // Taken out to end the run; every other key waits.
      return static_cast<int>(m.wParam) == gDefineSettings.abortKey;
    case kWmCommand:
    case kWmSysCommand:
    case kWmKeyUp:
    case kWmChar:
    case kWmSysKeyDown:
    case kWmSysKeyUp:
    case kWmSysChar:
    case kWmLButtonDown:
    case kWmLButtonUp:
    case kWmLButtonDblClk:
    case kWmRButtonDown:
    case kWmRButtonUp:
    case kWmRButtonDblClk:
    case kWmMButtonDown:
    case kWmMButtonUp:
    case kWmMouseWheel:
    case kWmMouseMove:
    case kWmDropFiles:
    case kWmClose:
    case kWmDestroy:
    case kWmUser:
      return false;
    default:
      return true;
  }
}

void SimulationPluginCommand(WindowHandle window, int id) {
  // Menu ids are consecutive, so the distance from the first one is the slot: the first id plus 2
  // selects slot 2.
  const int k = id - IDM_PLUGIN_SIMULATION_1;
  const PluginFamilySlots& family = gPluginTable.families[kPluginSim];
  if (k < 0 || k >= kPluginSlots || k >= family.count) return;
  const PluginSlot& slot = family.slots[k];
  if (!slot.handle || gWorkState == kNoWork) return;
  // Never nested inside itself or beside a cutting run.
  RunState& rs = gRunState;
  if (gSimPluginRun.active || gCuttingMode != kNoRun || rs.handlerActive || rs.runEnding) return;
  // These two entries are mandatory, and without either the command does nothing; the others
  // looked up later are optional.
  const auto getWork = Entry<SimGetWorkEntry>(slot, kSimGetWork);
  const auto cut = Entry<SimCutWorkEntry>(slot, kSimCutWork);
  if (!getWork || !cut) return;
  ActiveScope scope;
  gSimPluginRun.currentSlot = k;
  // A copy, so that the run keeps one path from opening to its reports even if a message handled
  // meanwhile changes the shell's path.
  const std::string ncPath = gShellFiles.ncFilePath;
  if (IsSilentBatchRun(gCommandLineBatch.runMode)) {
    OpenLogFile();
    WriteLogLine(ncPath.c_str());
    rs.silentMode = 1;
  } else {
    rs.silentMode = 0;
  }
  // The batch mode holds for one run; it is cleared once silentMode has been set from it, so the
  // next command does not inherit it.
  gCommandLineBatch.runMode = kNoBatchRun;

  // The program is opened before the plug-in is asked anything: a program
  // that vanished ends the command with a message and no plug-in call.
  const bool reader = ReaderPluginSelected();
  UniqueFile source;
  // With a reader plug-in selected the program comes through that reader, so there is no file to
  // open here.
  if (!reader) {
    source = OpenFileStream(ncPath, "rb");
    if (!source) {
      ReportMissingProgram(window, ncPath);
      gNcErrorCode = kNcErrorFileOpen;
      NoteBatchRunResult(kNcErrorFileOpen);
      return;
    }
  }

  // Starts at 1, so only a plug-in that writes 0, such as after a cancelled dialog, stops the
  // command. At this point neither menus nor cutting mode have changed, and a plain return is
  // enough.
  std::int32_t result = 1;
  if (auto parameter = Entry<SimParameterEntry>(slot, kSimParameter)) {
    parameter(&result);
    if (result == 0) return;
  }
  // A plug-in without the path type entry counts as able to take every arc whole.
  std::int32_t arcs[3] = {1, 1, 1};
  if (auto pathType = Entry<SimPathTypeEntry>(slot, kSimPathType))
    pathType(&arcs[0], &arcs[1], &arcs[2]);
  for (int a = 0; a < 3; ++a) gSimPluginRun.arcHandling[a] = arcs[a] != 0;

  // The menus are grey and the run counts as active from here on: nothing
  // that changes the work may run while the plug-in holds it.
  gCuttingMode = kResultCutting;
  GrayMenusForRun(window, gShellWindows.mainMenu);
  RestoreCursorKillTimer(window);
  if (gRunOutputHooks.saveWorkBackup) gRunOutputHooks.saveWorkBackup();
  if (gViewCursorHooks.setCursor) gViewCursorHooks.setCursor(kCursorWait);

  // Extents, origin, pitch and grid size are copies and changes to them are dropped, whereas the
  // height, attribute and line number arrays are handed over directly, so the plug-in cuts in the
  // program's own data.
  double workMax[3] = {gWorkBox.maxX, gWorkBox.maxY, gWorkBox.topZ};
  double workOrigin[3] = {gWorkBox.originX, gWorkBox.originY, gWorkBox.bottomZ};
  double pitch = gWorkGrid.gridPitch;
  std::int32_t columns = gWorkGrid.nx, rows = gWorkGrid.ny;
  // Unlike the parameter entry this starts at 0: the plug-in has to accept the work explicitly.
  result = 0;
  getWork(workMax, workOrigin, &pitch, &columns, &rows, gWorkHeights.current,
          gWorkAttributes.current, gCutLineNumbers.data(), &result);
  if (result == 0) {
    EndBeforeProgram(window);
    return;
  }
  const auto end = Entry<SimEndEntry>(slot, kSimEnd);
  if (auto start = Entry<SimStartEntry>(slot, kSimStart)) {
    result = 0;
    start(&result);
    if (result == 0) {
      // The end entry is called after a refused start but not after refused work.
      if (end) end();
      EndBeforeProgram(window);
      return;
    }
  }
  HandOverTool(slot, true);

  SetNcProgramPath(ncPath);
  ResetInterpreter();
  if (gSyncSettings.syncMode == 1 && gRunSyncHooks.runStarted) gRunSyncHooks.runStarted();
  if (reader) {
    OpenNcThroughReader();
  } else {
    // Uses the stream opened before the first plug-in call. rs.ncFile owns it from here on, and
    // the read state only borrows the pointer.
    rs.ncFile = std::move(source);
    gNcReadState.NcFile = rs.ncFile.get();
  }
  rs.runErrorEnd = 0;
  rs.processCounter = -1;
  if (WindowShown()) {
    SetForegroundWindow(window);
    SetFocus(window);
  }
  AcquireMainDc();

  // A program without a single cut call thus ends as a success and not as a refusal by the
  // plug-in.
  gSimPluginRun.result = 1;
  while (gNcReadState.EndState < 2) {
    if (gSimPluginRun.abortRequested) break;
    NextMove();
    if (gNcErrorCode > 0) {
      rs.runErrorEnd = 1;
      break;
    }
    // Blocks before the start code, and the start code line itself, are read but neither change
    // tools nor cut.
    if (!gNcReadState.StartCodeSeen || gCurrentMove.startCodeLine) continue;
    // Runs before the checks that skip a block, so a tool called in a G92 or length cancel block
    // still takes effect.
    PluginToolChange(window, slot);
    InterpreterModalState& m = gInterpreterModalState;
    if (m.CurrentGCode == 92) continue;
    // State 1 applies the kept offset and cuts nothing for this block; state 2 is only reset, and
    // its block is cut as usual.
    if (m.LengthCancelState == 1) {
      ApplyKeptLengthOffset();
      continue;
    }
    if (m.LengthCancelState == 2) m.LengthCancelState = 0;
    FinishBlockTarget();
    if (gShellRunState.messagePumpEnabled) shell::PumpMessagesDuringWork();
    // Asked again because the messages just handled may have brought the abort key; the move
    // already read is then not cut.
    if (gSimPluginRun.abortRequested) break;
    if (!CutMove(cut)) break;
  }

  // End.
  if (end) end();
  if (reader)
    CloseNcThroughReader();
  else
    CloseRunNcSource();
  if (AnyHeightDiffers()) gWorkState = kChangedWork;
  if (gRunViewHooks.drawStopModeFields && !gShellShared.noDisplayMode)
    gRunViewHooks.drawStopModeFields();
  // The operator's abort ends the run as an abort of a cutting run does.
  if (gSimPluginRun.abortRequested && gCommandLineBatch.batchErrorExit)
    gShellRunState.batchExitCode = -1;
  // After an abort the plug-in's last result no longer counts, so a negative one is not reported
  // as an alarm.
  const int pluginResult = gSimPluginRun.abortRequested ? 0 : gSimPluginRun.result;
  if (pluginResult < 0) ReportRunResult(window, rs.silentMode, ncPath.c_str(), -pluginResult);
  if (!gNcReadState.StartCodeSeen) RaiseNcError(kNcErrorNoStartCode);
  const bool error = pluginResult < 0 || gNcErrorCode > 0;
  if (!error) {
    // A run without error removes the interference mark an earlier run left; toolNumber -1 means
    // there is none.
    if (gInterferenceExtent.toolNumber >= 0) {
      gInterferenceExtent.toolNumber = -1;
      if (gRunViewHooks.repaintToolPanel && !gShellShared.noDisplayMode)
        gRunViewHooks.repaintToolPanel(1);
    }
  } else {
    // After an error the mark holds the current tool and the last control point, with both
    // distances at 0.
    InterferenceExtent& x = gInterferenceExtent;
    x = InterferenceExtent{};
    x.toolNumber = gCurrentToolNumber;
    x.smallestDistance = x.largestDistance = 0;
    std::copy(gToolPosition.controlPoint, gToolPosition.controlPoint + 3, x.position);
    PutToolBackToStart(true);
  }
  // An alarm the plug-in declared is the run's result, as a cutting run
  // ending with it would record.
  int last = pluginResult < 0 ? -pluginResult : kResultNone;
  gCuttingMode = kNoRun;
  // When the plug-in declared an alarm and an NC error is set too, both are reported, but the NC
  // error replaces the result noted for the batch.
  if (gNcErrorCode > 0) {
    gAlarmDisplayState = kNoContact;
    if (gRunViewHooks.repaintToolPanel && !gShellShared.noDisplayMode)
      gRunViewHooks.repaintToolPanel(1);
    PlayShellSound("SystemHand", false);
    ReportRunResult(window, rs.silentMode, ncPath.c_str(), NcErrorResult(gNcErrorCode));
    last = NcErrorResult(gNcErrorCode);
  }
  NoteBatchRunResult(last);
  ShowCurrentBlockOnPanel();
  DrawToolEndState();
  // Pairs with AcquireMainDc before the loop; no return lies between the two, so each way out of
  // the loop releases the context, after the tool's end state is drawn.
  ReleaseMainDc();
  RepaintWholeView(window);
  EnableMenusAfterRun(window, gShellWindows.mainMenu);
  RestoreModeCursor();
  rs.runErrorEnd = 0;
}

void ResetSimPluginRun() {
  gSimPluginRun = SimPluginRunState{};
}

}  // namespace korvel
