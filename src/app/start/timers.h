// The main window's timers: the run timer that continues a sliced run,
// blinks GO and waits for an outside party; the polls of the offset and
// difference workers; the jog, spin and wheel timers of the mouse tools.
#pragma once

#include "platform/ui/window.h"

namespace korvel {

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

void OnMainWindowTimer(WindowHandle window, unsigned id);
void OnRunTimer(WindowHandle window);

// After an offset: the top, and for material removed the lowest and bottom
// Z, from the nodes that hold material.
void UpdateWorkBoxAfterOffset(float offsetValue);

}  // namespace korvel
