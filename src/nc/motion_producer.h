// The motion producer: the NC program becomes a stream of elementary moves,
// one per NextMove call, each completed by FinishBlockTarget into the
// tool-tip target (length offset, rotation, mirror image) in gCurrentMove.
// Extra moves of a block (rapid segments, tool-axis moves held back by
// compensation, cycle and corner steps, the second leg of a reference
// return) wait in queues and are handed out before the next block is read.
//
// Frames: block points are program coordinates; the move points are the
// tool-tip targets in the same work system (machine = point +
// gCurrentWorkOffset).  Reference points and ProgramStartPoint are machine
// positions and are turned into program targets here.
#pragma once

#include <array>
#include <climits>
#include <vector>

#include "nc/interpreter_state.h"

namespace korvel {

inline constexpr int kRapidSplitCapacity = 6;
inline constexpr int kMaxQueuedSteps = 50000;
inline constexpr int kMaxToolAxisMoves = 1000;
// Blocks without motion that compensation reads past (comments, tool and
// spindle words) are held apart from the tool-axis moves, so that many of
// them never crowd out a move.
inline constexpr int kMaxHeldStillBlocks = 10000;

// What a block read ahead means for the run beside its motion: its own
// per-block words, and the run values it set (T selection, spindle), which
// are given to the run only when the block's turn comes.  The parser only
// writes those run values, so it may run ahead of them.
struct HeldBlockState {
  int held = 0;  // 0: nothing held (a move made up by the producer)
  BlockModalState block;
  int selectedTool = INT_MIN;  // INT_MIN: the block selected no tool
  double spindleSpeed = 0;
  int spindleSpeedSet = 0;
  int spindleDirection = INT_MIN;  // INT_MIN: the block left it alone
};

// Storage of the three queues; their counts and read positions are
// gMotionQueues (cleared by every interpreter reset).
struct MotionQueues {
  double rapidPoints[kRapidSplitCapacity][3] = {};
  std::vector<int> toolAxisModes;
  std::vector<double> toolAxisValues;
  // Per tool-axis element: 1 when it moves, 0 for a block held for its
  // words alone; and the block it came from.
  std::vector<int> toolAxisMoves;
  std::vector<HeldBlockState> toolAxisBlocks;
  int toolAxisMoveCount = 0;   // elements that move, of toolAxisCount
  std::vector<int> stepFlags;  // 0 rapid, 1 feed, 2 or 3 corner arc
  // Every step's full target, so that each step goes where it was made for
  // (the holes of a repeated cycle each keep their own position).
  std::vector<std::array<double, 3>> stepPoints;
  double stepArcCentre[3] = {0, 0, 0};  // centre of a corner arc step
};
extern MotionQueues gMotionQueueStore;

// Fillers used by rapid splitting, compensation and the cycles.  Each returns
// 1, or 0 when the queue is full (the element is not queued).
int QueueRapidPoint(const double point[3]);
int QueueToolAxisMove(int motionMode, double toolAxisValue);
// A block read ahead by compensation, handed out in its turn as its own
// move: along the tool axis to toolAxisValue when moves, else in place.
int QueueHeldBlock(int motionMode, double toolAxisValue, int moves, const HeldBlockState& block);
// The tool-axis value of the last queued element that moves, or fallback.
double LastQueuedToolAxisMove(double fallback);
// The block's words and run values become the run's (nothing when nothing
// is held).  AxisWordInBlock is left as it is.
void ApplyHeldBlock(const HeldBlockState& block);
int QueueStep(int flag, const double point[3]);
// Splits a rapid of the current block by G00MODE (not in the check pass, not
// under a non-zero compensation); when points were queued the first is
// handed out at once and true is returned.
bool SplitAndHandOutRapid(const double start[3], const double end[3]);

// The compensated path of the block being built (filled by compensation).
struct BlockOffsetPath {
  double offsetStart[3] = {0, 0, 0};
  double offsetEnd[3] = {0, 0, 0};
  double offsetStartRadius = 0;
  double offsetEndRadius = 0;
  double offsetLength = 0;
  double offsetFeed = 0;
  // An arc trimmed at an inside corner sweeps less and starts or ends
  // elsewhere on its circle.
  double offsetAngle = 0;
  double offsetCentreToStart[3] = {0, 0, 0};
  double offsetCentreToEnd[3] = {0, 0, 0};
};

struct BlockHistoryEntry {
  int line = 0;
  int motionMode = kRapidMotion;
  double blockStart[3] = {0, 0, 0};
  double blockEnd[3] = {0, 0, 0};
  double blockCentre[3] = {0, 0, 0};
  double centreToStart[3] = {0, 0, 0};
  double centreToEnd[3] = {0, 0, 0};
  double startRadius = 0;
  double endRadius = 0;
  double arcAngle = 0;
  double length = 0;
  double feed = 0;
  double arcNormal[3] = {0, 0, 0};
  double arcInPlane[3] = {0, 0, 0};
  BlockOffsetPath path;
  HeldBlockState words;  // given to the run when the block is handed out
};

struct BlockHistory {
  BlockHistoryEntry previous;
  BlockHistoryEntry newest;
};
extern BlockHistory gBlockHistory;

struct MotionProducerState {
  int blockLine = 0;                // NC line of the block last parsed
  BlockOffsetPath currentPath;      // compensated path of the current block
  int secondRotationMode = 0;       // rotate about the origin, then shift (no block sets it)
  int moveFromDefinitionBlock = 0;  // the call parsed a G68, G51.1 or G50.1 block: no motion
  // The mirror image reversed the last arc move; the next call gives the
  // modal motion mode and the compensation side back as programmed.
  int reversedMotionMode = -1;  // the mode the reversal left, -1 none
  int sideNegated = 0;
  // Cycle steps and reference-return legs hand out moves of their own mode;
  // the mode programmed before them is modal again at the next block (-1
  // none to give back).
  int modalMotionMode = -1;
  // The words and run values of the block in gCurrentMove, as pushed into
  // the history.
  HeldBlockState currentWords;
  // A G41/G42 block without motion went out as itself; the next block with
  // any motion starts compensation.
  int compensationStartPending = 0;
};
extern MotionProducerState gMotionProducer;

// Produces the next move into gCurrentMove, or nothing (a comment, a modal
// setting, a block before the start code, the end of the program).
void NextMove();
// Completes the move: start = previous end; end = block end with the length
// offset on Z, then rotation and mirror image; and the move's plane and lines
// as the kernels record them.
void FinishBlockTarget();

// The length offset G49 kept under G49MODE KEEP (KeptLengthOffset), when not
// 0, taken once into the block's start and end on the tool axis, and then
// cleared; the tool does not move.
void ApplyKeptLengthOffset();

// Reads and parses blocks until one moves on some axis or is an arc; returns
// at once when no line is left.
void ReadAheadToMotion();

void PushBlockHistory();
void RestoreBlockFromHistory();
void RestoreCompensatedBlock();
void RestorePreviousCompensatedBlock();

// The active rotations and the mirror image applied to one point in place.
void TransformPoint(double point[3]);
// Turns point in the plane of axes[0], axes[1] (axes[2] the third axis) by
// cosine and sine about centre (about the origin and then shifted in the
// second rotation mode).
void RotateInPlane(double point[3], const int axes[3], double cosine, double sine,
                   const double centre[3]);

void ResetMotionProducer();

}  // namespace korvel
