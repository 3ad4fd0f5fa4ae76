// A termination request (kill, Ctrl+C, the session ending) as long work on
// the user-interface thread sees it: the signal handler notes it here, so a
// load that runs for a while gives up at its next row instead of keeping a
// program alive that was asked to end.
#pragma once

namespace korvel {

// Safe to call from a signal handler.
void NoteTerminationRequest() noexcept;
bool TerminationRequested() noexcept;
// Once the program has ended its windows, or for a test that asked itself.
void ClearTerminationRequest() noexcept;

}  // namespace korvel
