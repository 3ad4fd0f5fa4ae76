/*
 * Carries the program from its command line to a shown main window, runs the message loop and
 * takes everything down again. StartKorvel first resets and wires the subsystems, then parses the
 * command line, because the choice of a visible or offscreen windowing layer depends on it.
 * Settings, tables, buffers and the shared run-state block follow, and the window is made once
 * they are in place. RunKorvel hands the loop's quit code to ShutdownKorvel, which releases the
 * parts and settles the exit code.
 */
#include "app/start/startup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/automation/batch_thread.h"
#include "app/automation/command_line.h"
#include "app/automation/editor_link.h"
#include "app/automation/macro_file.h"
#include "app/commands/print_command.h"
#include "app/commands/view_commands.h"
#include "app/dialogs/work_dialog_settings.h"
#include "app/input/keyboard.h"
#include "app/input/mouse_tools.h"
#include "app/run/run_lists.h"
#include "app/run/run_sync.h"
#include "app/run/sim_plugin_run.h"
#include "app/shell/embedded_resources.h"
#include "app/shell/message_file.h"
#include "app/shell/progress.h"
#include "app/shell/run_state.h"
#include "app/shell/settings_dialog_state.h"
#include "app/shell/shell_state.h"
#include "app/shell/sounds.h"
#include "app/shell/system_information.h"
#include "app/start/main_window.h"
#include "app/wiring/app_services.h"
#include "nc/nc_state.h"
#include "platform/shared_memory.h"
#include "platform/ui/menu.h"
#include "platform/ui/sound.h"
#include "settings/controller/controller_reader.h"
#include "settings/controller/controller_tables.h"
#include "settings/ini/startup_settings.h"
#include "settings/machine/machine_reader.h"
#include "settings/plugins/plugin_host.h"
#include "settings/services/settings_state.h"
#include "settings/services/shell_services.h"
#include "settings/tools/tool_table.h"
#include "settings/tools/tool_table_reader.h"
#include "view/view_state.h"
#include "work/cut_workers.h"
#include "work/reference_model.h"
#include "work/run_shared.h"
#include "work/work_model.h"
#include "work/work_state.h"

