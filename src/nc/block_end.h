// The end of a block, after the parser's last word: the rotation a G68 block
// asks for is set up, a HEIDENHAIN centre is placed, an arc's geometry is
// computed and checked, the coordinate-system steps run and a feed move
// without feed is refused.  ProcessBlockEnd (declared with the parser in
// block_parser.h) runs these in that order.
#pragma once

namespace korvel {

// What a reader plug-in hands over for one block instead of text.
struct ReaderBlockMove {
  int code = 0;        // motion mode 0-3, or 1000 + tool number for a tool change
  int planeCode = 17;  // programmed plane code of an arc
  double end[3] = {0, 0, 0};
  double feed = 0;
  double centre[3] = {0, 0, 0};
};

// Applies a reader plug-in block (which skips the word scan): a tool change,
// or a move with its arc computed from the given centre.  Called by the
// reader glue for every block the plug-in delivers.
void ApplyReaderBlock(const ReaderBlockMove& block);

// The steps of the block end, each usable alone.
void SetUpRotation();
void PlaceHeidenhainCentre();
// Centre, radii, unit vectors, angle and length of an arc block (motion mode
// 2 or 3) in gCurrentMove; raises NC error 1 for impossible geometry.
void ComputeArcGeometry();
void CheckZeroFeed();
// Radii, unit vectors, angle and length of the arc of motion mode 2 or 3
// from gCurrentMove's block start and end about its block centre, in the
// current plane (a start equal to the end is a full circle).
void ComputeArcAboutCentre(int mode);

// The motion producer marks the start of each block it parses, so that the
// block end can tell an arc block that gave neither centre words nor R.
void MarkBlockStartForArcForm();

void ResetBlockEnd();

}  // namespace korvel
