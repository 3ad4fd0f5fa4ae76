// The state a test starts from is the state the program starts from: hook
// tables as a fresh process has them, every subsystem reset, lowest first,
// and the services of every subsystem a test can link installed.  What the
// view and the shell fill is left to the recorders.
#pragma once

namespace korvel::test {

// Empties every hook table and service table, as they are at load.
void ClearHookTables();

// Every subsystem's reset, in dependency order (settings, work, nc).
void ResetAllState();

// ClearHookTables, ResetAllState, then the services of settings, work and nc
// installed as the program start installs them.
void StartAsProgram();

}  // namespace korvel::test
