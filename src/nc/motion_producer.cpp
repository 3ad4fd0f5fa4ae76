#include "nc/motion_producer.h"

#include <cmath>

#include "nc/block_end.h"
#include "nc/block_parser.h"
#include "nc/block_reader.h"
#include "nc/canned_cycle.h"
#include "nc/compensation.h"
#include "nc/interpreter_state.h"
#include "nc/nc_errors.h"
#include "nc/nc_services.h"
#include "nc/rapid_split.h"
#include "nc/run_statistics.h"
#include "settings/controller/controller_reader.h"
#include "settings/controller/controller_tables.h"
#include "settings/services/nc_shared.h"

namespace korvel {

MotionQueues gMotionQueueStore;
BlockHistory gBlockHistory;
MotionProducerState gMotionProducer;

namespace {

constexpr double kSnapToZero = 1e-6;
constexpr int kToolAxis = 2;  // the machine's tool axis is Z

void Copy3(double* to, const double* from) {
  for (int a = 0; a < 3; ++a) to[a] = from[a];
}

// A queued move starts where the last one ended.
void BeginQueuedMove(int mode) {
  CurrentMove& mv = gCurrentMove;
  mv.motionMode = mode;
  Copy3(mv.blockStart, mv.blockEnd);
  gInterpreterModalState.AxisWordInBlock = 1;
}

void HandOutRapidPoint() {
  MotionQueueCounters& q = gMotionQueues;
  BeginQueuedMove(kRapidMotion);
  if (gControllerSettings.g00Mode == kG00Async2) {
    RapidAxisPosition(q.rapidCount, q.rapidPosition + 1, gCurrentMove.blockEnd);
  } else {
    const int k = q.rapidPosition < kRapidSplitCapacity ? q.rapidPosition : kRapidSplitCapacity - 1;
    Copy3(gCurrentMove.blockEnd, gMotionQueueStore.rapidPoints[k]);
  }
  if (++q.rapidPosition >= q.rapidCount) q.rapidCount = q.rapidPosition = 0;
}

// A rapid of the current block (from its start to its end) through the split
// of G00MODE; true when split points were queued, the first then being
// handed out as the move.
bool SplitRapid(const double start[3], const double end[3]) {
  MotionQueueCounters& q = gMotionQueues;
  if (gCheckPassActive || q.rapidCount != 0) return false;
  const InterpreterModalState& m = gInterpreterModalState;
  if (m.CompensationState != 0 && m.RadiusCompValue != 0) return false;
  double from[3], to[3];
  Copy3(from, start);
  Copy3(to, end);
  int count = 0;
  SplitRapidMove(gControllerSettings.g00Mode, from, to, &count, gMotionQueueStore.rapidPoints);
  if (count <= 0) return false;
  q.rapidCount = count;
  q.rapidPosition = 0;
  // The split starts where the tool stands.
  Copy3(gCurrentMove.blockEnd, from);
  HandOutRapidPoint();
  return true;
}

void HandOutToolAxisMove() {
  MotionQueueCounters& q = gMotionQueues;
  MotionQueues& s = gMotionQueueStore;
  InterpreterModalState& m = gInterpreterModalState;
  const int k = q.toolAxisPosition;
  const HeldBlockState& words = s.toolAxisBlocks[k];
  ApplyHeldBlock(words);
  BeginQueuedMove(s.toolAxisModes[k]);
  if (s.toolAxisMoves[k]) {
    gCurrentMove.blockEnd[m.NormalAxis] = s.toolAxisValues[k];
  } else if (words.held) {
    // A block that goes nowhere says whether it named an axis itself.
    m.AxisWordInBlock = words.block.AxisWordInBlock;
  }
  if (++q.toolAxisPosition >= q.toolAxisCount) {
    q.toolAxisCount = q.toolAxisPosition = 0;
    s.toolAxisMoveCount = 0;
  }
}

void HandOutStep() {
  MotionQueueCounters& q = gMotionQueues;
  const MotionQueues& s = gMotionQueueStore;
  InterpreterModalState& m = gInterpreterModalState;
  CurrentMove& mv = gCurrentMove;
  const int k = q.stepPosition;
  const int flag = s.stepFlags[k];
  BeginQueuedMove(flag);
  if (m.CompensationState != 0) {
    mv.feed = m.ModalFeed;
    mv.compensationStep = 1;
  }
  Copy3(mv.blockEnd, s.stepPoints[k].data());
  mv.arcProduced = 0;
  if (IsArcMotion(flag)) {
    Copy3(mv.blockCentre, s.stepArcCentre);
    ComputeArcAboutCentre(flag);
    mv.arcProduced = 1;
  }
  if (++q.stepPosition >= q.stepCount) q.stepCount = q.stepPosition = 0;
}

// The second leg of G28/G30 (to the reference point, or back to the program
// start when the point is not defined) and of G29 (to its target).
void ProduceSecondLeg() {
  InterpreterModalState& m = gInterpreterModalState;
  CurrentMove& mv = gCurrentMove;
  ReferenceReturnState& rr = m.ReferenceReturn;
  BeginQueuedMove(kRapidMotion);
  double target[3] = {mv.blockEnd[0], mv.blockEnd[1], mv.blockEnd[2]};
  if (rr.kind == 1) {
    const int index = rr.index;
    const bool defined =
        index >= 0 && index < kReferencePointCount && gReferencePoints.given[index] != 0;
    for (int a = 0; a < 3; ++a) {
      // Both points are machine positions.
      if (defined) {
        target[a] = static_cast<double>(gReferencePoints.point[index][a]) - gCurrentWorkOffset[a];
      } else {
        target[a] = m.ProgramStartPoint[a] - gCurrentWorkOffset[a];
        if (a == kToolAxis && m.LengthCompDirection != 0) target[a] -= m.LengthOffset;
      }
    }
    if (defined) {
      rr.phase = 2;
    } else {
      rr.kind = 0;
      rr.phase = 0;
    }
  } else {
    Copy3(target, rr.target);
    rr.kind = 0;
    rr.phase = 0;
  }
  for (int a = 0; a < 3; ++a) {
    if (!rr.given[a]) continue;
    mv.blockEnd[a] = target[a];
    m.LastProgrammedPoint[a] = target[a];
  }
}

// Gives the modal motion mode and compensation side back as programmed after
// a mirror image reversed the last arc move.
void UndoMirrorReversal() {
  MotionProducerState& st = gMotionProducer;
  InterpreterModalState& m = gInterpreterModalState;
  if (st.reversedMotionMode >= 0 && gCurrentMove.motionMode == st.reversedMotionMode) {
    gCurrentMove.motionMode = 5 - st.reversedMotionMode;
    if (st.sideNegated) {
      m.RadiusCompDirection = -m.RadiusCompDirection;
      m.RadiusCompValue = -m.RadiusCompValue;
    }
  }
  st.reversedMotionMode = -1;
  st.sideNegated = 0;
}

bool IsStartCodeLine(const char* text, char startChar) {
  return text[0] == startChar || (text[0] == ' ' && text[1] == startChar);
}

void RotateVector(double v[3], const int axes[3], double cosine, double sine) {
  const double first = v[axes[0]];
  const double second = v[axes[1]];
  v[axes[0]] = first * cosine - second * sine;
  v[axes[1]] = second * cosine + first * sine;
}

// The centre of a rotation entry after the active scaling.
void ScaledRotationCentre(const RotationRecord& r, double centre[3]) {
  double out[3];
  Copy3(centre, r.centre);
  ScaleAxes(r.axes[0], r.axes[1], r.axes[2], r.centre, out);
  for (int k = 0; k < 3; ++k) centre[r.axes[k]] = out[k];
}

int RotationsInForce() {
  const int count = gInterpreterModalState.RotationCount;
  return count < 2 ? count : 2;
}

// The rotations in force, from the last to the first, applied to a point.
void RotatePoint(double point[3]) {
  const InterpreterModalState& m = gInterpreterModalState;
  for (int k = RotationsInForce() - 1; k >= 0; --k) {
    const RotationRecord& r = m.Rotations[k];
    double centre[3];
    ScaledRotationCentre(r, centre);
    RotateInPlane(point, r.axes, r.cosine, r.sine, centre);
  }
}

void RotateMove(bool arc) {
  const InterpreterModalState& m = gInterpreterModalState;
  CurrentMove& mv = gCurrentMove;
  const int count = RotationsInForce();
  RotatePoint(mv.moveEnd);
  if (!arc) return;
  RotatePoint(mv.arcCentre);
  for (int k = count - 1; k >= 0; --k) {
    const RotationRecord& r = m.Rotations[k];
    RotateVector(mv.centreToStart, r.axes, r.cosine, r.sine);
    RotateVector(mv.centreToEnd, r.axes, r.cosine, r.sine);
    RotateVector(mv.arcNormal, r.axes, r.cosine, r.sine);
  }
  if (count > 0) {
    const double* n = mv.arcNormal;
    const double* s = mv.centreToStart;
    mv.arcInPlane[0] = n[1] * s[2] - n[2] * s[1];
    mv.arcInPlane[1] = n[2] * s[0] - n[0] * s[2];
    mv.arcInPlane[2] = n[0] * s[1] - n[1] * s[0];
  }
}

void MirrorMove(bool arc) {
  InterpreterModalState& m = gInterpreterModalState;
  CurrentMove& mv = gCurrentMove;
  if (!m.MirrorOn) return;
  for (int a = 0; a < 3; ++a) {
    if (!m.MirrorAxis[a]) continue;
    mv.moveEnd[a] = 2 * m.MirrorCentre[a] - mv.moveEnd[a];
    if (arc) {
      mv.arcCentre[a] = 2 * m.MirrorCentre[a] - mv.arcCentre[a];
      mv.centreToStart[a] = -mv.centreToStart[a];
      mv.centreToEnd[a] = -mv.centreToEnd[a];
    }
  }
  const bool oneInPlane = (m.MirrorAxis[m.PlaneAxis1] != 0) != (m.MirrorAxis[m.PlaneAxis2] != 0);
  if (arc && oneInPlane && mv.arcProduced) {
    mv.motionMode = 5 - mv.motionMode;
    m.RadiusCompDirection = -m.RadiusCompDirection;
    m.RadiusCompValue = -m.RadiusCompValue;
    mv.arcProduced = 0;
    gMotionProducer.reversedMotionMode = mv.motionMode;
    gMotionProducer.sideNegated = 1;
  }
}

void CopyHistoryToBlock(const BlockHistoryEntry& e, bool compensated) {
  CurrentMove& mv = gCurrentMove;
  mv.motionMode = e.motionMode;
  Copy3(mv.blockStart, compensated ? e.path.offsetStart : e.blockStart);
  Copy3(mv.blockEnd, compensated ? e.path.offsetEnd : e.blockEnd);
  Copy3(mv.blockCentre, e.blockCentre);
  Copy3(mv.centreToStart, compensated ? e.path.offsetCentreToStart : e.centreToStart);
  Copy3(mv.centreToEnd, compensated ? e.path.offsetCentreToEnd : e.centreToEnd);
  Copy3(mv.arcNormal, e.arcNormal);
  Copy3(mv.arcInPlane, e.arcInPlane);
  mv.startRadius = compensated ? e.path.offsetStartRadius : e.startRadius;
  mv.endRadius = compensated ? e.path.offsetEndRadius : e.endRadius;
  mv.arcAngle = compensated ? e.path.offsetAngle : e.arcAngle;
  mv.arcProduced = IsArcMotion(e.motionMode) ? 1 : 0;
  mv.length = compensated ? e.path.offsetLength : e.length;
  mv.feed = compensated ? e.path.offsetFeed : e.feed;
  gMotionProducer.blockLine = e.line;
}

// A cycle block that names an axis: its steps are queued and the first is
// handed out.  An OSP positioning-only block makes no steps: its own move is
// the positioning.
void ExpandCycleBlock() {
  InterpreterModalState& m = gInterpreterModalState;
  CurrentMove& mv = gCurrentMove;
  MotionProducerState& st = gMotionProducer;
  if (m.OspCylinder) {
    m.OspCylinder = 0;
    return;
  }
  const CannedCycleInput in = CannedCycleInputFromState();
  int status = 0;
  const int count = ExpandCannedCycle(0, in, nullptr, &status);
  // A cycle cut short would leave the hole undrilled: it is refused instead.
  if (count > kMaxCycleSteps || !GrowCannedCycleSteps(count + 10)) {
    RaiseNcError(kNcErrorCycleSteps);
    Copy3(mv.blockEnd, mv.blockStart);
    return;
  }
  CannedCycleSteps& steps = gCannedCycleSteps;
  if (ExpandCannedCycle(1, in, &steps, &status) != count || steps.count != count) {
    RaiseNcError(kNcErrorCycleSteps);
    Copy3(mv.blockEnd, mv.blockStart);
    return;
  }
  for (int k = 0; k < steps.count; ++k) {
    if (!QueueStep(steps.flags[k], steps.points[k].data())) {
      RaiseNcError(kNcErrorCycleSteps);
      gMotionQueues.stepCount = gMotionQueues.stepPosition = 0;
      Copy3(mv.blockEnd, mv.blockStart);
      return;
    }
  }
  // Repeated holes in G91 leave the tool at the last one; incremental words
  // of later blocks count from there.
  if (in.incremental && in.repeat > 1 && !m.ScalingOn) {
    for (const int a : {m.PlaneAxis1, m.PlaneAxis2}) {
      m.LastProgrammedPoint[a] += (in.repeat - 1) * (in.blockEnd[a] - in.blockStart[a]);
    }
  }
  // A HEIDENHAIN cycle is called for one block (M99), not made modal.
  if (in.family == kFamilyHeidenhain) m.CannedCycle = kNoCycle;
  PushBlockHistory();
  // The steps start where the tool stands, not at the hole.
  Copy3(mv.blockEnd, mv.blockStart);
  if (gMotionQueues.stepCount == 0) return;
  if (st.modalMotionMode < 0) st.modalMotionMode = mv.motionMode;
  HandOutStep();
  if (mv.motionMode == kRapidMotion) {
    double from[3], to[3];
    Copy3(from, mv.blockStart);
    Copy3(to, mv.blockEnd);
    SplitRapid(from, to);
  }
}

}  // namespace

bool SplitAndHandOutRapid(const double start[3], const double end[3]) {
  return SplitRapid(start, end);
}

int QueueRapidPoint(const double point[3]) {
  MotionQueueCounters& q = gMotionQueues;
  if (q.rapidCount >= kRapidSplitCapacity) return 0;
  Copy3(gMotionQueueStore.rapidPoints[q.rapidCount], point);
  ++q.rapidCount;
  return 1;
}

int QueueToolAxisMove(int motionMode, double toolAxisValue) {
  return QueueHeldBlock(motionMode, toolAxisValue, 1, HeldBlockState{});
}

int QueueHeldBlock(int motionMode, double toolAxisValue, int moves, const HeldBlockState& block) {
  MotionQueueCounters& q = gMotionQueues;
  MotionQueues& s = gMotionQueueStore;
  if (q.toolAxisCount == 0) s.toolAxisMoveCount = 0;
  if (moves ? s.toolAxisMoveCount >= kMaxToolAxisMoves
            : q.toolAxisCount - s.toolAxisMoveCount >= kMaxHeldStillBlocks) {
    return 0;
  }
  try {
    s.toolAxisModes.resize(q.toolAxisCount + 1);
    s.toolAxisValues.resize(q.toolAxisCount + 1);
    s.toolAxisMoves.resize(q.toolAxisCount + 1);
    s.toolAxisBlocks.resize(q.toolAxisCount + 1);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  s.toolAxisModes[q.toolAxisCount] = motionMode;
  s.toolAxisValues[q.toolAxisCount] = toolAxisValue;
  s.toolAxisMoves[q.toolAxisCount] = moves ? 1 : 0;
  s.toolAxisBlocks[q.toolAxisCount] = block;
  ++q.toolAxisCount;
  if (moves) ++s.toolAxisMoveCount;
  return 1;
}

double LastQueuedToolAxisMove(double fallback) {
  const MotionQueueCounters& q = gMotionQueues;
  const MotionQueues& s = gMotionQueueStore;
  for (int k = q.toolAxisCount - 1; k >= q.toolAxisPosition && k >= 0; --k) {
    if (s.toolAxisMoves[k]) return s.toolAxisValues[k];
  }
  return fallback;
}

void ApplyHeldBlock(const HeldBlockState& words) {
  if (!words.held) return;
  InterpreterModalState& m = gInterpreterModalState;
  const int axisWord = m.AxisWordInBlock;
  m.Block() = words.block;
  m.AxisWordInBlock = axisWord;
  if (words.selectedTool != INT_MIN) m.SelectedTool = words.selectedTool;
  if (words.spindleSpeedSet) m.SpindleSpeed = words.spindleSpeed;
  if (words.spindleDirection != INT_MIN) m.SpindleDirection = words.spindleDirection;
}

int QueueStep(int flag, const double point[3]) {
  MotionQueueCounters& q = gMotionQueues;
  MotionQueues& s = gMotionQueueStore;
  if (q.stepCount >= kMaxQueuedSteps) return 0;
  try {
    if (static_cast<int>(s.stepFlags.size()) <= q.stepCount) {
      s.stepFlags.resize(q.stepCount + 1);
      s.stepPoints.resize(q.stepCount + 1);
    }
  } catch (const std::bad_alloc&) {
    return 0;
  }
  s.stepFlags[q.stepCount] = flag;
  Copy3(s.stepPoints[q.stepCount].data(), point);
  ++q.stepCount;
  return 1;
}

void NextMove() {
  InterpreterModalState& m = gInterpreterModalState;
  NcReadState& r = gNcReadState;
  CurrentMove& mv = gCurrentMove;
  MotionQueueCounters& q = gMotionQueues;
  MotionProducerState& st = gMotionProducer;

  UndoMirrorReversal();
  ClearPerBlockFields();
  mv.startCodeLine = 0;
  st.moveFromDefinitionBlock = 0;
  if (m.ReferenceReturn.phase == 2) m.ReferenceReturn.phase = 0;

  if (q.rapidCount > 0) {
    HandOutRapidPoint();
    return;
  }
  if (q.toolAxisCount > 0) {
    HandOutToolAxisMove();
    return;
  }
  if (q.stepCount > 0) {
    HandOutStep();
    return;
  }
  if (m.ReferenceReturn.phase == 1) {
    ProduceSecondLeg();
    return;
  }
  if (m.CompensationState == 2 && CompensationHoldsBlock()) {
    ProduceCancelMove();
    return;
  }
  if (r.EndState == 1) {
    r.EndState = 2;
    return;
  }
  if (st.modalMotionMode >= 0) {
    mv.motionMode = st.modalMotionMode;
    st.modalMotionMode = -1;
  }
  if (m.CompensationState == 1 && CompensationHoldsBlock()) {
    ContinueCompensation();
    return;
  }
  if (!ReadNextBlock()) return;

  const char startChar = gControllerSettings.endOfRecordChar;
  if (startChar != ' ' && !ReaderPluginSelected()) {
    const bool startLine = IsStartCodeLine(r.BlockText, startChar);
    if (!r.StartCodeSeen) {
      if (startLine) {
        r.StartCodeSeen = 1;
        mv.startCodeLine = 1;
      }
      return;
    }
    if (startLine) {
      if (r.SubDepth > 0) {
        mv.startCodeLine = 1;
        return;
      }
      // The start code met again ends the program.
      ReachProgramEnd();
      return;
    }
  }

  MarkBlockStartForArcForm();
  ParseBlock(r.BlockText);
  st.blockLine = r.SubDepth > 0 ? r.SubLine : r.MainLine;
  // Parsed here, the block's run values are the run's already.
  st.currentWords = HeldBlockState{};
  st.currentWords.held = 1;
  st.currentWords.block = m.Block();
  // Blocks that set up a rotation or a mirror image define how later points
  // are placed; moving the resting tool to its own transformed image would
  // cut a path nobody programmed.
  st.moveFromDefinitionBlock =
      m.BlockWords.g68 || m.BlockWords.g51Mirror || m.BlockWords.g50Mirror ? 1 : 0;

  // A G40 with nothing compensated (no plane move since G41) has nothing
  // to cancel.
  if (m.CompensationState == 2) m.CompensationState = 0;
  if (m.CompensationState != 1) st.compensationStartPending = 0;

  if (mv.motionMode == kRapidMotion && m.CannedCycle == kNoCycle && !st.moveFromDefinitionBlock &&
      m.CompensationState == 0 && m.ReferenceReturn.kind != 1 && m.ReferenceReturn.kind != 2 &&
      SplitRapid(mv.blockStart, mv.blockEnd)) {
    return;
  }

  if (m.CompensationState == 1) {
    StartCompensation();
    return;
  }

  if (m.CannedCycle == kNoCycle || !m.AnyAxisWord) {
    ReferenceReturnState& rr = m.ReferenceReturn;
    if (rr.kind == 1 || rr.kind == 2) {
      // The return is one-shot: the motion mode programmed before it is
      // modal again after its second leg.
      if (st.modalMotionMode < 0) st.modalMotionMode = mv.motionMode;
      rr.phase = 1;
      mv.motionMode = kRapidMotion;
      for (int a = 0; a < 3; ++a) {
        if (rr.given[a]) mv.blockEnd[a] = rr.intermediate[a];
      }
    }
    return;
  }
  ExpandCycleBlock();
}

namespace {

void CompleteMoveTarget() {
  InterpreterModalState& m = gInterpreterModalState;
  CurrentMove& mv = gCurrentMove;
  MotionProducerState& st = gMotionProducer;
  Copy3(mv.moveStart, mv.moveEnd);
  const double lengthOffset = m.LengthCompDirection != 0 ? m.LengthOffset : 0.0;
  // A block that only sets up or cancels a transform makes no motion: an arc
  // its centre words described under a modal G02/G03 is not cut.
  auto noMotion = [&] {
    mv.arcAngle = 0;
    mv.length = 0;
  };

  if (m.RotationState == 3) {
    // G69: no motion; the programmed position is taken from where the tool
    // is, so that the next words (G91 ones too) start from there.
    // Without a rotation in force there is nothing to take over; the mirror
    // image is undone, since the programmed position is the unmirrored one.
    int axes[3] = {m.Rotations[0].axes[0], m.Rotations[0].axes[1], -1};
    if (st.secondRotationMode) axes[0] = 0, axes[1] = 1, axes[2] = 2;
    for (int a : axes) {
      if (a < 0 || a > 2 || m.RotationCount <= 0) continue;
      double v = mv.moveEnd[a];
      if (m.MirrorOn && m.MirrorAxis[a]) v = 2 * m.MirrorCentre[a] - v;
      mv.blockEnd[a] = v - (a == kToolAxis ? lengthOffset : 0.0);
      m.LastProgrammedPoint[a] = mv.blockEnd[a];
    }
    m.RotationCount = 0;
    m.RotationState = 0;
    st.secondRotationMode = 0;
    noMotion();
    return;
  }
  if (st.moveFromDefinitionBlock) {
    noMotion();
    return;
  }

  const bool arc = IsArcMotion(mv.motionMode);
  for (int a = 0; a < 3; ++a) {
    if (std::fabs(mv.blockEnd[a]) < kSnapToZero) mv.blockEnd[a] = 0;
    mv.moveEnd[a] = mv.blockEnd[a];
    if (arc) {
      if (std::fabs(mv.blockCentre[a]) < kSnapToZero) mv.blockCentre[a] = 0;
      mv.arcCentre[a] = mv.blockCentre[a];
    }
  }
  mv.moveEnd[kToolAxis] += lengthOffset;
  if (arc) mv.arcCentre[kToolAxis] += lengthOffset;
  if (m.RotationState == 2) RotateMove(arc);
  MirrorMove(arc);
}

}  // namespace

void ApplyKeptLengthOffset() {
  InterpreterModalState& m = gInterpreterModalState;
  if (m.KeptLengthOffset == 0) return;
  // The tool stays where the cancelled offset put it: only the programmed
  // position takes the offset, so that later words count from the tool.
  // Moving the tool as well would jump it by the offset in a block that
  // commands no motion.
  CurrentMove& mv = gCurrentMove;
  mv.blockStart[kToolAxis] += m.KeptLengthOffset;
  mv.blockEnd[kToolAxis] += m.KeptLengthOffset;
  m.KeptLengthOffset = 0;
}

void FinishBlockTarget() {
  CompleteMoveTarget();
  // What the kernels record of the move, written once it is complete: they
  // read it for every step, and the interpreter is not called between steps.
  CurrentMove& mv = gCurrentMove;
  const NcReadState& r = gNcReadState;
  mv.planeCode = gInterpreterModalState.Plane;
  mv.mainFileLine = r.MainLine;
  mv.linesRead = r.LinesRead;
  mv.subprogramDepth = r.SubDepth;
}

void ReadAheadToMotion() {
  NcReadState& r = gNcReadState;
  CurrentMove& mv = gCurrentMove;
  for (;;) {
    if (!ReadNextBlock()) {
      if (r.EndState != 0 || gNcErrorCode != 0) return;
      continue;
    }
    ClearPerBlockFields();
    MarkBlockStartForArcForm();
    ParseBlock(r.BlockText);
    gMotionProducer.blockLine = r.SubDepth > 0 ? r.SubLine : r.MainLine;
    if (gNcErrorCode != 0 || IsArcMotion(mv.motionMode)) return;
    for (int a = 0; a < 3; ++a) {
      if (mv.blockEnd[a] != mv.blockStart[a]) return;
    }
    if (mv.motionMode != kRapidMotion && mv.motionMode != kLinearMotion) return;
  }
}

void PushBlockHistory() {
  BlockHistory& h = gBlockHistory;
  const CurrentMove& mv = gCurrentMove;
  h.previous = h.newest;
  BlockHistoryEntry& e = h.newest;
  e.line = gMotionProducer.blockLine;
  e.motionMode = mv.motionMode;
  Copy3(e.blockStart, mv.blockStart);
  Copy3(e.blockEnd, mv.blockEnd);
  Copy3(e.blockCentre, mv.blockCentre);
  Copy3(e.centreToStart, mv.centreToStart);
  Copy3(e.centreToEnd, mv.centreToEnd);
  e.startRadius = mv.startRadius;
  e.endRadius = mv.endRadius;
  e.arcAngle = mv.arcAngle;
  e.length = mv.length;
  e.feed = mv.feed;
  Copy3(e.arcNormal, mv.arcNormal);
  Copy3(e.arcInPlane, mv.arcInPlane);
  e.path = gMotionProducer.currentPath;
  e.words = gMotionProducer.currentWords;
}

void RestoreBlockFromHistory() {
  CopyHistoryToBlock(gBlockHistory.newest, false);
}
void RestoreCompensatedBlock() {
  CopyHistoryToBlock(gBlockHistory.newest, true);
}
void RestorePreviousCompensatedBlock() {
  CopyHistoryToBlock(gBlockHistory.previous, true);
}

void RotateInPlane(double point[3], const int axes[3], double cosine, double sine,
                   const double centre[3]) {
  const int f = axes[0], s = axes[1], t = axes[2];
  const double first = point[f];
  const double second = point[s];
  if (gMotionProducer.secondRotationMode) {
    point[f] = first * cosine - second * sine + centre[f];
    point[s] = second * cosine + first * sine + centre[s];
    point[t] = point[t] + centre[t];
  } else {
    point[f] = (first - centre[f]) * cosine - (second - centre[s]) * sine + centre[f];
    point[s] = (second - centre[s]) * cosine + (first - centre[f]) * sine + centre[s];
  }
}

void TransformPoint(double point[3]) {
  const InterpreterModalState& m = gInterpreterModalState;
  if (m.RotationState == 2) RotatePoint(point);
  if (!m.MirrorOn) return;
  for (int a = 0; a < 3; ++a) {
    if (m.MirrorAxis[a]) point[a] = 2 * m.MirrorCentre[a] - point[a];
  }
}

void ResetMotionProducer() {
  gMotionQueueStore = MotionQueues{};
  gBlockHistory = BlockHistory{};
  gMotionProducer = MotionProducerState{};
  ResetRapidSplit();
}

}  // namespace korvel
