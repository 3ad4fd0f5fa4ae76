// The time estimate of the check pass: every move is timed with a
// trapezoidal speed profile under constant acceleration.  Feed moves that go
// on smoothly (their direction turns by no more than SMOOTH ANGLE) are joined
// into one pending move while the feed stays; at a feed change they hand the
// lower feed on as the junction speed, and a sharper corner brings the speed
// to rest.  Rapid moves are timed on their dominant axis with that axis's
// rapid rate and rapid acceleration.  Results go into gRunStatistics.
//
// Feeds are per minute, speeds per second in MoveTimeWithAcceleration,
// accelerations in G.
#pragma once

#include "work/run_shared.h"

namespace korvel {

// One G in mm/s^2, the one conversion of machine accelerations.
inline constexpr double kGravityMmPerS2 = 9800.0;

// The feed moves joined so far and not yet timed.
struct PendingMoveTime {
  int kind = kRapidMotion;  // motion mode of the last move joined
  double length = 0;        // 0: no pending move
  double startSpeed = 0;    // per minute, as left by the last close (0 after a flush)
  double feed = 0;          // per minute
  double start[3] = {0, 0, 0};
  double end[3] = {0, 0, 0};
  double lastDirection[3] = {0, 0, 0};
  int moveCount = 0;  // moves joined; 0 after a flush
};
extern PendingMoveTime gPendingMoveTime;

// Seconds to travel length L starting at vs, at most v, ending at ve (per
// second) under acceleration A (G).  Missing machine data never gives an
// infinite or undefined time: without acceleration (A not above 0) the move
// runs at v all along; without speed (v not above 0) it takes no time.
double MoveTimeWithAcceleration(double L, double vs, double v, double ve, double A);

// Times one (joined) feed move and adds the time (speeds per minute).
void AddMoveTime(int kind, double length, double startSpeed, double feed, double endSpeed);

// Closes the pending move with end speed 0, adding its time and length.
void FlushPendingMoveTime();

// The entry for each feed move of the check pass (line, arc, NURBS): the
// move's length, its direction at the start and at the end.  The move is
// gCurrentMove.
void AccumulateMoveTime(double length, const double direction[3], const double endDirection[3]);

// A rapid move from start to end (any frame): flushes, then times it on its
// dominant axis.
void AddRapidMoveTime(const double start[3], const double end[3]);

// A dwell: flushes, then adds the time to the feed totals when the motion
// mode is a feed mode, else to the rapid totals.
void AddDwellTime(double seconds, bool feedMode);

// The dwell at the bottom of a cycle step.
void AddCycleBottomDwell(double seconds);

// A tool change: TOOL CHANGE TIME to the rapid totals; a new process for
// newTool when the current one has time.  At most kMaxProcesses processes
// are counted; later tools join the last one.
void AddToolChangeTime(int newTool);

void ResetPendingMoveTime();

}  // namespace korvel
