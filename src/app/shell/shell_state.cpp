#include "app/shell/shell_state.h"

#include <chrono>

#include "app/commands/work_edit_commands.h"
#include "app/panels/info_panel_buttons.h"
#include "app/panels/panel_hooks.h"
#include "app/panels/tool_window.h"

namespace korvel {

ShellWindows gShellWindows;
ShellLayout gShellLayout;
ShellBackBuffer gShellBackBuffer;
ShellRunState gShellRunState;
MacroState gMacroState;
ShellFiles gShellFiles;
StrokeBuffers gStrokeBuffers;
WheelSupport gWheelSupport;

namespace {

std::int64_t SteadyMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::int64_t (*gClock)() = &SteadyMs;

}  // namespace

std::int64_t ShellClockMs() {
  return gClock();
}

void SetShellClock(std::int64_t (*clock)()) {
  gClock = clock ? clock : &SteadyMs;
}

void ResetShellState() {
  gShellWindows = ShellWindows{};
  gShellLayout = ShellLayout{};
  gShellBackBuffer = ShellBackBuffer{};
  ShellRunState& r = gShellRunState;
  r.workerOperationActive = 0;
  r.batchExitCode = 0;
  r.resizeSettlePending = 0;
  r.lastResizeTick = 0;
  r.viewRedrawRequest = r.infoPanelRedrawRequest = 0;
  r.messagePumpEnabled = 0;
  r.lastPumpTime = 0;
  r.handlerDepth = 0;
  r.wheelSettlePending = r.viewDragActive = 0;
  gMacroState = MacroState{};
  gShellFiles = ShellFiles{};
  gStrokeBuffers = StrokeBuffers{};
  gWheelSupport = WheelSupport{};
  ResetWorkEditCommands();
  ResetInfoPanelButtons();
  ResetToolWindow();
  ResetPanelHooks();
}

}  // namespace korvel
