#include "nc/compensation.h"

#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "nc/block_end.h"
#include "nc/block_parser.h"
#include "nc/block_reader.h"
#include "nc/interpreter_state.h"
#include "nc/motion_producer.h"
#include "nc/nc_errors.h"
#include "nc/nc_services.h"
#include "nc/run_statistics.h"
#include "platform/file_io.h"
#include "settings/controller/controller_reader.h"
#include "settings/files/definition_files.h"
#include "settings/services/nc_shared.h"
#include "settings/services/shell_services.h"

namespace korvel {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;
// Meeting points this close outside a segment still lie on it.
constexpr double kOnSegment = 1e-9;

struct CompensationState {
  UniqueFile alarmFile;
  std::string alarmTemporary;
  std::string alarmTarget;
  int alarmRefused = 0;  // the list could not be written in this run (said once)
  int holdsBlock = 0;    // the history holds a block still to be handed out
};
CompensationState gCompensation;

void Copy3(double* to, const double* from) {
  for (int a = 0; a < 3; ++a) to[a] = from[a];
}

// The plane radial of a point about a centre as a unit vector, and its length.
double UnitRadial(const double point[3], const double centre[3], int p1, int p2, double out[3]) {
  const double d1 = point[p1] - centre[p1];
  const double d2 = point[p2] - centre[p2];
  const double length = std::hypot(d1, d2);
  for (int a = 0; a < 3; ++a) out[a] = 0;
  if (length > 0) {
    out[p1] = d1 / length;
    out[p2] = d2 / length;
  }
  return length;
}

// ---------------------------------------------------------------- geometry

// The direction of travel at the end (or start) of a programmed block.
void Tangent(const BlockHistoryEntry& e, bool atEnd, int p1, int p2, double t[2]) {
  if (IsArcMotion(e.motionMode)) {
    const double* u = atEnd ? e.centreToEnd : e.centreToStart;
    if (e.motionMode == kCounterClockwiseArc) {
      t[0] = -u[p2];
      t[1] = u[p1];
    } else {
      t[0] = u[p2];
      t[1] = -u[p1];
    }
    return;
  }
  t[0] = e.blockEnd[p1] - e.blockStart[p1];
  t[1] = e.blockEnd[p2] - e.blockStart[p2];
}

// Where along an arc a point of its circle lies: the angle swept from the
// arc's start in its direction, over the arc's angle.  Points just behind
// the start come out slightly negative rather than near a full turn.
double ArcParameter(const PlaneSegment& arc, const double x[2], int p1, int p2) {
  if (!(arc.angle > 0)) return -1;
  const double s1 = arc.start[p1] - arc.centre[p1];
  const double s2 = arc.start[p2] - arc.centre[p2];
  const double q1 = x[0] - arc.centre[p1];
  const double q2 = x[1] - arc.centre[p2];
  double swept = std::atan2(s1 * q2 - s2 * q1, s1 * q1 + s2 * q2);
  if (arc.kind == kClockwiseArc) swept = -swept;
  if (swept < 0) swept += kTwoPi;
  double p = swept / arc.angle;
  if (p > kPi / arc.angle + 0.5) p -= kTwoPi / arc.angle;
  return p;
}

// Along a line, measured on the axis where it moves more.
double LineParameter(const PlaneSegment& line, const double x[2], int p1, int p2) {
  const double d1 = line.end[p1] - line.start[p1];
  const double d2 = line.end[p2] - line.start[p2];
  if (std::fabs(d1) >= std::fabs(d2)) return d1 != 0 ? (x[0] - line.start[p1]) / d1 : 0;
  return (x[1] - line.start[p2]) / d2;
}

double Parameter(const PlaneSegment& seg, const double x[2], int p1, int p2) {
  return IsArcMotion(seg.kind) ? ArcParameter(seg, x, p1, p2) : LineParameter(seg, x, p1, p2);
}

bool Inside(double p) {
  return p >= -kOnSegment && p <= 1 + kOnSegment;
}

// The point of a segment at a parameter, with its own third coordinate.
void PointOn(const PlaneSegment& seg, const double x[2], double p, int p1, int p2, double out[3]) {
  for (int a = 0; a < 3; ++a) out[a] = seg.start[a] + (seg.end[a] - seg.start[a]) * p;
  out[p1] = x[0];
  out[p2] = x[1];
}

// Candidate meeting points of the two infinite curves; the number found, or
// -2 when they are parallel or concentric.
int CurveMeetings(const PlaneSegment& a, const PlaneSegment& b, int p1, int p2, double x[2][2]) {
  const bool arcA = IsArcMotion(a.kind), arcB = IsArcMotion(b.kind);
  if (!arcA && !arcB) {
    const double a1 = a.end[p1] - a.start[p1], a2 = a.end[p2] - a.start[p2];
    const double b1 = b.end[p1] - b.start[p1], b2 = b.end[p2] - b.start[p2];
    const double den = a1 * b2 - a2 * b1;
    if (den == 0 || !std::isfinite(den)) return -2;
    const double t = ((b.start[p1] - a.start[p1]) * b2 - (b.start[p2] - a.start[p2]) * b1) / den;
    x[0][0] = a.start[p1] + t * a1;
    x[0][1] = a.start[p2] + t * a2;
    return 1;
  }
  if (arcA != arcB) {
    const PlaneSegment& line = arcA ? b : a;
    const PlaneSegment& arc = arcA ? a : b;
    const double r = std::fabs(arc.radius);
    if (!(r > 0)) return 0;
    const double d1 = line.end[p1] - line.start[p1], d2 = line.end[p2] - line.start[p2];
    const double length = std::hypot(d1, d2);
    if (!(length > 0)) return -2;
    const double u1 = d1 / length, u2 = d2 / length;
    // The foot of the perpendicular from the centre onto the line.
    const double along =
        (arc.centre[p1] - line.start[p1]) * u1 + (arc.centre[p2] - line.start[p2]) * u2;
    const double f1 = line.start[p1] + along * u1, f2 = line.start[p2] + along * u2;
    const double h = std::hypot(arc.centre[p1] - f1, arc.centre[p2] - f2);
    if (h > r) return 0;
    const double half = std::sqrt(std::max(0.0, r * r - h * h));
    x[0][0] = f1 - half * u1;
    x[0][1] = f2 - half * u2;
    if (half == 0) return 1;  // touching: the two points are one
    x[1][0] = f1 + half * u1;
    x[1][1] = f2 + half * u2;
    return 2;
  }
  const double ra = std::fabs(a.radius), rb = std::fabs(b.radius);
  if (!(ra > 0) || !(rb > 0)) return 0;
  const double c1 = b.centre[p1] - a.centre[p1], c2 = b.centre[p2] - a.centre[p2];
  const double d = std::hypot(c1, c2);
  if (!(d > 0)) return -2;
  const double m = (ra * ra - rb * rb + d * d) / (2 * d);
  const double hh = ra * ra - m * m;
  if (hh < 0 || !std::isfinite(hh)) return 0;
  const double h = std::sqrt(hh);
  const double m1 = a.centre[p1] + m * c1 / d, m2 = a.centre[p2] + m * c2 / d;
  x[0][0] = m1 - h * c2 / d;
  x[0][1] = m2 + h * c1 / d;
  if (h == 0) return 1;
  x[1][0] = m1 + h * c2 / d;
  x[1][1] = m2 - h * c1 / d;
  return 2;
}

// ---------------------------------------------------------------- alarm list

bool SameFile(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec) && !ec;
}

