// Cutter radius compensation (G41, G42, G40, G39): the tool centre path runs
// beside the programmed contour by the compensation value.  A block's path
// depends on the next block that moves in the plane, so while compensation is
// on the motion producer runs one block behind the reader: it computes both
// blocks' offset paths, joins them at the corner and hands out the earlier
// one.  Where two offset paths at an inside corner do not meet, the tool
// would cut into the contour: they are joined by a straight step and the
// interference goes to the alarm list alarm.txt.
#pragma once

#include "work/run_shared.h"

namespace korvel {

inline constexpr int kMaxCornerPoints = 10;
inline constexpr const char* kAlarmListName = "alarm.txt";

// Offset path of the current block (gCurrentMove) into the block path the
// producer builds: mode 0 start-up (start not offset), 1 normal, 2 cancel
// (from the previous block's offset end to the programmed end).  May raise
// NC error 6 (an arc the offset reverses, with CHECK REVERSE ARC YES).
void ComputeOffsetPoints(int mode);

// Outside or inside corner between the previous and the newest block of the
// history; 1 outside.
int ClassifyCompensationCorner();

// Points that take the tool around an outside corner from the previous
// offset end to the current offset start about the programmed corner:
// direction 2 (clockwise) or 3, radius the size of the compensation value,
// first and second the plane axes.  Appends to points after *count (at most
// kMaxCornerPoints in all).
void CompensationCornerPoints(int direction, const double previousEnd[3],
                              const double currentStart[3], const double corner[3], double radius,
                              int first, int second, int* count, double points[][3], int* status);

// A line or arc segment in the plane of two axes, its kind a MotionMode.
// Arcs sweep angle radians from start about centre.
struct PlaneSegment {
  int kind = kLinearMotion;
  double start[3] = {0, 0, 0};
  double end[3] = {0, 0, 0};
  double centre[3] = {0, 0, 0};
  double radius = 0;
  double angle = 0;
};

// Where two segments meet: *count the meeting points found inside both
// (the first of them returned), t and s their parameters along the first and
// the second segment (0 at the start, 1 at the end; along an arc the angle
// swept from its start over its angle), the point on each (the third
// coordinate interpolated along its own segment); *status 0 met, -1 the
// lines or circles meet outside the segments, -2 parallel or concentric.
void IntersectSegments(const PlaneSegment& first, const PlaneSegment& second, int axis1, int axis2,
                       int* count, double* t, double* s, double onFirst[3], double onSecond[3],
                       int* status);

// The motion producer's compensation paths.
// The block just parsed switched compensation on.
void StartCompensation();
// Compensation was on when the call started: the next block is read and the
// previous one handed out.
void ContinueCompensation();
// The cancel block computed before is handed out; compensation ends.
void ProduceCancelMove();

// Ends the alarm list of a run or check pass: RadiusOffsetAlarm cleared, the
// list closed, put in place as alarm.txt and, with CHECK RADIUS OFFSET OPEN
// and drawing on, opened.
void CloseAlarmList();
// 1 while the alarm list of the run is open.
int AlarmListOpen();

// 1 while compensation holds a block it has not handed out yet.
int CompensationHoldsBlock();
// A run or check pass starts: nothing held, and the list of the last run
// (completed if it was left open) is forgotten.
void StartCompensationRun();

// Start-up state; a list still open is dropped unfinished.
void ResetCompensation();

}  // namespace korvel
