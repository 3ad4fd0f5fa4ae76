/*
 * Controls a cutting run from outside its stepping: posts the messages that continue it, pauses,
 * resumes and aborts it on keys and panel fields, and decides whether an alarm breaks it off.
 * gRunPaused marks a run that is not inside its handler, and runSliceBreak tells a mere gap
 * between slices from a real stop, so the same key can pause in one case and resume in the other.
 * Continuations carry a serial number, which lets a pause void one that is already waiting in the
 * queue. The stepping calls EvaluateAlarmStop after it has judged a step to be an alarm.
 */
#include "app/run/run_control.h"

#include "app/run/cutting_run.h"
#include "app/run/run_end.h"
#include "app/run/run_services.h"
#include "app/run/run_sync.h"
#include "app/shell/command_ids.h"
#include "app/shell/menu_state.h"
#include "app/shell/progress.h"
#include "app/shell/run_state.h"
#include "app/shell/shell_state.h"
#include "nc/check_pass.h"
#include "nc/interpreter_state.h"
#include "nc/nc_services.h"
#include "platform/ui/status_bar.h"
#include "settings/ini/define_settings.h"
#include "settings/ini/startup_settings.h"
#include "settings/services/nc_shared.h"
#include "settings/services/run_state.h"
#include "settings/services/shell_services.h"
#include "settings/services/view_services.h"
#include "view/gdi_resources.h"
#include "view/view_state.h"
#include "work/cut_step.h"
#include "work/run_shared.h"
#include "work/work_model.h"