// A file the user chose to read is never replaced by the list.
bool IsUserInputFile(const std::string& path) {
  if (SameFile(path, gNcReadState.NcPath)) return true;
  for (const DefinitionFileEntry& e : gDefinitionFileState.entries) {
    if (SameFile(path, e.path)) return true;
  }
  return false;
}

void ReportAlarmListUnwritable() {
  if (gCompensation.alarmRefused) return;
  gCompensation.alarmRefused = 1;
  if (gShellShared.noDisplayMode) return;
  ShowMessageBox(gShellShared.mainWindow,
                 UiText("アラームリストを書き込めません。", "The alarm list cannot be written."),
                 kAlarmListName, kMbOk | kMbIconWarning);
}

std::FILE* OpenAlarmList() {
  CompensationState& c = gCompensation;
  if (c.alarmFile) return c.alarmFile.get();
  if (c.alarmRefused) return nullptr;
  c.alarmTarget = JoinDirAndName(CurrentDirectory(), kAlarmListName);
  if (IsUserInputFile(c.alarmTarget)) {
    ReportAlarmListUnwritable();
    return nullptr;
  }
  c.alarmTemporary = c.alarmTarget + ".korvel-tmp" + std::to_string(::getpid());
  c.alarmFile = OpenFileStream(c.alarmTemporary, "w");
  if (!c.alarmFile) {
    ReportAlarmListUnwritable();
    return nullptr;
  }
  std::fputs("<<< ALARM INFORMATION >>>\n--------------", c.alarmFile.get());
  return c.alarmFile.get();
}

