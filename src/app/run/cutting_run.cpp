#include "app/run/cutting_run.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "app/automation/command_line.h"
#include "app/automation/log_file.h"
#include "app/run/move_stepping.h"
#include "app/run/run_control.h"
#include "app/run/run_end.h"
#include "app/run/run_lists.h"
#include "app/run/run_services.h"
#include "app/run/sim_plugin_run.h"
#include "app/shell/command_ids.h"
#include "app/shell/menu_state.h"
#include "app/shell/progress.h"
#include "app/shell/run_state.h"
#include "app/shell/shell_state.h"
#include "app/shell/sounds.h"
#include "app/shell/title.h"
#include "nc/block_reader.h"
#include "nc/check_pass.h"
#include "nc/interpreter_state.h"
#include "nc/motion_producer.h"
#include "nc/nc_errors.h"
#include "nc/nc_services.h"
#include "nc/reader_plugin_glue.h"
#include "platform/termination.h"
#include "platform/ui/message_box.h"
#include "settings/controller/controller_reader.h"
#include "settings/ini/define_settings.h"
#include "settings/ini/startup_settings.h"
#include "settings/machine/machine_reader.h"
#include "settings/services/nc_shared.h"
#include "settings/services/run_state.h"
#include "settings/services/shell_services.h"
#include "settings/services/view_services.h"
#include "settings/tools/active_tool.h"
#include "settings/tools/tool_table.h"
#include "view/display_grid.h"
#include "view/info_panel.h"
#include "view/view_state.h"
#include "work/cut_step.h"
#include "work/cut_workers.h"
#include "work/run_shared.h"
#include "work/work_model.h"

