// The shell's part of the cutting run's state: the slices and where a
// suspended run resumes, the run's modes and holds, the per-move stepping
// values, the files the run keeps open and the per-process records.  The
// fields the lower subsystems read live with them (see the table in
// work/run_shared.h); this is their one home in the shell.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/file_io.h"
#include "work/run_shared.h"

namespace korvel {

// The run timer and the view spin timers.
inline constexpr unsigned kJogTimer = 1;
inline constexpr unsigned kViewSpinTimer = 2;
inline constexpr unsigned kLightSpinTimer = 3;
inline constexpr unsigned kWheelSettleTimer = 4;
inline constexpr unsigned kRunTickTimer = 5;
inline constexpr unsigned kOffsetPollTimer = 102;
inline constexpr unsigned kDifferencePollTimer = 103;

// Where a suspended run goes on: the loop to re-enter and the step or span
// index there.
enum ResumeLoop : int {
  kResumeNone = 0,
  kResumeStepLoop = 1,
  kResumeSpanLoop = 2,
  kResumeBeforeDrawing = 3,
};
struct RunResumePoint {
  int loop = kResumeNone;
  int index = 0;
};

// The alarm kinds of the checks in stop mode, in their list order.
enum AlarmKind : int {
  kAlarmRapid = 0,
  kAlarmArbor,
  kAlarmOverLength,
  kAlarmOverChip,
  kAlarmTaper,
  kAlarmTooFast,
  kAlarmAttachment,
  kAlarmSpindle,
  kAlarmLowSpindle,
  kAlarmOverSpindle,
  kAlarmKindCount,
};

// What a move is cut as, kept between slices so that a resumed loop goes on
// with the same values.
struct MoveSteps {
  double start[3] = {0, 0, 0};
  double end[3] = {0, 0, 0};
  double delta[3] = {0, 0, 0};
  double moveLength = 0;
  int stepCount = 1;
  double stepLength = 0;
  double planeIncrement[2] = {0, 0};
  double normalIncrement = 0;
  double angleStep = 0;
  int motionMode = kRapidMotion;  // a MotionMode
};

// What a run ended with, as the run end reports it and the batch run
// returns it; an NC error n is kResultNcError + n.
enum RunResultCode : int {
  kResultNone = 0,
  kResultRapidInterference = 1,
  kResultArborInterference = 2,
  kResultOverLength = 3,
  kResultInvalidBottom = 4,
  kResultTaperInterference = 5,
  kResultTooFastFeed = 6,
  kResultOverload = 7,
  kResultAttachmentInterference = 8,
  kResultSpindleStop = 9,
  kResultSpindleSpeed = 10,
  kResultNcError = 100,
};
// The result of a run that NC error n ended.
constexpr int NcErrorResult(int ncError) {
  return kResultNcError + ncError;
}

struct RunState {
  // Slices.
  int runSlicing = 0;
  std::int64_t runSliceStart = 0;
  int runSliceLength = 200;
  int sliceLengthByWindow = 200;
  int idleResumeBudget = 0;
  int runSliceBreak = 0;
  RunResumePoint resumePoint;
  // 0 until the first slice check of the current slice: that one never ends
  // the slice, so that every slice makes progress.
  int sliceChecked = 0;
  // The slice breaks of the run so far (kept after its end).
  int sliceBreaks = 0;
  int runTimerBusy = 0;
  // The serial of the run's last own continuation (PostRunContinuation).
  int continuationSerial = 0;
  // 1 while the run handler is on the stack (a pumped message must not
  // start or end the run under it).
  int handlerActive = 0;
  int dcTaken = 0;

  // Stop and go.
  int goPressed = 0;
  int goBlinkPhase = 0;
  int externalWaitActive = 0;
  int externalWaitMCode = 0;
  int waitEntryIndex = -1;
  // A hold that asked for the wait: it becomes the wait when the stop is
  // taken.
  int pendingWaitEntry = -1;

  // The run's modes.
  std::atomic<int> runEnding{0};
  int runErrorEnd = 0;
  int silentMode = 0;
  int optimizeRun = 0;
  int hideRapidPaths = 0;
  int overloadStop = 0;
  int overloadCutKind = 0;
  int sharedRepaintCounter = 0;

  // The move being stepped.
  MoveSteps move;
  int noXYMotion = 0;
  double lastToolPoint[3] = {0, 0, 0};
  // The NC line fields: the sub-program line and the block shown.
  int subLine = 0;
  std::string shownBlock;

  // Files the run keeps open.
  UniqueFile ncFile;
  UniqueFile toolLengthReport;
  std::string toolLengthReportPath;

  // Per-process work files: the process counter (-1 until the NC program
  // asks for the files), the tool of the current process and whether it cut.
  int processCounter = -1;
  int processTool = 0;
  int processCut = 0;
};
extern RunState gRunState;

void ResetRunState();

}  // namespace korvel
