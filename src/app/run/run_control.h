// Stopping, continuing and aborting a cutting run, and the judgement of an
// alarm step: break the run off, or pause it at the next block.
#pragma once

#include "platform/ui/window.h"

namespace korvel {

// STOP: the run stands still before its next block; nothing in
// synchronised modes.
void PauseCuttingRun(WindowHandle window);
// GO: the run command is posted again.
void ResumeCuttingRun(WindowHandle window);
// Ends a run that is stopped (not between slices): the run end of a
// stopped run, without a result.
void AbortStoppedRun(WindowHandle window);
// Ends a suspended run as the operator's abort does: between slices by the
// run end with its aborted flag, when stopped by AbortStoppedRun.  Nothing
// while no run is suspended.  Returns 1 when a run was ended.
int AbortSuspendedRun(WindowHandle window);
void ResetGoStopPanel(WindowHandle window);

// The operator's run keys and the GO/STOP and ESC fields of the information
// panel, for the key dispatch and the panel clicks.  All of them leave a
// run alone while it waits for a wait file or the partner program.
// The G key (isGKey) or the STOP KEY: between slices STOP, stopped GO (the
// G key only).  0 while the run waits: the key goes on to its next use.
int OnRunStopGoKey(WindowHandle window, bool isGKey);
// The abort key ends a suspended run.  0 while the window is minimised:
// the key goes on to its next use.
int OnRunAbortKey(WindowHandle window);
// A click on the GO/STOP field: STOP between slices, GO when stopped.
void OnGoStopField(WindowHandle window);
// A click on the ESC field: the suspended run is aborted.
void OnEscField(WindowHandle window);
// The arrow cursor back and the view spin timers gone.
void RestoreCursorKillTimer(WindowHandle window);
// 1 when a check in break mode fired for the current step.
int IsAlarmStopActive();
// 1: the run must break off; 0: only checks in stop mode fired.
int EvaluateAlarmStop();
// The run's command for its mode (the fast commands for a fast run).
int RunCommandForMode(int cuttingMode);

// The run continues itself (the run timer, GO, the end of a wait) by
// posting its command with this mark and a serial in the lParam.  A
// continuation still queued when the run was stopped or ended is stale: it
// must neither continue the stopped run nor start a new one.
inline constexpr LParam kRunContinuationMark = 0x40000000;
void PostRunContinuation(WindowHandle window);
// Continuations queued before now become stale.
void VoidRunContinuations();
bool IsStaleRunContinuation(LParam lParam);

}  // namespace korvel
