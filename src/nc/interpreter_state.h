// What the interpreter knows about the program being executed: the modal
// state the blocks built up, where reading stands, and the move record the
// parser fills.  Plain program-wide groups touched only on the UI thread.
//
// Frames: every point here is in program coordinates (the active work
// coordinate system); machine = program + gCurrentWorkOffset.
#pragma once

#include <atomic>
#include <cstdio>

#include "platform/file_io.h"
#include "settings/services/nc_shared.h"
#include "work/run_shared.h"

namespace korvel {

inline constexpr int kMaxSubprogramDepth = 4;
inline constexpr int kBlockTextSize = 1024;
inline constexpr int kSubNameSize = 32;
inline constexpr int kSubPathSize = 256;
inline constexpr int kGotoNameSize = 6;  // five letters or digits and the terminator
inline constexpr int kNoCycle = 80;

struct RotationRecord {
  double centre[3] = {0, 0, 0};
  double angle = 0;  // degrees
  int axisKind = 0;  // 0 the current plane, 1 about X, 2 about Y, 3 about Z
  int axes[3] = {0, 1, 2};
  double sine = 0;
  double cosine = 1;
};

struct ReferenceReturnState {
  int kind = 0;   // 0 none, 1 G28/G30, 2 G29, 3 G27
  int phase = 0;  // 0 none, 1 first leg produced, 2 second leg produced
  int index = 0;  // 0 G28, 1 G30, P-1 for G30 P
  int given[3] = {0, 0, 0};
  double intermediate[3] = {0, 0, 0};
  double target[3] = {0, 0, 0};  // G29
};

// Cycle words of the OSP dialect (I, J, K of G76/G83/G87 and G73/G83 K).
struct OspCycleWords {
  double i = 0, j = 0, k = 0;
  int ijGiven = 0;
  int qGiven = 0;
  int kGiven = 0;
};

// Parameters of a HEIDENHAIN cycle definition (P words with a cycle defined).
struct HeidenhainCycleParameters {
  double clearance = 0;
  double depth = 0;
  double plunge = 0;
  double dwell = 0;
  double feed = 0;
};

// The G words of the current block that later words and the block end ask
// about.  Kept per block because the current G code is only the last G word
// ("G92 G90 X0" is still a G92 block).
struct BlockGWords {
  int g04 = 0, g10 = 0, g15 = 0, g16 = 0, g28 = 0, g29 = 0, g30 = 0;
  int g49 = 0, g50Mirror = 0, g51 = 0, g51Mirror = 0, g52 = 0, g53 = 0;
  int g68 = 0, g68AxisLetter = 0, g92 = 0;
  int m29 = 0, m98 = 0, m198 = 0;
};

// The modal state in three parts, by how long a value lasts, so that each
// part is reset, saved or restored by one assignment.

// What lasts across runs: ResetInterpreter leaves it alone.
struct PersistentModalState {
  int DNumber = 0;
  int HNumber = 0;
  int FeedNumber = 0;
  int CycleIncremental = 0;
  double CycleInitialLevel = 0;
  double CycleBottom = 0;
  double CycleRPoint = 0;
  double CycleQ = 0;
  double DwellTime = 0;
  double TappingPitch = 0;
  double TappingSpeed = 0;
  int ArcForm = 1;
  double CentreWords[3] = {0, 0, 0};  // cleared per block outside HEIDENHAIN
  double ScaleFactor = 1;
  double AxisScaleFactors[3] = {1, 1, 1};
  double ScalingCentre[3] = {0, 0, 0};
  int OspWorkEntry = -1;  // the H of a G16 block, applied at the block end
  char GotoName[kGotoNameSize] = {};
};

// What every run starts from: ResetInterpreter puts it back, then takes the
// plane, the return level, the decimal mode, the work system and the points
// from the controller definition and the resting tool.
struct RunModalState {
  int SelectedTool = 0;
  double SpindleSpeed = 0;
  int SpindleDirection = 0;
  double LastProgrammedPoint[3] = {0, 0, 0};
  double ModalFeed = 0;
  int Plane = 17;
  int PlaneAxis1 = 0;
  int PlaneAxis2 = 1;
  int NormalAxis = 2;
  int Incremental = 0;
  int WorkCoordinateIndex = 1;
  double G92Shift[3] = {0, 0, 0};
  int G92Done = 0;
  double ProgramStartPoint[3] = {0, 0, 0};  // machine coordinates
  int WorkingDecimalMode = 0;
  int LengthCompDirection = 0;
  double LengthOffset = 0;
  int LengthCancelState = 0;
  // The length offset in force when G49 cancelled it under G49MODE KEEP; the
  // block stage applies it once and clears it.
  double KeptLengthOffset = 0;
  int RadiusCompDirection = 0;
  double RadiusCompValue = 0;
  int CompensationState = 0;
  int CannedCycle = kNoCycle;
  int HeidenhainCycle = kNoCycle;
  int ReturnLevelMode = 1;
  int RigidTap = 0;
  ReferenceReturnState ReferenceReturn;
  int CentreGiven = 0;
  int RotationState = 0;
  int RotationCount = 0;
  RotationRecord Rotations[2];
  int ScalingOn = 0;
  int UniformScale = 0;
  int MirrorOn = 0;
  int MirrorAxis[3] = {0, 0, 0};
  double MirrorCentre[3] = {0, 0, 0};
  int CornerArcBlock = 0;
  int OffsetWritePending = 0;
  int OffsetWriteL = 0;
  int OffsetWriteNumber = -1;  // the P of the G10 block, -1 none yet
  int OspWorkSelect = 0;
  int OspReturnZ = 0;
  int OspCylinder = 0;
  double OspSecondLevel = 0;  // the Z of G71, the return level of M53
  OspCycleWords OspCycle;
  HeidenhainCycleParameters HeidenhainParameters;
  int GotoTarget = -1;
};

// What describes the current block alone: cleared before every block (and
// at a run start).
struct BlockModalState {
  int CurrentGCode = 0;
  int CurrentMCode = -1;
  int ProgrammedTool = 0;
  int SCode = 0;
  int ProgramNumber = 0;
  int SequenceNumber = 0;
  int CycleRepeat = 1;
  int MachineCoordinateBlock = 0;
  int LocalShiftBlock = 0;
  int DwellBlock = 0;
  int AxisWordSeen[3] = {0, 0, 0};
  int AxisWordInBlock = 0;
  int AnyAxisWord = 0;
  BlockGWords BlockWords;
};

struct InterpreterModalState : PersistentModalState, RunModalState, BlockModalState {
  RunModalState& Run() { return *this; }
  BlockModalState& Block() { return *this; }
  const BlockModalState& Block() const { return *this; }
};

struct SubprogramLevel {
  int SubInImage = 0;
  int SubLevelLine = 0;
  UniqueFile SubFile;
  int SubProgramIndex = 0;
  int SubOffset = 0;
  char SubName[kSubNameSize] = {};

