/*
 * Estimates machining time and path length, allowing for acceleration, and adds both to
 * gRunStatistics. AccumulateMoveTime joins moves that continue smoothly at one feed into
 * gPendingMoveTime and times them together once a corner or a feed change ends the run, because
 * the end speed is known only then. The statistics therefore lag behind the motion until
 * FlushPendingMoveTime closes what is pending with a stop. Rapid moves and ordinary dwells flush
 * first; cycle-bottom dwells and tool changes do not.
 */
#include "nc/cutting_time.h"

#include <algorithm>
#include <cmath>

#include "nc/interpreter_state.h"
#include "nc/run_statistics.h"
#include "settings/controller/controller_reader.h"
#include "settings/ini/define_settings.h"
#include "settings/machine/machine_reader.h"
#include "work/run_shared.h"

namespace korvel {

PendingMoveTime gPendingMoveTime;

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;

// Written as a negated comparison so that a feed equal to the limit, and also a NaN, counts as
// rapid.
bool IsRapidFeed(double feed) {
  return !(feed < gDefineSettings.rapidFeedrate);
}

// The axis with the largest component, ties to the earlier axis.
int DominantAxis(const double d[3]) {
  const double x = std::fabs(d[0]), y = std::fabs(d[1]), z = std::fabs(d[2]);
  if (x >= y && x >= z) return 0;
  return y >= z ? 1 : 2;
}

double Length3(const double v[3]) {
  return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

void AddProcessTime(double seconds) {
  gRunStatistics.processTime[CurrentProcess()] += seconds;
}

// The length of a closed or flushed pending move.
void AddClosedLength(double length, double feed) {
  // LEN2 takes the length at any feed, whereas the process feed length leaves out moves at rapid
  // feed.
  RunStatistics& s = gRunStatistics;
  const int p = CurrentProcess();
  s.LEN2 += length;
  if (IsRapidFeed(feed)) {
    s.LENR += length;
  } else {
    s.LENF += length;
    s.processFeedLength[p] += length;
  }
  s.processLength[p] += length;
}

// Leaves kind and lastDirection alone; AccumulateMoveTime sets them after the call.
void OpenPending(double length, double feed, double startSpeed) {
  PendingMoveTime& p = gPendingMoveTime;
  const CurrentMove& mv = gCurrentMove;
  p.length = length;
  p.feed = feed;
  p.startSpeed = startSpeed;
  for (int a = 0; a < 3; ++a) {
    p.start[a] = mv.moveStart[a];
    p.end[a] = mv.moveEnd[a];
  }
  p.moveCount = 1;
}

// Rigid tapping in cycles 74 and 84 ties the feed to pitch and speed: 1.5 times 500 gives 750 in
// place of the block's feed.
double MoveFeed() {
  const InterpreterModalState& m = gInterpreterModalState;
  if (m.RigidTap && (m.CannedCycle == 74 || m.CannedCycle == 84)) {
    return m.TappingPitch * m.TappingSpeed;
  }
  return gCurrentMove.feed;
}

}  // namespace

// Time in seconds for length L from speed vs through top speed v to ve, with speeds per second and
// A in multiples of gravity. The negated tests also catch NaN, and an unusable length or top speed
// gives 0.
double MoveTimeWithAcceleration(double L, double vs, double v, double ve, double A) {
  if (!(L > 0) || !std::isfinite(L)) return 0;
  if (!(v > 0) || !std::isfinite(v)) return 0;
  vs = std::clamp(std::isfinite(vs) ? vs : 0.0, 0.0, v);
  ve = std::clamp(std::isfinite(ve) ? ve : 0.0, 0.0, v);
  double time = 0;
  // Without a usable acceleration the whole length runs at top speed.
  if (!(A > 0) || !std::isfinite(A)) {
    time = L / v;
  } else {
    const double a = A * kGravityMmPerS2;
    // td and sd are the time and distance of braking, ta and sa those of speeding up. With a =
    // 100, v = 50 and rest at both ends, each takes 0.5 s and 12.5 mm, so L = 100 leaves 75 mm at
    // full speed: 1.5 + 1 = 2.5 s.
    const double td = (v - ve) / a;
    const double sd = (v + ve) / 2 * td;
    const double ta = (v - vs) / a;
    const double sa = (vs + v) / 2 * ta;
    if (L > sa + sd) {
      time = (L - sa - sd) / v + ta + td;
    } else {
      // The top speed is never reached.
      const double vp = std::sqrt(vs * vs / 2 + a * L + ve * ve / 2);
      // The peak speed at which speeding up and braking together just use up L. In the same
      // example L = 16 gives a peak of 40 and 0.4 + 0.4 = 0.8 s.
      time = (vp - vs) / a + (vp - ve) / a;
    }
  }
  return std::isfinite(time) && time > 0 ? time : 0;
}

// Speeds are per minute here and divided by 60 for the calculation. Start and end points come from
// gPendingMoveTime, so the pending move must not be replaced before this call.
void AddMoveTime(int kind, double length, double startSpeed, double feed, double endSpeed) {
  const PendingMoveTime& p = gPendingMoveTime;
  const MachineSettings& machine = gMachineSettings;
  double time = 0;
  if (kind == kLinearMotion && p.moveCount == 1 && length > 0) {
    // One straight move runs at the pace of its dominant axis.
    double d[3];
    for (int a = 0; a < 3; ++a) d[a] = p.end[a] - p.start[a];
    const int axis = DominantAxis(d);
    const double g = std::fabs(d[axis]);
    // Reduces the path speed to the axis's share. A move of 30 in X and 40 in Y at feed 600 has
    // length 50, so Y covers 40 at 8 per second; without acceleration that is still 5 s, and only
    // the acceleration used depends on the axis.
    const double scale = g / length / 60;
    time = MoveTimeWithAcceleration(g, scale * startSpeed, scale * feed, scale * endSpeed,
                                    machine.axisAccelerations[axis]);
  } else {
    // Arcs and joined moves have no single dominant axis, so the path length is used with the
    // first axis's acceleration.
    time = MoveTimeWithAcceleration(length, startSpeed / 60, feed / 60, endSpeed / 60,
                                    machine.axisAccelerations[0]);
  }
  RunStatistics& s = gRunStatistics;
  s.TIME2 += time;
  if (IsRapidFeed(feed)) {
    s.TIMER += time;
  } else {
    s.TIMEF += time;
  }
  AddProcessTime(time);
}

// The end speed is 0, and clearing startSpeed makes the next move start from rest. With nothing
// pending, no time or length is added.
void FlushPendingMoveTime() {
  PendingMoveTime& p = gPendingMoveTime;
  if (p.length > 0) {
    AddMoveTime(p.kind, p.length, p.startSpeed, p.feed, 0);
    AddClosedLength(p.length, p.feed);
  }
  p.length = 0;
  p.startSpeed = 0;
  p.feed = 0;
  p.kind = kRapidMotion;
  p.moveCount = 0;
}

void AccumulateMoveTime(double length, const double direction[3], const double endDirection[3]) {
  PendingMoveTime& p = gPendingMoveTime;
  const CurrentMove& mv = gCurrentMove;
  const double f = MoveFeed();
  // After a flush startSpeed is 0. A pending move of zero length is replaced here but hands its
  // start speed on.
  if (!(p.length > 0)) {
    OpenPending(length, f, p.startSpeed);
  } else {
    const double n1 = Length3(direction);
    const double n2 = Length3(p.lastDirection);
    bool smooth = false;
    if (n1 > 0 && n2 > 0) {
      double c = (direction[0] * p.lastDirection[0] + direction[1] * p.lastDirection[1] +
                  direction[2] * p.lastDirection[2]) /
                 (n1 * n2);
      // Rounding can push the cosine just past 1, where acos returns NaN and a straight
      // continuation would count as a corner.
      c = std::clamp(c, -1.0, 1.0);
      smooth =
          std::acos(c) * kDegreesPerRadian <= static_cast<double>(gControllerSettings.smoothAngle);
    }
    if (smooth && f == p.feed) {
      p.length += length;
      for (int a = 0; a < 3; ++a) p.end[a] = mv.moveEnd[a];
      ++p.moveCount;
    } else {
      double endSpeed = 0;
      if (smooth) {
        // At a smooth joint the feeds differ here, so the slower one is the speed at the joint:
        // going from 1000 to 400, the old move ends and the new one starts at 400. A corner keeps
        // 0, a full stop.
        endSpeed = std::min(f, p.feed);
      } else {
        for (int a = 0; a < 3; ++a) p.end[a] = mv.moveStart[a];
      }
      AddMoveTime(p.kind, p.length, p.startSpeed, p.feed, endSpeed);
      AddClosedLength(p.length, p.feed);
      OpenPending(length, f, endSpeed);
    }
  }
  // The end direction is kept because an arc leaves in another direction than it entered.
  for (int a = 0; a < 3; ++a) p.lastDirection[a] = endDirection[a];
  // Set last, since AddMoveTime above still needs the kind of the move being closed.
  p.kind = mv.motionMode;
}

void AddRapidMoveTime(const double start[3], const double end[3]) {
  FlushPendingMoveTime();
  double d[3];
  for (int a = 0; a < 3; ++a) d[a] = end[a] - start[a];
  const double length = Length3(d);
  const int axis = DominantAxis(d);
  const MachineSettings& machine = gMachineSettings;
  // Runs from rest to rest on the dominant axis with its own rapid rate and acceleration, while
  // the lengths below use the full distance.
  const double time =
      MoveTimeWithAcceleration(std::fabs(d[axis]), 0, machine.axisRapidRates[axis] / 60.0, 0,
                               machine.axisRapidAccelerations[axis]);
  RunStatistics& s = gRunStatistics;
  s.LEN1 += length;
  s.LENR += length;
  s.TIME1 += time;
  s.TIMER += time;
  AddProcessTime(time);
  s.processLength[CurrentProcess()] += length;
}

void AddDwellTime(double seconds, bool feedMode) {
  // Flushed before the check, so even a dwell of zero brings the pending move to a stop.
  FlushPendingMoveTime();
  if (!(seconds > 0) || !std::isfinite(seconds)) return;
  RunStatistics& s = gRunStatistics;
  if (feedMode) {
    s.TIME2 += seconds;
    s.TIMEF += seconds;
  } else {
    s.TIME1 += seconds;
    s.TIMER += seconds;
  }
  AddProcessTime(seconds);
}

// Unlike AddDwellTime this leaves the pending move open, so later moves can still join it.
void AddCycleBottomDwell(double seconds) {
  if (!(seconds > 0) || !std::isfinite(seconds)) return;
  RunStatistics& s = gRunStatistics;
  s.TIME2 += seconds;
  s.TIMEF += seconds;
  AddProcessTime(seconds);
}

void AddToolChangeTime(int newTool) {
  RunStatistics& s = gRunStatistics;
  const double change = gMachineSettings.toolChangeTime;
  if (change > 0 && std::isfinite(change)) {
    s.TIME1 += change;
    s.TIMER += change;
  }
  // A process without time yet is reused and just gets the new tool; otherwise a new one is
  // opened. The change time itself goes to the totals, not to a process. A move still pending
  // counts towards the process current when it is closed.
  if (s.processTime[CurrentProcess()] > 0) {
    if (s.processCount >= kMaxProcesses) return;  // the last process takes the rest
    ++s.processCount;
  }
  s.processTool[CurrentProcess()] = newTool;
}

void ResetPendingMoveTime() {
  gPendingMoveTime = PendingMoveTime{};
}

}  // namespace korvel
