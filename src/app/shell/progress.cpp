/*
 * Turns a running count into per mille of a total and shows it in the status bar and a progress
 * bar or, while the main window is minimised, in a window title. A begin call fixes the total and
 * scale, the add and step calls raise the count from the working code, and the update calls do the
 * drawing. The NC sub-program has a second counter with its own bar. All of it shares
 * gProgressState, so begin must come before the counting and updating. The remaining status-bar
 * parts are filled from the run, macro and display state.
 */
#include "app/shell/progress.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "app/shell/run_state.h"
#include "app/shell/shell_state.h"
#include "app/shell/title.h"
#include "nc/interpreter_state.h"
#include "platform/ui/status_bar.h"
#include "platform/ui/window.h"
#include "settings/controller/controller_tables.h"
#include "settings/ini/color_settings.h"
#include "settings/ini/define_settings.h"
#include "settings/services/shell_services.h"
#include "settings/services/view_services.h"
#include "work/run_shared.h"
#include "work/work_model.h"

namespace korvel::shell {

ProgressState gProgressState;

namespace {

// An empty path or a failed size query gives 0; the error_code form reports failure without
// throwing. Both begin calls then raise the total to 1.
std::uint64_t FileSize(const char* path) {
  if (!path || !*path) return 0;
  std::error_code ec;
  auto size = std::filesystem::file_size(path, ec);
  return ec ? 0 : static_cast<std::uint64_t>(size);
}

WindowHandle Bar() {
  return gShellWindows.mainStatusBar;
}

// Adding 0.5 before the cast rounds to the nearest whole number. With a total of 3000 the scale is
// 0.3333, so a count of 1000 gives 333. The result is not capped at 1000.
int PerMille(std::uint64_t count, double scale) {
  return static_cast<int>(static_cast<double>(count) * scale + 0.5);
}

// Padded to five characters before the sign, so the text keeps its width: 256 gives " 25.6%" and
// 1000 gives "100.0%".
std::string Percent(int perMille) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%5.1f%c", perMille / 10.0, '%');
  return buf;
}

// A pause that only ends a time slice also sets gRunPaused; runSliceBreak tells it apart from a
// real stop.
bool RunStopped() {
  return gRunPaused && !gRunState.runSliceBreak;
}

void SetTitle(int perMille) {
  ProgressState& s = gProgressState;
  s.titleText = s.caption + ":" + Percent(perMille);
  SetWindowText(s.targetWindow, s.titleText.c_str());
}

// The reader plug-in counts blocks; without one the NC progress counts
// bytes of the file or of the in-memory program.
bool NcProgressCounts() {
  return true;
}

}  // namespace

// Resets the main counter for a new operation. Only kProgressCount uses count, and only the
// file-size case reads path.
void BeginProgress(WindowHandle window, int sourceKind, std::uint64_t count, const char* path,
                   const char* captionJa, const char* captionEn) {
  ProgressState& s = gProgressState;
  std::uint64_t total;
  switch (sourceKind) {
    case kProgressCount:
      total = count;
      break;
    case kProgressReaderBlocks:
      total = 0;  // no reader plug-in gives a block count here
      break;
    case kProgressProgramImage:
      total = gNcProgramImage.mainPartSize > 0
                  ? static_cast<std::uint64_t>(gNcProgramImage.mainPartSize)
                  : 0;
      break;
    default:
      total = FileSize(path);
      break;
  }
  // At least 1, because the scale below divides by it. A total of 2000 gives a scale of 0.5, so a
  // count of 500 shows as 250 per mille.
  s.mainTotal = total < 1 ? 1 : total;
  s.mainZeroShown = 0;
  s.mainCount = 0;
  const char* ja = captionJa ? captionJa : "";
  const char* en = captionEn ? captionEn : "";
  // A configured progress name wins over both captions, whatever the interface language.
  std::string caption = !gDefineSettings.progressName.empty() ? gDefineSettings.progressName
                        : gShellShared.englishUi              ? std::string(en)
                                                              : std::string(ja);
  s.caption = caption.substr(0, 23);
  s.targetWindow = window;
  s.mainLastShown = 0;
  s.callsSinceRefresh = 0;
  s.callsPerRefresh = 1;
  s.mainScale = 1000.0 / static_cast<double>(s.mainTotal);
  s.lastRefreshMs = ShellClockMs();
  // With drawing off the title gets the bare caption and the bars stay untouched, but the counters
  // above are already reset.
  if (gShellShared.noDisplayMode) {
    SetWindowText(window, s.caption.c_str());
    return;
  }
  s.operationCaption = gShellShared.englishUi ? en : ja;
  UpdateMainWindowTitle(window);
  WindowHandle bar = gShellWindows.mainProgressBar;
  ProgressBarSetRange(bar, 0, 1001);
  ProgressBarSetStep(bar, 1);
  ProgressBarSetPos(bar, 0);
  ShowWindow(bar, kSwShow);
}

