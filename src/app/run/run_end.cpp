#include "app/run/run_end.h"

#include <cstdio>
#include <string>

#include "app/automation/batch_thread.h"
#include "app/automation/command_line.h"
#include "app/automation/log_file.h"
#include "app/run/cutting_run.h"
#include "app/run/run_control.h"
#include "app/run/run_lists.h"
#include "app/run/run_services.h"
#include "app/shell/desktop_open.h"
#include "app/shell/menu_state.h"
#include "app/shell/progress.h"
#include "app/shell/run_state.h"
#include "app/shell/shell_state.h"
#include "app/shell/sounds.h"
#include "nc/check_pass.h"
#include "nc/interpreter_state.h"
#include "nc/motion_producer.h"
#include "nc/nc_errors.h"
#include "nc/nc_services.h"
#include "platform/ui/message_box.h"
#include "settings/controller/controller_reader.h"
#include "settings/ini/define_settings.h"
#include "settings/ini/startup_settings.h"
#include "settings/services/nc_shared.h"
#include "settings/services/run_state.h"
#include "settings/services/shell_services.h"
#include "settings/services/view_services.h"
#include "view/display_grid.h"
#include "view/main_dc.h"
#include "view/view_state.h"
#include "work/cut_step.h"
#include "work/cut_workers.h"
#include "work/dmf_file.h"
#include "work/run_shared.h"
#include "work/work_model.h"

