// The commands that choose the NC program and the definition files, run the
// check pass, define the work that fits the program and write the verify
// report.
#pragma once

#include <string>

#include "platform/ui/window.h"

namespace korvel {

// 32771 and 32772.  Returns 1 when a program was selected, 0 otherwise
// (cancelled, missing, or a check-pass error when a work was to be made),
// kNcSelectDeclined or kNcSelectNoMemory (app/shell/command_ids.h).
LResult NcSelectCommand(WindowHandle window, int id, LParam lParam);
// 32773: 1 when the report was written.
LResult NcVerifyReportCommand(WindowHandle window, int id, LParam lParam);
// 32781, 32782, 32783.
LResult DefinitionFileCommand(WindowHandle window, int id, LParam lParam);

// 32813: the program in the external editor, unless a reader plug-in reads
// it.  The editor link fills the opener; 1 when it was asked.
LResult NcEditorCommand(WindowHandle window, int id, LParam lParam);
using NcEditorOpener = void (*)(WindowHandle window);
void SetNcEditorOpener(NcEditorOpener open);
// 32931: the NC-communication plug-in consulted or not (its menu item is
// checked while it is off).
LResult NcComSwitchCommand(WindowHandle window, int id, LParam lParam);
// 154: the tool's control point set in its dialog; 1 on OK.
LResult ControlPointCommand(WindowHandle window, int id, LParam lParam);
// 32853-32857: where the run stops by itself.
LResult StopModeCommand(WindowHandle window, int id, LParam lParam);
// 32793: the hand-tool strokes as an NC program; 1 when it was written.
LResult StrokeNcCommand(WindowHandle window, int id, LParam lParam);

// The optimal work for the program just checked: a box enclosing its
// cutting moves.  1 made; 0 not made (check-pass error, shown or logged,
// the work untouched); -9 no memory (no work is left).
int DefineOptimalWork(WindowHandle window);

// The check-pass error of a batch or interactive start, shown or logged.
void ReportCheckPassError(WindowHandle window, bool toLog);

// The problems of the last tool-table read: shown after the read, or logged
// in an unattended run.  A refused tool is never silent.
void ReportToolTableProblems(WindowHandle window);

}  // namespace korvel
