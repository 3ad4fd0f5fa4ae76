// The work side of the save command: the save codes, the writer of each and
// one report of a failed save for all of them.
#pragma once

#include <string>
#include <string_view>

namespace korvel {

// WorkSaveKind: the position of the file type in the save dialog.
enum WorkSaveKind : int {
  kSaveDmf = 1,
  kSaveStlAscii = 2,
  kSaveStlBinaryLittle = 3,
  kSaveStlBinaryBig = 4,
  kSaveVrmlFacets = 5,
  kSaveVrmlElevationGrid = 6,
};

// Shows what a failed save gives: 0 "Write Error" captioned "Disk Over?",
// -9 "Please close some applications and try again!" captioned "Resource
// Over!".  Nothing for 1.
void ReportWorkSaveResult(int result);
// Why the save of that result failed, in words ("Permission denied", "No
// space left on device", "not enough memory"); empty when it did not fail or
// nobody said why.  Read right after the save, on its thread.
std::string WorkSaveFailureCause(int result);

// Writes the current work to path in the form of the code (1 DMF, or DMFZ
// for a name ending in ".DMFZ"; 2 to 5 the STL and faceted VRML exports; 6
// the elevation grid) and reports a failure.  Gives the writer's result: 1
// when the file is complete, else 0, -2 or -9 with the old file kept.
int SaveWorkFile(int kind, std::string_view path);

}  // namespace korvel