// The list written so far takes its place as alarm.txt; 1 when it did.
int FinishAlarmList() {
  CompensationState& c = gCompensation;
  if (!c.alarmFile) return 0;
  const int written = CloseFileChecked(c.alarmFile);
  if (written && !IsUserInputFile(c.alarmTarget) && RenameFile(c.alarmTemporary, c.alarmTarget)) {
    return 1;
  }
  RemoveFile(c.alarmTemporary);
  ReportAlarmListUnwritable();
  return 0;
}

void RecordInterference() {
  const ControllerSettings& c = gControllerSettings;
  if (gCheckPassActive || !c.radiusOffsetCheckOn) return;
  gRadiusOffsetAlarmActive = 1;
  if (c.radiusOffsetListMode != 1 && c.radiusOffsetListMode != 2) return;
  std::FILE* f = OpenAlarmList();
  if (!f) return;
  std::fprintf(f, "\nINTERFERENCE IN RADIUS(%.3f) OFFSET\n",
               gInterpreterModalState.RadiusCompValue);
  std::fprintf(f, "%d:%s", gNcReadState.MainLine, gNcReadState.BlockText);
}

// ---------------------------------------------------------------- reading

bool IsStartCodeLine(const char* text) {
  const char c = gControllerSettings.endOfRecordChar;
  if (c == ' ' || ReaderPluginSelected()) return false;
  return text[0] == c || (text[0] == ' ' && text[1] == c);
}

// Parses a block read ahead of the run: the run values it sets (T
// selection, spindle) are kept with its words for its turn, and the run
// goes on with the values of the block it is handed now.
void ParseAheadOfRun(const char* text) {
  InterpreterModalState& m = gInterpreterModalState;
  const int tool = m.SelectedTool;
  const double speed = m.SpindleSpeed;
  const int direction = m.SpindleDirection;
  const double unset = std::nan("");
  m.SelectedTool = INT_MIN;
  m.SpindleSpeed = unset;
  m.SpindleDirection = INT_MIN;
  ParseBlock(text);
  HeldBlockState& w = gMotionProducer.currentWords;
  w = HeldBlockState{};
  w.held = 1;
  w.block = m.Block();
  w.selectedTool = m.SelectedTool;
  w.spindleSpeedSet = std::isnan(m.SpindleSpeed) ? 0 : 1;
  w.spindleSpeed = w.spindleSpeedSet ? m.SpindleSpeed : 0;
  w.spindleDirection = m.SpindleDirection;
  m.SelectedTool = tool;
  m.SpindleSpeed = speed;
  m.SpindleDirection = direction;
}

// The next block read and parsed as the producer does; false at the end of
// the program or at an NC error.
bool ReadAndParseNext() {
  NcReadState& r = gNcReadState;
  for (;;) {
    if (gNcErrorCode > 0 || r.EndState != 0) return false;
    if (!ReadNextBlock()) continue;
    if (IsStartCodeLine(r.BlockText)) {
      if (r.SubDepth > 0) continue;
      ReachProgramEnd();
      return false;
    }
    ClearPerBlockFields();
    MarkBlockStartForArcForm();
    ParseAheadOfRun(r.BlockText);
    gMotionProducer.blockLine = r.SubDepth > 0 ? r.SubLine : r.MainLine;
    return gNcErrorCode == 0;
  }
}

