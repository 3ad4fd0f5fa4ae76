// Other programs: started from an argument vector (never through a shell,
// so no character of an argument is ever read as a command) and waited
// for.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korvel {

// A program started and not yet waited for; 0 is none.
using ProcessId = int;

// Starts argv[0] with the arguments argv[1...], looked up on the PATH when
// it names no folder, with our environment and folder and none of our open
// files.  Returns the process, or 0 when it could not be started.
ProcessId StartProgram(const std::vector<std::string>& argv);

// Waits until the process has ended, asking keepWaiting about every 50 ms;
// when it answers false the wait is given up and the process left running.
// Returns 1 when the process ended, 0 when the wait was given up or there
// is no such process.
int WaitForProgram(ProcessId process, bool (*keepWaiting)(void* context), void* context);

// The words of a command text as a command line is split: blanks and TABs
// separate words, double quotes group blanks into a word and are dropped.
std::vector<std::string> SplitCommandWords(std::string_view text);

}  // namespace korvel
