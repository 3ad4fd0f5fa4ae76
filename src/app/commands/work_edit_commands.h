// The commands that define a new box work and edit the one there is: by two
// corners or from the work origin, offset, rotate and mirror, move, XYZ cut,
// thin, paint and pen marks, emphasis, removed volume, the difference paint
// with its display modes and the work-modify plug-ins.  The batch thread
// and macros reach them with their arguments in lParam; from the menu they
// ask through their dialogs.
#pragma once

#include <string>

#include "platform/ui/window.h"

namespace korvel {

// The dialogs the edits ask through.  Each edits the settings the command
// then reads (WorkDefinitionBox, WorkMoveSettings, RotateMirrorCode, ...)
// and gives 1 for OK, 0 for Cancel; a cancelled dialog leaves them as they
// were.  Tests put their own answers here.
struct WorkEditDialogs {
  int (*defineBy2Points)(WindowHandle owner) = nullptr;
  int (*defineByOrigin)(WindowHandle owner) = nullptr;
  int (*offset)(WindowHandle owner) = nullptr;
  int (*rotateMirror)(WindowHandle owner) = nullptr;
  int (*move)(WindowHandle owner) = nullptr;
  int (*xyzCut)(WindowHandle owner) = nullptr;
  int (*thin)(WindowHandle owner) = nullptr;
  // selected[1..15] the pens to strip, selected[16] all of them.
  int (*stripPen)(WindowHandle owner, int selected[17]) = nullptr;
  int (*emphasis)(WindowHandle owner) = nullptr;
  int (*removedVolume)(WindowHandle owner) = nullptr;
  int (*differencePaint)(WindowHandle owner) = nullptr;
  // The turn-over (TurnOverSettings) and the axis swing (the axis, centre,
  // sine and cosine of ModelRotation) of a load; fileKind is the kind the
  // file's name gives.
  int (*reverseSetting)(WindowHandle owner, int fileKind) = nullptr;
  int (*rotaryMethod)(WindowHandle owner, int fileKind) = nullptr;
  // The side a merge keeps: 1 the higher surface, -1 the lower.
  int (*merge)(WindowHandle owner, int* preference) = nullptr;
};
extern WorkEditDialogs gWorkEditDialogs;
// Puts the program's own dialogs in place.
void InstallWorkEditDialogs();

// The emphasis pen (1-15, 99 the paint) and width.
struct EmphasisSettings {
  int pen = 99;
  double width = 3.0;
};
extern EmphasisSettings gEmphasisSettings;

LResult DefineWorkBy2PointsCommand(WindowHandle window, int id, LParam lParam);
LResult DefineWorkByOriginCommand(WindowHandle window, int id, LParam lParam);
// lParam: the offset code (1-3, 11, 12, 21-23); below 1 the dialog.
LResult OffsetWorkCommand(WindowHandle window, int id, LParam lParam);
// lParam: the rotation code 1-5; 0 the dialog.
LResult RotateMirrorWorkCommand(WindowHandle window, int id, LParam lParam);
// lParam: the move mode with the command line's values; 0 the dialog.
LResult MoveWorkCommand(WindowHandle window, int id, LParam lParam);
LResult XyzCutCommand(WindowHandle window, int id, LParam lParam);
LResult ThinWorkCommand(WindowHandle window, int id, LParam lParam);
LResult PaintAllCommand(WindowHandle window, int id, LParam lParam);
LResult StripPaintCommand(WindowHandle window, int id, LParam lParam);
// lParam, without display only: pen 1-15, 16 all.
LResult StripPenCommand(WindowHandle window, int id, LParam lParam);
// lParam, without display only: pen 1-15, 99 the paint.
LResult EmphasisCommand(WindowHandle window, int id, LParam lParam);
LResult RemovedVolumeCommand(WindowHandle window, int id, LParam lParam);
LResult DifferencePaintCommand(WindowHandle window, int id, LParam lParam);
LResult DifferenceDisplayCommand(WindowHandle window, int id, LParam lParam);
LResult ModifyPluginCommand(WindowHandle window, int id, LParam lParam);
// lParam 1 or -1: the batch merge of MergeModelPath; 0 the dialogs.
LResult MergeWorkCommand(WindowHandle window, int id, LParam lParam);

// The pen code of an attribute byte: pen n for 1-7, n + 24 for 8-15.
int PenCodeOfAttribute(unsigned attribute);
int PenCodeOfPen(int pen);
// Clears the pen bits of every node whose pen is selected (selected[16]:
// every node).
void StripPens(const int selected[17]);

// A failure of an edit: a box in the window, a log line when nobody looks.
void ReportEditFailure(WindowHandle window, const char* text, const char* caption);
// True in a run nobody looks at: no display, a silent batch run, an edit
// switch of the command line.
bool UnattendedRun();

// The basic model no longer fits the grid: it is let go and read again,
// from its path, on the new grid when it is next needed.
void ForgetBasicModelGrid();

// The offset and difference-paint polls' work-side hooks.
void InstallWorkEditServices();
void ResetWorkEditCommands();

// What the offset and difference-paint workers of the work edits answer
// the polls; filled when those workers are built in.
struct WorkerPollHooks {
  // Workers still running.
  int (*workersRunning)() = nullptr;
  // Asks every worker to stop after its row and waits for it.
  void (*stopWorkers)() = nullptr;
  // The offset's own end: its kernel tables and source copies freed.
  void (*finishOffset)() = nullptr;
  // The difference paint's second pass (the comparison and its marks).
  void (*finishDifferencePaint)() = nullptr;
  // What a batch difference paint does once the marks are shown.
  void (*afterDifferencePaint)(WindowHandle window) = nullptr;
};
extern WorkerPollHooks gWorkerPollHooks;

// The state of an offset that the poll finishes.
struct OffsetPollState {
  float offsetValue = 0;
  int paintedOnly = 0;
};
extern OffsetPollState gOffsetPollState;

}  // namespace korvel
