// The end of a cutting run: what the run opened is closed, the tool and the
// view take their end state, the result is decided, shown or logged, and
// the menus come back.  Also the per-process work files of a run.
#pragma once

#include <string>

#include "platform/ui/window.h"

namespace korvel {

// How a run ends.  Every end closes what the run opened, puts the tool and
// the view in their end state, tells the partners and brings the menus back;
// the kinds differ only where the operator's abort asks for it.
enum class RunEndKind {
  // The program's end, an NC error, an alarm that breaks the run off, a
  // synchronised partner: the result is decided and shown or logged.
  kByItself,
  // The operator aborts a run between two slices (or the program is asked
  // to end): the result is decided but not shown; the abort is logged.
  kAbortedRunning,
  // The operator aborts a stopped run: no result at all, the stop's sound
  // and status text go, the tool-length report marks the stop.
  kAbortedAtStop,
};
// The one teardown of a cutting run.
void EndCuttingRun(WindowHandle window, RunEndKind kind);
// aborted: 1 when the operator aborts a run between two slices.
void FinishCuttingRunWithResult(WindowHandle window, int aborted);

// The run's result code as the run end decides it (0 normal, 1-10 alarms,
// 101-107 NC errors).
int DecideRunResultCode();
// The message of a result code in the interface language; empty for a code
// without one.  forLog gives the log's form.
std::string RunResultMessage(int code, bool forLog);
// A message box (owned by the window, topmost, OK) whose caption is the
// message and whose text is the title; in silent runs one log record.
void ReportRunResult(WindowHandle window, int silent, const char* title, int code);
void ShowResultMessage(WindowHandle window, int silent, const char* title, const char* english,
                       const char* japanese);

// Writes the work of the process just finished when it cut something, as
// "<base>_<nnn>_T<ttt>.DMF".
void SaveToolStepWork();
// The NC program asked for per-process work files: the first process takes
// the tool.
void RestartProcessRecords(int firstTool);

// Steps of the teardown, some shared with the simulation plug-in run.
void ClearRunBlockState();
void CloseRunNcSource();
// The tool back at the program start point; keepLastPoint keeps where it
// stood as the last tool point.
void PutToolBackToStart(bool keepLastPoint);
// The tool fields and picture after a run: the work from the back buffer,
// the tool image at the tool point, the triad.
void DrawToolEndState();
void WriteRunToolLengthLine(int operatorStop, int code);
void CloseToolLengthReport();
void ClearRunFlags();
void EndRunProgress();

}  // namespace korvel
