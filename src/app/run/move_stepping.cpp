/*
 * Cuts one move of the run and tells the caller how it ended. CutCurrentMove copies the move from
 * gCurrentMove into gRunState.move, passes over moves that cannot touch the work, and sends the
 * rest to the whole-move sweep, the step loop or the span loop. Both loops place gToolPosition,
 * let the kernel cut there, and then judge the values it left in gCutStepResults, so each step
 * must keep the order position, cut, load check, judgement. Since the division of the move stays
 * in gRunState.move and the last point in gToolPosition, a loop left at a slice end or pause can
 * be re-entered with nothing but an index.
 */
#include "app/run/move_stepping.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/run/cutting_run.h"
#include "app/run/message_pump.h"
#include "app/run/run_control.h"
#include "app/run/run_lists.h"
#include "app/run/run_services.h"
#include "app/shell/run_state.h"
#include "app/shell/shell_state.h"
#include "app/shell/sounds.h"
#include "nc/check_pass.h"
#include "nc/interpreter_state.h"
#include "nc/motion_producer.h"
#include "settings/controller/controller_reader.h"
#include "settings/ini/define_settings.h"
#include "settings/ini/startup_settings.h"
#include "settings/services/nc_shared.h"
#include "settings/services/run_state.h"
#include "settings/services/shell_services.h"
#include "settings/services/view_services.h"
#include "settings/tools/active_tool.h"
#include "settings/tools/tool_table.h"
#include "view/view_state.h"
#include "work/cut_step.h"
#include "work/move_sweep.h"
#include "work/run_shared.h"
#include "work/work_model.h"