  // Closes the level's file and forgets where it stood.
  void Clear() {
    SubFile.reset();
    SubInImage = 0;
    SubLevelLine = 0;
    SubProgramIndex = 0;
    SubOffset = 0;
    SubName[0] = '\0';
  }
};

struct NcReadState {
  std::FILE* NcFile = nullptr;  // the main program, opened by the run set-up or the check pass
  char BlockText[kBlockTextSize] = {};
  int BlockLength = 0;
  int MainLine = 0;
  int LinesRead = 0;
  int SubLine = 0;
  int SubDepth = 0;
  SubprogramLevel Levels[kMaxSubprogramDepth];
  char SubFolder[kSubPathSize] = {};
  char SubPath[kSubPathSize] = {};
  int StartCodeSeen = 0;
  int EndState = 0;
  int LocatedLine = 0;
  // The start line of the sub-program just entered, for the run loop.
  int SubprogramStartLine = 0;
  // Sub-program calls that found no program or file: the run goes on without
  // them, and the run end can say which were missing.
  int MissingSubprogramCount = 0;
  char MissingSubprogramName[kSubPathSize] = {};
  // The NC program file the run reads (the comment directive names the
  // per-process work files after it).
  char NcPath[kSubPathSize] = {};
};

// CurrentMove, the move record the parser fills and the motion producer
// hands out, lives in work/run_shared.h: the cutting kernels read it.

// The motion producer's queue counters (cleared at each reset); the parser
// asks them whether steps are still pending at a program end.
struct MotionQueueCounters {
  int rapidCount = 0, rapidPosition = 0;
  int toolAxisCount = 0, toolAxisPosition = 0;
  int stepCount = 0, stepPosition = 0;
  bool AnyPending() const { return rapidCount > 0 || toolAxisCount > 0 || stepCount > 0; }
};

extern InterpreterModalState gInterpreterModalState;
extern NcReadState gNcReadState;
extern MotionQueueCounters gMotionQueues;

// Run state that the interpreter reads (see the table in work/run_shared.h):
// the paused flag ("hand the pending block out again") and the check state
// of the block.  The run mode gCuttingMode lives in work/run_shared.h, the
// tool position is gToolPosition (settings/services/run_state.h).
extern int gRunPaused;
extern int gPauseAlarmState;
// The work coordinate offset at run start (read by the run loop and run end).
extern double gRunStartWorkOffset[3];

// Reader-level switches: 0 non-stop, 1 M00, 2 M00 and M01, 3 single block,
// 4 defined strings; ten optional-skip switches; the one-shot stop request.
extern int gStopMode;
extern int gOptionalSkipSwitches[10];
extern int gStopAtNextBlock;
extern int gSaveWorkEachProcess;
extern char gProcessBaseName[kSubPathSize];

// Maps gInterpreterModalState.Plane (a programmed plane code) through the
// controller's plane table to the internal plane and sets the axis indices.
void SelectPlane();
// Scales one value on one axis by the active scaling (only when the axis's
// SCALE EFFECT is on); callers test ScalingOn and G92.
void ScaleAxis(int axis, double* value);
// The scaled values of the two plane axes and the unscaled normal axis.
void ScaleAxes(int first, int second, int normal, const double point[3], double out[3]);

// Selects the starting work coordinate system: G54 plus the external offset
// in the default family; entry 0 alone in OSP and HEIDENHAIN.
void SetInitialWorkOffset();

// Puts the interpreter in its start state before every run and check pass.
void ResetInterpreter();

// Clears the per-block fields the motion producer clears before each block.
void ClearPerBlockFields();

// Closes every open sub-program level (files closed) and empties the records.
void CloseAllSubprogramLevels();

// Back to start-up: every group as at program start.
void ResetInterpreterStateGroups();

}  // namespace korvel
