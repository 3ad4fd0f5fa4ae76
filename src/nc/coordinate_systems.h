// Coordinate systems of the NC program: the work origin the blocks select,
// shift and declare, and what the end of such a block does to the positions.
// The word-level writes (G10, G52 words, G54-G59, mirror words, OSP G15) are
// declared in coordinate_words.h; this header adds the block-end steps.
//
// Frames, one convention for the whole interpreter:
//   program point  = what the interpreter holds (block points, LastProgrammedPoint,
//                    ToolPoint, the move points of CurrentMove);
//   machine point  = program point + gCurrentWorkOffset;
//   machine-frame values (ProgramStartPoint, the controller's reference points)
//   become program targets by subtracting gCurrentWorkOffset where they are used.
// When the origin changes without a move (work selection, G52, G92, a G10
// write to the active entry), the tool stays where it is: every held position
// is re-expressed by old origin - new origin.
#pragma once

namespace korvel {

struct CoordinateSystemState {
  // The origin in force before the last G52 block (for compensation, which
  // keeps the old origin until the steps queued before the shift are out).
  double previousWorkOffset[3] = {0, 0, 0};
  int localShiftBlockSeen = 0;  // 1 once a G52 block changed the origin
};
extern CoordinateSystemState gCoordinateSystemState;

// The normal origin of work entry index: external offset + G92 shift + the
// entry + its local shift.
void ComputeWorkOrigin(int index, double origin[3]);

// Makes newOrigin the origin in force with the tool staying put: the move
// end, the block start and end and LastProgrammedPoint move by old origin -
// new origin, and ToolPoint takes the new block end.
void ChangeWorkOriginKeepingTool(const double newOrigin[3]);

// The coordinate-system steps at the end of a block: the G10 state is
// cleared, OSP G16 adds its entry, G92 declares the position, G52 takes
// effect.
void FinishCoordinateSystemBlock();

void ResetCoordinateSystems();

}  // namespace korvel