namespace korvel {

namespace {

bool WindowShown() {
  return !gShellShared.noDisplayMode && !gCutRunState.mainWindowIconic;
}

bool SpindleStands() {
  return gInterpreterModalState.SpindleDirection == 0;
}

// 1 below the range, 2 above it, 0 inside or no range.
int SpindleOutOfRange() {
  const InterpreterModalState& m = gInterpreterModalState;
  if (!gSpindleSpeedLimits.given || m.SpindleDirection != 1) return 0;
  if (m.SpindleSpeed < gSpindleSpeedLimits.lowest) return 1;
  if (m.SpindleSpeed > gSpindleSpeedLimits.highest) return 2;
  return 0;
}

std::string Format(const char* format, int a) {
  char buf[512];
  std::snprintf(buf, sizeof buf, format, a);
  return buf;
}

}  // namespace

int DecideRunResultCode() {
  const DefineSettings& d = gDefineSettings;
  const CutStepResults& s = gCutStepResults;
  // An NC error is what ended the run: a check flag left by the step before
  // it must not hide it.
  if (gNcErrorCode > 0) return NcErrorResult(gNcErrorCode);
  if (d.arborCheckMode == 3 && s.taperFlag) return kResultTaperInterference;
  if (d.arborCheckMode == 3 && s.attachmentFlag) return kResultAttachmentInterference;
  if (d.arborCheckMode == 3 && s.holderFlag) return kResultArborInterference;
  if (d.heightCheckMode == 2 && s.overLengthFlag) return kResultOverLength;
  if (d.chipWidthCheckMode == 2 && s.overChipFlag) return kResultInvalidBottom;
  if ((d.spindleCheckMode == 1 || d.spindleCheckMode == 2) && s.somethingCut) {
    if (SpindleStands()) return kResultSpindleStop;
    if (SpindleOutOfRange()) return kResultSpindleSpeed;
  }
  PlayShellSound("pokin", false);
  if (gCurrentMove.motionMode == kRapidMotion && d.toolInterferenceMode == 1)
    return kResultRapidInterference;
  if (gRunState.overloadStop) return kResultOverload;
  return kResultTooFastFeed;
}

namespace {

// An unknown rapid path is handed out in pieces, some of them straight
// down; a piece of such a split belongs to a block that moved in XY.
bool RapidBlockMovedInXY() {
  return !gRunState.noXYMotion || gMotionQueues.rapidCount != 0;
}

}  // namespace

std::string RunResultMessage(int code, bool forLog) {
  const bool en = gShellShared.englishUi != 0;
  auto pick = [en](const char* ja, const char* english) { return std::string(en ? english : ja); };
  switch (code) {
    case kResultRapidInterference:
      if (gControllerSettings.g00Mode == 9 && RapidBlockMovedInXY())
        return pick("G00干渉、もしくはその可能性があります", "G00 interference or it's possible");
      return pick("工具が破損しました(G00干渉)", "The tool was dameged. (G00 interference)");
    case kResultArborInterference:
      return pick("工具保持具が干渉しました", "Arbor interfered.");
    case kResultOverLength:
      return pick("有効刃長を越えて切削しました", "Cut in an invalid part of tool length.");
    case kResultInvalidBottom:
      return pick("内径の無効部分で切削しました", "Cut in an invalid part of bottom.");
    case kResultTaperInterference:
      return pick("工具側テーパ部が干渉しました", "Tool side (*tapa*) interfered.");
    case kResultTooFastFeed:
      return pick("早送り干渉(送り速度が速すぎます)", "RAPID Interference(Too fast Feedrate).");
    case kResultOverload:
      switch (gRunState.overloadCutKind) {
        case 1:
          return pick("工具が過負荷で破損しました(垂直加工部)",
                      "Too heavy Cutting. Tool was dameged.(Vertical-Cut)");
        case 2:
          return pick("工具が過負荷で破損しました(アップカット部)",
                      "Too heavy Cutting. Tool was dameged.(Up-Cut)");
        case 3:
          return pick("工具が過負荷で破損しました(ダウンカット部)",
                      "Too heavy Cutting. Tool was dameged.(Down-Cut)");
        default:
          return pick("工具が過負荷で破損しました(全面加工部)",
                      "Too heavy Cutting. Tool was dameged.(General-Cut)");
      }
    case kResultAttachmentInterference:
      return pick("アタッチメントが干渉しました", "Attachment interfered");
    case kResultSpindleStop:
      return pick("主軸回転停止中に干渉しました", "Spindle Stop");
    case kResultSpindleSpeed:
      if (SpindleOutOfRange() == 1)
        return pick("主軸回転数が指定範囲より少ないです", "Low Spindle Speed");
      return pick("主軸回転数が指定範囲を超えています", "Over Spindle Speed");
    case NcErrorResult(kNcErrorArcRadius):
      return pick("G02/G03 IJK Error - 始点の半径と終点の半径が大きく異なる",
                  "G02/G03 IJK Error - Invalid IJK Value.");
    case NcErrorResult(kNcErrorZeroFeed):
      return pick("送り速度が0です!", "Zero Feedrate!");
    case NcErrorResult(kNcErrorNoStartCode): {
      std::string s(1, gControllerSettings.endOfRecordChar);
      if (forLog)
        return (en ? std::string("Start Code(") + s + ") is Not Found !"
                   : std::string("開始コード(") + s + ")が見つかりません!");
      return en ? std::string("Start Code(") + s + ") is not Fonud !"
                : std::string("開始コード(") + s + ")が見つかりません!";
    }
    case NcErrorResult(kNcErrorBadCharacter): {
      char buf[128];
      std::snprintf(buf, sizeof buf,
                    en ? "%d\"%s\" - Invalid Character!" : "%d文字目\"%s\" - 不正文字検出!",
                    gBadCharacterColumn, BadCharacterText(gBadCharacter).c_str());
      return buf;
    }
    case NcErrorResult(kNcErrorDoublePoint):
      return Format(en ? "%dth - Double decimal points!" : "%d文字目 - 小数点重複!",
                    gBadCharacterColumn);
    case NcErrorResult(kNcErrorOverOffset):
      if (forLog) return pick("過剰オフセット - 円弧が反転!", "Over Offset - Reverse Arc!");
      return Format(
          en ? "Over Offset - Reverse Arc!(%dLine)" : "過剰オフセット - 円弧が反転!(%d行目)",
          gNcReadState.MainLine);
    case NcErrorResult(kNcErrorSubprogramName): {
      // The interpreter's own error 7 is a refused sub-program name; the
      // over-offset alarm of this code only comes from simulation plug-ins.
      if (gNcErrorCode == kNcErrorSubprogramName) {
        char buf[512];
        FormatNcErrorMessage(kNcErrorSubprogramName, buf, sizeof buf,
                             gNcReadState.MissingSubprogramName);
        return buf;
      }
      return Format(en ? "Over Offset - Alarm(%dLine)" : "過剰オフセット - アラーム(%d行目)",
                    gNcReadState.MainLine);
    }
    case NcErrorResult(kNcErrorLineTooLong):
    case NcErrorResult(kNcErrorNumberRange):
    case NcErrorResult(kNcErrorCycleSteps):
    case NcErrorResult(kNcErrorNurbs): {
      // The reader's own errors beyond the controller's: too long a block,
      // a number beyond its field, too many cycle steps, a broken NURBS.
      char buf[512];
      FormatNcErrorMessage(code - kResultNcError, buf, sizeof buf, "", gNcReadState.MainLine);
      return buf;
    }
    default:
      return {};
  }
}

void ShowResultMessage(WindowHandle window, int silent, const char* title, const char* english,
                       const char* japanese) {
  const char* message = gShellShared.englishUi ? english : japanese;
  if (silent) {
    // The message never becomes a format: NC text may hold a "%".
    if (LogFile()) {
      // A record of the run written meanwhile (a stop passed over) ended
      // the run's own line: the result starts a record of its own.
      if (!LogLineOpen()) WriteLogLine(title);
      char at[32];
      std::snprintf(at, sizeof at, "(%d) - ", gNcReadState.MainLine);
      AppendLogText(at);
      AppendLogText(message);
    }
    return;
  }
  // The caption alone is cut short by the frame: the box says it again in
  // full above the program's path.
  std::string text = std::string(message) + "\n" + title;
  ShowMessageBox(window, text.c_str(), message, kMbOk | kMbTopmost);
}

void ReportRunResult(WindowHandle window, int silent, const char* title, int code) {
  std::string message = RunResultMessage(code, silent != 0);
  if (message.empty()) return;
  ShowResultMessage(window, silent, title, message.c_str(), message.c_str());
}

void RestartProcessRecords(int firstTool) {
  gRunState.processCounter = 0;
  gRunState.processTool = firstTool;
  gRunState.processCut = 0;
}

void SaveToolStepWork() {
  RunState& rs = gRunState;
  if (rs.processCounter < 0) return;
  if (rs.processCounter == 0 && !rs.processCut) return;
  const int finishedTool = rs.processTool;
  const int finishedCut = rs.processCut;
  ++rs.processCounter;
  rs.processCut = 0;
  rs.processTool = gCurrentToolNumber;
  if (!finishedCut) return;
  char path[kSubPathSize + 32];
  std::snprintf(path, sizeof path, "%s_%03d_T%03d.DMF", gProcessBaseName, rs.processCounter,
                finishedTool);
  WriteDmfFile(path);
}

void ClearRunBlockState() {
  gRunPaused = 0;
  InterpreterModalState& m = gInterpreterModalState;
  m.CurrentGCode = 0;
  m.MachineCoordinateBlock = 0;
  m.ReferenceReturn.phase = 0;
}

void CloseRunNcSource() {
  if (gNcReadState.NcFile == gRunState.ncFile.get()) gNcReadState.NcFile = nullptr;
  gRunState.ncFile.reset();
}

void PutToolBackToStart(bool keepLastPoint) {
  const InterpreterModalState& m = gInterpreterModalState;
  for (int a = 0; a < 3; ++a) {
    if (keepLastPoint) gRunState.lastToolPoint[a] = gToolPosition.controlPoint[a];
    gCurrentWorkOffset[a] = gRunStartWorkOffset[a];
    gToolPosition.controlPoint[a] = m.ProgramStartPoint[a] - gRunStartWorkOffset[a];
  }
}

// The view shows the work as it stands and the tool where the run left it:
// whatever the run drew over the work at another place (the image at the
// point of an abort or an alarm, the tool point's cross) goes with the copy
// of the back buffer, and a cut the skip run had not yet shown is shown.
void DrawToolEndState() {
  if (!WindowShown()) return;
  if (gRunViewHooks.showToolPositionFields) gRunViewHooks.showToolPositionFields(1);
  const int mode = gCuttingMode;
  if (mode == kRealCutting || mode == kSkipCutting) RedrawDamagedRegion();
  // The result run renders the whole work below.
  if (gWorkState > kNoWork && mode != kResultCutting) CopyBackBufferToWindow(ViewRect());
  if (gDefineSettings.toolDisplay && gRunViewHooks.drawToolOutline) {
    const double* p = gToolPosition.controlPoint;
    gRunViewHooks.drawToolOutline(p[0], p[1], p[2]);
  }
  DrawScreenAxisTriad();
}

void WriteRunToolLengthLine(int operatorStop, int code) {
  RunState& rs = gRunState;
  if (rs.toolLengthReport && gRunOutputHooks.writeToolLengthReportLine)
    gRunOutputHooks.writeToolLengthReportLine(rs.toolLengthReport.get(), operatorStop, code);
}

void CloseToolLengthReport() {
  RunState& rs = gRunState;
  if (!rs.toolLengthReport) return;
  CloseFileChecked(rs.toolLengthReport);
  if (!rs.silentMode && !gCommandLineBatch.noReportFiles && !gShellShared.noDisplayMode)
    shell::OpenWithDesktop(gShellWindows.mainWindow, rs.toolLengthReportPath);
}

void ClearRunFlags() {
  RunState& rs = gRunState;
  gCutRunState.cutStopRequest = 0;
  rs.runSliceBreak = 0;
  gStopAtNextBlock = 0;
  gRunModes.optimizeCutActive = 0;
  gRunModes.fastRun = 0;
  gCuttingMode = kNoRun;
  rs.runErrorEnd = 0;
  // A wait that was never released must not outlive its run: it would
  // lock STOP, GO and abort out of the next one.
  rs.externalWaitActive = 0;
  rs.externalWaitMCode = 0;
  rs.waitEntryIndex = rs.pendingWaitEntry = -1;
  rs.resumePoint = {};
}

void EndRunProgress() {
  if (!gDefineSettings.progressBar) return;
  if (gNcReadState.SubDepth > 0) shell::HideSubProgress();
  shell::EndNcProgress();
}

namespace {

// The log of a silent run must not read as a run that went to its end.
void LogRunAborted() {
  if (!gRunState.silentMode || !LogFile()) return;
  if (!LogLineOpen()) WriteLogLine(gShellFiles.ncFilePath.c_str());
  char at[32];
  std::snprintf(at, sizeof at, "(%d) - ", gNcReadState.MainLine);
  AppendLogText(at);
  AppendLogText(UiText("加工を中止しました\n", "The run was aborted.\n"));
}

// The result of a run that was not aborted at a stop: decided, sounded and
// shown or logged.  Returns the code.
int DecideAndReportResult(WindowHandle window, int mode, bool aborted) {
  RunState& rs = gRunState;
  if (!gNcReadState.StartCodeSeen) RaiseNcError(kNcErrorNoStartCode);

  int code = kResultNone;
  const char* title = gNcReadState.NcPath;
  if (gAlarmDisplayState == kAlarmContact || gNcErrorCode > 0) {
    if (gMacroState.running) gMacroState.broken = 2;
    gAlarmDisplayState = kNoContact;
    if (WindowShown() && gRunViewHooks.repaintToolPanel) gRunViewHooks.repaintToolPanel(1);
    PlayShellSound("SystemHand", false);
    code = DecideRunResultCode();
    if (!aborted &&
        (mode == kRealCutting || mode == kSkipCutting ||
         ((mode == kToolTipPathDrawing || mode == kControlPointPathDrawing) && gNcErrorCode > 0)))
      ReportRunResult(window, rs.silentMode, title, code);
  } else if (!aborted && !rs.runErrorEnd && (mode == kRealCutting || mode == kSkipCutting)) {
    StopShellSound();
    PlayShellSound("toolchg", false);
  }

  gAlarmDisplayState = kNoContact;
  if (mode == kResultCutting) {
    if (!gShellShared.noDisplayMode) {
      RepaintWholeView(window);
      if (gDefineSettings.toolDisplay && gInterferenceExtent.toolNumber >= 0 &&
          gRunViewHooks.drawToolOutline) {
        AcquireMainDc();
        const double* p = gInterferenceExtent.position;
        gRunViewHooks.drawToolOutline(p[0], p[1], p[2]);
        ReleaseMainDc();
      }
    }
    if (!aborted) ReportRunResult(window, rs.silentMode, title, code);
  }
  NoteBatchRunResult(code);
  return code;
}

}  // namespace

void EndCuttingRun(WindowHandle window, RunEndKind kind) {
  RunState& rs = gRunState;
  const int mode = gCuttingMode;
  const bool aborted = kind != RunEndKind::kByItself;
  // An operator who aborts at a stop has seen where the run stands: no
  // result is decided, shown or sounded.
  const bool atStop = kind == RunEndKind::kAbortedAtStop;
  rs.runEnding = 1;
  if (gSaveWorkEachProcess) SaveToolStepWork();
  if (gDmfSettings.bottomFilter == 2) ClampWorkToBottom();
  if (aborted) {
    if (gMacroState.running) gMacroState.broken = 1;
    RestoreCursorKillTimer(window);
    KillTimer(window, kRunTickTimer);
    if (gCommandLineBatch.batchErrorExit) gShellRunState.batchExitCode = -1;
    LogRunAborted();
  }
  if (gRunOutputHooks.closeAlarmList) gRunOutputHooks.closeAlarmList();
  CloseInterferenceList(gCommandLineBatch.noEventLists);
  // The partners end at their next barrier; this copy ends here and now,
  // not after one more block once GO lets it meet the barrier.
  if (gSyncSettings.syncMode == 1 && gRunSyncHooks.runEnded) gRunSyncHooks.runEnded();
  // The alarm sound of a stop plays until the stop is over.
  if (atStop) StopShellSound();

  ClearRunBlockState();
  CloseRunNcSource();
  if (!gRunModes.fastRun && gCutWorkerPool.sliceCount > 0) StopCutWorkers();
  if (gRunNurbsHooks.freeBuffers) gRunNurbsHooks.freeBuffers();
  if (aborted) EditorMoveCursor(1);
  // The stop's text leaves the status bar.
  if (atStop) shell::UpdateStatusBarTexts();
  // An abort between slices comes with no drawing context of its own.
  const bool ownDc = !rs.dcTaken;
  if (ownDc) AcquireMainDc();
  if (WindowShown()) ShowCurrentBlockOnPanel();

  const bool alarmEnd = gAlarmDisplayState == kAlarmContact;
  if (alarmEnd || rs.runErrorEnd || aborted) {
    PutToolBackToStart(rs.runErrorEnd || aborted);
  } else if (mode == kToolTipPathDrawing || mode == kControlPointPathDrawing || gNcErrorCode > 0) {
    PutToolBackToStart(false);
  } else if (gInterferenceExtent.toolNumber >= 0) {
    if (gRunModes.optimizeCutActive) PutToolBackToStart(false);
    gInterferenceExtent.toolNumber = -1;
    if (WindowShown() && gRunViewHooks.repaintToolPanel) gRunViewHooks.repaintToolPanel(1);
  }
  DrawToolEndState();
  ReleaseMainDc();
  rs.dcTaken = 0;

  const int code = atStop ? kResultNone : DecideAndReportResult(window, mode, aborted);
  if (!gRunModes.fastRun) {
    // The report marks a run the operator stopped.
    WriteRunToolLengthLine(atStop ? 1 : rs.runSliceBreak, code);
    CloseToolLengthReport();
    if (gRunModes.optimizeCutActive && gRunOutputHooks.closeNcOutputFiles)
      gRunOutputHooks.closeNcOutputFiles();
    if (gRunLists.limit) ShowLimitFile();
  }
  // The partner program learns that the run ended, however it ended.
  if (gSyncSettings.syncMode == 2 && !gRunModes.optimizeCutActive && gRunSyncHooks.runEnded)
    gRunSyncHooks.runEnded();
  ClearRunFlags();
  EndRunProgress();
  if (!gShellShared.noDisplayMode && gRunViewHooks.drawStopModeFields)
    gRunViewHooks.drawStopModeFields();
  EnableMenusAfterRun(window, gShellWindows.mainMenu);
  rs.runEnding = 0;
  SignalRunEnded();
}

void FinishCuttingRunWithResult(WindowHandle window, int aborted) {
  EndCuttingRun(window, aborted ? RunEndKind::kAbortedRunning : RunEndKind::kByItself);
}

}  // namespace korvel
