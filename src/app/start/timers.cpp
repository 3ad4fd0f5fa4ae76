/*
 * Handles the ticks of the main window's timers. OnMainWindowTimer picks the handler by timer id:
 * the run timer resumes a run that paused between slices or ends its wait for an outside party,
 * and two polls watch background workers and complete their operation in the window. A handler
 * with nothing to finish yet returns and looks again at the next tick; a finished wait or poll
 * kills its own timer. Run state passes through gRunState and gShellRunState, the workers are
 * reached through gWorkerPollHooks.
 */
#include "app/start/timers.h"

#include <algorithm>
#include <cstring>

#include "app/commands/work_edit_commands.h"
#include "app/input/mouse_tools.h"
#include "app/panels/info_panel_buttons.h"
#include "app/run/cutting_run.h"
#include "app/run/run_control.h"
#include "app/run/run_services.h"
#include "app/shell/menu_state.h"
#include "app/shell/progress.h"
#include "app/shell/run_state.h"
#include "app/shell/shell_state.h"
#include "app/shell/sounds.h"
#include "nc/interpreter_state.h"
#include "settings/controller/controller_reader.h"
#include "settings/ini/define_settings.h"
#include "settings/ini/startup_settings.h"
#include "settings/services/shell_services.h"
#include "settings/services/view_services.h"
#include "view/display_grid.h"
#include "view/view_state.h"
#include "work/work_model.h"

