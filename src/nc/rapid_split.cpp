/*
 * Finds where a rapid bends when its axes do not arrive together. SplitRapidMove picks the model
 * by mode: two models append corner points to the caller's array, while the timed one returns only
 * a step count and keeps its motion profile in gRapidProfile. RapidAxisPosition then samples that
 * profile, so all steps of one timed rapid must be read before the next one is split. When no
 * split is made, the count stays as the caller set it.
 */
#include "nc/rapid_split.h"

#include <algorithm>
#include <cmath>

#include "nc/interpreter_state.h"
#include "nc/motion_producer.h"
#include "nc/work_height_query.h"
#include "settings/controller/controller_reader.h"
#include "settings/ini/define_settings.h"
#include "settings/machine/machine_reader.h"
#include "settings/services/nc_shared.h"

namespace korvel {

namespace {

// An axis that would end a stage closer than this to its target is put exactly on it.
constexpr double kArrival = 1e-5;
// Machine accelerations are given in G.
constexpr double kGToMmPerSecond2 = 9800.0;

// One axis of a timed rapid.  A rate or acceleration of 0 (no machine data)
// is no limit: the axis then keeps its speed, or arrives at once.
struct AxisProfile {
  double distance = 0;
  double speed = 0;          // u, per second
  double acceleration = 0;   // a
  double accelTime = 0;      // ta
  double accelDistance = 0;  // sa
  double decelStart = 0;
  double total = 0;  // T
};

// The one profile shared by SplitTimed, which fills it, and RapidAxisPosition, which reads it.
struct RapidProfile {
  double start[3] = {0, 0, 0};
  double end[3] = {0, 0, 0};
  AxisProfile axes[3];
  double dt = 0;
};
RapidProfile gRapidProfile;

bool Positive(double v) {
  return std::isfinite(v) && v > 0;
}

AxisProfile MakeProfile(double distance, double ratePerMinute, double accelerationG) {
  AxisProfile p;
  p.distance = distance;
  if (!(distance > 0)) return p;
  const double u = Positive(ratePerMinute) ? ratePerMinute / 60.0 : 0.0;
  const double a = Positive(accelerationG) ? accelerationG * kGToMmPerSecond2 : 0.0;
  p.speed = u;
  p.acceleration = a;
  if (u > 0 && a == 0) {
    p.total = distance / u;
    p.decelStart = p.total;
    return p;
  }
  if (a == 0) return p;  // neither limit: the axis is there at once
  // Each ramp covers u * u / (2 * a), so both together take u * u / a. Without a rate the -1
  // forces the triangle.
  const double cruise = u > 0 ? distance - u * u / a : -1.0;
  if (cruise > 0) {
    p.accelTime = u / a;
    p.accelDistance = p.accelTime * p.accelTime * a / 2.0;
    p.decelStart = p.accelTime + cruise / u;
    p.total = 2.0 * p.accelTime + cruise / u;
  } else {
    // Half the distance is spent speeding up: d / 2 = a * t * t / 2, so t is the root of d / a.
    p.accelTime = std::sqrt(distance / a);
    p.accelDistance = distance / 2.0;
    p.decelStart = p.accelTime;
    p.total = 2.0 * p.accelTime;
  }
  return p;
}

// Distance covered after t seconds. An axis with total 0 has arrived at every t, and an axis that
// finishes early stays at its full distance. The slowing part is measured back from the end, as
// the mirror image of the start.
double Covered(const AxisProfile& p, double t) {
  if (t >= p.total) return p.distance;
  double s = 0;
  if (t <= p.accelTime) {
    s = p.acceleration * t * t / 2.0;
  } else if (t <= p.decelStart) {
    s = p.accelDistance + (t - p.accelTime) * p.speed;
  } else {
    const double left = p.total - t;
    s = p.distance - p.acceleration * left * left / 2.0;
  }
  return std::clamp(s, 0.0, p.distance);
}

int MovingAxes(const double d[3]) {
  return (d[0] > 0) + (d[1] > 0) + (d[2] > 0);
}

// Points beyond the capacity are dropped silently; the count may already be above 0 on entry.
void Append(int* count, double points[][3], const double p[3]) {
  if (*count >= kRapidSplitCapacity) return;
  for (int a = 0; a < 3; ++a) points[*count][a] = p[a];
  ++*count;
}

// All axes run at one speed, so the shortest distance ends first and the path bends there.
// Distances 10, 4 and 7 give stages 4, 3 and 3, with points at 4,4,4, then 7,4,7, then 10,4,7 from
// the start. The last point is the end itself.
void SplitAsync(const double start[3], const double end[3], const double d[3], int* count,
                double points[][3]) {
  // Every moving axis equally far: the machine moves straight.
  double moving = -1;
  bool equal = true;
  for (int a = 0; a < 3; ++a) {
    if (!(d[a] > 0)) continue;
    if (moving >= 0 && d[a] != moving) equal = false;
    moving = d[a];
  }
  if (equal) return;
  const double h = std::min({d[0], d[1], d[2]});
  const double c = std::max({d[0], d[1], d[2]});
  // When two distances are equal, b stays at h and its stage of length 0 is skipped.
  double b = h;
  for (int a = 0; a < 3; ++a) {
    if (d[a] != h && d[a] != c) {
      b = d[a];
      break;
    }
  }
  double p[3] = {start[0], start[1], start[2]};
  bool arrived[3];
  for (int a = 0; a < 3; ++a) arrived[a] = start[a] == end[a];
  for (const double stage : {h, b - h, c - b}) {
    if (!(stage > 0)) continue;
    for (int a = 0; a < 3; ++a) {
      if (arrived[a]) continue;
      const double left = std::fabs(end[a] - p[a]);
      // Snapping to the target keeps rounding in the stage lengths from leaving a residue or a
      // tiny extra move.
      if (left - stage < kArrival) {
        p[a] = end[a];
        arrived[a] = true;
      } else {
        p[a] += end[a] > p[a] ? stage : -stage;
      }
    }
    Append(count, points, p);
  }
}

void SplitTimed(const double start[3], const double end[3], const double d[3], int* count) {
  const MachineSettings& machine = gMachineSettings;
  if (MovingAxes(d) <= 1) return;
  // Every moving axis the same distance, rate and acceleration: they all
  // arrive together and the path is straight.  Any other move bends.
  bool same = true;
  int first = -1;
  for (int a = 0; a < 3; ++a) {
    if (!(d[a] > 0)) continue;
    if (first < 0) {
      first = a;
    } else if (d[a] != d[first] || machine.axisRapidRates[a] != machine.axisRapidRates[first] ||
               machine.axisRapidAccelerations[a] != machine.axisRapidAccelerations[first]) {
      same = false;
    }
  }
  if (same) return;
  RapidProfile& r = gRapidProfile;
  int longest = -1;
  for (int a = 0; a < 3; ++a) {
    r.axes[a] = MakeProfile(d[a], machine.axisRapidRates[a], machine.axisRapidAccelerations[a]);
    // Longest in time, not in distance: a slow axis with a short way can decide when the move
    // ends.
    if (d[a] > 0 && (longest < 0 || r.axes[a].total > r.axes[longest].total)) longest = a;
  }
  const double pitch = gPitchSettings.movePitch;
  if (longest < 0 || !Positive(pitch) || !(r.axes[longest].total > 0)) return;
  // The step count comes from that axis's distance: 100 mm at a pitch of 0.5 gives 200 steps. The
  // steps are equal in time, so they are shorter in space during the ramps.
  const double steps = std::ceil(d[longest] / pitch);
  if (!(steps > 1)) return;
  const int n = steps > kMaxRapidTimeSteps ? kMaxRapidTimeSteps : static_cast<int>(steps);
  for (int a = 0; a < 3; ++a) {
    r.start[a] = start[a];
    r.end[a] = end[a];
  }
  r.dt = r.axes[longest].total / n;
  *count = n;
}

// The worst case of a rapid whose path is not known: every place the tool
// could pass at the lower of its two heights is visited, so the rapid checks
// see what it could hit.  A downward move goes down first, an upward one
// traverses first and rises last.
void SplitUnknown(const double start[3], const double end[3], const double d[3], int* count,
                  double points[][3]) {
  if (MovingAxes(d) <= 1) return;
  const InterpreterModalState& m = gInterpreterModalState;
  const bool down = end[2] < start[2];
  const bool up = end[2] > start[2];
  // The lower of the two heights; at equal Z it is simply the start height.
  const double level = down ? end[2] : start[2];
  if (down) {
    const double p[3] = {start[0], start[1], end[2]};
    Append(count, points, p);
  }
  double from[3], to[3];
  for (int a = 0; a < 3; ++a) {
    from[a] = start[a] + gCurrentWorkOffset[a];
    to[a] = end[a] + gCurrentWorkOffset[a];
  }
  // The query works on points with the work offset added; the place it finds has the offset taken
  // off again before it is queued.
  const double tipHeight =
      level + (m.LengthCompDirection != 0 ? m.LengthOffset : 0.0) + gCurrentWorkOffset[2];
  double found[2] = {0, 0};
  if (QueryCellAboveHeight(from, to, tipHeight, found) && std::isfinite(found[0]) &&
      std::isfinite(found[1])) {
    const double p[3] = {found[0] - gCurrentWorkOffset[0], found[1] - gCurrentWorkOffset[1], level};
    Append(count, points, p);
  } else if (d[0] > 0 && d[1] > 0) {
    // From the start, this order runs along all four sides of the XY rectangle and one diagonal,
    // the last side being closed by the move to the end. With the extra point for a Z move and the
    // end itself, that makes at most 6 points.
    const double corners[4][3] = {{start[0], end[1], level},
                                  {end[0], end[1], level},
                                  {start[0], start[1], level},
                                  {end[0], start[1], level}};
    for (const auto& p : corners) Append(count, points, p);
  }
  if (up) {
    const double p[3] = {end[0], end[1], start[2]};
    Append(count, points, p);
  }
  Append(count, points, end);
}

}  // namespace

void SplitRapidMove(int mode, const double start[3], const double end[3], int* count,
                    double points[][3]) {
  if (!start || !end || !count) return;
  if (mode == kG00Line) return;
  if (gControllerSettings.g00PathLine && IsPathDrawing(gCuttingMode)) return;
  const InterpreterModalState& m = gInterpreterModalState;
  if (m.RotationState == 2 && m.RotationCount > 0) return;
  double d[3];
  for (int a = 0; a < 3; ++a) {
    d[a] = std::fabs(end[a] - start[a]);
    if (!std::isfinite(d[a])) return;
  }
  switch (mode) {
    case kG00Async:
      // Only the timed mode works without a points array; the others then make no split.
      if (points) SplitAsync(start, end, d, count, points);
      break;
    case kG00Async2:
      SplitTimed(start, end, d, count);
      break;
    case kG00Unknown:
      if (points) SplitUnknown(start, end, d, count, points);
      break;
    default:
      break;
  }
}

void RapidAxisPosition(int n, int k, double out[3]) {
  if (!out) return;
  const RapidProfile& r = gRapidProfile;
  // The last step returns the stored end point, so rounding in k * dt cannot leave the tool short
  // of it.
  if (k >= n) {
    for (int a = 0; a < 3; ++a) out[a] = r.end[a];
    return;
  }
  const double t = (k < 0 ? 0 : k) * r.dt;
  for (int a = 0; a < 3; ++a) {
    const AxisProfile& p = r.axes[a];
    if (!(p.distance > 0)) {
      out[a] = r.start[a];
      continue;
    }
    const double s = Covered(p, t);
    out[a] = r.end[a] > r.start[a] ? r.start[a] + s : r.start[a] - s;
  }
}

void ResetRapidSplit() {
  gRapidProfile = RapidProfile{};
}

}  // namespace korvel
