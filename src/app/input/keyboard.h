// The keys of the main window: the view turns, zooms and recentres, the run
// goes, stops and aborts, the definition files open in their editors, the
// view is copied, saved as a picture, and the program starts again.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/window.h"

namespace korvel {

// The editor a definition file opens in, by its [ExecEditor] key.
enum EditorKind : int {
  kEditProgram = 0,
  kEditToolTable,
  kEditController,
  kEditMachine,
  kEditIni,
  kEditDefinition,
};

struct KeyboardHooks {
  // Opens a file in the editor of its kind; empty: the desktop's default
  // program for the file.
  void (*launchEditor)(WindowHandle owner, int kind, const std::string& path) = nullptr;
};
extern KeyboardHooks gKeyboardHooks;

// WM_KEYDOWN of the main window.
void OnMainKeyDown(WindowHandle window, int virtualKey);
// WM_KEYUP of the main window.
void OnMainKeyUp(WindowHandle window, int virtualKey);

// The options of a program start split into its arguments: blanks part
// them, double quotes hold blanks inside one.
std::vector<std::string> SplitProgramOptions(const std::string& options);

// The views of the keys 1-9 and 0, U and D on the angles, as the keys
// compute them (azimuth copy for 5 and 6).
float AzimuthAfterKey(int key, float azimuth, double azimuthCopy);
float ElevationAfterUp(float elevation);
float ElevationAfterDown(float elevation);

}  // namespace korvel