namespace korvel {

namespace {


bool WindowShown() {
  return !gShellShared.noDisplayMode && !gCutRunState.mainWindowIconic;
}

int ModeForCommand(int id) {
  switch (id) {
    case IDM_RUN_REAL:
      return kRealCutting;
    case IDM_RUN_SKIP:
    case IDM_RUN_FAST_SKIP:
      return kSkipCutting;
    case IDM_RUN_RESULT:
    case IDM_RUN_OPTIMIZE_NC:
    case IDM_RUN_FAST_RESULT:
      return kResultCutting;
    case IDM_RUN_TIP_PATH:
      return kToolTipPathDrawing;
    case IDM_RUN_COMMAND_PATH:
      return kControlPointPathDrawing;
    default:
      return kNoRun;
  }
}

struct HandlerScope {
  HandlerScope() { ++gRunState.handlerActive; }
  ~HandlerScope() { --gRunState.handlerActive; }
};

void TakeRunDc() {
  if (gRunState.dcTaken) return;
  AcquireMainDc();
  gRunState.dcTaken = 1;
}

void GiveRunDcBack() {
  if (!gRunState.dcTaken) return;
  ReleaseMainDc();
  gRunState.dcTaken = 0;
}

bool AnyCheckOutputsLengths() {
  const DefineSettings& d = gDefineSettings;
  return d.arborCheckMode == 1 || d.heightCheckMode == 1 || d.chipWidthCheckMode == 1;
}

// The name of the tool-length report by NAMING MODE(LENGTH).
std::string ToolLengthReportPath(const std::string& ncPath) {
  const OutputSettings& o = gOutputSettings;
  const DefineSettings& d = gDefineSettings;
  if (o.namingModeLength == 2) {
    std::size_t slash = ncPath.find_last_of("/\\");
    std::size_t dot = ncPath.find_last_of('.');
    std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    if (dot != std::string::npos && dot >= nameStart) return ncPath.substr(0, dot) + "_length.txt";
    return ncPath + "_length.txt";
  }
  std::string name;
  if (o.namingModeLength == 1) {
    name = "length.txt";
  } else if (d.arborCheckMode == 1) {
    name = UiText("突出し長.txt", "length.txt");
  } else if (d.heightCheckMode == 1) {
    name = UiText("有効刃長.txt", "height.txt");
  } else {
    name = UiText("チップ幅.txt", "chip-w.txt");
  }
  return o.lengthDir.empty() ? name : JoinDirAndName(o.lengthDir, name);
}

void OpenToolLengthReport(const std::string& ncPath) {
  RunState& rs = gRunState;
  rs.toolLengthReport.reset();
  rs.toolLengthReportPath.clear();
  if (!AnyCheckOutputsLengths() || gCuttingMode >= kToolTipPathDrawing) return;
  rs.toolLengthReportPath = ToolLengthReportPath(ncPath);
  rs.toolLengthReport =
      OpenOutputFile(gOutputSettings.createModeLength == 1, rs.toolLengthReportPath,
                     gOutputSettings.lengthDir, !rs.silentMode);
  if (rs.toolLengthReport) std::fprintf(rs.toolLengthReport.get(), "%s\n", ncPath.c_str());
  gToolLengthReport = ToolLengthReport{};
}

// The start of a run.  False when no run starts.
bool StartRun(WindowHandle window, int id, bool* sourceMissing) {
  RunState& rs = gRunState;
  MenuHandle menu = gShellWindows.mainMenu;
  GrayMenusForRun(window, menu);
  SetCutWorkModel(gWorkHeights.current, gWorkAttributes.current, gCutLineNumbers.data(),
                  gWorkGrid.nx, gWorkGrid.ny, gWorkGrid.lastColumn, gWorkGrid.lastRow,
                  gWorkGrid.cellArea);
  rs.hideRapidPaths = GetKeyState(kVkShift) < 0 ? 1 : 0;
  RestoreCursorKillTimer(window);
  const std::string ncPath = gShellFiles.ncFilePath;
  if (IsSilentBatchRun(gCommandLineBatch.runMode)) {
    OpenLogFile();
    WriteLogLine(ncPath.c_str());
    rs.silentMode = 1;
  } else {
    rs.silentMode = 0;
  }
  rs.runSlicing = (gShellShared.noDisplayMode && rs.silentMode) ? 0 : 1;
  gRunModes.optimizeCutActive = 0;
  // The fast run cuts whole moves without the cut workers and writes no
  // report, optimised outputs or limit lists.
  const bool fast = id == IDM_RUN_FAST_SKIP || id == IDM_RUN_FAST_RESULT;
  gRunModes.fastRun = fast ? 1 : 0;
  gCommandLineBatch.runMode = kNoBatchRun;
  rs.overloadStop = 0;
  rs.overloadCutKind = 0;
  ToolGridMargins(gWorkGrid.gridPitch);
  gAlarmDisplayState = kCuttingContact;

  const int mode = ModeForCommand(id);
  const bool progress = gDefineSettings.progressBar != 0;
  if (id == IDM_RUN_OPTIMIZE_NC) {
    if (!gShellShared.noDisplayMode && gRunOutputHooks.showOptimizeDialog &&
        gRunOutputHooks.showOptimizeDialog(window) != 1) {
      EnableMenusAfterRun(window, menu);
      return false;
    }
    gCuttingMode = kResultCutting;
    if (progress) shell::BeginNcProgress(window, ncPath.c_str(), "最適化中", "Optimizing");
    rs.optimizeRun = 1;
    if (gRunOutputHooks.saveWorkBackup) gRunOutputHooks.saveWorkBackup();
    gRunModes.optimizeCutActive = 1;
    ToolGridMargins(gWorkGrid.gridPitch);
  } else {
    gCuttingMode = mode;
    rs.optimizeRun = 0;
    // The two path drawings show each other's Japanese title.
    const char* ja = fast                               ? "加工中(高速版)"
                     : mode == kToolTipPathDrawing      ? "指令点パス表示"
                     : mode == kControlPointPathDrawing ? "工具先端パス表示"
                                                        : "加工中";
    const char* en = fast                          ? "Cutting(Fast)"
                     : mode >= kToolTipPathDrawing ? "Drawing Path"
                                                   : "Cutting";
    if (progress) shell::BeginNcProgress(window, ncPath.c_str(), ja, en);
    if (mode <= kResultCutting && gRunOutputHooks.saveWorkBackup) gRunOutputHooks.saveWorkBackup();
  }

  if (!fast) OpenToolLengthReport(ncPath);
  SetNcProgramPath(ncPath);
  if (gControllerSettings.memoryRunMode && !fast) LoadNcProgramImage();
  // A run without a stop mode shows no blocks: the strip names its program
  // rather than the line an earlier run left there.
  if (!gShellShared.noDisplayMode) {
    AcquireMainDc();
    ShowSelectedProgramOnStrip(ncPath);
    ReleaseMainDc();
  }
  ResetInterpreter();
  gRunPaused = 0;
  rs.runSliceBreak = 0;
  rs.resumePoint = {};
  rs.sliceBreaks = 0;
  rs.runErrorEnd = 0;
  rs.goPressed = 0;
  rs.externalWaitActive = 0;
  rs.waitEntryIndex = rs.pendingWaitEntry = -1;
  gInterferenceList.alarmKindFlags = 0;
  rs.processCounter = -1;
  rs.processTool = gCurrentToolNumber;
  rs.processCut = 0;
  gInterferenceList.file.reset();

  rs.runSliceStart = ShellClockMs();
  if (gCutWorkerPool.sliceCount > 0 && !fast) StartCutWorkers();
  if (gSyncSettings.syncMode == 1 && gRunSyncHooks.runStarted) gRunSyncHooks.runStarted();
  if (gDmfSettings.workShareMode) rs.sharedRepaintCounter = 0;
  if (gRunModes.optimizeCutActive && gRunOutputHooks.openNcOutputFiles)
    gRunOutputHooks.openNcOutputFiles();
  gRunLists.limit.reset();
  if (!fast) OpenLimitFileForTool(gCurrentToolNumber);

  // A reader plug-in's source comes with the reader glue; the file is read
  // until then.
  rs.ncFile = OpenFileStream(ncPath, "rb");
  gNcReadState.NcFile = rs.ncFile.get();
  *sourceMissing = !rs.ncFile;

  AcquireMainDc();
  if (gRunViewHooks.drawStopModeFields && !gShellShared.noDisplayMode)
    gRunViewHooks.drawStopModeFields();
  ReleaseMainDc();
  return true;
}

// The run stops at this block and waits for a person or a partner.
void TakeStop(WindowHandle window) {
  RunState& rs = gRunState;
  const int mode = gCuttingMode;
  ShowCurrentBlockOnPanel();
  if (gSyncSettings.syncMode <= 1 && IsCuttingRun(mode)) {
    GrayMenusForRun(window, gShellWindows.mainMenu);
    // The fast skip run leaves the view as its moves left it and only
    // shows where the tool stands.
    if (gRunModes.fastRun && mode == kSkipCutting) {
      if (WindowShown()) {
        const double* p = gToolPosition.controlPoint;
        if (gDefineSettings.toolDisplay && gRunViewHooks.drawToolOutline)
          gRunViewHooks.drawToolOutline(p[0], p[1], p[2]);
        DrawScreenAxisTriad();
      }
    } else {
      RepaintWholeView(window);
    }
  }
  rs.goBlinkPhase = 1;
  if (gAlarmDisplayState != kNoContact && gDefineSettings.soundEnabled &&
      (mode == kRealCutting || mode == kSkipCutting)) {
    PlayShellSound("aircut1", true);
    gAlarmDisplayState = kNoContact;
  }
  if (rs.pendingWaitEntry >= 0) {
    rs.externalWaitActive = 1;
    rs.waitEntryIndex = rs.pendingWaitEntry;
    rs.pendingWaitEntry = -1;
    if (rs.waitEntryIndex < static_cast<int>(gControllerSettings.waitMCodes.size()))
      rs.externalWaitMCode = gControllerSettings.waitMCodes[rs.waitEntryIndex].mCode;
  }
  EnableRunMenuItems(window, gShellWindows.mainMenu);
  unsigned ms = 500;
  if (rs.externalWaitActive) ms = gSyncSettings.syncMode == 2 ? 1 : 100;
  SetTimer(window, kRunTickTimer, ms);
  rs.runSliceBreak = 0;
  gRunPaused = 1;
  GiveRunDcBack();
}

// The partner program holds the run, not a person.
bool gHeldBySync = false;

// Nobody can press GO: the stop is passed over and said in the log, with
// the line it stood on.
void LogPassedStop() {
  const bool wasOpen = LogFile() != nullptr;
  if (!wasOpen) OpenLogFile();
  const NcReadState& r = gNcReadState;
  std::string block(r.BlockText, strnlen(r.BlockText, kBlockTextSize));
  while (!block.empty() && (block.back() == '\n' || block.back() == '\r')) block.pop_back();
  WriteLogLine(gShellFiles.ncFilePath.c_str());
  char at[32];
  std::snprintf(at, sizeof at, "(%d) - ", r.SubDepth > 0 ? r.SubLine : r.MainLine);
  AppendLogText(at);
  AppendLogText(UiText("停止を通過しました: ", "The stop was passed over: "));
  AppendLogText((block.substr(0, 200) + "\n").c_str());
  if (!wasOpen) CloseLogFile();
}

// Holds and synchronised partners before a block.  False when the run must end.
bool HoldsAndSync() {
  RunState& rs = gRunState;
  gHeldBySync = false;
  const int mode = gCuttingMode;
  if (!IsCuttingRun(mode)) return true;
  const bool quiet = gRunModes.optimizeCutActive || rs.silentMode;
  if (!gShellShared.noDisplayMode) {
    if (gDmfSettings.workShareMode && gDmfSettings.syncDisplay > 0 &&
        (mode == kRealCutting || mode == kSkipCutting)) {
      if (++rs.sharedRepaintCounter >= gDmfSettings.syncDisplay) {
        rs.sharedRepaintCounter = 0;
        ProjectWorkToScreen();
        if (gRunViewHooks.paintWorkSurface) gRunViewHooks.paintWorkSurface();
      }
    }
    if (gRadiusOffsetAlarmActive && gControllerSettings.radiusOffsetStop) {
      if (!quiet) gStopAtNextBlock = 1;
    } else if (gPauseAlarmState != 0) {
      if (!quiet) gStopAtNextBlock = 1;
    } else if (!gControllerSettings.waitMCodes.empty() && !quiet) {
      const auto& codes = gControllerSettings.waitMCodes;
      for (std::size_t k = 0; k < codes.size(); ++k) {
        if (codes[k].mCode != gInterpreterModalState.CurrentMCode) continue;
        if (CreateWaitFile(codes[k])) {
          rs.pendingWaitEntry = static_cast<int>(k);
          gStopAtNextBlock = 1;
        }
        break;
      }
    }
  }
  if (gSyncSettings.syncMode == 1 && gRunSyncHooks.waitForSyncedInstances) {
    int r = gRunSyncHooks.waitForSyncedInstances();
    if (r == 3) gStopAtNextBlock = gHeldBySync = true;
    if (r == 4) {
      rs.runErrorEnd = 1;
      return false;
    }
  } else if (gSyncSettings.syncMode == 2 && !gRunModes.optimizeCutActive &&
             gRunSyncHooks.handPositionToPartner) {
    if (gRunSyncHooks.handPositionToPartner()) {
      rs.pendingWaitEntry = 0;
      gStopAtNextBlock = 1;
    }
  }
  return true;
}

enum class PassEnd { kNext, kEnd, kReturn };

// Mounts a tool the block asks for.
void MountTool(WindowHandle window, int t, bool immediate, bool wait2) {
  const int mode = gCuttingMode;
  if (gRunModes.optimizeCutActive &&
      (gOptimizeSettings.cutData == 1 || gOptimizeSettings.cutData == 2) &&
      gRunOutputHooks.writeCutDataTool)
    gRunOutputHooks.writeCutDataTool(t);
  if (gToolTable.IsSlot(t) && gToolTable.limits.size() > static_cast<std::size_t>(t) &&
      gToolTable.limits[t].kind >= 11 && !gRunModes.fastRun) {
    if (!gRunLists.limit) OpenLimitFileForTool(t);
    WriteLimitToolLine(t);
  }
  if (immediate) gPreparedToolNumber = t;
  if (!gRunModes.fastRun) WriteRunToolLengthLine(0, 0);
  if (mode == kRealCutting || mode == kSkipCutting) {
    if (gDefineSettings.soundEnabled) {
      if (gRunViewHooks.repaintToolPanel) gRunViewHooks.repaintToolPanel(immediate ? 2 : 1);
      StopShellSound();
      PlayShellSound("toolchg", false);
      PlayShellSound("aircut1", true);
    }
    gAlarmDisplayState = kNoContact;
  }
  if (gSaveWorkEachProcess) SaveToolStepWork();
  gCurrentToolNumber = t;
  SelectCurrentTool(t, 1, 0.0);
  SelectCurrentTool(t, 0, gWorkGrid.gridPitch);
  if (wait2) gPreparedToolNumber = gInterpreterModalState.SelectedTool;
  if (WindowShown()) {
    if (gRunViewHooks.repaintToolPanel) gRunViewHooks.repaintToolPanel(immediate ? 1 : 2);
    SetFocus(window);
  }
}

bool ToolDefined(int t) {
  return gToolTable.IsSlot(t) && gToolTable.tools.size() > static_cast<std::size_t>(t) &&
         gToolTable.tools[t].defined;
}

void ToolChange(WindowHandle window) {
  InterpreterModalState& m = gInterpreterModalState;
  if (m.SelectedTool == 0) return;
  const int atc = gMachineSettings.atcType;
  if (atc == kAtcWait2 && m.CurrentMCode == 6 && m.ProgrammedTool >= 0) {
    if (ToolDefined(m.SelectedTool)) MountTool(window, gPreparedToolNumber, false, true);
  } else if (atc == kAtcDirect || m.CurrentMCode == 6 || ReaderPluginSelected()) {
    if (ToolDefined(m.SelectedTool)) MountTool(window, m.SelectedTool, true, false);
    m.SelectedTool = 0;
  } else if (ToolDefined(m.SelectedTool) && m.SelectedTool != gPreparedToolNumber) {
    gPreparedToolNumber = m.SelectedTool;
    if (gRunModes.fastRun ? !gShellShared.noDisplayMode : WindowShown()) {
      if (gRunViewHooks.repaintToolPanel) gRunViewHooks.repaintToolPanel(2);
      SetFocus(window);
    }
  }
  gRunState.processTool = gCurrentToolNumber;
}

// Blocks that are never drawn or cut.  True when the pass ends.
bool SpecialBlock() {
  InterpreterModalState& m = gInterpreterModalState;
  RunState& rs = gRunState;
  const CurrentMove& cm = gCurrentMove;
  const bool readerOrigin = rs.optimizeRun && ReaderOffersPath();
  if (m.CurrentGCode == 92 || readerOrigin) {
    rs.optimizeRun = 0;
    if (gRunModes.optimizeCutActive && gRunOutputHooks.writeG92Header)
      gRunOutputHooks.writeG92Header();
    // A reader plug-in's program has no G92 of its own: its first block
    // starts at the origin line and is cut like any other, so that its move
    // is neither left out of the new program nor replaced by a straight
    // line to the next block's end.
    if (!readerOrigin) return true;
  }
  if (m.CurrentGCode == 68) return true;
  if (m.RotationState == 2) {
    const bool arc = IsArcMotion(cm.motionMode);
    if (arc && cm.length == 0 && cm.arcAngle == 0) return true;
    // The fast run cuts an arc without axis words (a full circle) under
    // the rotation; the normal run passes it over.
    if (!m.AxisWordInBlock && !(gRunModes.fastRun && arc)) return true;
  }
  if (m.LengthCancelState == 1) {
    ApplyKeptLengthOffset();
    return true;
  }
  if (m.LengthCancelState == 2) m.LengthCancelState = 0;
  return false;
}

// Moves that go nowhere.  True when the pass ends.
bool MoveWithoutMotion() {
  const CurrentMove& cm = gCurrentMove;
  const InterpreterModalState& m = gInterpreterModalState;
  RunState& rs = gRunState;
  const double dx = cm.moveEnd[0] - cm.moveStart[0];
  const double dy = cm.moveEnd[1] - cm.moveStart[1];
  const double dz = cm.moveEnd[2] - cm.moveStart[2];
  rs.noXYMotion = 0;
  if (cm.motionMode == kRapidMotion || cm.motionMode == kLinearMotion) {
    if (m.MachineCoordinateBlock || m.ReferenceReturn.phase == 2) return false;
    if (dx == 0 && dy == 0 && dz == 0) {
      const int mode = gCuttingMode;
      if (gDefineSettings.toolDisplay && (mode == kRealCutting || mode == kSkipCutting) &&
          WindowShown())
        RedrawToolOverlay(cm.moveEnd[0], cm.moveEnd[1], cm.moveEnd[2]);
      return true;
    }
    if (dx == 0 && dy == 0) rs.noXYMotion = 1;
    return false;
  }
  if (IsArcMotion(cm.motionMode) && cm.length == 0 &&
      cm.arcAngle == 0)
    return true;
  return false;
}

void DrawMove() {
  const int mode = gCuttingMode;
  if (!WindowShown() || !gRunViewHooks.drawNcMotion) return;
  // The fast run draws nothing in mode 3, and in mode 2 only what
  // PATH(START) asks for.
  if (gRunModes.fastRun) {
    if (mode == kSkipCutting && gDefineSettings.pathStart) gRunViewHooks.drawNcMotion(mode);
    return;
  }
  if (mode == kToolTipPathDrawing || mode == kControlPointPathDrawing ||
      (mode == kResultCutting && gDefineSettings.pathResult) ||
      ((mode == kRealCutting || mode == kSkipCutting) && gDefineSettings.pathStart))
    gRunViewHooks.drawNcMotion(mode);
}

void ShowBlockInCuttingModes() {
  if (gCuttingMode == kRealCutting || gCuttingMode == kSkipCutting) ShowCurrentBlockOnPanel();
}

PassEnd RunPass(WindowHandle window) {
  RunState& rs = gRunState;
  enum Stage { kHolds, kErrorTest, kDrawing, kStepLoop, kSpanLoop } stage = kHolds;
  int resumeIndex = 0;
  bool resumedBeforeCut = false;
  if (gRunPaused) {
    const RunResumePoint point = rs.resumePoint;
    if (!rs.runSliceBreak && gSyncSettings.syncMode == 0)
      GrayRunMenuItems(window, gShellWindows.mainMenu);
    if (point.loop != kResumeNone) {
      // Every resume point clears the pause: with it left set, the slice
      // checks would stay off and the reader would hand out the last block
      // a second time.
      gRunPaused = 0;
      rs.runSliceBreak = 0;
      rs.resumePoint = {};
      resumeIndex = point.index;
      resumedBeforeCut = point.loop == kResumeBeforeDrawing;
      // The block target of a move resumed before its drawing is final
      // already: the move goes on at its drawing, not at its target.
      stage = point.loop == kResumeStepLoop   ? kStepLoop
              : point.loop == kResumeSpanLoop ? kSpanLoop
                                              : kDrawing;
    } else {
      rs.runSliceBreak = 0;
      NextMove();
      ShowBlockInCuttingModes();
      stage = kErrorTest;
    }
  }

  if (stage == kHolds) {
    if (!HoldsAndSync()) return PassEnd::kEnd;
    const InterpreterModalState& m = gInterpreterModalState;
    const bool test = !gRunModes.optimizeCutActive &&
                      (gStopAtNextBlock || (gStopMode != 0 && !gMotionQueues.AnyPending() &&
                                            m.ReferenceReturn.phase != 1));
    if (test) {
      if (!ReadNextBlock()) {
        if (gNcErrorCode > 0) {
          rs.runErrorEnd = 1;
          return PassEnd::kEnd;
        }
        // Nothing to stop at this time (a skipped line, the end of a
        // sub-program file): the request waits for the next real block, and
        // no move is made of what was cut already.
        if (gNcReadState.EndState == 0 && !gMotionQueues.AnyPending()) return PassEnd::kNext;
        NextMove();
      } else {
        gRunPaused = 1;
        // A wait file or a partner releases the run by itself; a person is
        // needed for every other stop.
        const bool external = rs.pendingWaitEntry >= 0 || gHeldBySync;
        if (IsStopBlock(gNcReadState.BlockText)) {
          if (external || !NobodyAtScreen()) {
            TakeStop(window);
            return PassEnd::kReturn;
          }
          LogPassedStop();
        }
        NextMove();
        ShowBlockInCuttingModes();
      }
    } else {
      NextMove();
    }
    stage = kErrorTest;
  }

  if (stage == kErrorTest) {
    if (gNcErrorCode > 0) {
      rs.runErrorEnd = 1;
      return PassEnd::kEnd;
    }
    gCutStepResults.directionSummary = -1;
    if (!gNcReadState.StartCodeSeen || gCurrentMove.startCodeLine)
      return gNcReadState.EndState == 2 ? PassEnd::kEnd : PassEnd::kNext;
    ToolChange(window);
    if (SpecialBlock()) return gNcReadState.EndState == 2 ? PassEnd::kEnd : PassEnd::kNext;
    FinishBlockTarget();
    if (gDefineSettings.progressBar) {
      if (gNcReadState.SubDepth == 0)
        shell::UpdateNcProgress(0);
      else if (gNcReadState.SubDepth == 1)
        shell::UpdateSubProgress(0);
    }
    const InterpreterModalState& m = gInterpreterModalState;
    if (gRunModes.optimizeCutActive && gOptimizeSettings.optNc > 0 &&
        (m.CurrentMCode != -1 || m.SCode != 0 || m.ProgrammedTool != 0)) {
      if (gRunOutputHooks.finishOptimizedNc) gRunOutputHooks.finishOptimizedNc();
      if (gRunOutputHooks.writeOptimizedCodes)
        gRunOutputHooks.writeOptimizedCodes(m.ProgrammedTool, m.CurrentMCode, m.SCode);
    }
    if (MoveWithoutMotion()) return gNcReadState.EndState == 2 ? PassEnd::kEnd : PassEnd::kNext;
    std::copy(gCurrentMove.moveEnd, gCurrentMove.moveEnd + 3, gToolPosition.controlPoint);
    if (!gRunModes.fastRun) gToolLengthReport.pending = 1;
    if (gNcErrorCode > 0) {
      rs.runErrorEnd = 1;
      return PassEnd::kEnd;
    }
    // The fast run's resume point lies after its drawing.
    if (!gRunModes.fastRun && SliceSpent()) {
      EndSliceAt(window, kResumeBeforeDrawing, 0);
      return PassEnd::kReturn;
    }
    stage = kDrawing;
  }

  StepEnd cut = StepEnd::kNext;
  if (stage == kDrawing) {
    // A fast run resumed at its resume point drew the move before it left.
    if (!(gRunModes.fastRun && resumedBeforeCut)) {
      DrawMove();
      const int mode = gCuttingMode;
      if (mode == kToolTipPathDrawing || mode == kControlPointPathDrawing) {
        if (gCurrentMove.motionMode == kNurbsMotion) gCurrentMove.motionMode = kRapidMotion;
        return gNcReadState.EndState == 2 ? PassEnd::kEnd : PassEnd::kNext;
      }
      if (gRunModes.fastRun) {
        if (gCutRunState.cutStopRequest) {
          PauseInsideMove(window, kResumeBeforeDrawing, 0);
          return PassEnd::kReturn;
        }
        if (SliceSpent()) {
          EndSliceAt(window, kResumeBeforeDrawing, 0);
          return PassEnd::kReturn;
        }
      }
    }
    const CurrentMove& cm = gCurrentMove;
    gCutRunState.rapidCheckMove =
        gDefineSettings.toolInterferenceMode >= 1 &&
                (cm.motionMode == kRapidMotion || cm.feed >= gDefineSettings.rapidFeedrate)
            ? 1
            : 0;
    cut = CutCurrentMove(window);
  } else if (stage == kStepLoop) {
    cut = ResumeStepLoop(window, resumeIndex);
  } else if (stage == kSpanLoop) {
    cut = ResumeSpanLoop(window, resumeIndex);
  }
  switch (cut) {
    case StepEnd::kBreak:
      return PassEnd::kEnd;
    case StepEnd::kSliceEnd:
    case StepEnd::kPaused:
      return PassEnd::kReturn;
    case StepEnd::kNext:
      break;
  }
  return gNcReadState.EndState == 2 ? PassEnd::kEnd : PassEnd::kNext;
}

void EndRun(WindowHandle window) {
  FinishCuttingRunWithResult(window, 0);
  gRunState.resumePoint = {};
}

}  // namespace

void ReportMissingProgram(WindowHandle window, const std::string& path) {
  if (gRunState.silentMode) {
    WriteLogLine(path.c_str());
    AppendLogText(UiText(" - NCデータが存在しません\n", " - The NC data does not exist.\n"));
    return;
  }
  ShowMessageBox(window, path.c_str(),
                 UiText("NCデータが存在しません", "The NC data does not exist."),
                 kMbOk | kMbTopmost);
}

bool SliceSpent() {
  RunState& rs = gRunState;
  // A termination request ends even a run that is not sliced at its next
  // step: the run returns to the loop, and its next slice aborts it.
  if (TerminationRequested() && !gRunPaused) return true;
  if (!rs.runSlicing || gRunPaused) return false;
  if (!rs.sliceChecked) {
    gRunState.sliceChecked = 1;
    return false;
  }
  return ShellClockMs() - rs.runSliceStart > rs.runSliceLength;
}

void EndSliceAt(WindowHandle window, int loop, int index) {
  RunState& rs = gRunState;
  rs.resumePoint = {loop, index};
  ++rs.sliceBreaks;
  rs.runSliceBreak = 1;
  gRunPaused = 1;
  rs.runSliceStart = ShellClockMs();
  SetTimer(window, kRunTickTimer, 1);
  GiveRunDcBack();
}

void PauseInsideMove(WindowHandle window, int loop, int index) {
  RunState& rs = gRunState;
  gRunPaused = 1;
  rs.resumePoint = {loop, index};
  GiveRunDcBack();
  PauseCuttingRun(window);
}

void ShowCurrentBlockOnPanel() {
  RunState& rs = gRunState;
  const NcReadState& r = gNcReadState;
  gInfoPanelFields.ncLineDisplayState = 2;
  rs.subLine = r.SubDepth > 0 ? r.SubLine : r.MainLine;
  std::size_t n = strnlen(r.BlockText, kBlockTextSize);
  if (n > 0 && r.BlockText[n - 1] == '\n') --n;
  rs.shownBlock.assign(r.BlockText, std::min<std::size_t>(n, 255));
  if (!gCutRunState.mainWindowIconic && !gShellShared.noDisplayMode && gRunViewHooks.drawNcInfoLine)
    gRunViewHooks.drawNcInfoLine(rs.subLine, rs.shownBlock.c_str());
}

void RepaintWholeView(WindowHandle window) {
  if (gShellShared.noDisplayMode) return;
  ProjectWorkToScreen();
  if (gRunViewHooks.paintWorkSurface) gRunViewHooks.paintWorkSurface();
  gViewRedrawRequest = 1;
  gShellRunState.viewRedrawRequest = 1;
  InvalidateRect(window, &gShellLayout.viewRect, false);
  UpdateWindow(window);
}

void RunCommand(WindowHandle window, int id, LParam lParam) {
  RunState& rs = gRunState;
  if (IsStaleRunContinuation(lParam)) return;
  // A plug-in run holds the work: no cutting run beside it.
  if (gSimPluginRun.active) return;
  // A command that reaches the run while its handler is on the stack (a
  // pumped message) or while it is being ended must neither start a second
  // run nor continue this one under itself.
  if (rs.handlerActive || rs.runEnding) return;
  if (gWorkState == kNoWork) return;
  HandlerScope scope;
  rs.sliceChecked = 0;
  const int mode = ModeForCommand(id);
  if (gRunPaused) {
    gCuttingMode = mode;
    // Whatever continues the run, it no longer waits.
    rs.externalWaitActive = 0;
    KillTimer(window, kRunTickTimer);
    if (rs.goPressed) {
      rs.goPressed = 0;
      EditorJumpToLine(rs.subLine);
    } else if (!rs.runSliceBreak) {
      ResetGoStopPanel(window);
      EditorJumpToLine(rs.subLine);
    }
  } else {
    bool sourceMissing = false;
    if (!StartRun(window, id, &sourceMissing)) return;
    if (sourceMissing) {
      ReportMissingProgram(window, gShellFiles.ncFilePath);
      // Nothing was read: the run ends as one that found no program, without
      // a result of its own.
      gNcReadState.StartCodeSeen = 1;
      rs.runErrorEnd = 1;
      EndRun(window);
      return;
    }
  }

  if (!gCutRunState.mainWindowIconic && !gShellShared.noDisplayMode &&
      gSyncSettings.syncMode == 0) {
    SetForegroundWindow(window);
    SetFocus(window);
  }
  TakeRunDc();
  if (gNcReadState.EndState == 2) {
    EndRun(window);
    return;
  }
  for (;;) {
    if (TerminationRequested()) {
      // The program was asked to end: what was cut is no finished run.
      FinishCuttingRunWithResult(window, 1);
      rs.resumePoint = {};
      return;
    }
    switch (RunPass(window)) {
      case PassEnd::kNext:
        continue;
      case PassEnd::kEnd:
        EndRun(window);
        return;
      case PassEnd::kReturn:
        GiveRunDcBack();
        return;
    }
  }
}

}  // namespace korvel
