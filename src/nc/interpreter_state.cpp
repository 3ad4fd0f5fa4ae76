#include "nc/interpreter_state.h"

#include <cstring>

#include "nc/compensation.h"
#include "nc/coordinate_systems.h"
#include "nc/motion_producer.h"
#include "nc/nc_errors.h"
#include "nc/nc_services.h"
#include "nc/reader_plugin_glue.h"
#include "settings/controller/controller_reader.h"
#include "settings/controller/controller_tables.h"
#include "settings/services/nc_shared.h"
#include "settings/services/run_state.h"
#include "settings/tools/tool_table.h"

namespace korvel {

InterpreterModalState gInterpreterModalState;
NcReadState gNcReadState;
MotionQueueCounters gMotionQueues;

int gRunPaused = 0;
int gPauseAlarmState = 0;
double gRunStartWorkOffset[3] = {0, 0, 0};

int gStopMode = 0;
int gOptionalSkipSwitches[10] = {};
int gStopAtNextBlock = 0;
int gSaveWorkEachProcess = 0;
char gProcessBaseName[kSubPathSize] = {};

void SelectPlane() {
  InterpreterModalState& m = gInterpreterModalState;
  const std::int32_t* t = gControllerSettings.planeCodeTable;
  int p = m.Plane;
  if (p != 17 && p != 18) p = 19;
  if (t[0] == p || t[0] == -p) {
    m.Plane = t[0] == p ? 17 : -17;
    m.PlaneAxis1 = 0, m.PlaneAxis2 = 1, m.NormalAxis = 2;
  } else if (t[1] == p || t[1] == -p) {
    m.Plane = t[1] == p ? 18 : -18;
    m.PlaneAxis1 = 2, m.PlaneAxis2 = 0, m.NormalAxis = 1;
  } else {
    m.Plane = t[2] == p ? 19 : -19;
    m.PlaneAxis1 = 1, m.PlaneAxis2 = 2, m.NormalAxis = 0;
  }
}

void ScaleAxis(int axis, double* value) {
  if (axis < 0 || axis > 2 || !value) return;
  if (!gControllerSettings.scaleEffect[axis]) return;
  const InterpreterModalState& m = gInterpreterModalState;
  double c = m.ScalingCentre[axis];
  double f = m.UniformScale ? m.ScaleFactor : m.AxisScaleFactors[axis];
  *value = (*value - c) * f + c;
}

void ScaleAxes(int first, int second, int normal, const double point[3], double out[3]) {
  const InterpreterModalState& m = gInterpreterModalState;
  int axes[2] = {first, second};
  for (int k = 0; k < 2; ++k) {
    int a = axes[k];
    double v = (a >= 0 && a <= 2) ? point[a] : 0;
    if (m.ScalingOn && m.CurrentGCode != 92) ScaleAxis(a, &v);
    out[k] = v;
  }
  out[2] = (normal >= 0 && normal <= 2) ? point[normal] : 0;
}

void SetInitialWorkOffset() {
  InterpreterModalState& m = gInterpreterModalState;
  const auto& w = gWorkCoordinateTable.entry;
  if (gControllerSettings.controllerFamily == kFamilyDefault) {
    m.WorkCoordinateIndex = 1;
    for (int a = 0; a < 3; ++a) gCurrentWorkOffset[a] = w[1][a] + w[0][a];
  } else {
    m.WorkCoordinateIndex = 0;
    for (int a = 0; a < 3; ++a) gCurrentWorkOffset[a] = w[0][a];
  }
}

void ClearPerBlockFields() {
  gInterpreterModalState.Block() = {};
  gCurrentMove.compensationStep = 0;
  gCurrentMove.arcAngle = 0;
  gCurrentMove.length = 0;
}

void CloseAllSubprogramLevels() {
  NcReadState& r = gNcReadState;
  for (SubprogramLevel& level : r.Levels) {
    level.Clear();
  }
  r.SubDepth = 0;
}

void ResetInterpreter() {
  InterpreterModalState& m = gInterpreterModalState;
  NcReadState& r = gNcReadState;
  const ControllerSettings& c = gControllerSettings;

  // A run start is a block start too.
  m.Run() = {};
  m.Block() = {};
  m.Plane = c.initialPlane;
  SelectPlane();
  m.ReturnLevelMode = c.returnLevelMode;
  m.WorkingDecimalMode = c.decimalPointMode;
  gCurrentMove.feed = 0;
  gCurrentMove.motionMode = kRapidMotion;
  ResetNcErrors();
  // A run aborted inside a sub-program leaves its levels open; the next run
  // must start in the main program, not inside the old level.
  CloseAllSubprogramLevels();
  r.EndState = 0;
  r.LocatedLine = 0;
  r.SubLine = 0;
  r.LinesRead = 0;
  r.MainLine = 0;
  r.MissingSubprogramCount = 0;
  r.MissingSubprogramName[0] = '\0';
  gMotionQueues = MotionQueueCounters{};

  for (auto& e : gLocalCoordinateTable.entry) e[0] = e[1] = e[2] = 0;

  SetInitialWorkOffset();
  gSaveWorkEachProcess = 0;

  // Slot 0 receives plug-in tools; it starts empty unless the NC-communication
  // plug-in defined the tools of the whole file beforehand.
  if (!gWholeFileToolsDefined && gToolTable.IsSlot(0)) EmptyNcToolSlot();
  StartPluginToolsForRun();

  r.StartCodeSeen = (c.endOfRecordChar == ' ' || ReaderPluginSelected()) ? 1 : 0;

  // ProgramStartPoint is a machine position (G92 declares it as origin plus
  // block end), so the resting tool is taken with the work offset added.
  ToolPosition& tool = gToolPosition;
  for (int a = 0; a < 3; ++a) {
    tool.previousControlPoint[a] = tool.controlPoint[a];
    m.ProgramStartPoint[a] = tool.controlPoint[a] + gCurrentWorkOffset[a];
    gCurrentMove.moveEnd[a] = tool.controlPoint[a];
    gCurrentMove.blockEnd[a] = tool.controlPoint[a];
    m.LastProgrammedPoint[a] = tool.controlPoint[a];
    gRunStartWorkOffset[a] = gCurrentWorkOffset[a];
  }

  StartCompensationRun();
  gRadiusOffsetAlarmActive = 0;
  gPauseAlarmState = 0;
  // Nothing of the last run's queues, block history or pending mirror
  // reversal may reach the first move of this one.
  ResetMotionProducer();
  ResetCoordinateSystems();
}

void ResetInterpreterStateGroups() {
  gInterpreterModalState = {};
  gNcReadState = {};  // closes the files of open sub-program levels
  gMotionQueues = {};
  gRunPaused = 0;
  gPauseAlarmState = 0;
  for (double& v : gRunStartWorkOffset) v = 0;
  gStopMode = 0;
  for (int& s : gOptionalSkipSwitches) s = 0;
  gStopAtNextBlock = 0;
  gSaveWorkEachProcess = 0;
  gProcessBaseName[0] = '\0';
  ResetNcErrors();
}

}  // namespace korvel