void BeginNcProgress(WindowHandle window, const char* ncPath, const char* captionJa,
                     const char* captionEn) {
  // The in-memory program is measured only when it has at least one program and some text;
  // otherwise the size of the file at ncPath is the total.
  int kind = gNcProgramImage.programCount >= 1 && !gNcProgramImage.text.empty()
                 ? kProgressProgramImage
                 : kProgressFileSize;
  shell::BeginProgress(window, kind, 0, ncPath, captionJa, captionEn);
}

void AddMainProgress(std::uint64_t n) {
  // Relaxed order is enough: the atomic add loses no steps from parallel workers, and the count
  // does not publish other data to the reader.
  gProgressState.mainCount.fetch_add(n, std::memory_order_relaxed);
}

void StepProgressCount() {
  gProgressState.mainCount.fetch_add(1, std::memory_order_relaxed);
}

std::uint32_t GetProgressCount() {
  // Keeps the low 32 bits only, so a count of 4294967296 reads as 0.
  return static_cast<std::uint32_t>(gProgressState.mainCount.load(std::memory_order_relaxed));
}

// Draws only when the per mille has grown since the last recorded value, which keeps frequent
// calls cheap. force lifts that check, but in the minimised branch the rate limit below still
// applies.
void UpdateProgress(int force) {
  ProgressState& s = gProgressState;
  int p = PerMille(s.mainCount.load(std::memory_order_relaxed), s.mainScale);
  s.mainPerMille = p;
  if (gCutRunState.mainWindowIconic) {
    // Zero is shown once per operation; mainZeroShown stops later calls from drawing it again.
    if (p == 0 && !s.mainZeroShown) {
      SetTitle(0);
      s.mainZeroShown = 1;
      return;
    }
    if (!force && p <= s.mainLastShown) return;
    ++s.callsSinceRefresh;
    // Skips the title until enough calls have come in, unless progress jumped by more than 200 per
    // mille since the last recorded value or has reached 1000. The value is recorded even when the
    // title is skipped.
    if (s.callsSinceRefresh < s.callsPerRefresh && p - s.mainLastShown <= 200 && p < 1000) {
      s.mainLastShown = p;
      return;
    }
    s.titleText = s.caption + ":" + Percent(p);
    if (RunStopped()) s.titleText += UiText("-停止!", "-STOP!");
    SetWindowText(s.targetWindow, s.titleText.c_str());
    // A moment for the window manager to show the title; offscreen there
    // is none, and a silent run would only wait.
    if (!WindowLayerOffscreen())
      for (int i = 0; i < 10; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    s.callsSinceRefresh = 0;
    std::int64_t now = ShellClockMs();
    std::int64_t elapsed = now - s.lastRefreshMs;
    // Two refreshes within one millisecond would otherwise divide by zero.
    if (elapsed < 1) elapsed = 1;
    // Aims at about 700 ms between title changes. If 10 calls took 350 ms, the next refresh comes
    // after 20; if they took 1400 ms, after 5. The limits below keep the result at 1 or more and
    // within an int.
    std::int64_t q = static_cast<std::int64_t>(s.callsPerRefresh) * 700 / elapsed;
    s.lastRefreshMs = now;
    s.mainLastShown = p;
    s.callsPerRefresh = q < 1 ? 1 : static_cast<int>(std::min<std::int64_t>(q, 1 << 30));
    return;
  }
  WindowHandle bar = gShellWindows.mainProgressBar;
  if (p == 0 && !s.mainZeroShown) {
    s.percentText = Percent(0);
    StatusBarSetText(Bar(), 1, s.percentText.c_str(), 0);
    // BeginProgress has already put the bar at 0, so going to 10 first makes this a real change of
    // position.
    ProgressBarSetPos(bar, 10);
    ProgressBarSetPos(bar, 0);
    s.mainZeroShown = 1;
    return;
  }
  if (!force && p <= s.mainLastShown) return;
  s.percentText = Percent(p);
  StatusBarSetText(Bar(), 1, s.percentText.c_str(), 0);
  ProgressBarSetPos(bar, p);
  s.mainLastShown = p;
}

void UpdateNcProgress(int force) {
  if (NcProgressCounts()) UpdateProgress(force);
}

void EndNcProgress() {
  if (NcProgressCounts()) HideProgress();
}

// While minimised it returns at once and leaves texts and bar as they are. Otherwise the cleared
// percentText makes a later RestoreProgressText draw an empty part.
void HideProgress() {
  if (gCutRunState.mainWindowIconic) return;
  ProgressState& s = gProgressState;
  s.percentText.clear();
  s.operationCaption.clear();
  StatusBarSetText(Bar(), 0, "", kSbtNoBorders);
  StatusBarSetText(Bar(), 1, "", kSbtNoBorders);
  ShowWindow(gShellWindows.mainProgressBar, kSwHide);
  UpdateMainWindowTitle(gShellWindows.mainWindow);
}

void RestoreProgressText() {
  const ProgressState& s = gProgressState;
  if (s.percentText.empty())
    StatusBarSetText(Bar(), 1, "", kSbtNoBorders);
  else
    StatusBarSetText(Bar(), 1, s.percentText.c_str(), 0);
}

// A negative inMemorySize selects the file size. An in-memory size of 0 is accepted and becomes a
// total of 1.
void BeginSubProgress(const char* path, std::int64_t inMemorySize) {
  ProgressState& s = gProgressState;
  std::uint64_t total =
      inMemorySize >= 0 ? static_cast<std::uint64_t>(inMemorySize) : FileSize(path);
  s.subTotal = total < 1 ? 1 : total;
  s.subZeroShown = 0;
  s.subCount = 0;
  s.subLastShown = 0;
  s.subScale = 1000.0 / static_cast<double>(s.subTotal);
  if (gShellShared.noDisplayMode) return;
  WindowHandle bar = gShellWindows.subProgressBar;
  ProgressBarSetRange(bar, 0, 1001);
  ProgressBarSetStep(bar, 1);
  ProgressBarSetPos(bar, 0);
  ShowWindow(bar, kSwShow);
}

void AddSubProgress(std::uint64_t n) {
  // subCount is a plain integer, unlike mainCount, so two threads must not add to it at the same
  // time.
  gProgressState.subCount += n;
}

void UpdateSubProgress(int force) {
  ProgressState& s = gProgressState;
  int p = PerMille(s.subCount, s.subScale);
  s.subPerMille = p;
  // Nothing is drawn while minimised, but the value is recorded. After 400 was recorded here, the
  // restored window's bar moves only for a higher value or a forced update.
  if (gCutRunState.mainWindowIconic) {
    if (p == 0) {
      s.subZeroShown = 1;
    } else if (force || p > s.subLastShown) {
      s.subLastShown = p;
    }
    return;
  }
  WindowHandle bar = gShellWindows.subProgressBar;
  if (p == 0 && !s.subZeroShown) {
    ProgressBarSetPos(bar, 10);
    ProgressBarSetPos(bar, 0);
    s.subZeroShown = 1;
    return;
  }
  if (!force && p <= s.subLastShown) return;
  ProgressBarSetPos(bar, p);
  s.subLastShown = p;
}

void HideSubProgress() {
  if (!gCutRunState.mainWindowIconic) StatusBarSetText(Bar(), 2, "", kSbtNoBorders);
  ShowWindow(gShellWindows.subProgressBar, kSwHide);
}

const char* SyncWaitStatusText() {
  return UiText("同期の相手を待っています  ESC", "Waiting for partners  ESC");
}

// Does nothing without a work. Otherwise it rewrites the texts from the current state on each
// call, so it can be called at any time after a change.
void UpdateStatusBarTexts() {
  if (gWorkState == kNoWork) return;
  WindowHandle bar = Bar();
  if (RunStopped()) {
    // The offset alarm outranks a collision, and a collision outranks the plain stop text.
    std::string text = gRadiusOffsetAlarmActive ? "OFFSET ALARM"
                       : gPauseAlarmState       ? UiText("干渉", "Collision")
                                                : UiText("停止", "STOP");
    if (gRunState.goBlinkPhase) text += " G or ESC";
    StatusBarSetText(bar, 2, text.c_str(), 0);
  } else {
    // Clearing comes first, since the synchronisation text in part 2 and the macro text in part 3
    // are written into parts emptied here.
    for (int part = 2; part <= 6; ++part) StatusBarSetText(bar, part, "", 0);
    if (gShellRunState.syncWaitShown) StatusBarSetText(bar, 2, SyncWaitStatusText(), 0);
  }
  MacroState& m = gMacroState;
  if (m.running) {
    std::string text = std::string(UiText("マクロ実行中:", "Runnning MAC:")) + m.currentLine;
    StatusBarSetText(bar, 3, text.c_str(), 0);
  } else if (!gCutRunState.mainWindowIconic) {
    // The end of a macro is reported once: writing the text clears its flag. While minimised the
    // flags stay set, so the message appears at the first update after the window is restored.
    if (m.broken) {
      std::string text = std::string(UiText("マクロ中断:", "Break Macro:")) + m.currentLine;
      StatusBarSetText(bar, 3, text.c_str(), 0);
      m.broken = 0;
    } else if (m.completed) {
      StatusBarSetText(bar, 3, UiText("マクロ正常終了", "Complete Macro"), 0);
      m.completed = 0;
    }
  }
  std::string basic = std::string(UiText("基準:", "Basic:")) +
                      (gShellFiles.basicModelTitle.empty() ? "NONE" : gShellFiles.basicModelTitle);
  int marks = gShellFiles.differenceMarksPresent;
  // 1 stands for both signs, 2 for plus alone and a higher value for minus alone; 0 adds nothing.
  if (marks == 1)
    basic += " + -";
  else if (marks == 2)
    basic += " +";
  else if (marks > 0)
    basic += " -";
  StatusBarSetText(bar, 7, basic.c_str(), 0);
  StatusBarSetText(bar, 8,
                   gColorModes.colorMode == 0 ? UiText("色分:工具別", "Pen Color")
                                              : UiText("色分:切削方向別", "Cut Color"),
                   0);
  // The number shown is one less than the step, the points left out between two drawn ones: a step
  // of 4 reads "SKIP:3".
  if (gDisplayGrid.step > 1) {
    char buf[32];
    if (gShellShared.englishUi)
      std::snprintf(buf, sizeof buf, "SKIP:%d", gDisplayGrid.step - 1);
    else
      std::snprintf(buf, sizeof buf, "粗さ:%d", gDisplayGrid.step - 1);
    StatusBarSetText(bar, 9, buf, 0);
  } else {
    StatusBarSetText(bar, 9, UiText("間引無", "NO SKIP"), 0);
  }
}

// Resets the state only and draws nothing. A total of 1 belongs with a scale of 1000, so the two
// must be changed together.
void ResetProgress() {
  ProgressState& s = gProgressState;
  s.targetWindow = nullptr;
  s.mainCount = 0;
  s.mainTotal = 1;
  s.subCount = 0;
  s.subTotal = 1;
  s.mainScale = s.subScale = 1000.0;
  s.mainPerMille = s.mainLastShown = s.subPerMille = s.subLastShown = 0;
  s.mainZeroShown = s.subZeroShown = 0;
  s.caption.clear();
  s.operationCaption.clear();
  s.titleText.clear();
  s.percentText.clear();
  s.callsSinceRefresh = 0;
  s.callsPerRefresh = 1;
  s.lastRefreshMs = 0;
}

}  // namespace korvel::shell