namespace korvel {

namespace {

// Clears the wait before posting the continuation, so the resumed run does not find itself still
// waiting. The tick timer is killed because the run now goes on by the posted message.
void EndWait(WindowHandle window) {
  gRunState.externalWaitActive = 0;
  gRunState.externalWaitMCode = 0;
  gRunState.waitEntryIndex = -1;
  RestoreCursorKillTimer(window);
  KillTimer(window, kRunTickTimer);
  PostRunContinuation(window);
}

// The file's existence is the hold and its removal the release. An index outside the table (-1
// means no entry) or an empty path counts as released; otherwise the run would wait for a file
// that nobody can remove.
bool WaitFileGone() {
  const int k = gRunState.waitEntryIndex;
  const auto& codes = gControllerSettings.waitMCodes;
  if (k < 0 || k >= static_cast<int>(codes.size())) return true;
  std::string path = WaitFilePath(codes[k].fileName);
  return path.empty() || !FileExists(path);
}

bool AbortKeyDown(WindowHandle window) {
  (void)window;
  // GetKeyState sets the high bit while the key is held, which makes the result negative.
  return GetKeyState(gDefineSettings.abortKey) < 0;
}

// Steps 1-2 of both polls: true once no worker runs any more.
bool WorkersDone(WindowHandle window) {
  // After an abort the callers go straight on to finishing without asking workersRunning, so the
  // stopWorkers hook must not return while a worker still writes.
  if (AbortKeyDown(window)) {
    if (gWorkerPollHooks.stopWorkers) gWorkerPollHooks.stopWorkers();
    return true;
  }
  return !gWorkerPollHooks.workersRunning || gWorkerPollHooks.workersRunning() == 0;
}

void OnOffsetPoll(WindowHandle window) {
  const bool progress = gDefineSettings.progressBar != 0;
  if (!AbortKeyDown(window) && progress) {
    // Only the main program and the first subprogram level move a bar; deeper levels leave both as
    // they are.
    if (gNcReadState.SubDepth == 0)
      shell::UpdateNcProgress(0);
    else if (gNcReadState.SubDepth == 1)
      shell::UpdateSubProgress(0);
  }
  if (!WorkersDone(window)) return;
  if (progress) shell::UpdateProgress(0);
  // Stopped before finishing, so that no further tick finishes the same offset twice.
  KillTimer(window, kOffsetPollTimer);
  if (gWorkerPollHooks.finishOffset) gWorkerPollHooks.finishOffset();
  const std::uint64_t n = gWorkGrid.nodeCount;
  if (!gOffsetPollState.paintedOnly) {
    // The clear is limited to the size of whichever buffer is current, so a node count larger than
    // the buffer cannot write past its end.
    if (gWorkAttributes.current && gWorkAttributes.current == gWorkAttributes.bufferA.data())
      std::memset(gWorkAttributes.current, 0, std::min(n, gWorkAttributes.bufferA.count()));
    else if (gWorkAttributes.current)
      std::memset(gWorkAttributes.current, 0, std::min(n, gWorkAttributes.bufferB.count()));
    if (gDmfSettings.workDataLevel.keepLineNumbers && gCutLineNumbers.buffer.exists())
      std::memset(gCutLineNumbers.data(), 0,
                  std::min(n, gCutLineNumbers.buffer.count()) * sizeof(std::int32_t));
  }
  // Needs the heights that finishOffset leaves behind, and comes before the view is centred on the
  // work.
  UpdateWorkBoxAfterOffset(gOffsetPollState.offsetValue);
  if (!gShellShared.noDisplayMode) {
    CenterViewOnWork();
    ProjectWorkToScreen();
    gViewRedrawRequest = gShellRunState.viewRedrawRequest = 1;
    const bool adds = gOffsetPollState.offsetValue > 0;
    // UpdateWindow paints before it returns, so the first sound accompanies the repaint and the
    // second marks its end.
    PlayShellSound(adds ? "welding" : "grinder2", true);
    InvalidateRect(window, nullptr, true);
    UpdateWindow(window);
    StopShellSound();
    PlayShellSound(adds ? "weldoku" : "grindoff", false);
    EnableAllMenus(window, gShellWindows.mainMenu);
  }
  gShellRunState.workerOperationActive = 0;
  if (progress) shell::HideProgress();
}

void OnDifferencePoll(WindowHandle window) {
  const bool progress = gDefineSettings.progressBar != 0;
  if (!AbortKeyDown(window) && progress) shell::UpdateProgress(0);
  if (!WorkersDone(window)) return;
  if (progress) shell::UpdateProgress(0);
  KillTimer(window, kDifferencePollTimer);
  if (gWorkerPollHooks.finishDifferencePaint) gWorkerPollHooks.finishDifferencePaint();
  gViewJustChanged = gViewRedrawRequest = gShellRunState.viewRedrawRequest = 1;
  ProjectWorkToScreen();
  InvalidateRect(window, &gShellLayout.viewRect, true);
  UpdateWindow(window);
  EnableAllMenus(window, gShellWindows.mainMenu);
  gShellRunState.workerOperationActive = 0;
  if (progress) shell::HideProgress();
  // Called last, when the operation flag is already 0 and the menus are enabled, so the hook finds
  // the operation finished.
  if (gWorkerPollHooks.afterDifferencePaint) gWorkerPollHooks.afterDifferencePaint(window);
}

}  // namespace

void UpdateWorkBoxAfterOffset(float offsetValue) {
  const float* h = gWorkHeights.current;
  const std::uint64_t n = gWorkGrid.nodeCount;
  if (!h || n == 0) return;
  double top = -99999999.9;
  double lowest = 1e300;
  for (std::uint64_t i = 0; i < n; ++i) {
    top = std::max(top, static_cast<double>(h[i]));
    // A node without material is no height of the work.
    if (h[i] > kNoMaterial) lowest = std::min(lowest, static_cast<double>(h[i]));
  }
  gWorkBox.topZ = top;
  // The bottom only ever moves down, and only for a negative offset: with lowestZ at 5 and a
  // lowest node at 3 both values become 3. If no node holds material, lowest stays 1e300 and the
  // box keeps its bottom.
  if (offsetValue < 0 && lowest < gWorkBox.lowestZ) gWorkBox.lowestZ = gWorkBox.bottomZ = lowest;
  gWorkMarksState = 0;
}

void OnRunTimer(WindowHandle window) {
  RunState& rs = gRunState;
  if (gShellRunState.wheelSettlePending || gShellRunState.viewDragActive || rs.runTimerBusy) return;
  // Keeps a tick that arrives during this one from entering again. Every path below must reach the
  // reset at the end, or the run timer would stay dead.
  rs.runTimerBusy = 1;
  if (rs.runSliceBreak) {
    KillTimer(window, kRunTickTimer);
    RestoreCursorKillTimer(window);
    // A stop asked for in the slice that just ended still holds: it is taken
    // at the next block, not forgotten between slices.
    if (rs.idleResumeBudget < 1) {
      // With a budget of 2, two resumes use the window's slice length and the third gets 1000,
      // unless the budget is refilled in between.
      rs.runSliceLength = 1000;
    } else {
      --rs.idleResumeBudget;
      rs.runSliceLength = rs.sliceLengthByWindow;
    }
    PostRunContinuation(window);
  } else {
    const int sync = gSyncSettings.syncMode;
    if (sync == 0) {
      SetFocus(window);
      // Flips between 0 and 1 on each tick of an unsynchronised run.
      rs.goBlinkPhase = 1 - rs.goBlinkPhase;
      AcquireMainDc();
      if (gRunViewHooks.drawStopModeFields) gRunViewHooks.drawStopModeFields();
      ReleaseMainDc();
      shell::UpdateStatusBarTexts();
    }
    // Mode 1 without a wait of its own is released by the hook, and a missing hook releases
    // nothing. In mode 2 a missing hook ends the wait at once. The remaining waits depend on the
    // wait file.
    if (sync == 1 && !rs.externalWaitActive && gRunSyncHooks.holdReleased &&
        gRunSyncHooks.holdReleased()) {
      EndWait(window);
    } else if (rs.externalWaitActive && sync == 2) {
      if (!gRunSyncHooks.partnerReleased || gRunSyncHooks.partnerReleased()) EndWait(window);
    } else if (rs.externalWaitActive) {
      // A held copy of synchronised instances waits for its wait file the
      // same way; nothing else would ever end that wait.
      if (WaitFileGone()) EndWait(window);
    }
  }
  rs.runTimerBusy = 0;
}

void OnMainWindowTimer(WindowHandle window, unsigned id) {
  switch (id) {
    case kRunTickTimer:
      OnRunTimer(window);
      return;
    case kOffsetPollTimer:
      OnOffsetPoll(window);
      return;
    case kDifferencePollTimer:
      OnDifferencePoll(window);
      return;
    case kJogTimer:
      JogRepeatTick(window);
      return;
    default:
      // View and light spin and the wheel settle are the mouse tools'.
      OnMouseToolTimer(window, id);
      return;
  }
}

}  // namespace korvel
