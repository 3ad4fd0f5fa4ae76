#include "app/automation/batch_thread.h"

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "app/automation/command_line.h"
#include "app/automation/log_file.h"
#include "app/automation/macro_file.h"
#include "app/shell/command_ids.h"
#include "app/shell/run_state.h"
#include "app/shell/shell_state.h"
#include "nc/nc_errors.h"
#include "platform/termination.h"
#include "settings/ini/define_settings.h"
#include "settings/services/shell_services.h"
#include "work/run_shared.h"

namespace korvel {

namespace {

struct BatchThread {
  std::thread thread;
  std::mutex mutex;
  std::condition_variable released;
  bool go = false;
  bool quit = false;
  std::atomic<bool> finished{false};
  // What the command line asked for, taken on the user-interface thread
  // when the thread is released: the thread works from this copy alone.
  CommandLineBatch job;
  // The main window, taken with the job: the user-interface thread empties
  // its own handle when the window goes.
  WindowHandle window = nullptr;
  // The difference paint marks in the normal direction (N).
  bool differenceNormal = false;
};
BatchThread* gBatch = nullptr;
std::atomic<int> gFailure{0};
std::atomic<int> gLastRunResult{kResultNone};

void Fail(int code) {
  int none = 0;
  gFailure.compare_exchange_strong(none, code);
}

WindowHandle gBatchWindow = nullptr;  // written before the thread is released

LResult Send(int id, LParam lParam = 0) {
  return SendMessage(gBatchWindow, kWmCommand, static_cast<WParam>(id), lParam);
}

void PostDone() {
  PostMessage(gBatchWindow, kWmUser, 0, 0);
}

void Sleep100() {
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

// Woken by the run's end; the 100 ms look stays for an end that is not
// signalled.
void WaitForRun() {
  for (;;) {
    const std::uint64_t ends = RunEndCount();
    if (gCuttingMode.load() == kNoRun && gRunState.runEnding.load() == 0) return;
    WaitForRunEndAfter(ends, std::chrono::milliseconds(100));
  }
}

void NoteNcError() {
  Fail(gNcErrorCode.load() == kNcErrorFileOpen ? kBatchNcMissing : kBatchNcError);
}

// The report's own check pass may find the error the select did not run
// into: that is an NC error, not a report that could not be written.
void ReportNotWritten() {
  if (gNcErrorCode.load() > 0)
    NoteNcError();
  else
    Fail(kBatchReport);
}

// The run's result: 1-10 alarms, 101-107 NC errors.
void NoteRunResult() {
  const int r = gLastRunResult.load();
  if (gShellRunState.batchExitCode.load() == -1) return;
  if (r > kResultNcError)
    Fail(r == kNcErrorFileOpen ? kBatchNcMissing : kBatchNcError);
  else if (r > kResultNone)
    Fail(kBatchAlarm);
}

// The program was asked to end (kill, Ctrl+C, the session ending): what
// is left of a silent run is not carried out, and nothing is saved as if
// the run had finished.
bool Aborted() {
  return TerminationRequested() || gShellRunState.batchExitCode.load() == -1;
}

// alreadyLogged: the step that gave up (a load) said so itself.
bool AbortSilentRun(int runMode, bool alreadyLogged = false) {
  if (!IsSilentBatchRun(runMode) || !TerminationRequested()) return false;
  Fail(kBatchAborted);
  if (!alreadyLogged) SendMessage(gBatchWindow, kWmBatchEndLog, kBatchLogAbort, 0);
  PostDone();
  return true;
}

void SendEdit(const CommandLineBatch& j) {
  if (j.offsetMode) {
    Send(IDM_WORK_OFFSET, j.offsetMode);
    while (gShellRunState.workerOperationActive.load()) Sleep100();
  } else if (j.mergeMode) {
    Send(IDM_WORK_MERGE, j.mergeMode);
  } else if (j.moveMode) {
    Send(IDM_WORK_MOVE, j.moveMode);
  } else if (j.rotateMode) {
    Send(IDM_WORK_ROTATE_MIRROR, j.rotateMode);
  } else if (j.paintMode) {
    Send(j.paintMode == 1 ? IDM_WORK_PAINT_ALL : IDM_WORK_STRIP_PAINT);
  } else if (j.penStrip) {
    Send(IDM_WORK_STRIP_PEN, j.penStrip);
  } else if (j.modifyPluginItem) {
    Send(32910 + j.modifyPluginItem);
  }
}

void RunBatch(const CommandLineBatch& j, bool differenceNormal) {
  const bool edit = j.offsetMode || j.mergeMode || j.moveMode || j.rotateMode || j.paintMode ||
                    j.penStrip || j.modifyPluginItem || j.differencePaint;
  if (j.macroGiven) {
    // The macro interpreter sends its own commands and posts WM_USER only
    // for EXIT.
    const int end = RunMacroFile(gBatchWindow, j.macroFilePath);
    if (end == kMacroNoWork) Fail(kBatchWorkLoad);
    if (end != kMacroEnded && end != kMacroBroken && end != kMacroNotRead) return;
    // Without a display nobody would close the window the macro leaves
    // open: the program ends, and says when the macro did not go through.
    if (!gShellRunState.withoutDisplay.load()) return;
    if (end != kMacroEnded) Fail(kBatchMacro);
    return PostDone();
  }
  if (edit) {
    if (Send(IDM_WORK_LOAD) != 1 && !j.workPath.empty()) {
      Fail(kBatchWorkLoad);
      return PostDone();
    }
    const bool differenceOnly =
        j.differencePaint && !(j.offsetMode || j.mergeMode || j.moveMode || j.rotateMode ||
                               j.paintMode || j.penStrip || j.modifyPluginItem);
    if (differenceOnly && differenceNormal) {
      // The main window finishes the marking with its workers, saves and
      // closes itself.
      PostMessage(gBatchWindow, kWmCommand, IDM_WORK_DIFFERENCE_PAINT, 0);
      return;
    }
    // The comparison by height is done when the command returns.
    if (differenceOnly && Send(IDM_WORK_DIFFERENCE_PAINT) != 1) Fail(kBatchEdit);
    SendEdit(j);
    if (j.saveWorkFormat > 0 && Send(IDM_WORK_SAVE, j.saveWorkFormat) != 1) Fail(kBatchWorkSave);
    return PostDone();
  }

  const int runMode = j.runMode;
  if (j.workGiven == 1) {
    LResult loaded = Send(IDM_WORK_LOAD);
    if (AbortSilentRun(runMode, loaded != 1)) return;
    if (loaded != 1 && IsSilentBatchRun(runMode)) {
      Fail(kBatchWorkLoad);
      return PostDone();
    }
  }
  if (j.ncGiven) {
    const LResult selected = Send(IDM_NC_SELECT);
    if (AbortSilentRun(runMode)) return;
    if ((IsSilentBatchRun(runMode) || j.verifyMode > 4) && gNcErrorCode.load() > 0) {
      NoteNcError();
      return PostDone();
    }
    if (selected == kNcSelectDeclined) {
      // The user declined the program of the program folder: nothing runs,
      // and the window stays open for what the user does instead.
      return;
    }
    if (selected == kNcSelectNoMemory && IsSilentBatchRun(runMode)) {
      Fail(kBatchWorkLoad);
      return PostDone();
    }
  }
  const bool silentReport = IsSilentBatchRun(runMode) || j.verifyMode >= 5 || j.noReportFiles;
  if (j.verifyMode > 0 && !j.verifyAfterRun) {
    if (gNcErrorCode.load() == 0) {
      // A silent run's report is one of its results: not written is a failure.
      if (Send(IDM_NC_VERIFY_REPORT, silentReport ? 1 : 0) != 1 &&
          (j.verifyMode >= 5 || IsSilentBatchRun(runMode)))
        ReportNotWritten();
    } else if (j.verifyMode >= 5) {
      NoteNcError();
    }
    if (AbortSilentRun(runMode)) return;
    if (runMode <= kBatchLoadOnly && j.verifyMode >= 5) return PostDone();
    if (IsSilentBatchRun(runMode) && gNcErrorCode.load() > 0) {
      NoteNcError();
      return PostDone();
    }
  }

  auto reportAfterRun = [&](bool silent) {
    if (j.verifyMode > 0 && j.verifyAfterRun && gNcErrorCode.load() == 0) {
      if (Send(IDM_NC_VERIFY_REPORT, silent ? 1 : 0) != 1 && silent) ReportNotWritten();
    }
  };
  auto resultRunCommand = [&]() -> int {
    if (j.fastRun) return static_cast<int>(IDM_RUN_FAST_RESULT);
    if (j.simulationPlugin > 0) return 32950 + j.simulationPlugin;
    return static_cast<int>(IDM_RUN_RESULT);
  };

  switch (runMode) {
    case kBatchRealCutting:
    case kBatchSkipCutting:
    case kBatchResultCutting: {
      int id = runMode == kBatchRealCutting   ? IDM_RUN_REAL
               : runMode == kBatchSkipCutting ? (j.fastRun ? IDM_RUN_FAST_SKIP : IDM_RUN_SKIP)
                                              : resultRunCommand();
      Send(id);
      WaitForRun();
      if (Aborted()) return;  // the window is closing
      reportAfterRun(j.noReportFiles != 0);
      if (j.saveWorkFormat > 0) Send(IDM_WORK_SAVE, j.saveWorkFormat);
      return;  // the window stays open
    }
    case kBatchSilentResult:
    case kBatchHiddenResult:
    case kBatchOptimizedNc: {
      gLastRunResult = kResultNone;
      Send(runMode == kBatchOptimizedNc ? static_cast<int>(IDM_RUN_OPTIMIZE_NC)
                                        : resultRunCommand());
      WaitForRun();
      if (Aborted()) {
        // The old output files stay as they were; the run wrote its abort
        // to the log.
        Fail(kBatchAborted);
        SendMessage(gBatchWindow, kWmBatchEndLog, 0, 0);
        return PostDone();
      }
      NoteRunResult();
      reportAfterRun(true);
      if (j.saveWorkFormat > 0 && Send(IDM_WORK_SAVE, j.saveWorkFormat) != 1) Fail(kBatchWorkSave);
      if (SendMessage(gBatchWindow, kWmBatchEndLog, 0, 0) != 1) Fail(kBatchLog);
      return PostDone();
    }
    default:
      if (j.saveWorkFormat > 0) {
        if (Send(IDM_WORK_SAVE, j.saveWorkFormat) != 1) Fail(kBatchWorkSave);
        PostDone();
      }
      return;
  }
}

void BatchThreadProc(BatchThread* b) {
  // Named, so that a thread left behind is seen for what it is.
  pthread_setname_np(pthread_self(), kBatchThreadName);
  {
    std::unique_lock lock(b->mutex);
    b->released.wait(lock, [b] { return b->go || b->quit; });
    if (b->quit) return (void)(b->finished = true);
    gBatchWindow = b->window;
  }
  RunBatch(b->job, b->differenceNormal);
  b->finished = true;
}

}  // namespace

void NoteBatchFailure(int code) {
  Fail(code);
}

void NoteBatchRunResult(int code) {
  gLastRunResult = code;
}

void CreateBatchThread() {
  if (gBatch) return;
  gFailure = 0;
  gBatch = new BatchThread;
  gBatch->thread = std::thread(BatchThreadProc, gBatch);
}

void ReleaseBatchThread() {
  if (!gCommandLineBatch.batchPending) return;
  gCommandLineBatch.batchPending = 0;
  if (!gBatch) return;
  {
    std::lock_guard lock(gBatch->mutex);
    gBatch->job = gCommandLineBatch;
    gBatch->window = gShellWindows.mainWindow;
    gBatch->differenceNormal = gDifferenceSettings.direction == 1;
    gBatch->go = true;
  }
  gBatch->released.notify_all();
}

bool BatchThreadCreated() {
  return gBatch != nullptr;
}

bool BatchThreadRunning() {
  return gBatch && !gBatch->finished.load();
}

void EndBatchThread() {
  if (!gBatch) return;
  {
    std::lock_guard lock(gBatch->mutex);
    gBatch->quit = true;
  }
  gBatch->released.notify_all();
  // A thread blocked in a sent message is answered by the layer once the
  // window is gone.
  if (gBatch->thread.joinable()) gBatch->thread.join();
  delete gBatch;
  gBatch = nullptr;
}

int BatchFailureCode() {
  return gFailure.load();
}

LResult OnBatchMessage(WindowHandle window, unsigned message, WParam wParam, LParam) {
  if (message == kWmBatchEndLog && wParam == kBatchLogAbort) {
    // Ended between its steps: the log must not end as if the run had not
    // been asked for.
    const bool wasOpen = LogFile() != nullptr;
    if (!wasOpen) OpenLogFile();
    WriteLogLine(gShellFiles.ncFilePath.c_str());
    AppendLogText(UiText(" - 加工を中止しました\n", " - The run was aborted.\n"));
    if (!wasOpen) CloseLogFile();
    return 1;
  }
  if (message == kWmBatchEndLog) {
    if (!LogFile()) return 0;
    if (LogLineOpen()) AppendLogText("\n");
    const bool ok = std::ferror(LogFile()) == 0;
    CloseLogFile();
    return ok ? 1 : 0;
  }
  // WM_USER: the thread has nothing left to send once it posts this.
  if (gBatch && gBatch->thread.joinable() && gBatch->thread.get_id() != std::this_thread::get_id())
    gBatch->thread.join();
  PostMessage(window, kWmClose, 0, 0);
  return 0;
}

void ResetBatchThread() {
  EndBatchThread();
  gFailure = 0;
  gLastRunResult = kResultNone;
}

}  // namespace korvel