bool MovesInPlane() {
  const InterpreterModalState& m = gInterpreterModalState;
  const CurrentMove& mv = gCurrentMove;
  if (IsArcMotion(mv.motionMode)) return mv.arcAngle > 0 && mv.length > 0;
  return mv.blockEnd[m.PlaneAxis1] != mv.blockStart[m.PlaneAxis1] ||
         mv.blockEnd[m.PlaneAxis2] != mv.blockStart[m.PlaneAxis2];
}

bool MovesAtAll() {
  const CurrentMove& mv = gCurrentMove;
  if (IsArcMotion(gCurrentMove.motionMode)) return true;
  for (int a = 0; a < 3; ++a) {
    if (mv.blockEnd[a] != mv.blockStart[a]) return true;
  }
  return false;
}

// Nothing has been handed out since the blocks read past here: their run
// values hold at once, in their order.
bool ReadToAnyMotion() {
  for (;;) {
    if (!ReadAndParseNext()) return false;
    if (MovesAtAll()) return true;
    HeldBlockState values = gMotionProducer.currentWords;
    values.block = gInterpreterModalState.Block();
    ApplyHeldBlock(values);
  }
}

enum class LookAhead { kPlaneBlock, kEnd, kCancelNow };

// A block read past keeps its turn: queued as a tool-axis move, or in place.
void HoldPassedBlock(int mode, double toolAxis, int moves) {
  QueueHeldBlock(mode, toolAxis, moves, gMotionProducer.currentWords);
  // Ended while it waits: the run goes on until it has been handed out.
  if (gNcReadState.EndState == 2) gNcReadState.EndState = 1;
}

// Reads on to the next block that moves in the plane; the blocks between are
// queued in turn, with the tool-axis moves among them.  A G40 block without plane motion cancels
// at once with ONLY G40 RESET; with OFFSET it waits for the next plane move.
LookAhead ReadToPlaneMotion() {
  const InterpreterModalState& m = gInterpreterModalState;
  const CurrentMove& mv = gCurrentMove;
  double toolAxis = mv.blockEnd[m.NormalAxis];
  for (;;) {
    const int stateBefore = m.CompensationState;
    if (!ReadAndParseNext()) return LookAhead::kEnd;
    if (MovesInPlane()) return LookAhead::kPlaneBlock;
    if (stateBefore == 1 && m.CompensationState == 2 && gControllerSettings.onlyG40Mode == 2) {
      return LookAhead::kCancelNow;
    }
    const double value = mv.blockEnd[m.NormalAxis];
    const int mode = IsArcMotion(mv.motionMode) ? kLinearMotion : mv.motionMode;
    HoldPassedBlock(mode, value, value != toolAxis ? 1 : 0);
    toolAxis = value;
    if (gNcReadState.EndState != 0) return LookAhead::kEnd;
  }
}

// ---------------------------------------------------------------- hand-out

// The move handed out is a block held back, not the block just read: what
// the block just read was (a transform definition) does not stop it.  A
// rapid with a compensation value of 0 is split like any other.
void HandOutHeldBlock(const BlockHistoryEntry& entry) {
  CurrentMove& mv = gCurrentMove;
  const InterpreterModalState& m = gInterpreterModalState;
  ApplyHeldBlock(entry.words);
  gMotionProducer.moveFromDefinitionBlock = 0;
  if (mv.motionMode == kRapidMotion && m.RadiusCompValue == 0) {
    double from[3], to[3];
    Copy3(from, mv.blockStart);
    Copy3(to, mv.blockEnd);
    SplitAndHandOutRapid(from, to);
  }
}

