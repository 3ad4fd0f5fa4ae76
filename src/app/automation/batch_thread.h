// The batch thread: carries out the command line's automation by sending
// the main window the commands a user would, waits while a run is busy and
// finally asks the window to close.  It reads the results through the sent
// commands' answers and the run's atomics and writes nothing of the
// user-interface thread's state.
#pragma once

#include <string>

#include "platform/ui/window.h"

namespace korvel {

// The exit codes of an unattended run that failed (0 when it succeeded;
// an operator abort gives -1, which the process reports as 255).
enum BatchFailure : int {
  kBatchAborted = -1,  // the operator (or a termination signal) ended the run
  kBatchOk = 0,
  kBatchCommandLine = 1,  // a switch or argument was malformed: nothing ran
  kBatchNcMissing = 2,    // the NC program cannot be found or opened
  kBatchNcError = 3,      // the NC program has an error
  kBatchAlarm = 4,        // the run ended with an alarm
  kBatchWorkLoad = 5,     // the work cannot be loaded
  kBatchWorkSave = 6,     // the work cannot be saved
  kBatchLog = 7,          // the log cannot be written
  kBatchReport = 8,       // the verify report was not written
  kBatchEdit = 9,         // the difference paint could not be carried out
  kBatchMacro = 10,       // the macro file broke off or cannot be read
  kBatchSettings = 11,    // the settings could not be written back at the end
};

// Messages of the batch thread to the main window, beyond WM_USER.
inline constexpr unsigned kWmBatchEndLog = kWmUser + 1;
// wParam of kWmBatchEndLog: the batch was ended before its run.
inline constexpr WParam kBatchLogAbort = 1;

// The batch thread's name as the system lists it.
inline constexpr char kBatchThreadName[] = "korvel-batch";

// Made at start-up when the command line asks for a batch; waits until the
// main window has shown itself once.
void CreateBatchThread();
void EndBatchThread();
// True from its creation until it has carried out its job.
bool BatchThreadRunning();
// The first failure of the batch run, 0 while none.
int BatchFailureCode();
// The main window's side: WM_USER (the batch is done: wait for the thread,
// then close) and the log's end after a silent run.
LResult OnBatchMessage(WindowHandle window, unsigned message, WParam wParam, LParam lParam);

// A failure the main window found in a step it carries out for the batch.
void NoteBatchFailure(int code);

// The run end gives its result code here.
void NoteBatchRunResult(int code);

// Ends the thread and forgets the last run's result and failure: a fresh
// start, as the shell's reset needs.
void ResetBatchThread();

// True while the batch thread exists (between start-up and shutdown).
bool BatchThreadCreated();

}  // namespace korvel
