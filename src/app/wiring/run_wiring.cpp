#include "app/wiring/run_wiring.h"

#include <algorithm>
#include <cstdio>

#include "app/commands/settings_commands.h"
#include "app/panels/tool_window.h"
#include "app/run/run_services.h"
#include "app/run/run_sync.h"
#include "app/shell/run_state.h"
#include "nc/compensation.h"
#include "nc/cut_data_writer.h"
#include "nc/interpreter_state.h"
#include "nc/optimized_nc_writer.h"
#include "platform/termination.h"
#include "platform/ui/canvas.h"
#include "settings/ini/color_settings.h"
#include "settings/tools/active_tool.h"
#include "view/gdi_resources.h"
#include "view/info_panel.h"
#include "view/main_dc.h"
#include "view/nc_motion.h"
#include "view/tool_mesh.h"
#include "view/work_painter.h"
#include "work/cut_step.h"
#include "work/run_shared.h"
#include "work/tool_length_report.h"
#include "work/work_backup.h"

namespace korvel {

namespace {

// The three pens a run mode draws its path in: the programmed control
// points in their own colour, the tool-tip path in its own colour or the
// tool's pen, every cutting mode in the cut-path colour.
const Pen* PathPens(int mode) {
  const DisplayPens& p = gDisplayPens;
  if (mode == kControlPointPathDrawing) return p.controlPath;
  if (mode == kToolTipPathDrawing) {
    if (gColorModes.topPathColorMode == 1) return p.topPath;
    return p.colour[std::clamp(gActiveTool.activePen, 0, 15)];
  }
  return p.cutPath;
}

void DrawRunMotion(int mode) {
  // Shift held at the run's start leaves the rapid moves out.
  gNcPathDisplay.hideRapidPaths = gRunState.hideRapidPaths;
  const Pen* pens = PathPens(mode);
  DrawNcMotion(pens[0], pens[1], pens[2]);
}

// The panel shows the line of the innermost level, or the main line at
// depth 0, from the reader's SubLine; the block text is the reader's own.
void DrawRunNcInfoLine(int line, const char*) {
  gNcReadState.SubLine = line;
  DrawNcInfoLine();
}

// The run's blink and wait states are what the GO and ESC fields show.
void DrawRunStopModeFields() {
  gInfoPanelState.goBlinkPhase = gRunState.goBlinkPhase;
  gInfoPanelState.externalWaitActive = gRunState.externalWaitActive;
  DrawStopModeFields();
}

// Only 1 means every axis; a step index shows the axes the move changes.
void ShowRunToolPosition(int which) {
  ShowToolPositionFields(which == 1 ? 1 : 0);
}

void DrawRunToolOutline(double x, double y, double z) {
  ProjectToolMesh(x, y, z);
  Canvas& window = ViewAcquireMainDc();
  DrawToolOutline(window);
  ViewReleaseMainDc();
}

void PaintRunWorkSurface() {
  PaintWorkSurface(gViewBackBuffer);
}

// The report writer writes to the work's report stream; the run holds the
// file.
void WriteRunReportLine(std::FILE* report, int operatorStop, int code) {
  std::FILE* held = gToolLengthReportFile.stream;
  gToolLengthReportFile.stream = report;
  WriteToolLengthReportLine(operatorStop, code);
  gToolLengthReportFile.stream = held;
}

void OpenRunNcOutputs() {
  // A file that could not be opened was reported; the run goes on without it.
  OpenNcOutputFiles();
}

// The run's end and the abort of a stopped run both keep what was written.
void CloseRunNcOutputs() {
  // A run cut short by a termination request wrote no complete program.
  CloseNcOutputFiles(TerminationRequested() ? 0 : 1);
}

void WriteRunOptimizedBlock(int cutFlag, int stepIndex, double volumePerLength,
                            double radiusVolumePerLength) {
  OptimizeStepLoad& load = gOptimizeStepLoad;
  load.volumePerLength = volumePerLength;
  load.torquePerLength = radiusVolumePerLength;
  load.cutDirectionSummary = gCutStepResults.directionSummary;
  WriteOptimizedBlock(cutFlag, stepIndex);
}

}  // namespace

void InstallRunServices() {
  RunViewHooks& v = gRunViewHooks;
  v.drawNcMotion = &DrawRunMotion;
  v.drawStopModeFields = &DrawRunStopModeFields;
  v.drawNcInfoLine = &DrawRunNcInfoLine;
  v.showToolPositionFields = &ShowRunToolPosition;
  v.drawToolOutline = &DrawRunToolOutline;
  v.paintWorkSurface = &PaintRunWorkSurface;
  v.repaintToolPanel = &RepaintToolPanel;

  RunOutputHooks& o = gRunOutputHooks;
  o.showOptimizeDialog = &ShowOptimizeDialogForRun;
  o.saveWorkBackup = &SaveWorkBackup;
  o.writeToolLengthReportLine = &WriteRunReportLine;
  o.openNcOutputFiles = &OpenRunNcOutputs;
  o.closeNcOutputFiles = &CloseRunNcOutputs;
  o.writeG92Header = &WriteG92Header;
  o.finishOptimizedNc = &FinishOptimizedNc;
  o.writeOptimizedCodes = &WriteOptimizedNcCodes;
  o.writeOptimizedBlock = &WriteRunOptimizedBlock;
  o.writeCutDataTool = &WriteCutDataToolChange;
  o.closeAlarmList = &CloseAlarmList;

  InstallRunSyncServices();
}

}  // namespace korvel