void QueueCornerStep(int flag, double point[3]) {
  const int n = gInterpreterModalState.NormalAxis;
  point[n] = LastQueuedToolAxisMove(point[n]);
  QueueStep(flag, point);
}

// Ends the arc at a new point of its circle: the radius and the unit vector
// follow the point.
void EndArcAt(double* endRadius, double centreToEnd[3], const double point[3],
              const double centre[3], int p1, int p2) {
  const double r = UnitRadial(point, centre, p1, p2, centreToEnd);
  if (r > 0) *endRadius = r;
}

// The corner between the previous block and the newest one: steps around
// an outside corner, the meeting point at an inside corner, or a connection
// step (and an interference) where the offset paths do not meet.
void JoinAtCorner() {
  InterpreterModalState& m = gInterpreterModalState;
  BlockHistoryEntry& prev = gBlockHistory.previous;
  BlockHistoryEntry& cur = gBlockHistory.newest;
  const int p1 = m.PlaneAxis1, p2 = m.PlaneAxis2;
  const double r = m.RadiusCompValue;
  double P[3], Q[3], C[3];
  Copy3(P, prev.path.offsetEnd);
  Copy3(Q, cur.path.offsetStart);
  Copy3(C, prev.blockEnd);
  const bool cornerArc = m.CornerArcBlock != 0;
  m.CornerArcBlock = 0;

  if (ClassifyCompensationCorner()) {
    if (cornerArc) {
      if (std::fabs(P[p1] - Q[p1]) + std::fabs(P[p2] - Q[p2]) < 0.001) return;
      Copy3(gMotionQueueStore.stepArcCentre, C);
      QueueCornerStep(r > 0 ? kClockwiseArc : kCounterClockwiseArc, Q);
      return;
    }
    double points[kMaxCornerPoints][3];
    int count = 0, status = 0;
    CompensationCornerPoints(r > 0 ? kClockwiseArc : kCounterClockwiseArc, P, Q, C, std::fabs(r),
                             p1, p2, &count, points, &status);
    for (int k = 0; k < count; ++k) QueueCornerStep(kLinearMotion, points[k]);
    return;
  }

  if (RoundToUnit(P[p1]) == RoundToUnit(Q[p1]) && RoundToUnit(P[p2]) == RoundToUnit(Q[p2])) return;
  PlaneSegment a, b;
  a.kind = prev.motionMode;
  Copy3(a.start, prev.path.offsetStart);
  Copy3(a.end, prev.path.offsetEnd);
  Copy3(a.centre, prev.blockCentre);
  a.radius = prev.path.offsetStartRadius;
  a.angle = prev.path.offsetAngle;
  b.kind = cur.motionMode;
  Copy3(b.start, cur.path.offsetStart);
  Copy3(b.end, cur.path.offsetEnd);
  Copy3(b.centre, cur.blockCentre);
  b.radius = cur.path.offsetStartRadius;
  b.angle = cur.path.offsetAngle;
  int count = 0, status = 0;
  double t = 0, s = 0, onA[3], onB[3];
  IntersectSegments(a, b, p1, p2, &count, &t, &s, onA, onB, &status);
  if (count == 1 && status == 0) {
    Copy3(cur.path.offsetStart, onB);
    if (IsArcMotion(cur.motionMode)) {
      cur.path.offsetLength *= 1 - s;
      cur.path.offsetAngle *= 1 - s;
      const double radius = UnitRadial(onB, cur.blockCentre, p1, p2, cur.path.offsetCentreToStart);
      if (radius > 0) cur.path.offsetStartRadius = radius;
    }
    Copy3(prev.path.offsetEnd, onA);
    if (IsArcMotion(prev.motionMode)) {
      prev.path.offsetLength *= t;
      prev.path.offsetAngle *= t;
      EndArcAt(&prev.path.offsetEndRadius, prev.path.offsetCentreToEnd, onA, prev.blockCentre, p1,
               p2);
    }
    return;
  }
  QueueCornerStep(kLinearMotion, Q);
  if (std::fabs(P[p1] - Q[p1]) > 0.01 || std::fabs(P[p2] - Q[p2]) > 0.01) RecordInterference();
}

