// The program's start, its message loop and its shutdown.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/window.h"

namespace korvel {

// Puts every subsystem back to its start-up state, lowest first.
void ResetAllSubsystems();

// Whether a placement of the window can be used on these screens (the
// primary first): refused when it is empty or lies off the screen.
bool PlacementAccepted(const std::vector<Rect>& screens, int x, int y, int width, int height);

// The process exit code: -1 after an operator abort of a silent batch run,
// else the quit message's code.  Alarms and NC errors never change it.
int ProcessExitCode(int batchExitCode, int quitCode);

// Whether the command line asks for a run that nobody sees from start to end
// (a silent run without display and without a macro): the windowing then
// starts without windows.
bool RunsWithoutWindows();

// Whether the windowing must run offscreen: no display to show on, or a
// silent batch run.
bool ChooseOffscreen(bool displayAvailable, bool silentBatch);

struct StartOptions {
  int argc = 0;
  char** argv = nullptr;
  // The command line after the program name (built from argv when empty).
  std::string commandLine;
  bool useArgv = true;
  // The program file when argv does not name it (tests).
  std::string programName;
  int showCommand = kSwShowNormal;
};

// Start-up up to the main window (shown); returns it, or none when it could
// not be made.
WindowHandle StartKorvel(const StartOptions& options);
// Creates and shows the main window at its saved or commanded placement.
int CreateMainWindow(int showCommand);
// The message loop until the main window is gone.
int RunKorvelLoop();
// Releases everything in order and gives the process exit code.
int ShutdownKorvel(int quitCode);
// All three, for the entry point.
int RunKorvel(int argc, char** argv);

}  // namespace korvel