namespace korvel {

namespace {

// The run-state block shared with synchronised copies or a partner program.
SharedMemoryMapping gRunStateShare;

// Not among the resets of ResetAllSubsystems: it lives from start to shutdown. ShutdownKorvel
// clears ownLayer, so a second shutdown does not stop the layer again.
struct StartState {
  bool ownLayer = false;
  int desktopCompositionCapable = 0;
  int desktopCompositionOn = 0;
};
StartState gStart;

// StartKorvel calls this before it looks at the refusal, so a refused command line still gets its
// problems printed.
void ReportProblems() {
  for (const std::string& p : gCommandLineBatch.problems)
    std::fprintf(stderr, "korvel: %s\n", p.c_str());
}

// A variable that is set but empty counts as no display, just like one that is missing.
bool DisplayAvailable() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

// A block that cannot be opened costs a message, not the start: the return comes before
// AttachRunSync, and the program goes on without a shared block.
void OpenRunStateShare() {
  int mode = gSyncSettings.syncMode;
  if (mode != 1 && mode != 2) return;
  std::string error;
  std::size_t size = mode == 1 ? kSyncStatusBlockSize : 120;
  if (!gRunStateShare.Open(gSyncSettings.syncShareName, size, &error)) {
    std::fprintf(stderr, "korvel: %s\n", error.c_str());
    return;
  }
  // The synchronised copies start from a clean block; a partner program's
  // block keeps what the partner wrote.
  if (mode == 1) std::memset(gRunStateShare.data(), 0, size);
  std::string problem;
  AttachRunSync(gRunStateShare.data(), gRunStateShare.size(), &problem);
  if (!problem.empty()) std::fprintf(stderr, "korvel: %s\n", problem.c_str());
}

// A missing or unreadable menu resource costs the entries, not the start: the window is then given
// a freshly created menu.
MenuHandle LoadMainMenu() {
  const EmbeddedResource* r = FindEmbeddedResource("menu109");
  if (!r) return CreateMenu();
  std::string error;
  MenuHandle menu = LoadMenuFromText(r->Text(), &error);
  if (!menu) {
    std::fprintf(stderr, "korvel: menu 109: %s\n", error.c_str());
    return CreateMenu();
  }
  return menu;
}

}  // namespace

// Has to run before InstallAllServices: a later reset, such as ResetPanelHooks inside
// ResetShellState, could wipe what an install had set up.
void ResetAllSubsystems() {
  ResetSettingsState();
  ResetWorkState();
  ResetNcState();
  ResetViewState();
  ResetShellState();
  ResetMouseTools();
  ResetRunState();
  ResetRunLists();
  ResetSimPluginRun();
  ResetPrintState();
  ResetCommandLine();
  ResetBatchThread();
  ResetMessageFile();
  ResetEditorLink();
  shell::ResetProgress();
  ResetSettingsDialogState();
  ResetWorkDialogSettings();
}

bool PlacementAccepted(const std::vector<Rect>& screens, int x, int y, int width, int height) {
  if (width <= 0 || height <= 0) return false;
  // Widened before adding, because the values come from the command line or the saved state and an
  // int sum near the limit would overflow.
  if (static_cast<long long>(x) + width <= 0 || static_cast<long long>(y) + height <= 0)
    return false;
  // On one screen the window may hang over the edge but not be larger than the screen: on 1920 x
  // 1080, x = 1000 with width 1200 passes, while width 2000 is refused. With no screen at all both
  // sizes are 0, so every positive width is refused.
  if (screens.size() <= 1) {
    int sw = screens.empty() ? 0 : screens[0].Width();
    int sh = screens.empty() ? 0 : screens[0].Height();
    return !(sw < x || sw < width || sh < y || sh < height);
  }
  // Several screens: any place that shows part of the window on one of
  // them; a window off every screen could never be reached.
  for (const Rect& s : screens) {
    // Intersects the window with this screen; touching edges do not count. For x = 1920 and width
    // 800, a screen from 0 to 1920 gives left = right = 1920 and fails, while its neighbour from
    // 1920 to 3840 gives 1920 to 2720 and passes if the heights overlap too.
    long long left = std::max<long long>(x, s.left), top = std::max<long long>(y, s.top);
    long long right = std::min<long long>(static_cast<long long>(x) + width, s.right);
    long long bottom = std::min<long long>(static_cast<long long>(y) + height, s.bottom);
    if (right > left && bottom > top) return true;
  }
  return false;
}

bool RunsWithoutWindows() {
  // A macro may show the window again; only the command line's own run
  // is sure to be seen by nobody.
  return gCommandLineBatch.batchErrorExit != 0 && gShellShared.noDisplayMode != 0 &&
         gCommandLineBatch.macroGiven == 0;
}

// Only -1 passes through from the batch side: (-1, 0) gives -1, but (3, 0) gives 0, and
// ShutdownKorvel then asks BatchFailureCode.
int ProcessExitCode(int batchExitCode, int quitCode) {
  return batchExitCode == -1 ? -1 : quitCode;
}

bool ChooseOffscreen(bool displayAvailable, bool silentBatch) {
  return !displayAvailable || silentBatch;
}

int CreateMainWindow(int showCommand) {
  const CommandLineSettings& c = gCommandLineSettings;
  const SavedWindowState& s = gSavedWindowState;
  // A commanded placement replaces the saved one as a whole. If it is refused the saved one is not
  // tried: the window keeps the default placement of MainWindowOptions and the caller's show
  // command.
  bool asked = s.display != 0 || c.windowPlacementGiven;
  int x = c.windowPlacementGiven ? c.windowX : s.x;
  int y = c.windowPlacementGiven ? c.windowY : s.y;
  int w = c.windowPlacementGiven ? c.windowWidth : s.wide;
  int h = c.windowPlacementGiven ? c.windowHeight : s.height;
  bool accepted = asked && PlacementAccepted(ScreenRects(), x, y, w, h);

  MainWindowOptions o;
  o.proc = &MainWndProc;
  o.className = gShellWindows.mainWindowClassName;
  o.menu = LoadMainMenu();
  o.acceptFiles = true;
  if (const EmbeddedResource* icon = FindEmbeddedResource("icon107")) {
    o.iconData = icon->data;
    o.iconSize = icon->size;
  }
  int show = showCommand;
  if (accepted) {
    o.x = x;
    o.y = y;
    o.width = w;
    o.height = h;
    show = s.show;
  }
  // Comes last so that it overrides both the caller's show command and the saved one. The window
  // is still created, as messages and timers need it.
  if (gShellShared.noDisplayMode) show = kSwMinimize;
  WindowHandle window = CreateMainFrame(o);
  if (!window) return 0;
  ShowWindow(window, show);
  UpdateWindow(window);
  return 1;
}

WindowHandle StartKorvel(const StartOptions& options) {
  ResetAllSubsystems();
  InstallAllServices();
  ClearQuitMessage();
  if (options.argc > 0 && options.argv && options.argv[0])
    gCommandLineSettings.programName = options.argv[0];
  else
    gCommandLineSettings.programName = options.programName;

  OpenMessageFile(std::string(DirectoryOf(gCommandLineSettings.programName)));
  LoadPlugins();
  // The system's own wheel messages; there is no wheel driver window here.
  gWheelSupport = WheelSupport{};
  std::string commandLine = options.commandLine;
  if (commandLine.empty() && options.useArgv)
    commandLine = JoinArguments(options.argc, options.argv);
  ParseCommandLine(commandLine);
  ReportProblems();
  // A script must not get a run on a guessed reading of its switches.
  if (gCommandLineBatch.refused) return nullptr;

  gShellRunState.withoutDisplay = 0;
  // A layer that already runs belongs to the caller: ownLayer is not set here, and ShutdownKorvel
  // leaves that layer standing.
  if (!WindowLayerStarted()) {
    // Offscreen and without windows are separate choices: a silent batch run with a macro goes
    // offscreen, yet RunsWithoutWindows is false for it because the macro may show the window.
    bool offscreen = ChooseOffscreen(DisplayAvailable(), gCommandLineBatch.batchErrorExit != 0);
    gStart.ownLayer =
        StartWindowLayer(options.argc, options.argv, offscreen, RunsWithoutWindows()) == 1;
    gShellRunState.withoutDisplay = gStart.ownLayer && offscreen ? 1 : 0;
  }

  ProcessorInfo cpu = GetProcessorInfo();
  gShellShared.processorCount = cpu.count;
  SetMainThreadIdealProcessor(gCommandLineBatch.processorIndex, cpu.count);

  ReadStartupSettings();
  // The basic model given at the start has the same home as one chosen
  // later, so that every command and key reads the same path.
  gBasicModelPath = gCommandLineSettings.basicModelPath;
  // The title is the bare file name, cut to 63 characters. Both separators count, so
  // models/base.stl and models\base.stl each give base.stl; a path without one is taken whole.
  if (!gBasicModelPath.empty()) {
    const std::size_t slash = gBasicModelPath.find_last_of("/\\");
    gShellFiles.basicModelTitle =
        (slash == std::string::npos ? gBasicModelPath : gBasicModelPath.substr(slash + 1))
            .substr(0, 63);
  }
  ReadToolTable();
  ReadControllerTable();
  // Packs the three components with the first in the lowest byte: 255, 128, 0 gives 0x0080FF. The
  // masks keep an out-of-range value from spilling into its neighbour; 256 becomes 0.
  const std::int32_t* name = gControllerSettings.nameBackColor;
  RenewControllerNameBrush((static_cast<std::uint32_t>(name[0]) & 0xFF) |
                           (static_cast<std::uint32_t>(name[1]) & 0xFF) << 8 |
                           (static_cast<std::uint32_t>(name[2]) & 0xFF) << 16);
  ReadMachineTable();
  LoadSounds();
  CheckDesktopComposition(gOsVersion.code, &gStart.desktopCompositionCapable,
                          &gStart.desktopCompositionOn);
  AllocateCutThreadBuffers();
  gStrokeBuffers.flags.assign(kStrokeCapacity, 0);
  gStrokeBuffers.flags[0] = 1;
  gStrokeBuffers.points.assign(static_cast<std::size_t>(kStrokeCapacity) * 3, 0.0f);
  OpenRunStateShare();

  if (gCommandLineBatch.batchPending) CreateBatchThread();

  // CreateMainWindow takes the class name from gShellWindows, so it must be loaded first.
  gShellWindows.mainWindowClassName = LoadResourceString(109, 11);
  if (!CreateMainWindow(options.showCommand)) return nullptr;
  if (const EmbeddedResource* r = FindEmbeddedResource("accel109")) {
    std::string error;
    if (!LoadAcceleratorsFromText(r->Text(), &gShellWindows.accelerators, &error))
      std::fprintf(stderr, "korvel: accelerators 109: %s\n", error.c_str());
  }
  return gShellWindows.mainWindow;
}

int RunKorvelLoop() {
  return RunMessageLoop(&gShellWindows.accelerators);
}

int ShutdownKorvel(int quitCode) {
  // The window goes first, while the arrays and buffers released below still exist, because its
  // procedure can still be called during the destruction.
  if (gShellWindows.mainWindow) DestroyWindow(gShellWindows.mainWindow);
  // AttachRunSync was given the address of the mapping, so the run has to let go of it before
  // Close takes the memory away.
  DetachRunSync();
  gRunStateShare.Close();
  FreeCutThreadBuffers();
  FreeCtlReplaceTable();
  FreeToolTable();
  FreeWorkArrays();
  FreeBasicModelGrid();
  gStrokeBuffers = StrokeBuffers{};
  UnloadThemeApi();
  FreeSounds();
  FreeNcProgramImage();
  EndBatchThread();
  EndDropMacroThread();
  UnloadPlugins();
  int code = ProcessExitCode(gShellRunState.batchExitCode.load(), quitCode);
  // A batch run that failed never reports success to its caller.
  if (code == 0) code = BatchFailureCode();
  if (gStart.ownLayer) {
    // Offscreen the toolkit's teardown would read the whole font
    // configuration only to free it; the process end frees it for nothing.
    StopWindowLayer(gShellRunState.withoutDisplay != 0);
    gStart.ownLayer = false;
  }
  return code;
}

int RunKorvel(int argc, char** argv) {
  StartOptions o;
  o.argc = argc;
  o.argv = argv;
  // Shutdown also follows a failed start, since StartKorvel can give up with the layer, the share
  // and the buffers already open. Its exit code is dropped here; a refused command line answers
  // with its own code.
  if (!StartKorvel(o)) {
    ShutdownKorvel(0);
    return gCommandLineBatch.refused ? kBatchCommandLine : 0;
  }
  return ShutdownKorvel(RunKorvelLoop());
}

}  // namespace korvel