// The block at the end of the program, or a cancel still waiting for a
// plane move there, is handed out before the run ends.
void HandOutAtProgramEnd() {
  InterpreterModalState& m = gInterpreterModalState;
  CurrentMove& mv = gCurrentMove;
  if (gNcErrorCode > 0) return;
  if (m.CompensationState == 2) {
    // Back to the programmed point straight from where the offset path ends.
    if (IsArcMotion(mv.motionMode)) mv.motionMode = kLinearMotion;
    ComputeOffsetPoints(2);
    // The cancel move is made up here: it brings no words of its own.
    gMotionProducer.currentWords = HeldBlockState{};
    PushBlockHistory();
    RestorePreviousCompensatedBlock();
    HandOutHeldBlock(gBlockHistory.previous);
    if (gNcReadState.EndState == 2) gNcReadState.EndState = 1;
    return;
  }
  RestoreCompensatedBlock();
  HandOutHeldBlock(gBlockHistory.newest);
}

}  // namespace

void ComputeOffsetPoints(int mode) {
  const InterpreterModalState& m = gInterpreterModalState;
  const ControllerSettings& c = gControllerSettings;
  const CurrentMove& mv = gCurrentMove;
  BlockOffsetPath& path = gMotionProducer.currentPath;
  const int p1 = m.PlaneAxis1, p2 = m.PlaneAxis2, n = m.NormalAxis;
  const double r = m.RadiusCompValue;
  path = BlockOffsetPath{};
  Copy3(path.offsetStart, mv.blockStart);
  Copy3(path.offsetEnd, mv.blockEnd);
  path.offsetStartRadius = mv.startRadius;
  path.offsetEndRadius = mv.endRadius;
  path.offsetLength = mv.length;
  path.offsetFeed = mv.feed;
  path.offsetAngle = mv.arcAngle;
  Copy3(path.offsetCentreToStart, mv.centreToStart);
  Copy3(path.offsetCentreToEnd, mv.centreToEnd);

  if (!IsArcMotion(mv.motionMode)) {
    if (mode == 2) {
      const double* previousEnd = gBlockHistory.newest.path.offsetEnd;
      path.offsetStart[p1] = previousEnd[p1];
      path.offsetStart[p2] = previousEnd[p2];
      path.offsetStart[n] = mv.blockEnd[n];
      return;
    }
    const float d1 = static_cast<float>(mv.blockEnd[p1] - mv.blockStart[p1]);
    const float d2 = static_cast<float>(mv.blockEnd[p2] - mv.blockStart[p2]);
    const float length = std::sqrt(d1 * d1 + d2 * d2);
    // A block along the tool axis alone has no side to offset to.
    float n1 = 0, n2 = 0;
    if (length > 0 && std::isfinite(length)) {
      const float k = static_cast<float>(r) / length;
      n1 = -d2 * k;
      n2 = d1 * k;
    }
    if (mode == 1) {
      path.offsetStart[p1] += n1;
      path.offsetStart[p2] += n2;
    }
    path.offsetEnd[p1] += n1;
    path.offsetEnd[p2] += n2;
    return;
  }

  const double w = mv.motionMode == kClockwiseArc ? static_cast<float>(r) : -static_cast<float>(r);
  if (mode != 0) {
    path.offsetStart[p1] = mv.blockStart[p1] + w * mv.centreToStart[p1];
    path.offsetStart[p2] = mv.blockStart[p2] + w * mv.centreToStart[p2];
    path.offsetStartRadius = mv.startRadius + w;
  }
  if (mode != 2) {
    path.offsetEnd[p1] = mv.blockEnd[p1] + w * mv.centreToEnd[p1];
    path.offsetEnd[p2] = mv.blockEnd[p2] + w * mv.centreToEnd[p2];
    path.offsetEndRadius = mv.endRadius + w;
  }
  const double rs = mv.startRadius;
  path.offsetLength =
      rs > 0 ? std::fabs(path.offsetStartRadius + path.offsetEndRadius) * mv.length / rs * 0.5 : 0;
  // On the centre side the tool centre moves slower, so the contour keeps its
  // feed.
  const double inner = std::fabs(rs + w);
  const int unit = c.unitResolution > 0 ? c.unitResolution : 1000;
  if (w < 0 && c.concaveArcFeed && rs > 0 && inner > 1.0 / unit) {
    path.offsetFeed = std::max(0.0, inner * mv.feed / rs);
  }
  if (c.checkReverseArc &&
      (RoundToUnit(path.offsetStartRadius) < 0 || RoundToUnit(path.offsetEndRadius) < 0)) {
    RaiseNcError(kNcErrorOverOffset);
  }
}

