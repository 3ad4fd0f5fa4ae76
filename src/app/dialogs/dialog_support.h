// What the work dialogs share: reading numbers as the user typed them, the
// message that keeps a dialog open, and the panel's pitch after a change.
#pragma once

#include <string>

#include "platform/ui/dialog.h"

namespace korvel {

// A reason to keep a dialog open: the text and caption of its message box.
struct DialogProblem {
  std::string text;
  std::string caption;
  bool Any() const { return !text.empty(); }
};

// The text of an edit as a number: at most 24 characters are read, and
// they must be one whole, finite decimal number.
bool ReadDialogNumber(WindowHandle dialog, int id, double* value);
// The same for a whole number within the range of int.
bool ReadDialogInt(WindowHandle dialog, int id, int* value);

// "The value is not a number." with the edit's own label, when a field
// holds text, nothing or a number beyond range.
DialogProblem NotANumberProblem();
// Shows the problem over the dialog (a warning box, topmost).
void ShowDialogProblem(WindowHandle dialog, const DialogProblem& problem);

// The kinds a work file's name gives (as the load takes them): 1 DMF or
// DMFZ, 2 STL, 6-8 a work-loading plug-in's format, 101 DME.
enum WorkFileKind : int {
  kWorkFileDmf = 1,
  kWorkFileStl = 2,
  kWorkFilePlugin0 = 6,
  kWorkFilePlugin2 = 8,
  kWorkFileDme = 101,
};

// The ids the definition and pitch dialogs share.
enum : int {
  kIdWorkPitch = 140,
  kIdMovePitch = 141,
  kIdPitchDetail = 1358,
  kIdControlPointGroup = 1241,
  kIdControlPointBoxTop = 1242,
  kIdControlPointCurrent = 1243,
  kIdControlPointSpecify = 1244,
  kIdControlPointEdit = 1245,
  kIdControlPointText = 1246,
};

}  // namespace korvel
