/*
 * Runs the commands that create or alter the work in memory: box definition, offset, turn, move,
 * cut, thinning, paint and pen marks, difference paint, plug-in changes and merging. A command
 * typically checks WorkPresent, takes its settings from a dialog hook or the batch's lParam, saves
 * the backup, edits the shared height and attribute arrays and redraws. Commands that change the
 * grid must renew the values derived from it before anything is drawn. Offset and difference paint
 * may go on in workers; a window timer then completes them through gWorkerPollHooks, and
 * workerOperationActive keeps a second such operation out. Failures reach a message box, or the
 * log when nobody is there to answer.
 */
#include "app/commands/work_edit_commands.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <thread>

#include "app/automation/batch_thread.h"
#include "app/automation/command_line.h"
#include "app/automation/log_file.h"
#include "app/commands/work_commands.h"
#include "app/dialogs/file_dialogs.h"
#include "app/shell/command_ids.h"
#include "app/shell/menu_state.h"
#include "app/shell/progress.h"
#include "app/shell/run_state.h"
#include "app/shell/shell_state.h"
#include "app/shell/sounds.h"
#include "app/shell/title.h"
#include "app/shell/work_view.h"
#include "nc/interpreter_state.h"
#include "platform/profile.h"
#include "platform/ui/message_box.h"
#include "settings/controller/controller_tables.h"
#include "settings/ini/define_settings.h"
#include "settings/ini/startup_settings.h"
#include "settings/plugins/plugin_host.h"
#include "settings/services/run_state.h"
#include "settings/services/shell_services.h"
#include "settings/services/view_services.h"
#include "settings/tools/active_tool.h"
#include "view/display_grid.h"
#include "view/gdi_resources.h"
#include "view/projection.h"
#include "view/view_state.h"
#include "work/difference_marking.h"
#include "work/hand_tools.h"
#include "work/reference_model.h"
#include "work/tool_length_report.h"
#include "work/work_backup.h"
#include "work/work_edits.h"
#include "work/work_file_common.h"
#include "work/work_model.h"
#include "work/work_offset.h"