int ClassifyCompensationCorner() {
  const InterpreterModalState& m = gInterpreterModalState;
  const int p1 = m.PlaneAxis1, p2 = m.PlaneAxis2;
  double t1[2], t2[2];
  Tangent(gBlockHistory.previous, true, p1, p2, t1);
  Tangent(gBlockHistory.newest, false, p1, p2, t2);
  const double turn = t1[0] * t2[1] - t1[1] * t2[0];
  const double r = m.RadiusCompValue;
  return (r > 0 && turn < 0) || (r < 0 && turn > 0) ? 1 : 0;
}

void CompensationCornerPoints(int direction, const double previousEnd[3],
                              const double currentStart[3], const double corner[3], double radius,
                              int first, int second, int* count, double points[][3], int* status) {
  if (status) *status = 0;
  if (!count || !points || !previousEnd || !currentStart || !corner) return;
  auto add = [&](const double p[3]) {
    if (*count >= kMaxCornerPoints) return;
    Copy3(points[*count], p);
    ++*count;
  };
  const double* P = previousEnd;
  const double* Q = currentStart;
  if (std::fabs(P[first] - Q[first]) + std::fabs(P[second] - Q[second]) < 0.001 || !(radius > 0)) {
    add(Q);
    return;
  }
  const double u1 = P[first] - corner[first], u2 = P[second] - corner[second];
  const double v1 = Q[first] - corner[first], v2 = Q[second] - corner[second];
  double cosine = (u1 * v1 + u2 * v2) / (radius * radius);
  if (!(cosine < 1)) {
    add(Q);
    return;
  }
  double a = std::acos(std::max(cosine, -1.0));
  const double cross = u1 * v2 - u2 * v1;
  if ((direction == kCounterClockwiseArc && cross < 0) || (direction == kClockwiseArc && cross > 0))
    a = kTwoPi - a;
  // u and v turned a quarter toward the travel.
  const double tu1 = direction == kClockwiseArc ? u2 : -u2,
               tu2 = direction == kClockwiseArc ? -u1 : u1;
  const double tv1 = direction == kClockwiseArc ? v2 : -v2,
               tv2 = direction == kClockwiseArc ? -v1 : v1;
  double p[3];
  if (a <= kPi / 2) {
    const double k = std::tan(a / 2);
    Copy3(p, P);
    p[first] += k * tu1;
    p[second] += k * tu2;
    add(p);
  } else {
    Copy3(p, P);
    p[first] += tu1;
    p[second] += tu2;
    add(p);
    double q[3];
    Copy3(q, Q);
    q[first] -= tv1;
    q[second] -= tv2;
    if (q[first] != p[first] || q[second] != p[second]) add(q);
  }
  add(Q);
}

void IntersectSegments(const PlaneSegment& first, const PlaneSegment& second, int axis1, int axis2,
                       int* count, double* t, double* s, double onFirst[3], double onSecond[3],
                       int* status) {
  int found = 0;
  int result = 0;
  double x[2][2] = {{0, 0}, {0, 0}};
  const int meetings = CurveMeetings(first, second, axis1, axis2, x);
  if (meetings < 0) {
    result = -2;
  } else if (meetings > 0) {
    result = -1;
    for (int k = 0; k < meetings; ++k) {
      const double pa = Parameter(first, x[k], axis1, axis2);
      const double pb = Parameter(second, x[k], axis1, axis2);
      if (!Inside(pa) || !Inside(pb)) continue;
      if (found == 0) {
        if (t) *t = pa;
        if (s) *s = pb;
        if (onFirst) PointOn(first, x[k], pa, axis1, axis2, onFirst);
        if (onSecond) PointOn(second, x[k], pb, axis1, axis2, onSecond);
        result = 0;
      }
      ++found;
    }
  }
  if (count) *count = found;
  if (status) *status = result;
}

