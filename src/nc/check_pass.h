// The NC check pass: the whole program runs through the interpreter without
// cutting, to find its envelope, machining time and path lengths, the codes,
// offsets and tools it uses, and whether it has a start code.  The main
// window runs it when a program is selected; mode 1 "Check Data" gathers
// everything, mode 2 "Check Min-Max" only the envelopes.
#pragma once

#include <cstdio>

#include "platform/file_io.h"
#include "platform/handles.h"

namespace korvel {

enum CheckPassMode : int { kCheckData = 1, kCheckMinMax = 2 };

// Set by the main window before the pass.
extern int gCheckPassMode;

// Runs the check pass over the program at gNcReadState.NcPath (or through
// the selected reader plug-in).  window owns the progress display.  The
// outcome is gRunStatistics, gUsedCodeFlags and gNcErrorCode: 0, the first
// error met, or 3 when no start code was found (also when the file cannot be
// opened).
void RunNcDataCheck(WindowHandle window);

// The interference list of a run, written by the run's step checks.
struct InterferenceListState {
  UniqueFile file;              // interference.txt or interference2.txt; none when closed
  int interference2Active = 0;  // interference2.txt is the list (kept across runs)
  int interference2LastLine = 0;
  unsigned alarmKindFlags = 0;  // the alarm kinds of the current block
};
extern InterferenceListState gInterferenceList;

// The run end: the run's interference state is cleared, an open list is
// closed and shown with the shell unless nothing is drawn or the batch run
// asked for no lists (listsSuppressed).
void CloseInterferenceList(int listsSuppressed = 0);

void ResetCheckPass();

}  // namespace korvel
