// The commands that open the settings dialogs: colours and discoloration,
// offsets and work coordinates, interference checks and block skip, the
// window and environment dialogs, the command menu, and the optimise
// dialog before an optimising run.
#pragma once

#include "platform/ui/window.h"

namespace korvel {

// The colour (32779) and discoloration (32819) dialogs: opened, and on OK
// made active.  1 OK, 0 Cancel (or another id).
int SettingsDialogForCommand(WindowHandle owner, int commandId);
// Either of the two, then the whole view drawn again with the confirmation
// sound.
LResult ColorSettingCommand(WindowHandle window, int id, LParam lParam);
// 32841 the D offsets, 32842 the H offsets.
LResult ToolOffsetCommand(WindowHandle window, int id, LParam lParam);
LResult WorkCoordinateCommand(WindowHandle window, int id, LParam lParam);
LResult BlockSkipCommand(WindowHandle window, int id, LParam lParam);
LResult InterferenceCheckCommand(WindowHandle window, int id, LParam lParam);
LResult ExpandRateCommand(WindowHandle window, int id, LParam lParam);
LResult ResizeWorkCommand(WindowHandle window, int id, LParam lParam);
LResult ToolParameterCommand(WindowHandle window, int id, LParam lParam);
LResult InitialConditionCommand(WindowHandle window, int id, LParam lParam);
LResult VersionCommand(WindowHandle window, int id, LParam lParam);
// Shows the command menu beside the window, or hides it.
LResult CommandMenuCommand(WindowHandle window, int id, LParam lParam);

// The paint dialogs as the work edit commands ask through them, each 1 for
// OK and 0 for Cancel with nothing changed: the pens to strip (selected[1..15],
// selected[16] all of them), the emphasis pen (1-15, 99 the paint) and
// width, and the difference paint settings.
int AskStripPens(WindowHandle owner, int selected[17]);
int AskEmphasis(WindowHandle owner, int* pen, double* width);
int AskDifferencePaint(WindowHandle owner);

// The optimise dialog before an optimising run: 1 when the run goes ahead
// with the settings stored, 0 when it was cancelled.
int ShowOptimizeDialogForRun(WindowHandle window);

}  // namespace korvel
