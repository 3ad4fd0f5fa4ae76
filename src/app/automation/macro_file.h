// Macro files: a text script, one command a line, that drives the main
// window as a user would.  The interpreter runs on a thread of its own (the
// batch thread for a file named on the command line, a macro thread for a
// dropped one).  That thread reads the file, waits and starts programs; it
// never touches the user-interface thread's state.  Each line goes to the
// main window as one sent message, whose handler sets the arguments and
// sends the command, so that a line is carried out whole between two user
// actions.
#pragma once

#include <string>
#include <string_view>

#include "platform/ui/window.h"

namespace korvel {

// The message a macro thread sends the main window for each of its steps.
inline constexpr unsigned kWmMacroStep = kWmUser + 20;

// How a macro file ended, for the batch that runs it.
enum MacroEnd : int {
  kMacroGone = 0,  // the window went: nothing more was sent
  kMacroExit,      // EXIT (WM_USER is posted)
  kMacroNoWork,    // the command line's work did not load (WM_USER is posted)
  kMacroNotRead,   // the file cannot be opened
  kMacroEnded,     // worked through to its end
  kMacroBroken,    // a run broke it off (logged without a display)
};

// Interprets the macro file on the calling thread (never the user-interface
// thread) against the window.
int RunMacroFile(WindowHandle window, const std::string& macroFilePath);

// The main window's side of kWmMacroStep.
LResult OnMacroStep(WindowHandle window, WParam phase, LParam step);

// The key code the KEY command sends for the text after its keyword; 0 for
// none (no character, or a key that needs the mouse: M and Z).
int MacroKeyCode(std::string_view afterKeyword);

// The milliseconds of a SLEEP argument: its integer value, 0 when it is
// negative or no number.
int MacroSleepMs(std::string_view afterKeyword);

// A macro dropped on the window runs on a thread of its own.  Start gives
// false when the previous dropped macro still runs; the path is copied.
bool StartDropMacroThread(WindowHandle window, const std::string& macroFilePath);
bool DropMacroThreadActive();
// Waits for the dropped macro's thread (it ends soon once the window is
// gone) and forgets it.
void EndDropMacroThread();

// The window's side of every line of a macro file, taken on the calling
// thread as the interpreter's thread would hand them over, up to the line
// that ends or refuses the macro; the thread's own steps (waits, keys,
// programs) are left out.  For fuzzing the line handling: nothing is waited
// for or started.  The lines taken, or -1 when the file cannot be read.
int TakeMacroLines(WindowHandle window, const std::string& macroFilePath);

// For tests: the program the last EXEC started (0 none).
int LastMacroProcess();

}  // namespace korvel
