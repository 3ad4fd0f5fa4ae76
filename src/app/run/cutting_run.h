// The cutting run: the handler of the run commands.  It works through the
// NC program move by move in time slices, saves where it stands when its
// slice is spent and is continued by the run timer at that point.
#pragma once

#include <string>

#include "platform/ui/window.h"

namespace korvel {

// The handler: a new run when none is suspended, else the suspended run
// goes on with the command's mode.
// lParam: a continuation of the run's own (kRunContinuationMark), or 0.
void RunCommand(WindowHandle window, int id, LParam lParam = 0);

// The NC program vanished or became unreadable after it was selected: a
// message box, or a log line in a silent run.
void ReportMissingProgram(WindowHandle window, const std::string& path);

// Called by the stepping when its slice is spent inside a move, or when the
// kernels asked for a pause: saves the point and leaves the slice.
void EndSliceAt(WindowHandle window, int loop, int index);
void PauseInsideMove(WindowHandle window, int loop, int index);
// True when the slice is spent (the run is sliced and not paused).
bool SliceSpent();

// The current block on the information panel (NC line fields).
void ShowCurrentBlockOnPanel();
// Projects and repaints the whole view.
void RepaintWholeView(WindowHandle window);

}  // namespace korvel
