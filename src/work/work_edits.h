// Edits of the work as a whole: move, Z shifts, quarter turns and mirrors,
// crop, Z clip and the press-mould turn-over.  Each runs at once over the
// whole grid and leaves WorkBox, WorkDefinitionBox, WorkGrid and the
// attribute and line-number layers in step with the new heights.
//
// The command calls SaveWorkBackup first.  Where backups are kept, the edits
// read the state before the edit from the backup buffers it has just filled
// (so that the undo gives the unedited work back); without them they read the
// current arrays, or a copy of their own where a node reads another node.
//
// Nodes without material stay without material: a shift, a clip or a mould
// never turns "no material" into a height.
#pragma once

#include <cstdint>

namespace korvel {

// The "Move" dialog.
struct WorkMoveSettings {
  int mode = 1;  // 1 by a shift, any other value to a position
  double shift[3] = {0, 0, 0};
  double position[3] = {0, 0, 0};  // the new origin X, Y and lowest Z
};
extern WorkMoveSettings gWorkMoveSettings;

// The "Rotation and Mirror" dialog.
enum RotateMirrorCode : int {
  kRotate90 = 1,
  kRotate180 = 2,
  kRotateMinus90 = 3,
  kMirrorX = 4,
  kMirrorY = 5,
};
extern int gRotateMirrorCode;

// The "XYZ-Cut" dialog.
struct XyzCutSettings {
  float zCut = 0;                 // "Z-Cut VALUE"
  int cutToBottom = 0;            // "Cut-Part to Bottom"
  float zMinimum = 0;             // "Z-Min VALUE"
  int bottomToMinimum = 0;        // "Bottom-Part to Minimum"
  double crop[4] = {0, 0, 0, 0};  // minimum X, minimum Y, maximum X, maximum Y
};
extern XyzCutSettings gXyzCutSettings;

// The "Reverse Setting" dialog.
struct TurnOverSettings {
  int direction = 1;  // 1 mirrored in X, 2 in Y
  int keepPaint = 0;
  int keepPenColour = 0;
  int keepCutDirection = 0;
};
extern TurnOverSettings gTurnOverSettings;

// The heights and attributes before an edit: the backup buffers when the
// work keeps them (SaveWorkBackup has just filled them), else none.
struct EditSource {
  float* heights = nullptr;
  std::uint8_t* attributes = nullptr;
};
EditSource BackupEditSource();

// Moves the work by gWorkMoveSettings.  Attributes, line numbers and
// WorkState stay.
void MoveWork();

// Add OffsetValue to the height of every node, or of every painted node;
// the changed nodes lose their attribute byte and line number.
void ShiftAllCellsZ();
void ShiftPaintedCellsZ();

// Turns or mirrors the work by gRotateMirrorCode about the coordinate
// origin: heights and attributes move, line numbers are cleared; a quarter
// turn also exchanges the grid's columns and rows here, so the work is never
// left half turned.  1 when done; 0 when there is no work, the code is
// unknown, the grid has a single row or column or memory runs out (a message
// says why; the work is as it was).
int RotateMirrorWork();

// Crops the grid to the rectangle (the nodes within it are kept where they
// lie), then clips Z as ClipWorkZ does unless nothing would change.  1 when
// done; 0 for a rectangle reversed, reaching outside the grid or narrower
// than two nodes (a message says why; the work is as it was).
int CropWork(double minX, double minY, double maxX, double maxY);

// Clips every height by gXyzCutSettings.
void ClipWorkZ();

// Turns the work into its press mould, mirrored in X (1) or Y (2).  1; 0
// when memory for the scratch arrays runs out (the work is as it was).
int TurnOverWork(int direction);

void ResetWorkEdits();

}  // namespace korvel
