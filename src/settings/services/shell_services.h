// What settings and work ask of the application shell: message boxes, the
// progress service, the message pump of long operations, sounds, the window
// title.  The shell fills gShellHooks at start-up; tests fill it with
// recorders.  An empty hook does what a system without a shell would: no box
// (answered OK), no progress, no sound.
#pragma once

#include <cstdint>
#include <string>

#include "platform/handles.h"
#include "settings/services/shared_flag.h"

namespace korvel {

struct MenuTag;
using MenuHandle = MenuTag*;
// A window's normal placement: its show state and restored edges.
struct WindowPlacement {
  int showState = 1;
  int left = 0, top = 0, right = 0, bottom = 0;
};

struct ShellHooks {
  int (*messageBox)(WindowHandle owner, const char* text, const char* caption,
                    unsigned style) = nullptr;
  void (*beginProgress)(WindowHandle owner, int sourceKind, std::int64_t count, const char* path,
                        const char* captionJa, const char* captionEn) = nullptr;
  void (*addMainProgress)(std::int64_t n) = nullptr;
  // Called from worker threads too: the shell's side must be atomic.
  void (*stepProgressCount)() = nullptr;
  void (*updateProgress)(int force) = nullptr;
  void (*hideProgress)() = nullptr;
  void (*pumpMessagesDuringWork)() = nullptr;
  // Plays a sound by its name ("toolchg", "workset", ...) when sound is on.
  void (*playSound)(const char* name, int loop) = nullptr;
  void (*stopSound)() = nullptr;
  void (*updateMainWindowTitle)() = nullptr;
  // Inserts a text item by position into a top-level menu (0-based) of the
  // main menu, greyed when asked; the plug-in host's menu commands.
  void (*insertMenuItem)(WindowHandle mainWindow, MenuHandle menu, int topMenuIndex, int position,
                         int commandId, const char* text, int grayed) = nullptr;
  void (*setKeyboardFocus)(WindowHandle window) = nullptr;
  // 1 while a cutting run is active or paused, a check pass runs or offset
  // workers run: nothing that the run reads may be replaced then.
  int (*isRunActive)() = nullptr;
  // WorkState of the work model (above 0 once a work is defined); the work
  // subsystem answers it.
  int (*workState)() = nullptr;
  // Sends the tool display dialog a paint message and waits until it is
  // handled; nothing when the dialog does not exist.
  void (*paintToolDisplayDialog)() = nullptr;
  // Renews ControllerNameBrush as a solid brush of the colour (0x00BBGGRR).
  void (*renewControllerNameBrush)(std::uint32_t colour) = nullptr;
  // Invalidates the whole client area of the main window, background erased,
  // and has it repainted at once.
  void (*repaintMainWindow)() = nullptr;
  // The main window as the settings write-back needs it: whether it is
  // minimised, its normal (restored) placement, and the monitors present.
  int (*isWindowIconic)(WindowHandle window) = nullptr;
  int (*getWindowPlacement)(WindowHandle window, WindowPlacement* out) = nullptr;
  int (*monitorCount)() = nullptr;
  // Opens a file with the shell's default verb (an event list at a run end);
  // the shell leaves it unopened when the batch run asked for no opening.
  void (*openWithShell)(WindowHandle owner, const char* path) = nullptr;
  // Enables a command of the main menu by its id (the hand tools enable the
  // command that paints the whole surface after changing a node).
  void (*enableMenuCommand)(int commandId) = nullptr;
  // Shows the grinder's working cursor while it grinds.
  void (*showGrinderCursor)() = nullptr;
};

extern ShellHooks gShellHooks;

// Shell state that lower subsystems read.
struct ShellShared {
  int englishUi = 0;  // 1 English interface, 0 Japanese
  // 1 in batch runs without display; the macro thread sets it around a
  // silent run.
  SharedFlag<int> noDisplayMode = 0;
  WindowHandle mainWindow = nullptr;
  // MessagePumpEnabled: 1 when long operations call PumpMessagesDuringWork.
  int messagePumpEnabled = 0;
  // Processors found at start-up; 0 until the program entry asked the system.
  int processorCount = 0;
  // The tool number given with the tool table on the command line (-T file,n);
  // 0 when none was given.
  int commandLineToolNumber = 0;
};

extern ShellShared gShellShared;

// Callers use these; each goes through its hook when one is set.
int ShowMessageBox(WindowHandle owner, const char* text, const char* caption, unsigned style);
// The text in the interface language.
inline const char* UiText(const char* japanese, const char* english) {
  return gShellShared.englishUi ? english : japanese;
}
void BeginProgress(WindowHandle owner, int sourceKind, std::int64_t count, const char* path,
                   const char* captionJa, const char* captionEn);
void AddMainProgress(std::int64_t n);
void StepProgressCount();
void UpdateProgress(int force);
void HideProgress();
void PumpMessagesDuringWork();
void PlayNamedSound(const char* name, int loop);
void StopSound();
void UpdateMainWindowTitle();
void InsertMenuItemAt(WindowHandle mainWindow, MenuHandle menu, int topMenuIndex, int position,
                      int commandId, const char* text, int grayed);
void SetKeyboardFocus(WindowHandle window);
// 0 without a shell: nothing runs.
int IsRunActive();
// 0 without a shell: no work.
int GetWorkState();
void PaintToolDisplayDialog();
void RenewControllerNameBrush(std::uint32_t colour);
void RepaintMainWindow();
void EnableMenuCommand(int commandId);
void ShowGrinderCursor();

// Formats one double into buf, never writing more than size bytes (the text
// is cut, always terminated).  Returns the length written.
int FormatDouble(char* buf, int size, const char* format, double value);

// What the command line gave, as far as the settings reader must know: the
// reader skips the settings the command line already set.  The shell fills
// it before the settings file is read.
struct CommandLineSettings {
  // The program file as the command line names it (empty: ask the system).
  std::string programName;
  int settingsFileGiven = 0;
  std::string settingsFileName = "korvel.ini";
  int toolTableGiven = 0;
  std::string toolTablePath;
  int initialToolNumber = 0;  // -T file,n
  int controllerTableGiven = 0;
  std::string controllerTablePath;
  int machineTableGiven = 0;
  std::string machineTablePath;
  int colorFileGiven = 0;
  std::string colorFilePath;
  std::string basicModelPath;  // replaced by the resolved path
  int workBoxGiven = 0;
  int controlPointGiven = 0;
  int windowPlacementGiven = 0;
  int windowX = 0, windowY = 0, windowWidth = 0, windowHeight = 0;
  int offsetRequested = 0;
  int differenceArgumentsGiven = 0;
};

extern CommandLineSettings gCommandLineSettings;

// Asks the main window for its state; without a shell: not minimised, no
// placement (0), one monitor.
int IsWindowIconic(WindowHandle window);
int GetWindowPlacement(WindowHandle window, WindowPlacement* out);
int MonitorCount();

void ResetShellServices();

}  // namespace korvel