namespace korvel {

// Empty until InstallWorkEditServices fills it; through it the timer side reaches functions that
// are local to this file.
WorkerPollHooks gWorkerPollHooks;
// Written by OffsetWorkCommand only when the offset goes on in workers. It keeps the value and the
// painted-only choice the run was started with.
OffsetPollState gOffsetPollState;

WorkEditDialogs gWorkEditDialogs;
EmphasisSettings gEmphasisSettings;

namespace {

constexpr const char* kCaption = "KORVELMK2";

bool Display() {
  return !gShellShared.noDisplayMode;
}

// The guard of the editing commands. It tests the state, the allocation flag, the node count and
// both array pointers, so the loops behind it can index heights and attributes up to nodeCount
// without further checks.
bool WorkPresent() {
  return gWorkState > kNoWork && gWorkArraysAllocated && gWorkGrid.nodeCount > 0 &&
         gWorkHeights.current && gWorkAttributes.current;
}

void WaitCursor() {
  if (Display()) SetCursorHandle(kCursorWait);
}

void EndCursor() {
  if (Display()) SetModeCursor();
}

void Pause(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Gives a sound time to be heard; with sound off the wait would only delay the user, as it blocks
// the calling thread.
void PauseIfSound(int ms) {
  if (gDefineSettings.soundEnabled) Pause(ms);
}

// The whole client area, or the view, repainted from a fresh projection.
void Redraw(WindowHandle window, bool wholeClient, bool viewChanged = false) {
  if (!Display()) return;
  // The projection comes before the invalidation, because UpdateWindow paints at once and would
  // otherwise show the old node positions.
  ProjectWorkToScreen();
  gViewRedrawRequest = gShellRunState.viewRedrawRequest = 1;
  if (viewChanged) gViewJustChanged = 1;
  InvalidateRect(window, wholeClient ? nullptr : &gShellLayout.viewRect, true);
  UpdateWindow(window);
}

void GrayDifferencePaint() {
  EnableMenuItem(gShellWindows.mainMenu, IDM_WORK_DIFFERENCE_PAINT, kMfByCommand | kMfGrayed);
}

void EnableDifferencePaint() {
  EnableMenuItem(gShellWindows.mainMenu, IDM_WORK_DIFFERENCE_PAINT, kMfByCommand | kMfEnabled);
}

// Also drops the path, so the model cannot be read again by itself: the next difference paint asks
// for a selection. ForgetBasicModelGrid is the milder form that keeps the path.
void ClearBasicModel() {
  gBasicModelPath.clear();
  gShellFiles.basicModelTitle.clear();
  FreeBasicModelGrid();
}

void MemoryOver(WindowHandle window) {
  ReportEditFailure(window, "Memory over! Try again!", "Work Size");
}

// Shared step 4: the top and the state after foreign code wrote the model.
void RenewTopAndState() {
  const std::uint64_t n = gWorkGrid.nodeCount;
  const float* h = gWorkHeights.current;
  const std::uint8_t* a = gWorkAttributes.current;
  // Starts below expected heights, so the first real node replaces it. For heights 0, 0 and -1 the
  // top becomes 0.
  double top = -999999.9;
  for (std::uint64_t i = 0; i < n; ++i) top = std::max(top, static_cast<double>(h[i]));
  gWorkBox.topZ = top;
  gWorkState = gDmfSettings.workShareMode ? kChangedWork : kUntouchedWork;
  // The work counts as untouched only if each node lies exactly at the top and has no attribute
  // bit set; one differing node settles it, so the scan stops there. In share mode the state is
  // already changed whatever the scan finds.
  for (std::uint64_t i = 0; i < n; ++i) {
    if (static_cast<double>(h[i]) != top || a[i] != 0) {
      gWorkState = kChangedWork;
      break;
    }
  }
}

// Shared step 3: what follows a change of the grid.
void GridBookkeeping(bool gridChanged = true) {
  SetWorkGrid(gWorkGrid.nx, gWorkGrid.ny, gWorkGrid.gridPitch);
  const double p = gWorkGrid.gridPitch;
  gWorkBox.maxX = gWorkBox.originX + gWorkGrid.lastColumn * p;
  gWorkBox.maxY = gWorkBox.originY + gWorkGrid.lastRow * p;
  // The table holds distances from the first node, not absolute positions: at pitch 0.5 entry 3 is
  // 1.5. The fill stops at the table's own size, so a grid longer than the table does not write
  // past its end.
  GrowArray<double>& table = gWorkViewArrays.nodeCoordinates;
  const std::uint64_t m = static_cast<std::uint64_t>(std::max(gWorkGrid.nx, gWorkGrid.ny));
  if (table.data)
    for (std::uint64_t i = 0; i < std::min(m, table.count); ++i)
      table.data[i] = static_cast<double>(i) * p;
  gPitchSettings.gridPitch = p;
  // An automatic move pitch is a multiple of the grid pitch and has to follow it; one set by hand
  // stays.
  if (gPitchSettings.movePitchAuto) gPitchSettings.movePitch = p * gPitchSettings.movePitchFactor;
  SelectCurrentTool(gCurrentToolNumber, 1, p);
  UpdateDisplayStep(1);
  // A model fitted to the old grid says nothing about the new one.
  if (gridChanged) ForgetBasicModelGrid();
}

// Where the tool stands on a new box work, and the INI remembers the rule.
void PlaceToolOnNewBox() {
  // Rule 1 keeps X and Y and only lifts the tool out of the new box: with the top at 20, a tool at
  // Z 5 goes to 20 and one at Z 50 stays. Rule 2 takes the specified point as it is, even inside
  // the box. Any other value puts the tool on the box's origin corner at the top.
  double* p = gToolPosition.controlPoint;
  const char* word = "BOX-TOP";
  switch (gDefineSettings.newControlPoint) {
    case 1:
      p[2] = std::max(p[2], gWorkBox.topZ);
      word = "CURRENT";
      break;
    case 2:
      for (int a = 0; a < 3; ++a) p[a] = gDefineSettings.specifiedPoint[a];
      word = "SPECIFY";
      break;
    default:
      p[0] = gWorkBox.originX;
      p[1] = gWorkBox.originY;
      p[2] = gWorkBox.topZ;
      break;
  }
  if (!gProgramPaths.settingsFilePath.empty())
    WriteProfileString(gProgramPaths.settingsFilePath, "Define", "NEW CONTROL POINT", word);
}

// Steps common to both box definitions once the box and the grid are known
// in locals: nothing of the old work changes until the new one is had.
int MakeBoxWork(WindowHandle window, double originX, double originY, double bottomZ, double topZ,
                int nx, int ny, double pitch) {
  // Must stay ahead of TakeWorkGrid: a refusal here leaves the old work, its grid and its box as
  // they were.
  if (!WorkGridFitsInMemory(nx, ny)) {
    MemoryOver(window);
    return -9;
  }
  TakeWorkGrid(nx, ny, pitch, originX, originY, bottomZ, topZ);
  gWorkBox.lowestZ = bottomZ;
  // The grid already describes the new box by now, so there is no way back to the old work. State
  // and flag are set to no work, which makes WorkPresent refuse the commands that follow.
  if (!AllocateWorkArrays(1)) {
    gWorkState = kNoWork;
    gWorkArraysAllocated = 0;
    UpdateWorkMenuItems(gShellWindows.mainMenu);
    MemoryOver(window);
    if (Display()) InvalidateRect(window, nullptr, true);
    return -9;
  }
  ClearStrokeLog();
  gWorkArraysAllocated = 1;
  gWorkMarksState = 0;
  gWorkState = kNoWork;
  ResetWorkHeights();
  ClearCutLineNumbers();
  ClearWorkAttributes();
  // Taken after the reset, so that undo on a new box returns the plain box and not the heights of
  // the work before it.
  SaveWorkBackup();
  PlaceToolOnNewBox();
  // The old basic model lay on the old grid.
  ForgetBasicModelGrid();
  // A box comes from no file; with the path empty the save dialog proposes no old name.
  gShellFiles.workFilePath.clear();
  for (int a = 0; a < 3; ++a) gRunState.lastToolPoint[a] = gToolPosition.controlPoint[a];
  UpdateWorkMenuItems(gShellWindows.mainMenu);
  return 1;
}

// The view is fitted before Redraw, which projects the nodes with whatever view is set at that
// moment.
void ShowNewWork(WindowHandle window) {
  if (Display()) {
    FitViewToWork();
    UpdateMainWindowTitle(window);
  }
  Redraw(window, true);
  PlayShellSound("workset", false);
  UpdateMenuChecks(gShellWindows.mainMenu);
}

// A pitch that makes no grid is refused before anything is sized by it.
bool PitchUsable(WindowHandle window) {
  // The comparison is false for NaN as well as for zero and negative values; isfinite then stops
  // infinity, which would pass it.
  const double p = gPitchSettings.gridPitch;
  if (p > 0 && std::isfinite(p)) return true;
  ReportEditFailure(window, UiText("ピッチが0.0以下になっています。", "The pitch is 0.0 or less."),
                    UiText("警告", "Warning"));
  return false;
}

// Counts nodes, not cells: the number of steps rounded to the nearest, plus one. Length 100 at
// pitch 0.5 gives 201.5, so 201 nodes; length 10 at pitch 3 gives 4.83, so 4 nodes that span only
// 9. Two nodes are the least, as one cell needs both its ends.
int GridCount(double length, double pitch) {
  const double n = length / pitch + 1.5;
  // Written as a negated test so that NaN is refused along with counts too large for an int.
  // Callers take -1 as out of memory.
  if (!(n < 2147483647.0)) return -1;
  return std::max(2, static_cast<int>(n));
}

// The offset codes of the batch switch.
bool ApplyOffsetCode(int code) {
  // The tens give the direction, the units the extent: 1 the whole work, 2 painted parts only, 3
  // painted parts and beyond their boundary. Code 23 is thus horizontal, painted only, beyond the
  // boundary. The Z codes 11 and 12 leave beyondBoundary alone, and an unknown code changes
  // nothing.
  OffsetSettings& s = gOffsetSettings;
  switch (code) {
    case 1:
    case 2:
    case 3:
      s.direction = kOffsetNormal;
      s.paintedOnly = code >= 2;
      s.beyondBoundary = code == 3;
      return true;
    case 11:
    case 12:
      s.direction = kOffsetZAxis;
      s.paintedOnly = code == 12;
      return true;
    case 21:
    case 22:
    case 23:
      s.direction = kOffsetHorizontal;
      s.paintedOnly = code >= 22;
      s.beyondBoundary = code == 23;
      return true;
    default:
      return false;
  }
}

// The difference paint after its marks are made: growth, the marks array
// let go.
void CompleteDifferenceMarks() {
  const DifferenceSettings& s = gDifferenceSettings;
  // Growth widens the same mark the paint has just set, a pen or the paint mark, so it must run
  // after the marking is finished.
  if (s.growthRadius > 0) DilateDifferenceMarks(s.markByPen ? s.pen : kPaintMark, s.growthRadius);
  FreeDifferenceMarks();
  gShellFiles.differenceMarksPresent = 1;
}

// The ending for a paint done by workers. The direct path in DifferencePaintCommand has its result
// at once and calls only CompleteDifferenceMarks.
void FinishDifferencePaintForPoll() {
  FinishDifferencePaint();
  CompleteDifferenceMarks();
}

// A -XD run with the normal check: the work is saved and the program ends
// once the marks are made.
void AfterDifferencePoll(WindowHandle window) {
  CommandLineBatch& b = gCommandLineBatch;
  if (!b.differencePaint) return;
  // Cleared first, so that the poll's ending acts once and later commands are no longer taken for
  // part of an unattended run.
  b.differencePaint = 0;
  if (gDifferenceSettings.direction != 1 || b.macroGiven) return;
  if (b.saveWorkFormat > 0) {
    const int format = b.saveWorkFormat;
    // The format is taken out before the message is sent, so the same save cannot be started
    // twice. SendMessage returns only when the save has been handled, which puts the file ahead of
    // the closing message below.
    b.saveWorkFormat = 0;
    SendMessage(window, kWmCommand, IDM_WORK_SAVE, format);
  }
  if (!gMacroState.running) SendMessage(window, kWmUser, 0, 0);
}

// A difference paint that cannot be made: a batch run whose window was to
// finish the marking ends as failed instead of waiting for ever.
void DifferencePaintFailed(WindowHandle window) {
  CommandLineBatch& b = gCommandLineBatch;
  // Has to be worked out before the flag is cleared, since it depends on that flag.
  const bool windowFinishes =
      b.differencePaint && gDifferenceSettings.direction == 1 && !b.macroGiven;
  b.differencePaint = 0;
  if (!windowFinishes || gMacroState.running) return;
  NoteBatchFailure(kBatchEdit);
  // Posted, not sent, so the command that failed can return before the window handles the ending.
  PostMessage(window, kWmUser, 0, 0);
}

}  // namespace

// Decides between log and message box in ReportEditFailure. As differencePaint is one of its
// conditions, a failure must be reported before that flag is cleared; otherwise a batch run could
// stop at a box nobody answers.
bool UnattendedRun() {
  const CommandLineBatch& b = gCommandLineBatch;
  return gShellShared.noDisplayMode || IsSilentBatchRun(b.runMode) || b.offsetMode || b.mergeMode ||
         b.moveMode || b.rotateMode || b.paintMode || b.penStrip || b.modifyPluginItem ||
         b.differencePaint;
}

void ReportEditFailure(WindowHandle window, const char* text, const char* caption) {
  if (UnattendedRun()) {
    // A box nobody answers would hold the batch thread for ever.
    // A run that keeps the log open goes on writing to it.
    const bool wasOpen = LogFile() != nullptr;
    if (!wasOpen) OpenLogFile();
    // Without a log the error stream still tells what happened.
    if (!LogFile()) std::fprintf(stderr, "korvel: %s: %s\n", caption, text);
    WriteLogLine(caption);
    AppendLogText(" - ");
    AppendLogText(text);
    AppendLogText("\n");
    if (!wasOpen) CloseLogFile();
    return;
  }
  MessageBox(window, text, caption, kMbOk | kMbTopmost);
}

// Keeps the path, so the next command that needs the model reads it again at the grid then in
// force.
void ForgetBasicModelGrid() {
  FreeBasicModelGrid();
}

const std::string& CurrentBasicModelPath() {
  return gBasicModelPath;
}

// The pen sits in bits 1 to 3 and 6 of the attribute; shifted down by one they match the mask
// 0x27. Attribute 0x4C gives 0x26, which is pen 14; code 0 means no pen.
int PenCodeOfAttribute(unsigned attribute) {
  return static_cast<int>((attribute >> 1) & 0x27);
}

// The inverse numbering: the low three bits stay, and pens from 8 up set 0x20 in place of bit 3.
// Pen 9 becomes 0x21, and pen 8 becomes 0x20, so it stays distinct from no pen.
int PenCodeOfPen(int pen) {
  return (pen & 7) | (pen >= 8 ? 0x20 : 0);
}

void StripPens(const int selected[17]) {
  const std::uint64_t n = gWorkGrid.nodeCount;
  std::uint8_t* a = gWorkAttributes.current;
  if (!a) return;
  // Indexed by pen code, not pen number; the highest code is 0x27, for pen 15, hence 0x28 entries.
  bool codes[0x28] = {};
  for (int pen = 1; pen <= 15; ++pen)
    if (selected[pen]) codes[PenCodeOfPen(pen)] = true;
  for (std::uint64_t i = 0; i < n; ++i) {
    const int code = PenCodeOfAttribute(a[i]);
    // Entry 16 of the selection means every pen. The mask 0xB1 clears just the four pen bits,
    // 0x4E, and leaves the node's other bits alone.
    if (selected[16] || (code != 0 && codes[code])) a[i] &= 0xB1;
  }
}

LResult DefineWorkBy2PointsCommand(WindowHandle window, int, LParam) {
  int result = 0;
  if (gWorkEditDialogs.defineBy2Points(window)) {
    const WorkDefinitionBox& box = gWorkDefinitionBox;
    // The negated comparisons refuse equal values and NaN too, so a box without extent never
    // reaches the grid count.
    if (!(box.minX < box.maxX)) {
      ReportEditFailure(window,
                        UiText("X値の最大最小が逆転しています",
                               "The maximum and the minimum of X value are reversed."),
                        kCaption);
    } else if (!(box.minY < box.maxY)) {
      ReportEditFailure(window,
                        UiText("Y値の最大最小が逆転しています",
                               "The maximum and the minimum of Y value are reversed."),
                        kCaption);
    } else if (!(box.minZ < box.maxZ)) {
      ReportEditFailure(window,
                        UiText("Z値の最大最小が逆転しています",
                               "The maximum and the minimum of Z value are reversed."),
                        kCaption);
    } else {
      WaitCursor();
      ChooseAutoPitch();
      const double pitch = gPitchSettings.gridPitch;
      // Three results are kept apart: 0 for a pitch already reported as unusable, -1 for a count
      // too large, and a positive node count. Only -1 brings the memory message, so the user does
      // not get two.
      const int nx = PitchUsable(window) ? GridCount(box.maxX - box.minX, pitch) : 0;
      const int ny = nx > 0 ? GridCount(box.maxY - box.minY, pitch) : 0;
      if (nx < 0 || ny < 0) MemoryOver(window);
      if (nx > 0 && ny > 0) {
        result = MakeBoxWork(window, box.minX, box.minY, box.minZ, box.maxZ, nx, ny, pitch);
        if (result == 1) {
          // The grid ends on a whole number of steps, so the box may differ from what was typed: 0
          // to 10 at pitch 3 ends at 9. The definition takes over the real extent.
          gWorkDefinitionBox.maxX = gWorkBox.maxX;
          gWorkDefinitionBox.maxY = gWorkBox.maxY;
          SetInitialWorkOffset();
          ShowNewWork(window);
        }
      }
      EndCursor();
    }
  }
  // Runs after a cancelled or refused dialog as well, so the information panel is renewed in
  // either case.
  if (Display()) {
    gShellRunState.infoPanelRedrawRequest = 1;
    InvalidateRect(window, nullptr, false);
  }
  return result == 1 ? 1 : 0;
}

LResult DefineWorkByOriginCommand(WindowHandle window, int, LParam) {
  if (!gWorkEditDialogs.defineByOrigin(window)) return 0;
  WaitCursor();
  ChooseAutoPitch();
  const double pitch = gPitchSettings.gridPitch;
  if (!PitchUsable(window)) {
    EndCursor();
    return 0;
  }
  const WorkAnchorAxis* ax = gWorkAnchorSpec.axis;
  const int nx = GridCount(ax[0].lowMargin + ax[0].size + ax[0].highMargin, pitch);
  const int ny = GridCount(ax[1].lowMargin + ax[1].size + ax[1].highMargin, pitch);
  if (nx < 0 || ny < 0) {
    MemoryOver(window);
    EndCursor();
    return 0;
  }
  // Copied now, because MakeBoxWork overwrites the box these values come from.
  const double current[3] = {gWorkBox.originX, gWorkBox.originY, gWorkBox.bottomZ};
  double reference[3];
  const int index = gInterpreterModalState.WorkCoordinateIndex;
  for (int a = 0; a < 3; ++a) {
    double offset;
    // The anchor tells which point of the bare size lies on the coordinate origin: -1 the low
    // face, 0 the middle, 1 the high face. With size 100, anchor 0, a low margin of 5 and zero
    // table entries the reference is -50 and the origin -55. Any other anchor uses the present low
    // corner as the offset.
    switch (ax[a].anchor) {
      case -1:
        offset = 0;
        break;
      case 0:
        offset = -ax[a].size / 2;
        break;
      case 1:
        offset = -ax[a].size;
        break;
      default:
        offset = current[a];
        break;
    }
    // Entry 0 of the table applies to every axis; the active entry is added on top, and only if
    // its index lies within the table.
    reference[a] = gWorkCoordinateTable.entry[0][a] + offset;
    if (index >= 1 && index < kWorkCoordinateEntries)
      reference[a] += gWorkCoordinateTable.entry[index][a];
  }
  const double originX = reference[0] - ax[0].lowMargin;
  const double originY = reference[1] - ax[1].lowMargin;
  const double bottom = reference[2] - ax[2].lowMargin;
  const double top = bottom + ax[2].size + ax[2].highMargin;
  const int result = MakeBoxWork(window, originX, originY, bottom, top, nx, ny, pitch);
  if (result == 1) {
    WorkDefinitionBox& box = gWorkDefinitionBox;
    box.minX = gWorkBox.originX;
    box.minY = gWorkBox.originY;
    box.minZ = gWorkBox.bottomZ;
    box.maxX = gWorkBox.maxX;
    box.maxY = gWorkBox.maxY;
    box.maxZ = gWorkBox.topZ;
    ShowNewWork(window);
  }
  EndCursor();
  return result == 1 ? 1 : 0;
}

LResult OffsetWorkCommand(WindowHandle window, int, LParam lParam) {
  if (!WorkPresent() || gShellRunState.workerOperationActive) return 0;
  if (lParam < 1) {
    if (!gWorkEditDialogs.offset(window)) return 0;
  } else {
    ApplyOffsetCode(static_cast<int>(lParam));
  }
  const float v = gDefineSettings.offsetValue;
  if (v == 0) return 0;
  // A sideways offset needs walls to move, and a work not marked as changed has none, so the
  // command ends before touching the backup.
  if (gWorkState != kChangedWork && gOffsetSettings.direction == kOffsetHorizontal) return 0;
  WaitCursor();
  SaveWorkBackup();
  const int r = BeginWorkOffset();
  if (r == 2) {
    // From here the offset belongs to the workers and the timer. The flag refuses another offset
    // or a difference paint meanwhile, and the return value 1 means started, not finished.
    gShellRunState.workerOperationActive = 1;
    gOffsetPollState.offsetValue = v;
    gOffsetPollState.paintedOnly = gOffsetSettings.paintedOnly == 1;
    GrayAllMenus(window, gShellWindows.mainMenu);
    SetTimer(window, kOffsetPollTimer, 200);
    return 1;
  }
  if (r == 1) {
    if (Display()) {
      CenterViewOnWork();
      PlayShellSound(v > 0 ? "welding" : "grinder2", true);
      Redraw(window, true);
      if (gDefineSettings.soundEnabled) {
        StopShellSound();
        Pause(200);
        PlayShellSound(v > 0 ? "weldoku" : "grindoff", false);
      }
    }
  }
  EndCursor();
  return r == 1 ? 1 : 0;
}

LResult RotateMirrorWorkCommand(WindowHandle window, int, LParam lParam) {
  const bool fromDialog = lParam <= 0;
  if (!WorkPresent()) return 0;
  if (fromDialog) {
    if (!gWorkEditDialogs.rotateMirror(window)) return 0;
    WaitCursor();
    GrayDifferencePaint();
  } else {
    // Values above kMirrorY are refused before the code is stored, so the last valid choice and
    // the work stay untouched.
    if (lParam > kMirrorY) return 0;
    gRotateMirrorCode = static_cast<int>(lParam);
  }
  ClearBasicModel();
  SaveWorkBackup();
  const int code = gRotateMirrorCode;
  const int done = RotateMirrorWork();
  // Quarter turns change which way the grid's columns and rows run, so the old difference marks no
  // longer count as present and the display step is worked out again.
  if (done && (code == kRotate90 || code == kRotateMinus90)) {
    gShellFiles.differenceMarksPresent = 0;
    if (fromDialog && Display()) UpdateDisplayStep(1);
  }
  if (fromDialog) {
    // A mirrored work lies elsewhere in its box than the picture showed.
    if (done && Display()) FitViewToWork();
    Redraw(window, true);
    EndCursor();
  }
  return done ? 1 : 0;
}

LResult MoveWorkCommand(WindowHandle window, int, LParam lParam) {
  if (!WorkPresent()) return 0;
  WorkMoveSettings& m = gWorkMoveSettings;
  if (lParam > 0) {
    m.mode = static_cast<int>(lParam);
    // Mode 1 reads the three batch values as a distance to move by, any other mode as a position
    // to move to. This path neither redraws nor saves a second backup.
    double* target = m.mode == 1 ? m.shift : m.position;
    for (int a = 0; a < 3; ++a) target[a] = gCommandLineBatch.move[a];
    ClearBasicModel();
    SaveWorkBackup();
    MoveWork();
    return 1;
  }
  if (!gWorkEditDialogs.move(window)) return 0;
  WaitCursor();
  ClearBasicModel();
  GrayDifferencePaint();
  SaveWorkBackup();
  MoveWork();
  // The backup holds the moved work too: the undo key does not take the
  // move back.
  SaveWorkBackup();
  Redraw(window, true);
  EndCursor();
  return 1;
}

LResult XyzCutCommand(WindowHandle window, int, LParam) {
  if (!WorkPresent()) return 0;
  if (!gWorkEditDialogs.xyzCut(window)) return 0;
  const XyzCutSettings& s = gXyzCutSettings;
  WaitCursor();
  // True when at least one side of the rectangle cuts into the box; the first two values are the
  // low sides, the last two the high sides. For X from 0 to 100, a low side of 10 crops while 0 to
  // 100 does not, and then only ClipWorkZ runs.
  const bool crops = s.crop[0] > gWorkBox.originX || s.crop[1] > gWorkBox.originY ||
                     s.crop[2] < gWorkBox.maxX || s.crop[3] < gWorkBox.maxY;
  SaveWorkBackup();
  int done = 1;
  if (crops) {
    done = CropWork(s.crop[0], s.crop[1], s.crop[2], s.crop[3]);
    if (done) {
      // Cropping alters the grid, so its derived values are renewed before the visible range and
      // the projection read them. A failed crop skips this and the redraw.
      GridBookkeeping();
      UpdateVisibleCellRange();
    }
  } else {
    ClipWorkZ();
  }
  if (Display() && done) {
    if (crops) FitViewToWork();
    ProjectWorkToScreen();
    gViewRedrawRequest = gShellRunState.viewRedrawRequest = 1;
    PlaySoundToEnd("grinder2");
    InvalidateRect(window, nullptr, true);
    UpdateWindow(window);
    PauseIfSound(200);
    PlayShellSound("grindoff", false);
  }
  EndCursor();
  return done ? 1 : 0;
}

LResult ThinWorkCommand(WindowHandle window, int, LParam) {
  if (!WorkPresent()) return 0;
  if (!gWorkEditDialogs.thin(window)) return 0;
  // Keeping every node, as a count of 1 would, is no thinning, and smaller counts make no step at
  // all.
  if (gDefineSettings.thinCount < 2) return 0;
  WaitCursor();
  SaveWorkBackup();
  ThinWorkGrid();
  GridBookkeeping();
  UpdateVisibleCellRange();
  // Comes last because it scans the nodes that are left: the highest one may have been dropped,
  // and the top must match the remaining heights.
  RenewTopAndState();
  if (Display()) FitViewToWork();
  Redraw(window, true);
  EndCursor();
  return 1;
}

LResult PaintAllCommand(WindowHandle window, int, LParam) {
  if (!WorkPresent()) return 0;
  WaitCursor();
  const bool untouched = gWorkState == kUntouchedWork;
  gWorkMarksState = 1;
  // Sets one bit and keeps the rest, so pen colours survive the paint. No backup is saved by this
  // command.
  for (std::uint64_t i = 0; i < gWorkGrid.nodeCount; ++i) gWorkAttributes.current[i] |= kAttrPaint;
  if (Display()) {
    if (untouched)
      PlaySoundToEnd("hake");
    else
      PlayShellSound("hake", true);
    Redraw(window, true);
    if (gDefineSettings.soundEnabled) {
      StopShellSound();
      Pause(200);
      PlayShellSound("kanoku", false);
    }
  }
  EndCursor();
  return 1;
}

LResult StripPaintCommand(WindowHandle window, int, LParam) {
  if (!WorkPresent()) return 0;
  WaitCursor();
  const bool untouched = gWorkState == kUntouchedWork;
  gWorkMarksState = 0;
  // Takes off the paint mark alone; pens are left to StripPenCommand.
  for (std::uint64_t i = 0; i < gWorkGrid.nodeCount; ++i)
    gWorkAttributes.current[i] &= static_cast<std::uint8_t>(~kAttrPaint);
  if (Display()) {
    PlaySoundToEnd("hera1");
    if (untouched)
      PlaySoundToEnd("hera2");
    else
      PlayShellSound("hera2", true);
    Redraw(window, true);
    if (gDefineSettings.soundEnabled) {
      StopShellSound();
      Pause(200);
      PlayShellSound("heraoku", false);
    }
  }
  EndCursor();
  return 1;
}

LResult StripPenCommand(WindowHandle window, int, LParam lParam) {
  if (!WorkPresent()) return 0;
  int selected[17] = {};
  if (!Display()) {
    // Without a display there is no dialog, and lParam names the pen: 1 to 15 for one pen, 16 for
    // all of them.
    if (lParam < 1 || lParam > 16) return 0;
    selected[lParam] = 1;
    StripPens(selected);
    return 1;
  }
  if (!gWorkEditDialogs.stripPen(window, selected)) return 0;
  WaitCursor();
  StripPens(selected);
  Redraw(window, true);
  EndCursor();
  return 1;
}

LResult EmphasisCommand(WindowHandle window, int, LParam lParam) {
  if (!WorkPresent()) return 0;
  if (!Display()) {
    gEmphasisSettings.pen = static_cast<int>(lParam);
  } else if (!gWorkEditDialogs.emphasis(window)) {
    return 0;
  }
  const int pen = gEmphasisSettings.pen;
  // Needed for both sources, since a run without display stores lParam unchecked. Only the paint
  // mark and pens 1 to 15 go on to the dilation.
  if (pen != kPaintMark && (pen < 1 || pen > 15)) return 0;
  WaitCursor();
  SaveWorkBackup();
  const int done = DilateMarks(pen, gEmphasisSettings.width);
  if (!done) MemoryOver(window);
  if (Display()) {
    GetClientRect(window, &gShellLayout.clientRect);
    Redraw(window, true);
  }
  EndCursor();
  return done ? 1 : 0;
}

LResult RemovedVolumeCommand(WindowHandle window, int, LParam) {
  if (!WorkPresent()) return 0;
  // The volume is computed before the dialog opens, so the dialog finds a current result.
  ComputeRemovedVolume();
  gWorkEditDialogs.removedVolume(window);
  return 1;
}

LResult DifferencePaintCommand(WindowHandle window, int, LParam) {
  CommandLineBatch& b = gCommandLineBatch;
  if (!WorkPresent() || gShellRunState.workerOperationActive) {
    DifferencePaintFailed(window);
    return 0;
  }
  if (!b.differencePaint && !gWorkEditDialogs.differencePaint(window)) return 0;
  const std::string path = CurrentBasicModelPath();
  GrowArray<float>& model = gBasicModelGrid.heights;
  // A model with another node count cannot be compared node by node; it is let go and read again
  // below.
  if (model.data && gBasicModelGrid.cellCount != gWorkGrid.nodeCount) FreeBasicModelGrid();
  if (!model.data) {
    if (path.empty()) {
      // Nothing to compare with: a rotation or a move let the model go.
      ReportEditFailure(window, "Please select!", "Basic Model");
      DifferencePaintFailed(window);
      return 0;
    }
    if (LoadReferenceModel(window, path, &model) != 1) {
      DifferencePaintFailed(window);
      return 0;
    }
  }
  if (!AllocateDifferenceMarks()) {
    MemoryOver(window);
    DifferencePaintFailed(window);
    return 0;
  }
  const bool progress = gDefineSettings.progressBar != 0;
  if (gDifferenceSettings.direction == 1) {
    SaveWorkBackup();
    // Set before the work starts and taken back on every outcome but 2. With 2 the marks stay
    // allocated and the batch flag stays set, because the poll's hooks still need both.
    gShellRunState.workerOperationActive = 1;
    if (progress)
      BeginProgress(window, 1, static_cast<std::int64_t>(gWorkGrid.nodeCount), "", "差分計算中",
                    "Checking of Difference");
    const int r = PaintDifferences();
    if (r == 2) {
      GrayAllMenus(window, gShellWindows.mainMenu);
      SetTimer(window, kDifferencePollTimer, 200);
      return 1;
    }
    gShellRunState.workerOperationActive = 0;
    if (progress) HideProgress();
    FreeDifferenceMarks();
    if (r == -9) MemoryOver(window);
    DifferencePaintFailed(window);
    return 0;
  }
  WaitCursor();
  SaveWorkBackup();
  const int r = PaintDifferences();
  // The other directions finish within the call, so the marks are completed or freed here and no
  // timer is started.
  if (r == 1) {
    CompleteDifferenceMarks();
  } else {
    FreeDifferenceMarks();
    if (r == -9) MemoryOver(window);
  }
  if (Display()) SetCursorHandle(kCursorArrow);
  Redraw(window, false, true);
  // Cleared only now, so that a memory failure above is still reported as one of an unattended
  // run.
  b.differencePaint = 0;
  return r == 1 ? 1 : 0;
}

LResult DifferenceDisplayCommand(WindowHandle window, int id, LParam) {
  int& always = gDefineSettings.differenceMode;
  // The temporary mode just switches the permanent one off; it asks for no repaint, while
  // switching on repaints the view if marks exist.
  if (id == IDM_VIEW_DIFFERENCE_TEMPORARY) {
    if (always) {
      always = 0;
      UpdateMenuChecks(gShellWindows.mainMenu);
    }
    return 0;
  }
  if (!always) {
    always = 1;
    UpdateMenuChecks(gShellWindows.mainMenu);
    if (gShellFiles.differenceMarksPresent >= 1 && Display()) {
      gViewJustChanged = gViewRedrawRequest = gShellRunState.viewRedrawRequest = 1;
      InvalidateRect(window, &gShellLayout.viewRect, true);
      UpdateWindow(window);
    }
  }
  return 0;
}

LResult ModifyPluginCommand(WindowHandle window, int id, LParam) {
  const int k = id - IDM_PLUGIN_MODIFY_1;
  const PluginFamilySlots& mods = gPluginTable.families[kPluginMod];
  if (k < 0 || k >= mods.count || !mods.slots[k].handle || !WorkPresent()) return 0;
  const PluginSlot& slot = mods.slots[k];
  using ParameterFn = void (*)(std::int32_t*);
  using BasicModelFn = void (*)(float*);
  using ModWorkFn = void (*)(double*, double*, double*, std::int32_t*, std::int32_t*, float*,
                             std::uint8_t*, std::int32_t*);
  if (PluginProc p = slot.entries[kModParameter]) {
    // Starts at 1, so a plug-in that writes nothing goes on; only an explicit 0 gives the command
    // up, before the backup is touched.
    std::int32_t result = 1;
    PluginEntryAs<ParameterFn>(p)(&result);
    if (result == 0) return 0;
  }
  PluginProc basic = slot.entries[kModGetBasicModel];
  if (basic) {
    GrowArray<float>& model = gBasicModelGrid.heights;
    if (model.data && gBasicModelGrid.cellCount != gWorkGrid.nodeCount) FreeBasicModelGrid();
    const std::string path = CurrentBasicModelPath();
    if (!model.data && !path.empty() && LoadReferenceModel(window, path, &model) == 1)
      EnableDifferencePaint();
    if (model.data) PluginEntryAs<BasicModelFn>(basic)(model.data.get());
  }
  WaitCursor();
  SaveWorkBackup();
  if (basic && !gBasicModelGrid.heights.data) {
    ReportEditFailure(window, "Please select!", "Basic Model");
    EndCursor();
    return 0;
  }
  PluginProc mod = slot.entries[kModModWork];
  if (!mod) {
    EndCursor();
    return 0;
  }
  // The plug-in writes into copies; a grid the arrays cannot hold is refused.
  double maximum[3] = {gWorkBox.maxX, gWorkBox.maxY, gWorkBox.topZ};
  // Box, pitch and counts are passed as local copies, but heights, attributes and line numbers are
  // the live arrays. The backup saved above is therefore what a refused result falls back on.
  double minimum[3] = {gWorkBox.originX, gWorkBox.originY, gWorkBox.bottomZ};
  double pitch = gWorkGrid.gridPitch;
  std::int32_t columns = gWorkGrid.nx, rows = gWorkGrid.ny;
  PluginEntryAs<ModWorkFn>(mod)(maximum, minimum, &pitch, &columns, &rows, gWorkHeights.current,
                                gWorkAttributes.current, gCutLineNumbers.data());
  const std::uint64_t capacity =
      std::min(gWorkHeights.bufferA.count(), gWorkAttributes.bufferA.count());
  // Negative counts become 0 and the product is formed in 64 bits: 70000 by 70000 is 4.9 billion,
  // which would not fit in 32.
  const std::uint64_t cells = static_cast<std::uint64_t>(std::max(columns, 0)) *
                              static_cast<std::uint64_t>(std::max(rows, 0));
  // The arrays are not enlarged for a plug-in: the cells must fit the smaller of the two buffers,
  // and the longer side must fit the coordinate table.
  const bool fits = columns >= 2 && rows >= 2 && cells <= capacity &&
                    static_cast<std::int64_t>(std::max(columns, rows)) <=
                        static_cast<std::int64_t>(gWorkViewArrays.nodeCoordinates.count) &&
                    pitch > 0 && std::isfinite(pitch);
  if (!fits) {
    // Grid and box have not been changed yet, so only the arrays need to be put back.
    SwapWorkBackup();
    ReportEditFailure(window,
                      UiText("プラグインの結果が被切削材の配列に収まりません。",
                             "The plug-in's work does not fit the work arrays."),
                      kCaption);
    EndCursor();
    return 0;
  }
  // Compared before the new values are stored, or nothing would ever differ. A change of Z alone
  // leaves the basic model's grid valid.
  const bool gridChanged = columns != gWorkGrid.nx || rows != gWorkGrid.ny ||
                           pitch != gWorkGrid.gridPitch || minimum[0] != gWorkBox.originX ||
                           minimum[1] != gWorkBox.originY;
  gWorkBox.maxX = maximum[0];
  gWorkBox.maxY = maximum[1];
  gWorkBox.originX = minimum[0];
  gWorkBox.originY = minimum[1];
  gWorkBox.bottomZ = minimum[2];
  // GridBookkeeping reads the counts and the pitch from gWorkGrid, so they must be in place first.
  // It then derives maxX and maxY anew, and RenewTopAndState finds the top from the heights, not
  // from the plug-in's maximum.
  SetWorkGrid(columns, rows, pitch);
  GridBookkeeping(gridChanged);
  UpdateVisibleCellRange();
  RenewTopAndState();
  Redraw(window, true);
  EndCursor();
  return 1;
}

LResult MergeWorkCommand(WindowHandle window, int, LParam lParam) {
  gFileDialogState.selectingMergeModel = 1;
  int choice = static_cast<int>(lParam);
  std::string path = gCommandLineBatch.mergeModelPath;
  bool go = WorkPresent();
  if (go && lParam == 0) {
    std::string folder = gDmfSettings.dmfDir;
    go = ShowOpenFileDialog(window, 2, &folder, &path) == 1;
    if (go) {
      gDmfSettings.dmfDir = folder;
      gCommandLineBatch.mergeModelPath = path;
      int preference = 1;
      go = gWorkEditDialogs.merge(window, &preference) == 1;
      // The dialog's preference is reduced to its sign, giving the same two values, 1 and -1, that
      // the batch may pass as lParam.
      choice = preference >= 0 ? 1 : -1;
    }
  } else if (lParam != 1 && lParam != -1) {
    go = false;
  }
  int done = 0;
  if (go) {
    if (lParam == 0) WaitCursor();
    // Raised only around the load, so that other reference model loads do not run with it set.
    gMergeLoadActive = 1;
    const int loaded = LoadReferenceModel(window, path, &gMergeModelHeights);
    gMergeLoadActive = 0;
    if (loaded == 1) {
      // Saved only once the model has been read: a file that cannot be loaded leaves the earlier
      // undo state in place.
      SaveWorkBackup();
      MergeModelIntoWork(choice);
      done = 1;
    }
    gMergeModelHeights.Release();
    if (lParam == 0) {
      Redraw(window, true);
      EndCursor();
    }
  }
  // Reached on every path, cancelled and failed ones too, so the flag does not leak into the next
  // file dialog.
  gFileDialogState.selectingMergeModel = 0;
  return done;
}

// Must run before the commands are used: it sets up the dialogs they ask and the hooks by which
// the timer ends offset and difference paint.
void InstallWorkEditServices() {
  InstallWorkEditDialogs();
  WorkerPollHooks& h = gWorkerPollHooks;
  h.workersRunning = [] { return PollOffsetWorkers(); };
  h.stopWorkers = [] { StopOffsetWorkers(); };
  h.finishOffset = [] { FinishWorkOffset(); };
  h.finishDifferencePaint = &FinishDifferencePaintForPoll;
  h.afterDifferencePaint = &AfterDifferencePoll;
}

// Only the emphasis settings return to their defaults; hooks and dialogs stay installed.
void ResetWorkEditCommands() {
  gEmphasisSettings = EmphasisSettings{};
}

}  // namespace korvel