namespace korvel {

namespace {

bool SpindleOutOfRange() {
  const InterpreterModalState& m = gInterpreterModalState;
  if (m.SpindleDirection == 0) return true;
  return gSpindleSpeedLimits.given && m.SpindleDirection == 1 &&
         (m.SpindleSpeed < gSpindleSpeedLimits.lowest ||
          m.SpindleSpeed > gSpindleSpeedLimits.highest);
}

bool RapidOrTooFast() {
  return gCurrentMove.motionMode == kRapidMotion ||
         gCurrentMove.feed >= gDefineSettings.rapidFeedrate;
}

// Each kind has its own bit, so several alarms can be held together. A pause state that is already
// set is not overwritten.
void SetKind(int kind) {
  gInterferenceList.alarmKindFlags |= 1u << kind;
  if (gPauseAlarmState == 0) gPauseAlarmState = 1;
}

}  // namespace

// The fast run has its own block of command numbers: mode 2 gives 32775 in an ordinary run and
// 32881 in the fast run.
int RunCommandForMode(int cuttingMode) {
  return cuttingMode + (gRunModes.fastRun ? 32879 : 32773);
}

namespace {
constexpr LParam kContinuationSerialMask = 0xFFFFF;
}

void PostRunContinuation(WindowHandle window) {
  if (gCuttingMode < kRealCutting) return;
  // Counting up before posting makes every earlier continuation stale, so at most one is valid.
  // Only the low 20 bits travel in lParam, and the mark has to lie outside them.
  const int serial = ++gRunState.continuationSerial;
  PostMessage(window, kWmCommand, static_cast<WParam>(RunCommandForMode(gCuttingMode)),
              kRunContinuationMark | (serial & kContinuationSerialMask));
}

void VoidRunContinuations() {
  ++gRunState.continuationSerial;
}

// A command without the mark is not a continuation and so is never stale. Otherwise the run must
// exist, be paused and still have the same serial: a message posted with 7 is dropped once a pause
// has counted on to 8.
bool IsStaleRunContinuation(LParam lParam) {
  if (!(lParam & kRunContinuationMark)) return false;
  return gCuttingMode < kRealCutting || !gRunPaused ||
         (lParam & kContinuationSerialMask) !=
             (gRunState.continuationSerial & kContinuationSerialMask);
}

void RestoreCursorKillTimer(WindowHandle window) {
  if (gViewCursorHooks.setCursor) gViewCursorHooks.setCursor(kCursorArrow);
  KillTimer(window, kViewSpinTimer);
  KillTimer(window, kLightSpinTimer);
  // The spin's cursor goes with it.
  gModeCursors.modeCursorFlag = 0;
}

void ResetGoStopPanel(WindowHandle window) {
  RestoreCursorKillTimer(window);
  KillTimer(window, kRunTickTimer);
  gRunState.goBlinkPhase = 0;
  if (gRunViewHooks.drawStopModeFields) gRunViewHooks.drawStopModeFields();
  // Between slices the run is still going, so its status text is kept.
  if (!gRunState.runSliceBreak && gShellWindows.mainStatusBar)
    StatusBarSetText(gShellWindows.mainStatusBar, 2, "", 0);
}

void PauseCuttingRun(WindowHandle window) {
  if (gSyncSettings.syncMode != 0) return;
  // A continuation the run timer posted before the stop must not undo it.
  VoidRunContinuations();
  gRadiusOffsetAlarmActive = 0;
  // From here on the run counts as stopped and not as between slices, so the next go key resumes
  // it.
  gRunState.runSliceBreak = 0;
  gStopAtNextBlock = 1;
  // The panel drawing is enclosed by acquiring and releasing the main DC; the repaint of the view
  // comes after the release.
  AcquireMainDc();
  ShowCurrentBlockOnPanel();
  if (gRunViewHooks.drawStopModeFields) gRunViewHooks.drawStopModeFields();
  ReleaseMainDc();
  if (IsCuttingRun(gCuttingMode)) RepaintWholeView(window);
  gRunState.goBlinkPhase = 0;
  EnableRunMenuItems(window, gShellWindows.mainMenu);
  SetTimer(window, kRunTickTimer, 500);
}

void ResumeCuttingRun(WindowHandle window) {
  RunState& rs = gRunState;
  // Alarm marks are cleared before the synchronised return below, so they are gone in that case
  // too.
  gPauseAlarmState = 0;
  gRadiusOffsetAlarmActive = 0;
  gInterferenceList.alarmKindFlags = 0;
  // A copy held by the control byte only lets the partners go; the barrier
  // releases them all together.
  if (gSyncSettings.syncMode == 1 && gRunSyncHooks.releaseHold && gRunSyncHooks.releaseHold())
    return;
  ResetGoStopPanel(window);
  rs.goPressed = 1;
  // Must be cleared before the run goes on, or the step loop would pause again before its first
  // step.
  gCutRunState.cutStopRequest = 0;
  PostRunContinuation(window);
}

void AbortStoppedRun(WindowHandle window) {
  EndCuttingRun(window, RunEndKind::kAbortedAtStop);
}

// Returns 0 and changes nothing when no run is suspended, or while its handler or its ending is
// still at work. A run between slices is finished with a result, a stopped one is aborted. The
// saved point is then cleared so that it cannot be continued.
int AbortSuspendedRun(WindowHandle window) {
  RunState& rs = gRunState;
  if (gCuttingMode <= kNoRun || !gRunPaused || rs.handlerActive || rs.runEnding) return 0;
  if (rs.runSliceBreak)
    FinishCuttingRunWithResult(window, 1);
  else
    AbortStoppedRun(window);
  rs.resumePoint = {};
  return 1;
}

// Either key pauses a running run, but only the G key resumes a stopped one. The result is 1 even
// if nothing changed, and 0 only during an external wait.
int OnRunStopGoKey(WindowHandle window, bool isGKey) {
  if (gRunState.externalWaitActive) return 0;
  if (gRunState.runSliceBreak)
    PauseCuttingRun(window);
  else if (gRunPaused && isGKey)
    ResumeCuttingRun(window);
  return 1;
}

int OnRunAbortKey(WindowHandle window) {
  if (gCutRunState.mainWindowIconic) return 0;
  // A wait for partner runs is given up first; that press does not abort the run as well.
  if (AbandonRunSyncWait()) return 1;
  if (gRunPaused && !gRunState.externalWaitActive) AbortSuspendedRun(window);
  return 1;
}

void OnGoStopField(WindowHandle window) {
  if (gCuttingMode < kRealCutting || gRunState.externalWaitActive) return;
  if (gRunState.runSliceBreak)
    PauseCuttingRun(window);
  else if (gRunPaused)
    ResumeCuttingRun(window);
}

void OnEscField(WindowHandle window) {
  if (AbandonRunSyncWait()) return;
  if (gRunPaused && !gRunState.externalWaitActive) AbortSuspendedRun(window);
}

// Tests the settings under which an alarm stops the run outright, and changes no state. The first
// test looks only at motion mode and feed, not at whether anything was cut, so it makes sense only
// for a step already known to be an alarm.
int IsAlarmStopActive() {
  const DefineSettings& d = gDefineSettings;
  const CutStepResults& s = gCutStepResults;
  if (d.toolInterferenceMode == 1 && RapidOrTooFast()) return 1;
  if (d.arborCheckMode == 3 && (s.taperFlag || s.attachmentFlag || s.holderFlag)) return 1;
  if (d.heightCheckMode == 2 && s.overLengthFlag) return 1;
  if (d.chipWidthCheckMode == 2 && s.overChipFlag) return 1;
  if (d.spindleCheckMode == 1 && s.somethingCut && SpindleOutOfRange()) return 1;
  return 0;
}

// Returns 1 to break the run off and 0 to go on with a pause pending. The 0 needs a setting that
// claims the alarm as a pause; without that configuration every alarm breaks.
int EvaluateAlarmStop() {
  const DefineSettings& d = gDefineSettings;
  const CutStepResults& s = gCutStepResults;
  if (!d.alarmStopConfigured) return 1;
  bool fired = false;
  // At most one kind is noted here, in the order taper, attachment, holder: a step with both taper
  // and holder flags notes only the taper.
  if (d.arborCheckMode == 4) {
    if (s.taperFlag) {
      SetKind(kAlarmTaper);
      fired = true;
    } else if (s.attachmentFlag) {
      SetKind(kAlarmAttachment);
      fired = true;
    } else if (s.holderFlag) {
      SetKind(kAlarmArbor);
      fired = true;
    }
  }
  if (d.heightCheckMode == 3 && s.overLengthFlag) {
    SetKind(kAlarmOverLength);
    fired = true;
  }
  if (d.chipWidthCheckMode == 3 && s.overChipFlag) {
    SetKind(kAlarmOverChip);
    fired = true;
  }
  if (d.spindleCheckMode == 2 && s.somethingCut) {
    const InterpreterModalState& m = gInterpreterModalState;
    if (m.SpindleDirection == 0) {
      SetKind(kAlarmSpindle);
      fired = true;
    } else if (gSpindleSpeedLimits.given && m.SpindleDirection == 1) {
      if (m.SpindleSpeed < gSpindleSpeedLimits.lowest) {
        SetKind(kAlarmLowSpindle);
        fired = true;
      } else if (m.SpindleSpeed > gSpindleSpeedLimits.highest) {
        SetKind(kAlarmOverSpindle);
        fired = true;
      }
    }
  }
  if (d.toolInterferenceMode == 2) {
    if (gCurrentMove.motionMode == kRapidMotion) {
      SetKind(kAlarmRapid);
      fired = true;
    } else if (gCurrentMove.feed >= d.rapidFeedrate) {
      SetKind(kAlarmTooFast);
      fired = true;
    }
  }
  // Any stopping reason outweighs the pauses noted above, and an alarm that no pause setting
  // claimed also breaks. Over-length alone with heightCheckMode 3 gives 0; with overloadStop set
  // as well it gives 1.
  if (gRunState.overloadStop || IsAlarmStopActive() || !fired) return 1;
  return 0;
}

}  // namespace korvel
