// The shell's own program-wide state: its windows and their layout, the run
// flags the window handlers read, the macro state the status bar shows, the
// files the title names, and the shell's clock.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/menu.h"
#include "platform/ui/window.h"

namespace korvel {

// The windows made at start-up and creation.
struct ShellWindows {
  WindowHandle mainWindow = nullptr;
  MenuHandle mainMenu = nullptr;
  MenuHandle viewPopupMenu = nullptr;
  WindowHandle mainStatusBar = nullptr;
  WindowHandle mainProgressBar = nullptr;
  WindowHandle subProgressBar = nullptr;
  WindowHandle commandMenuWindow = nullptr;
  WindowHandle toolDisplayWindow = nullptr;
  AcceleratorTable accelerators;    // table 109
  std::string mainWindowClassName;  // string 109, at most 10 characters
};
extern ShellWindows gShellWindows;

inline constexpr int kStatusBarParts = 10;

// The main window's layout: the client rectangle less the status bar, the
// view rectangle right of the information panel and below the NC line
// fields, the view's centre pixel, the side panels' geometry and the
// status-bar part edges.  The view takes these over as its own layout.
struct ShellLayout {
  Rect clientRect;
  Rect viewRect;
  int viewWidth = 0, viewHeight = 0;
  int viewCentreX = 0, viewCentreY = 0;
  int previousViewWidth = 0, previousViewHeight = 0;
  // AttachedPanelGeometry
  int borderWidth = 0;
  int frameOffset1 = 0, frameOffset2 = 0;
  int commandMenuWidth = 0, commandMenuHeight = 0;
  int toolDisplayWidth = 0, toolDisplayHeight = 0;
  int statusBarHeight = 0;
  int statusBarPartEdges[kStatusBarParts] = {140, 190, 0, 0, 0, 0, 0, 0, 0, -1};
  int panelFontHeight = 0;  // 0: computed at creation
  // The settings of the resize dialog: the side panels follow the window.
  int movePanelsOnResize = 1;
  int movePanelsOnMove = 1;
  int uiCharset = 128;  // SHIFTJIS_CHARSET unless English
};
extern ShellLayout gShellLayout;

// Where the command menu and the tool display go beside the frame (screen
// coordinates of the window's right and bottom edges).
void SidePanelPositions(int right, int bottom, int* menuX, int* menuY, int* toolX, int* toolY);

// The work view's back buffer until the view brings its own canvas: a pixel
// buffer at least the size of the desktop, filled with the background.
struct ShellBackBuffer {
  std::vector<std::uint32_t> pixels;
  int width = 0, height = 0;
  std::uint32_t background = 0xFF000000u;
};
extern ShellBackBuffer gShellBackBuffer;

// The run flags the window handlers, the title and the status bar read.
// The batch and macro threads poll the atomics.
// The run's own state is RunState (app/shell/run_state.h).
struct ShellRunState {
  std::atomic<int> workerOperationActive{0};
  std::atomic<int> batchExitCode{0};  // -1: an operator abort of a silent batch run
  int resizeSettlePending = 0;
  std::int64_t lastResizeTick = 0;
  int viewRedrawRequest = 0;
  int infoPanelRedrawRequest = 0;
  int messagePumpEnabled = 0;
  std::int64_t lastPumpTime = 0;
  int handlerDepth = 0;  // long handlers that pump messages, nested
  // The mouse tools' holds on the run timer: a wheel zoom settling, a view
  // drag going on.
  int wheelSettlePending = 0;
  int viewDragActive = 0;
  // The program started its windows offscreen because it had no display
  // (or for a silent batch): set once at the start, read by the threads.
  std::atomic<int> withoutDisplay{0};
  // A run waits at the barrier of the synchronised copies with the window
  // answering; the abort key and the panel's ESC ask it to give up.
  int syncWaitActive = 0;
  int syncWaitShown = 0;  // the status bar says so
  int syncWaitAbort = 0;
};
extern ShellRunState gShellRunState;

// Nobody can press GO or answer a question: a silent batch run, drawing
// off, or a program without a display.  Nothing may wait for a person then.
bool NobodyAtScreen();

// The macro state the status bar and the window handlers read.
struct MacroState {
  int running = 0;
  std::string currentLine;
  int broken = 0;
  int completed = 0;
  int macroFileGiven = 0;   // a macro command supplies the file names
  int windowWaitState = 0;  // 1 after a window command, 2 painting, 3 painted
};
extern MacroState gMacroState;

// How the mouse wheel reaches the window: 2, the system's own wheel
// messages (there is no wheel driver window to ask for registered ones).
struct WheelSupport {
  int mode = 2;          // WheelSupportMode: 0 none, 1 driver messages, 2 system wheel
  int rollMessage = -1;  // WheelRollMessage
};
extern WheelSupport gWheelSupport;

// The files and names the title and the commands use.
struct ShellFiles {
  std::string ncFilePath;  // NcFilePath
  int ncSelectedState = 0;
  std::string workFilePath;
  std::string
      workFileTitle;  // the work's file name without extension: the image name, also a macro's
  std::string basicModelTitle;
  // 1 while a dropped work has been loaded and the drop is not done yet.
  int dropWorkLoaded = 0;
  int differenceMarksPresent = 0;
  std::string strokeNcPath = "korvel";
  std::uint32_t customColors[16] = {};
  std::uint32_t controllerNameColour = 0x00FFFFFF;  // ControllerNameBrush
};
extern ShellFiles gShellFiles;

// The basic model path the commands and the menus use: the one chosen,
// else the one named at start-up.  Kept with the work edits, which take
// the start-up one over.
const std::string& CurrentBasicModelPath();

// The hand-tool stroke buffers: a flag byte and a point of three floats
// per stroke point.
struct StrokeBuffers {
  std::vector<std::uint8_t> flags;
  std::vector<float> points;
};
extern StrokeBuffers gStrokeBuffers;
inline constexpr int kStrokeCapacity = 10000;

// The batch thread: created at start-up when the command line asks for it
// and released by the main window's first paint (first size message when
// nothing is drawn).
void ReleaseBatchThread();

// Milliseconds of a monotonic clock; tests set their own.
std::int64_t ShellClockMs();
void SetShellClock(std::int64_t (*clock)());

}  // namespace korvel
