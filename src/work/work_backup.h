// The work as a whole: the backup copy taken before every change, the undo
// that exchanges it with the current work, the automatic choice of the grid
// pitch and the thinning of the grid.
#pragma once

namespace korvel {

// The grid and placement values that travel with the backup buffers.
struct WorkBackupState {
  double maxX = 0, maxY = 0, topZ = 0;
  double originX = 0, originY = 0, bottomZ = 0;
  double controlPoint[3] = {0, 0, 0};
  double workOffset[3] = {0, 0, 0};
  double gridPitch = 0;
  int nx = 0, ny = 0;
  int marksState = 0;
  int workState = 0;
};
extern WorkBackupState gWorkBackupState;

// The 23 pitches ChooseAutoPitch tries, finest first.
inline constexpr double kAutoPitchTable[23] = {0.001, 0.002, 0.005, 0.01, 0.02, 0.025, 0.05, 0.1,
                                               0.2,   0.25,  0.5,   1.0,  1.5,  2.0,   2.5,  3.0,
                                               4.0,   5.0,   6.0,   7.0,  8.0,  9.0,   10.0};

// backup := current work, when backups are kept.
void SaveWorkBackup();
// The current work and the backup change places, when backups are kept.  In
// share mode the partner sees buffer A, so there the contents are exchanged
// and buffer A stays current; otherwise the references change.
void SwapWorkBackup();
// Sets ConfiguredPitch, GridPitch and, with an automatic move pitch,
// MovePitch for a work about to be made from WorkDefinitionBox.
void ChooseAutoPitch();
// Keeps every THIN COUNT-th node of the current work, in place.
void ThinWorkGrid();

void ResetWorkBackup();

}  // namespace korvel
