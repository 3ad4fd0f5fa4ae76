#include "nc/check_pass.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

#include "nc/block_reader.h"
#include "nc/cutting_time.h"
#include "nc/interpreter_state.h"
#include "nc/motion_producer.h"
#include "nc/nc_errors.h"
#include "nc/nc_services.h"
#include "nc/nurbs.h"
#include "nc/reader_plugin_glue.h"
#include "nc/run_statistics.h"
#include "settings/controller/controller_reader.h"
#include "settings/geometry/geometry.h"
#include "settings/ini/define_settings.h"
#include "settings/machine/machine_reader.h"
#include "settings/services/nc_shared.h"
#include "settings/services/run_state.h"
#include "settings/services/shell_services.h"
#include "settings/tools/active_tool.h"
#include "settings/tools/tool_table.h"
#include "work/run_shared.h"

namespace korvel {

int gCheckPassMode = kCheckData;
InterferenceListState gInterferenceList;

namespace {

constexpr double kShortestArc = 1e-4;
constexpr int kNoProgress = -1;

void OpenFileWithShell(WindowHandle owner, const char* path) {
  if (gShellHooks.openWithShell) gShellHooks.openWithShell(owner, path);
}

bool IsRapidFeed(double feed) {
  return !(feed < gDefineSettings.rapidFeedrate);
}

// The progress source of the NC program, as the NC progress chooses it:
// the reader's block count, the program image, or the file's size.
int NcProgressKind() {
  if (ReaderPluginSelected()) {
    if (gNcServiceHooks.readerHasTotalBlock && gNcServiceHooks.readerHasTotalBlock()) return 2;
    return gShellShared.noDisplayMode ? 0 : kNoProgress;
  }
  if (gControllerSettings.memoryRunMode && gNcProgramImage.programCount > 0) return 1000;
  return 0;
}

// Whether the NC progress counts (no reader, or one that counts blocks).
bool NcProgressCounts() {
  return !ReaderPluginSelected() ||
         (gNcServiceHooks.readerHasTotalBlock && gNcServiceHooks.readerHasTotalBlock());
}

void BeginCheckProgress(WindowHandle window, int mode) {
  const int kind = NcProgressKind();
  if (kind == kNoProgress) return;
  if (mode == kCheckMinMax) {
    BeginProgress(window, kind, 0, gNcReadState.NcPath, "最大最小チェック", "Check Min-Max");
  } else {
    BeginProgress(window, kind, 0, gNcReadState.NcPath, "データチェック", "Check Data");
  }
}

void ResetTotals() {
  RunStatistics& s = gRunStatistics;
  ResetPendingMoveTime();
  s.TIMER = s.TIMEF = s.TIME1 = s.TIME2 = 0;
  s.LENR = s.LENF = s.LEN1 = s.LEN2 = 0;
  s.MINF = kEnvelopeMinReset;
  s.MAXF = s.MAXF2 = s.MAXS = kEnvelopeMaxReset;
  UsedCodeFlags& u = gUsedCodeFlags;
  std::fill(std::begin(u.d), std::end(u.d), 0);
  std::fill(std::begin(u.h), std::end(u.h), 0);
  std::fill(std::begin(u.g), std::end(u.g), 0);
  std::fill(std::begin(u.m), std::end(u.m), 0);
  std::fill(gToolTable.usedFlags.begin(), gToolTable.usedFlags.end(), 0);
  RestartProcessStatistics(gCurrentToolNumber);
}

bool ToolDefined(int t) {
  return gToolTable.IsSlot(t) && gToolTable.tools[t].defined;
}

// Makes tool t current, with the change time and a new process in mode 1.
void ChangeTool(int t, int mode) {
  if (!ToolDefined(t)) return;
  if (mode == kCheckData) FlushPendingMoveTime();
  gCurrentToolNumber = t;
  SelectCurrentTool(t, 1, 0.0);
  SelectCurrentTool(t, 0, gPitchSettings.gridPitch);
  if (mode == kCheckData) AddToolChangeTime(t);
}

// Tool changes by the machine's ATC TYPE, with the tool of the last T word.
void ApplyToolChange(int mode) {
  InterpreterModalState& m = gInterpreterModalState;
  const int selected = m.SelectedTool;
  if (selected == 0) return;
  const int atc = gMachineSettings.atcType;
  const bool m06 = m.CurrentMCode == 6;
  if (atc == kAtcWait2 && m06 && m.ProgrammedTool >= 0 && !ReaderPluginSelected()) {
    // M06 mounts the tool prepared before and prepares the one named now.
    if (ToolDefined(selected)) ChangeTool(gPreparedToolNumber, mode);
    gPreparedToolNumber = selected;
    return;
  }
  if (atc == kAtcDirect || m06 || ReaderPluginSelected()) {
    if (ToolDefined(selected)) {
      gPreparedToolNumber = selected;
      ChangeTool(selected, mode);
    }
    m.SelectedTool = 0;
    return;
  }
  if (ToolDefined(selected)) gPreparedToolNumber = selected;
}

// A point of the move in machine coordinates, Z less the tool's shift.
void ToMachine(const double p[3], double out[3]) {
  for (int a = 0; a < 3; ++a) out[a] = p[a] + gCurrentWorkOffset[a];
  out[2] -= gActiveTool.activeShift;
}

void AddEnvelopes() {
  const CurrentMove& mv = gCurrentMove;
  const InterpreterModalState& m = gInterpreterModalState;
  const double feed = mv.motionMode == kRapidMotion ? m.ModalFeed : mv.feed;
  const bool feedEnvelope = !IsRapidFeed(feed);
  double p[3];
  if (IsArcMotion(mv.motionMode) && mv.length > 0) {
    double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    // The centre that went through the same offset, rotation and mirror as
    // the move's end points.
    ArcPathBounds(m.PlaneAxis1, m.PlaneAxis2, m.NormalAxis, mv.motionMode, mv.moveStart, mv.moveEnd,
                  mv.arcCentre, mv.startRadius, mv.arcAngle, lo, hi);
    ToMachine(lo, p);
    AddEnvelopePoint(p, feedEnvelope);
    ToMachine(hi, p);
    AddEnvelopePoint(p, feedEnvelope);
    return;
  }
  if (mv.motionMode == kNurbsMotion) {
    // The curve stays inside the hull of its control points.
    const NurbsCurve& c = gNurbsCurve;
    const double lengthOffset = m.LengthCompDirection != 0 ? m.LengthOffset : 0.0;
    for (int i = 0; i < c.pointCount && i < static_cast<int>(c.x.size()); ++i) {
      const double q[3] = {c.x[i], c.y[i], c.z[i] + lengthOffset};
      ToMachine(q, p);
      AddEnvelopePoint(p, feedEnvelope);
    }
    return;
  }
  ToMachine(mv.moveEnd, p);
  AddEnvelopePoint(p, feedEnvelope);
}

void NoteFeed(double feed) {
  RunStatistics& s = gRunStatistics;
  if (feed > 0) {
    s.MAXF = std::max(s.MAXF, feed);
    s.MINF = std::min(s.MINF, feed);
  }
  if (!IsRapidFeed(feed)) s.MAXF2 = std::max(s.MAXF2, feed);
}

bool CycleWithBottomDwell(int cycle) {
  return cycle == 76 || cycle == 82 || cycle == 88 || cycle == 89;
}

// The statistics of one move (mode 1).  false: a dwell block, which adds to
// no envelope.
bool GatherMoveStatistics() {
  const CurrentMove& mv = gCurrentMove;
  const InterpreterModalState& m = gInterpreterModalState;
  if (m.DwellBlock) {
    AddDwellTime(m.DwellTime, mv.motionMode != kRapidMotion);
    return false;
  }
  UsedCodeFlags& u = gUsedCodeFlags;
  if (m.DNumber >= 0 && m.DNumber < kUsedOffsetCount) u.d[m.DNumber] = 1;
  if (m.HNumber >= 0 && m.HNumber < kUsedOffsetCount) u.h[m.HNumber] = 1;
  if (m.ProgrammedTool >= 0 && gToolTable.IsSlot(m.ProgrammedTool)) {
    gToolTable.usedFlags[m.ProgrammedTool] = 1;
  }
  double d[3];
  for (int a = 0; a < 3; ++a) d[a] = mv.moveEnd[a] - mv.moveStart[a];
  switch (mv.motionMode) {
    case kRapidMotion:
      AddRapidMoveTime(mv.moveStart, mv.moveEnd);
      break;
    case kLinearMotion: {
      const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
      if (!(length > 0)) break;
      AccumulateMoveTime(length, d, d);
      NoteFeed(mv.feed);
      if (CycleWithBottomDwell(m.CannedCycle) && mv.moveEnd[2] < mv.moveStart[2]) {
        AddCycleBottomDwell(m.DwellTime);
      }
      break;
    }
    case kClockwiseArc:
    case kCounterClockwiseArc: {
      const double rise = d[m.NormalAxis];
      const double length = std::sqrt(rise * rise + mv.length * mv.length);
      if (length > kShortestArc) {
        // Arcs start and end at rest.
        const double none[3] = {0, 0, 0};
        AccumulateMoveTime(length, none, none);
        NoteFeed(mv.feed);
      }
      break;
    }
    case kNurbsMotion: {
      const double length = NurbsTotalLength();
      if (length > kShortestArc) {
        // Timed as an arc: from rest to rest.
        const double none[3] = {0, 0, 0};
        AccumulateMoveTime(length, none, none);
        NoteFeed(mv.feed);
      }
      break;
    }
    default:
      break;
  }
  return true;
}

// One pass of the loop.  false: stop (an NC error).
bool CheckOneMove(int mode, bool progress) {
  InterpreterModalState& m = gInterpreterModalState;
  CurrentMove& mv = gCurrentMove;
  NextMove();
  if (gNcErrorCode > 0) return false;
  if (mode == kCheckData) {
    RunStatistics& s = gRunStatistics;
    s.MAXS = std::max(s.MAXS, static_cast<double>(m.SCode));
  }
  // Nothing counts before the start code, nor on its line.
  if (!gNcReadState.StartCodeSeen || mv.startCodeLine) return true;
  ApplyToolChange(mode);
  if (m.CurrentGCode == 92 || m.CurrentGCode == 68) return true;
  if (m.RotationState == 2) {
    if (IsArcMotion(mv.motionMode) ? !(mv.length > 0) : !m.AxisWordInBlock) return true;
  }
  if (m.LengthCancelState == 1) {
    ApplyKeptLengthOffset();
    return true;
  }
  if (m.LengthCancelState == 2) m.LengthCancelState = 0;
  FinishBlockTarget();
  if (mv.motionMode == kNurbsMotion) TransformPointList();
  if (progress && NcProgressCounts()) UpdateProgress(0);
  ToolPosition& tool = gToolPosition;
  for (int a = 0; a < 3; ++a) {
    tool.previousControlPoint[a] = tool.controlPoint[a];
    tool.controlPoint[a] = mv.moveEnd[a];
  }
  if (gNcErrorCode > 0) return false;
  if (mode == kCheckData && !GatherMoveStatistics()) return true;
  AddEnvelopes();
  // As after a run's curve: the blocks after it are no second curve.
  if (mv.motionMode == kNurbsMotion) mv.motionMode = kRapidMotion;
  return true;
}

// Opens the program: the file (its folder is where sub-programs are looked
// for), or the reader plug-in.  false when the file cannot be opened.
bool OpenProgram(UniqueFile& file) {
  if (ReaderPluginSelected()) {
    OpenNcThroughReader();
    return true;
  }
  NcReadState& r = gNcReadState;
  const std::string path = r.NcPath;
  SetNcProgramPath(path);
  file = OpenFileStream(r.NcPath, "rb");
  r.NcFile = file.get();
  return file != nullptr;
}

void CloseProgram(UniqueFile& file) {
  NcReadState& r = gNcReadState;
  if (ReaderPluginSelected()) {
    CloseNcThroughReader();
  } else {
    r.NcFile = nullptr;
    file.reset();
  }
  CloseAllSubprogramLevels();
}

}  // namespace

void RunNcDataCheck(WindowHandle window) {
  const int mode = gCheckPassMode == kCheckMinMax ? kCheckMinMax : kCheckData;
  NcReadState& r = gNcReadState;
  gCheckPassActive = 1;
  if (gControllerSettings.memoryRunMode) LoadNcProgramImage();
  const int savedCurrent = gCurrentToolNumber;
  const int savedPrepared = gPreparedToolNumber;

  ResetEnvelopes();
  const bool progress = gDefineSettings.progressBar != 0;
  if (progress) BeginCheckProgress(window, mode);
  if (mode == kCheckData) ResetTotals();

  ResetInterpreter();
  UniqueFile file;
  if (OpenProgram(file)) {
    while (r.EndState < 2 && CheckOneMove(mode, progress)) {
    }
  } else {
    // Nothing to read: no move, and no start code met.
    r.StartCodeSeen = 0;
  }

  if (!r.StartCodeSeen) RaiseNcError(kNcErrorNoStartCode);
  const bool subprogramsOpen = r.SubDepth > 0;
  CloseProgram(file);
  if (!gActiveTool.temporaryToolActive) {
    gCurrentToolNumber = savedCurrent;
    // Slot 0 was emptied by the reset: a plug-in tool of before is gone.
    if (ToolDefined(savedCurrent) && gToolTable.tools[savedCurrent].type >= 0) {
      SelectCurrentTool(savedCurrent, 1, 0.0);
      SelectCurrentTool(savedCurrent, 0, gPitchSettings.gridPitch);
    }
    gPreparedToolNumber = savedPrepared;
  }
  if (mode == kCheckData) FlushPendingMoveTime();
  if (gNurbsCurve.allocated) FreeNurbsBuffers();
  gRunStatistics.LINES = r.MainLine;
  if (progress) {
    if (subprogramsOpen) HideSubprogramProgress();
    if (NcProgressCounts()) HideProgress();
  }
  gRadiusOffsetAlarmActive = 0;
  gCheckPassActive = 0;
}

void CloseInterferenceList(int listsSuppressed) {
  InterferenceListState& list = gInterferenceList;
  list.alarmKindFlags = 0;
  list.interference2LastLine = 0;
  if (!list.file) return;
  list.file.reset();
  if (gShellShared.noDisplayMode || listsSuppressed) return;
  OpenFileWithShell(gShellShared.mainWindow,
                    list.interference2Active ? "interference2.txt" : "interference.txt");
}

void ResetCheckPass() {
  gCheckPassMode = kCheckData;
  gInterferenceList.file.reset();
  gInterferenceList = InterferenceListState{};
}

}  // namespace korvel