namespace korvel {

namespace {


bool WindowShown() {
  return !gShellShared.noDisplayMode && !gCutRunState.mainWindowIconic;
}

bool SoundsForMode() {
  return gDefineSettings.soundEnabled &&
         (gCuttingMode == kRealCutting || gCuttingMode == kSkipCutting);
}

// The contact state changes; the loop sounds change with it.
void EnterContactState(int state) {
  // An unchanged state returns before any sound call, so a loop sound is not started again at each
  // step. The new state is stored even when sounds are off, because the redraw and alarm tests
  // read it.
  const int was = gAlarmDisplayState;
  if (was == state) return;
  gAlarmDisplayState = state;
  if (!SoundsForMode()) return;
  // Entering the alarm state starts neither sound. Leaving a cut for no contact starts the air
  // sound, while a change from air contact to no contact starts nothing new.
  if (state == kCuttingContact)
    PlayShellSound("cutting1", true);
  else if (state == kAirContact || (state == kNoContact && was == kCuttingContact))
    PlayShellSound("aircut1", true);
}

// A step that removed nothing and touched nothing.
void AirStep(bool rapid) {
  EnterContactState(rapid ? kNoContact : kAirContact);
}

void RedrawAfterStep() {
  if (!WindowShown()) return;
  RedrawDamagedRegion();
  if (gDefineSettings.toolDisplay) {
    const double* p = gToolPosition.controlPoint;
    RedrawToolOverlay(p[0], p[1], p[2]);
  }
}

// Only X and Y are taken relative to the work box; Z is passed on unchanged. With originX 10, a
// control point at X 25 becomes 15 on the work.
void SetToolPointOnWork() {
  const double* p = gToolPosition.controlPoint;
  gCutRunState.toolPointOnWork[0] = p[0] - gWorkBox.originX;
  gCutRunState.toolPointOnWork[1] = p[1] - gWorkBox.originY;
  gCutRunState.toolPointOnWork[2] = p[2];
}

// Needs gToolPosition set for the step beforehand. A result-cutting run passes step 0 and leaves
// the position fields alone. processCut is only ever raised here, so one cutting step marks it for
// the steps that follow.
void CutHere(int stepIndex, const double increments[3]) {
  const int mode = gCuttingMode;
  const int step = mode == kResultCutting ? 0 : stepIndex;
  if (mode != kResultCutting && WindowShown() && gRunViewHooks.showToolPositionFields)
    gRunViewHooks.showToolPositionFields(stepIndex);
  CutAtToolPosition(CurrentCutGrid(), mode, step, increments[0], increments[1], increments[2]);
  if (gCutStepResults.somethingCut) gRunState.processCut = 1;
}

// The tool-load limits of the current tool for a feed step that cut.
void CheckToolLoad(double stepLength) {
  // The fast run knows no tool-load limits.
  if (gRunModes.fastRun) return;
  const int tool = gCurrentToolNumber;
  // The limits table may be shorter than the range of tool slots, so its size is tested before it
  // is indexed.
  if (!gToolTable.IsSlot(tool) || gToolTable.limits.size() <= static_cast<std::size_t>(tool))
    return;
  const ToolLimitRecord& rec = gToolTable.limits[tool];
  if (rec.kind == kLimitNone) return;
  // A direction outside 0 to 3 is judged by the limit in entry 0, which also keeps the index
  // inside the array.
  int dir = gCutStepResults.directionSummary;
  if (dir < 0 || dir > 3) dir = 0;
  const double limit = rec.limits[dir];
  // Written as a negation so that zero, a negative number and NaN all mean that there is no limit.
  if (!(limit > 0)) return;
  const double perLength = stepLength > 0 ? gCutStepResults.removedVolume / stepLength : 0.0;
  // Two kinds compare the volume per unit of length, the others that volume times feed over 60.
  // Removing 6 over a step of 0.5 gives 12; at feed 300 the second value is 300 * 12 / 60 = 60.
  const double value = (rec.kind == kLimit || rec.kind == kLimitP)
                           ? perLength
                           : gCurrentMove.feed * perLength / 60.0;
  if (!(value > limit)) return;
  // These kinds end in a stop: JudgeContact turns overloadStop into an alarm and EvaluateAlarmStop
  // then answers 1. The kinds below only write a record and the run goes on.
  if (rec.kind == kLimit || rec.kind == kLimitS) {
    gInterferenceExtent.toolNumber = tool;
    std::copy(gToolPosition.controlPoint, gToolPosition.controlPoint + 3,
              gInterferenceExtent.position);
    gRunState.overloadCutKind = gCutStepResults.directionSummary;
    gRunState.overloadStop = 1;
  } else if (rec.kind == kLimitP || rec.kind == kLimitSP) {
    // The file is opened by the first record that needs it, so a run that stays within its limits
    // does not open it here.
    if (!gRunLists.limit) OpenLimitFileForTool(tool);
    WriteLimitRecord(value, gCutStepResults.directionSummary);
  }
}

// Cutting with direction 0 is a fault whatever the speed. The speed range counts only for
// direction 1 and when limits are given, and its bounds are allowed: with 1000 to 8000, a speed of
// 8000 passes and 8001 is a fault.
bool SpindleFaultForCut() {
  const InterpreterModalState& m = gInterpreterModalState;
  if (m.SpindleDirection == 0) return true;
  return gSpindleSpeedLimits.given && m.SpindleDirection == 1 &&
         (m.SpindleSpeed < gSpindleSpeedLimits.lowest ||
          m.SpindleSpeed > gSpindleSpeedLimits.highest);
}

// The contact judgement of a step; true for an alarm step.
bool JudgeContact() {
  const CutStepResults& s = gCutStepResults;
  const bool rapid = gCurrentMove.motionMode == kRapidMotion;
  // A clearance contact counts as contact even when no material was removed.
  if (s.somethingCut || s.clearanceContactFlag >= 1) {
    bool alarm = false;
    // In the optimised run a clearance contact lifts the rapid alarm, but the step still goes
    // through the spindle, holder and overload tests below.
    if (gCutRunState.rapidCheckMove &&
        !(gRunModes.optimizeCutActive && s.clearanceContactFlag != 0))
      alarm = true;
    else if (gDefineSettings.spindleCheckMode >= 1 && s.somethingCut && SpindleFaultForCut())
      alarm = true;
    else if (s.holderFlag || s.taperFlag || s.attachmentFlag || s.overLengthFlag || s.overChipFlag)
      alarm = true;
    else if (gRunState.overloadStop)
      alarm = true;
    // The state is entered before the return because the loops read gAlarmDisplayState again, both
    // for the redraw and after their last step.
    EnterContactState(alarm ? kAlarmContact : kCuttingContact);
    return alarm;
  }
  AirStep(rapid);
  return false;
}

// The per-length values of a step of the optimised run.
void WriteOptimizedStep(int stepIndex, double stepLength) {
  if (!gRunOutputHooks.writeOptimizedBlock) return;
  const CutStepResults& s = gCutStepResults;
  // A step without length reports 0 rather than dividing by zero.
  const double perLength = stepLength > 0 ? s.removedVolume / stepLength : 0.0;
  const double radiusPerLength = stepLength > 0 ? s.volumeTimesRadius / stepLength : 0.0;
  gRunOutputHooks.writeOptimizedBlock(s.somethingCut || s.clearanceContactFlag ? 1 : 0, stepIndex,
                                      perLength, radiusPerLength);
}

bool JudgeSweptMove();

// An alarm step: offered to interference2.txt and judged; true to break.
bool HandleAlarmStep(int stepIndex, int stepCount, bool offer) {
  const int mode = gCuttingMode;
  // In these two modes a breaking alarm returns before anything is written, so interference2.txt
  // gets only alarms the run continues past. The other modes write the line first and are judged
  // at the end.
  if ((mode == kRealCutting || mode == kSkipCutting) && EvaluateAlarmStop()) return true;
  if (offer) {
    InterferenceListState& list = gInterferenceList;
    if (!list.file) OpenInterference2Log();
    if (list.interference2Active && list.file) {
      LogInterference2Line();
      const double* p = gToolPosition.controlPoint;
      std::fprintf(list.file.get(), "%d/%d:X%fY%fZ%f\n", stepIndex, stepCount, p[0], p[1], p[2]);
    }
  }
  return EvaluateAlarmStop() != 0;
}

// The point of step i on the line, arc or helix.
void StepPoint(int i, double out[3]) {
  const MoveSteps& mv = gRunState.move;
  const int n = mv.stepCount;
  // The last step takes the stored end itself, so rounding in the increments cannot shift the
  // point from which the next move goes on.
  if (i >= n) {
    std::copy(mv.end, mv.end + 3, out);
    return;
  }
  const InterpreterModalState& m = gInterpreterModalState;
  const int p1 = m.PlaneAxis1, p2 = m.PlaneAxis2, nz = m.NormalAxis;
  // Points are computed from the start and not summed up, so errors do not grow with i. From 10
  // with an increment of 0.25, step 4 lies at 11.
  if (!IsArcMotion(mv.motionMode)) {
    out[p1] = mv.start[p1] + i * mv.planeIncrement[0];
    out[p2] = mv.start[p2] + i * mv.planeIncrement[1];
    out[nz] = mv.start[nz] + i * mv.normalIncrement;
    return;
  }
  const CurrentMove& cm = gCurrentMove;
  const double a = i * mv.angleStep;
  // The radius runs evenly from start to end radius, which allows arcs whose ends lie at different
  // distances from the centre: from 10 to 12, step 5 of 10 uses 11.
  const double t = static_cast<double>(i) / n;
  const double r = (1 - t) * cm.startRadius + t * cm.endRadius;
  const double c = std::cos(a), s = std::sin(a);
  // centreToStart is scaled by r here and below, so it has to be a unit vector. The rise is spread
  // along arcNormal, since the normal of a rotated arc need not be a machine axis.
  if (m.RotationState != 0) {
    // The rotated arc turns in its own plane about its normal.
    for (int k = 0; k < 3; ++k)
      out[k] = cm.arcCentre[k] + r * (c * cm.centreToStart[k] + s * cm.arcInPlane[k]) +
               t * cm.helixRise * cm.arcNormal[k];
    return;
  }
  // A plane rotation of the start direction by the angle a. With direction (1, 0), a quarter turn,
  // radius 5 and centre (2, 3), the point is (2, 8).
  const double u1 = cm.centreToStart[p1], u2 = cm.centreToStart[p2];
  out[p1] = (u1 * c - u2 * s) * r + cm.arcCentre[p1];
  out[p2] = (u2 * c + u1 * s) * r + cm.arcCentre[p2];
  out[nz] = mv.start[nz] + i * mv.normalIncrement;
}

// Step i ends at point i, so the steps run from 1 to n. A stop or a spent slice is noticed before
// step i is cut, which makes the saved index the first uncut step: resuming neither repeats nor
// skips one.
StepEnd StepLoop(WindowHandle window, int from) {
  RunState& rs = gRunState;
  MoveSteps& mv = rs.move;
  const int n = mv.stepCount;
  const double increments[3] = {mv.planeIncrement[0], mv.planeIncrement[1], mv.normalIncrement};
  const int mode = gCuttingMode;
  const bool fast = gRunModes.fastRun != 0;
  for (int i = from; i <= n; ++i) {
    // The fast run never breaks into the last step of a move, nor a move of
    // fewer than three steps for a slice.
    if (!fast || i < n) {
      if (gCutRunState.cutStopRequest) {
        PauseInsideMove(window, kResumeStepLoop, i);
        return StepEnd::kPaused;
      }
      if ((!fast || n >= 3) && SliceSpent()) {
        EndSliceAt(window, kResumeStepLoop, i);
        return StepEnd::kSliceEnd;
      }
    }
    ToolPosition& tp = gToolPosition;
    // Only step 1 takes its previous point from the move. Later steps take it from gToolPosition,
    // also after a resume, so that point must survive between two slices.
    if (i == 1)
      std::copy(mv.start, mv.start + 3, tp.previousControlPoint);
    else
      std::copy(tp.controlPoint, tp.controlPoint + 3, tp.previousControlPoint);
    StepPoint(i, tp.controlPoint);
    SetToolPointOnWork();
    if (fast && gShellRunState.messagePumpEnabled) shell::PumpMessagesDuringWork();
    CutHere(i, increments);
    // The optimised run writes its values in place of the limit check. CheckToolLoad has to come
    // before the judgement, which reads the overloadStop it may set.
    if (gRunModes.optimizeCutActive)
      WriteOptimizedStep(i, mv.stepLength);
    else if (mv.motionMode >= kLinearMotion && gCutStepResults.somethingCut)
      CheckToolLoad(mv.stepLength);
    const bool alarm = fast ? JudgeSweptMove() : JudgeContact();
    if (WindowShown()) {
      if ((mode == kRealCutting && (gAlarmDisplayState == kCuttingContact || alarm)) ||
          (mode == kSkipCutting && (i == n || alarm)))
        RedrawAfterStep();
    }
    // An alarm that only asks for a pause does not leave the loop; the remaining steps of the move
    // are still cut.
    if (alarm && HandleAlarmStep(i, n, !gRunModes.fastRun)) return StepEnd::kBreak;
  }
  if (gAlarmDisplayState == kAlarmContact && EvaluateAlarmStop()) return StepEnd::kBreak;
  // A pending pause alarm is logged once after the last step, not at every step that raised it.
  if (gPauseAlarmState) LogInterference();
  return StepEnd::kNext;
}

double Distance(const double a[3], const double b[3]) {
  const double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Cuts a NURBS move knot span by knot span. Stops and slices are looked at only between spans, so
// the saved index is always a span to be cut from its beginning, and a long span is finished
// before the run yields.
StepEnd SpanLoop(WindowHandle window, int fromSpan) {
  RunState& rs = gRunState;
  const RunNurbsHooks& h = gRunNurbsHooks;
  int first = 0, last = -1;
  if (!h.spanRange || !h.spanKnots || !h.spanLength || !h.evaluatePoint ||
      !h.spanRange(&first, &last)) {
    // Without the curve nothing of the move can be cut.
    gCurrentMove.motionMode = kRapidMotion;
    return StepEnd::kNext;
  }
  const int mode = gCuttingMode;
  const double pitch = gPitchSettings.movePitch;
  const double zero[3] = {0, 0, 0};
  // A new move passes 0, which may lie below the first span of the curve; the maximum lifts it to
  // the valid range.
  for (int span = std::max(fromSpan, first); span <= last; ++span) {
    if (gCutRunState.cutStopRequest) {
      PauseInsideMove(window, kResumeSpanLoop, span);
      return StepEnd::kPaused;
    }
    if (SliceSpent()) {
      EndSliceAt(window, kResumeSpanLoop, span);
      return StepEnd::kSliceEnd;
    }
    double k0 = 0, k1 = 0;
    h.spanKnots(span, &k0, &k1);
    // Repeated knots give a span without extent, which has nothing to cut.
    if (k0 == k1) continue;
    const long long n = MoveStepCount(h.spanLength(span), pitch, gWorkGrid.gridPitch, false, 0);
    const double du = (k1 - k0) / static_cast<double>(n);
    rs.move.stepCount = static_cast<int>(n);
    for (long long j = 1; j <= n; ++j) {
      ToolPosition& tp = gToolPosition;
      // The first step of a later span continues from the last point of the span before it.
      if (span == first && j == 1)
        std::copy(rs.move.start, rs.move.start + 3, tp.previousControlPoint);
      else
        std::copy(tp.controlPoint, tp.controlPoint + 3, tp.previousControlPoint);
      // The last step uses k1 itself so that no rounding gap opens towards the next span. For
      // knots 0.2 to 0.5 in 3 steps, u is 0.3, 0.4 and 0.5.
      const double u = j == n ? k1 : k0 + static_cast<double>(j) * du;
      // The point arrives through gCurrentMove.moveEnd, read only after FinishBlockTarget. That
      // field therefore changes at each step, while the start of the whole move stays in
      // rs.move.start.
      h.evaluatePoint(span, u);
      FinishBlockTarget();
      std::copy(gCurrentMove.moveEnd, gCurrentMove.moveEnd + 3, tp.controlPoint);
      SetToolPointOnWork();
      if (gShellRunState.messagePumpEnabled) shell::PumpMessagesDuringWork();
      // Equal knot steps do not give equal distances on the curve, so the length used by the load
      // values is measured anew for each step, as a chord.
      const double stepLength = Distance(tp.controlPoint, tp.previousControlPoint);
      rs.move.stepLength = stepLength;
      CutHere(static_cast<int>(j), zero);
      if (gRunModes.optimizeCutActive)
        WriteOptimizedStep(1, stepLength);
      else if (gCutStepResults.somethingCut)
        CheckToolLoad(stepLength);
      const bool alarm = gRunModes.fastRun ? JudgeSweptMove() : JudgeContact();
      const bool lastStep = span == last && j == n;
      if (WindowShown()) {
        if ((mode == kRealCutting && (gAlarmDisplayState != kAirContact || lastStep)) ||
            (mode == kSkipCutting && (lastStep || alarm)))
          RedrawAfterStep();
      }
      if (alarm && HandleAlarmStep(static_cast<int>(j), static_cast<int>(n), false))
        return StepEnd::kBreak;
    }
    if (gAlarmDisplayState == kAlarmContact && EvaluateAlarmStop()) return StepEnd::kBreak;
  }
  // Set only after the last span is judged: the alarm tests read the motion mode and would
  // otherwise take the curve's steps for rapid ones. A pause, slice end or break leaves the mode
  // as it was.
  gCurrentMove.motionMode = kRapidMotion;
  if (gPauseAlarmState) LogInterference();
  return StepEnd::kNext;
}

// The fast run's judgement of a swept move, as of one step that took it
// whole: the rapid, spindle and holder checks, no tool-load limits.
bool JudgeSweptMove() {
  // Also used for single steps when the fast run goes through the loops. Unlike JudgeContact it
  // does not count a clearance contact without removal as contact.
  const CutStepResults& s = gCutStepResults;
  if (s.somethingCut) {
    // Repeated from CutHere because the whole-move sweep does not pass through it.
    gRunState.processCut = 1;
    const bool alarm = gCutRunState.rapidCheckMove ||
                       (gDefineSettings.spindleCheckMode >= 1 && SpindleFaultForCut()) ||
                       s.holderFlag || s.taperFlag || s.attachmentFlag || s.overLengthFlag ||
                       s.overChipFlag;
    EnterContactState(alarm ? kAlarmContact : kCuttingContact);
    return alarm;
  }
  AirStep(gCurrentMove.motionMode == kRapidMotion);
  return false;
}

// The fast run cuts a move the sweep takes in one kernel call.  False when
// the sweep refuses it (the caller steps it then: a refused move left
// uncut would keep material the program removes).
bool SweepMoveWhole(StepEnd* end) {
  MoveSteps& mv = gRunState.move;
  ToolPosition& tp = gToolPosition;
  // The sweep gets the move as one step from start to end. If it refuses, these points do no harm,
  // because step 1 of the step loop sets both again.
  std::copy(mv.start, mv.start + 3, tp.previousControlPoint);
  std::copy(mv.end, mv.end + 3, tp.controlPoint);
  SetToolPointOnWork();
  if (SweepWholeMove(CurrentCutGrid(), gCuttingMode) < 0) return false;
  const bool alarm = JudgeSweptMove();
  if (gCuttingMode == kSkipCutting && WindowShown()) RedrawAfterStep();
  *end = StepEnd::kNext;
  if (alarm && EvaluateAlarmStop()) {
    *end = StepEnd::kBreak;
    return true;
  }
  if (gPauseAlarmState) LogInterference();
  return true;
}

}  // namespace

long long MoveStepCount(double moveLength, double movePitch, double gridPitch, bool kegaki,
                        double toolDiameter) {
  // A pitch of 0 or less would never end a move: the grid's pitch stands in.
  double pitch = movePitch > 0 ? movePitch : gridPitch;
  // Rounded up, so that steps are never longer than the pitch unless the maximum cuts in: length
  // 10 at pitch 0.3 gives 34 steps of about 0.294.
  double count = pitch > 0 ? std::ceil(moveLength / pitch) : 1.0;
  // For length 10 and a scribing tool of diameter 0.2 this asks for at least 100 steps.
  if (kegaki && toolDiameter > 0) count = std::max(count, std::ceil(2 * moveLength / toolDiameter));
  // Catches a length of 0 and NaN as well; the callers divide by the result.
  if (!(count >= 1)) count = 1;
  // Limited before the conversion, so the value fits the integer types here and in the callers.
  if (count > static_cast<double>(kMaxStepsPerMove)) count = static_cast<double>(kMaxStepsPerMove);
  return static_cast<long long>(count);
}

StepEnd CutCurrentMove(WindowHandle window) {
  RunState& rs = gRunState;
  MoveSteps& mv = rs.move;
  CurrentMove& cm = gCurrentMove;
  const int mode = gCuttingMode;
  mv.motionMode = cm.motionMode;
  // An ignored rapid move is neither cut nor judged, and the contact state stays that of the move
  // before.
  if (cm.motionMode == kRapidMotion && gDefineSettings.ignoreG00) return StepEnd::kNext;

  std::copy(cm.moveStart, cm.moveStart + 3, mv.start);
  std::copy(cm.moveEnd, cm.moveEnd + 3, mv.end);
  for (int a = 0; a < 3; ++a) mv.delta[a] = mv.end[a] - mv.start[a];

  // Taken before the air and length tests, since the straight line between the ends says nothing
  // about where the curve runs.
  if (cm.motionMode == kNurbsMotion) return SpanLoop(window, 0);
  const bool fast = gRunModes.fastRun != 0;
  if (fast && mode == kSkipCutting && WindowShown() && gRunViewHooks.showToolPositionFields)
    gRunViewHooks.showToolPositionFields(1);

  const ActiveTool& tool = gActiveTool;
  const bool kegaki = tool.tool.type == kToolKegaki;
  const int axis = std::clamp(gControllerSettings.workAxisIndices[2], 0, 2);
  // Heights at both ends with the work offset added and the tool's active shift taken off, to be
  // compared with the top of the work.
  const double zs = mv.start[axis] + gCurrentWorkOffset[axis] - tool.activeShift;
  const double ze = mv.end[axis] + gCurrentWorkOffset[axis] - tool.activeShift;
  const bool arc = IsArcMotion(cm.motionMode);
  const bool normalIsZ = cm.planeCode == 17 || cm.planeCode == -17;
  bool air = rs.noXYMotion && mv.delta[axis] > 0;
  // Both ends above the top prove a line clear, and also an arc about Z, whose height runs evenly
  // between them. An arc in another plane may dip below both ends and is stepped. With the top at
  // 50, heights 52 and 55 are air, but 50 and 55 are not.
  if ((!arc || normalIsZ) && zs > gWorkBox.topZ && ze > gWorkBox.topZ) air = true;
  if (air && !kegaki) {
    if (!fast && WindowShown() && mode != kResultCutting && gRunViewHooks.showToolPositionFields)
      gRunViewHooks.showToolPositionFields(1);
    if (gRunModes.optimizeCutActive && gRunOutputHooks.writeOptimizedBlock)
      gRunOutputHooks.writeOptimizedBlock(0, 1, 0.0, 0.0);
    // No kernel call happens for this move, so the flag would otherwise still hold the result of
    // the last step that was cut.
    gCutStepResults.somethingCut = 0;
    AirStep(cm.motionMode == kRapidMotion);
    if (gDefineSettings.toolDisplay && (mode == kRealCutting || mode == kSkipCutting) &&
        WindowShown())
      RedrawToolOverlay(mv.end[0], mv.end[1], mv.end[2]);
    return StepEnd::kNext;
  }

  const InterpreterModalState& m = gInterpreterModalState;
  if (arc) {
    // A rotated arc rises along its own normal, so the difference on a machine axis would be wrong
    // for it. An arc length of 30 with a rise of 40 gives a path of 50.
    const double rise = m.RotationState != 0 ? cm.helixRise : mv.delta[m.NormalAxis];
    mv.moveLength = std::sqrt(cm.length * cm.length + rise * rise);
  } else {
    mv.moveLength = std::sqrt(mv.delta[0] * mv.delta[0] + mv.delta[1] * mv.delta[1] +
                              mv.delta[2] * mv.delta[2]);
  }
  if (mv.moveLength < gControllerSettings.moveLengthTolerance) return StepEnd::kNext;

  // A refused sweep falls through to the stepping below. Moves without XY motion are not offered
  // to it.
  if (fast && !rs.noXYMotion && FastRunSweepsMove()) {
    StepEnd end = StepEnd::kNext;
    if (SweepMoveWhole(&end)) return end;
  }
  // The fast run cuts a plunge once, at its bottom.
  const long long n = fast && rs.noXYMotion
                          ? 1
                          : MoveStepCount(mv.moveLength, gPitchSettings.movePitch,
                                          gWorkGrid.gridPitch, kegaki && !fast, tool.tool.D);
  mv.stepCount = static_cast<int>(n);
  mv.stepLength = mv.moveLength / static_cast<double>(n);
  if (arc) {
    mv.angleStep = cm.arcAngle / static_cast<double>(n);
    // StepPoint turns by a signed angle, so clockwise is negative: 1.5 radians in 3 steps gives
    // -0.5 each.
    if (cm.motionMode == kClockwiseArc) mv.angleStep = -mv.angleStep;
  } else {
    mv.planeIncrement[0] = mv.delta[m.PlaneAxis1] / static_cast<double>(n);
    mv.planeIncrement[1] = mv.delta[m.PlaneAxis2] / static_cast<double>(n);
  }
  // Cleared for every move that is stepped, so a correction cannot carry over to the next one.
  SmallMoveVolumeCorrection& peak = gSmallMoveVolumeCorrection;
  peak = SmallMoveVolumeCorrection{};
  // The fast run knows no peak filter.
  if (!fast && n == 1 && !rs.noXYMotion && gOptimizeSettings.peakFilter &&
      tool.tool.type != kToolTaperBall && gWorkGrid.gridPitch / 5 > mv.stepLength) {
    // Applies to single-step moves shorter than a fifth of the grid pitch. With pitch 0.1, cell
    // area 0.01 and a flat move of 0.01, the depth threshold is 0.05 and the factor 0.0001 / 0.01
    // = 0.01.
    const double xy = std::hypot(mv.delta[m.PlaneAxis1], mv.delta[m.PlaneAxis2]);
    peak.on = 1;
    peak.depthThreshold = mv.stepLength * 5;
    peak.bandWidth = xy;
    peak.factor = gWorkGrid.cellArea > 0 ? xy * xy / gWorkGrid.cellArea : 1.0;
  }
  // Set for arcs too, because an unrotated helix climbs by it in StepPoint.
  mv.normalIncrement = mv.delta[m.NormalAxis] / static_cast<double>(n);
  return StepLoop(window, 1);
}

// Relies on gRunState.move as CutCurrentMove left it; nothing is divided anew. An index below 1
// starts at the first step.
StepEnd ResumeStepLoop(WindowHandle window, int index) {
  return StepLoop(window, std::max(index, 1));
}

StepEnd ResumeSpanLoop(WindowHandle window, int span) {
  return SpanLoop(window, span);
}

}  // namespace korvel
