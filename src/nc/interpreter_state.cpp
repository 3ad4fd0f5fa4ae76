#include "nc/interpreter_state.h"

#include <cstring>

#include "nc/coordinate_systems.h"
#include "nc/motion_producer.h"
#include "nc/nc_errors.h"
#include "nc/nc_services.h"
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
  InterpreterModalState& m = gInterpreterModalState;
  m.CurrentGCode = 0;
  m.CurrentMCode = -1;
  m.ProgrammedTool = 0;
  m.SCode = 0;
  m.ProgramNumber = 0;
  m.SequenceNumber = 0;
  m.AxisWordSeen[0] = m.AxisWordSeen[1] = m.AxisWordSeen[2] = 0;
  m.AxisWordInBlock = 0;
  m.CycleRepeat = 1;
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

  m.Plane = c.initialPlane;
  SelectPlane();

  for (RotationRecord& rot : m.Rotations) rot = RotationRecord{};
  m.RotationCount = 0;
  m.RotationState = 0;
  m.MirrorOn = 0;
  m.MirrorAxis[0] = m.MirrorAxis[1] = m.MirrorAxis[2] = 0;
  m.ScalingOn = 0;
  m.UniformScale = 0;
  m.MirrorCentre[0] = m.MirrorCentre[1] = m.MirrorCentre[2] = 0;
  m.SpindleSpeed = 0;
  m.OspCycle = OspCycleWords{};
  m.HeidenhainParameters = HeidenhainCycleParameters{};
  m.ModalFeed = 0;
  gCurrentMove.feed = 0;
  m.LengthOffset = 0;
  m.RadiusCompValue = 0;
  m.SpindleDirection = 0;
  m.ReferenceReturn.kind = 0;
  m.ReferenceReturn.phase = 0;
  m.ReferenceReturn.index = 0;
  for (double& v : m.ReferenceReturn.intermediate) v = 0;
  gCurrentMove.motionMode = 0;
  m.DwellBlock = 0;
  m.AnyAxisWord = 0;
  m.CompensationState = 0;
  m.OffsetWritePending = 0;
  m.OffsetWriteL = 0;
  m.OffsetWriteNumber = -1;
  m.OspWorkSelect = 0;
  m.OspReturnZ = 0;
  m.OspCylinder = 0;
  m.CentreGiven = 0;
  m.LengthCancelState = 0;
  m.MachineCoordinateBlock = 0;
  m.LocalShiftBlock = 0;
  m.G92Done = 0;
  m.CornerArcBlock = 0;
  m.AxisWordSeen[0] = m.AxisWordSeen[1] = m.AxisWordSeen[2] = 0;
  m.SelectedTool = 0;
  m.RigidTap = 0;
  ResetNcErrors();
  m.RadiusCompDirection = 0;
  m.LengthCompDirection = 0;
  m.Incremental = 0;
  m.BlockWords = BlockGWords{};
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
  m.ReturnLevelMode = c.returnLevelMode;
  m.GotoTarget = -1;

  for (auto& e : gLocalCoordinateTable.entry) e[0] = e[1] = e[2] = 0;
  m.G92Shift[0] = m.G92Shift[1] = m.G92Shift[2] = 0;

  SetInitialWorkOffset();
  gSaveWorkEachProcess = 0;

  // Slot 0 receives plug-in tools; it starts empty unless the NC-communication
  // plug-in defined the tools of the whole file beforehand.
  if (!gWholeFileToolsDefined && gToolTable.IsSlot(0)) EmptyNcToolSlot();

  m.HeidenhainCycle = kNoCycle;
  m.CannedCycle = kNoCycle;
  m.WorkingDecimalMode = c.decimalPointMode;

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

  gRadiusOffsetAlarmActive = 0;
  gPauseAlarmState = 0;
  // Nothing of the last run's queues, block history or pending mirror
  // reversal may reach the first move of this one.
  ResetMotionProducer();
  ResetCoordinateSystems();
}

void ResetInterpreterStateGroups() {
  CloseAllSubprogramLevels();
  gInterpreterModalState = InterpreterModalState{};
  gNcReadState.NcFile = nullptr;
  gNcReadState.BlockText[0] = '\0';
  gNcReadState.BlockLength = 0;
  gNcReadState.MainLine = gNcReadState.LinesRead = gNcReadState.SubLine = 0;
  gNcReadState.SubFolder[0] = gNcReadState.SubPath[0] = gNcReadState.NcPath[0] = '\0';
  gNcReadState.StartCodeSeen = 0;
  gNcReadState.EndState = 0;
  gNcReadState.LocatedLine = 0;
  gNcReadState.SubprogramStartLine = 0;
  gNcReadState.MissingSubprogramCount = 0;
  gNcReadState.MissingSubprogramName[0] = '\0';
  gMotionQueues = MotionQueueCounters{};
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