void StartCompensation() {
  InterpreterModalState& m = gInterpreterModalState;
  CurrentMove& mv = gCurrentMove;
  // The next block with any motion starts compensation when this one does
  // not move in the plane.  A block that does not move at all goes out as
  // itself, with its words, and the start waits for the next one.
  int& pending = gMotionProducer.compensationStartPending;
  if (!MovesInPlane()) {
    if (!MovesAtAll()) {
      pending = 1;
      return;
    }
    if (!pending && !ReadToAnyMotion()) return;
  }
  pending = 0;
  ComputeOffsetPoints(0);
  PushBlockHistory();
  gCompensation.holdsBlock = 1;
  if (gNcErrorCode > 0) return;
  const LookAhead next = ReadToPlaneMotion();
  if (next == LookAhead::kEnd) {
    // Nothing follows: the start-up block goes as far as its own offset.
    if (gNcErrorCode > 0) return;
    RestoreCompensatedBlock();
    HandOutHeldBlock(gBlockHistory.newest);
    return;
  }
  ComputeOffsetPoints(next == LookAhead::kCancelNow || m.CompensationState == 2 ? 2 : 1);
  PushBlockHistory();
  if (gNcErrorCode > 0) return;
  // The start-up move ends where the next block's offset path begins.
  RestorePreviousCompensatedBlock();
  const int p1 = m.PlaneAxis1, p2 = m.PlaneAxis2;
  const double* q = gBlockHistory.newest.path.offsetStart;
  mv.blockEnd[p1] = q[p1];
  mv.blockEnd[p2] = q[p2];
  if (IsArcMotion(mv.motionMode)) EndArcAt(&mv.endRadius, mv.centreToEnd, q, mv.blockCentre, p1, p2);
  HandOutHeldBlock(gBlockHistory.previous);
}

void ContinueCompensation() {
  InterpreterModalState& m = gInterpreterModalState;
  RestoreBlockFromHistory();
  const LookAhead next = ReadToPlaneMotion();
  if (next == LookAhead::kEnd) {
    HandOutAtProgramEnd();
    return;
  }
  ComputeOffsetPoints(next == LookAhead::kCancelNow || m.CompensationState == 2 ? 2 : 1);
  PushBlockHistory();
  if (gNcErrorCode > 0) return;
  if (m.CompensationState == 1) JoinAtCorner();
  RestorePreviousCompensatedBlock();
  HandOutHeldBlock(gBlockHistory.previous);
}

void ProduceCancelMove() {
  RestoreCompensatedBlock();
  gInterpreterModalState.CompensationState = 0;
  gCompensation.holdsBlock = 0;
  HandOutHeldBlock(gBlockHistory.newest);
}

void CloseAlarmList() {
  gRadiusOffsetAlarmActive = 0;
  if (!gCompensation.alarmFile) return;
  if (FinishAlarmList() && !gShellShared.noDisplayMode &&
      gControllerSettings.radiusOffsetListMode == 2) {
    OpenWithShell(gCompensation.alarmTarget.c_str());
  }
}

int AlarmListOpen() {
  return gCompensation.alarmFile ? 1 : 0;
}

int CompensationHoldsBlock() {
  return gCompensation.holdsBlock;
}

void StartCompensationRun() {
  FinishAlarmList();
  gCompensation.alarmRefused = 0;
  gCompensation.holdsBlock = 0;
}

void ResetCompensation() {
  CompensationState& c = gCompensation;
  if (c.alarmFile) {
    c.alarmFile.reset();
    RemoveFile(c.alarmTemporary);
  }
  c = CompensationState{};
}

}  // namespace korvel
