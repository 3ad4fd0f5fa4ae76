/*
 * Defines the shell's global state records, the replaceable millisecond clock and the placing of
 * the two side panels.
 */
#include "app/shell/shell_state.h"

#include <chrono>

#include "app/shell/run_state.h"
#include "settings/services/shell_services.h"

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

// Counts from an arbitrary start, so only differences between two readings mean anything; changes
// of the system time do not affect it.
std::int64_t SteadyMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::int64_t (*gClock)() = &SteadyMs;

}  // namespace

bool NobodyAtScreen() {
  return gRunState.silentMode != 0 || gShellShared.noDisplayMode != 0 ||
         gShellRunState.withoutDisplay.load() != 0;
}

std::int64_t ShellClockMs() {
  return gClock();
}

// A null clock brings back the steady one. The pointer is not atomic, so set it while no other
// thread reads the clock.
void SetShellClock(std::int64_t (*clock)()) {
  gClock = clock ? clock : &SteadyMs;
}

// Both panels end above the status bar, the tool display left of the command menu. With right
// 1000, offsets 0, border 4 and widths 100 and 200, menuX is 896 and toolX 696.
void SidePanelPositions(int right, int bottom, int* menuX, int* menuY, int* toolX, int* toolY) {
  const ShellLayout& l = gShellLayout;
  int w = l.borderWidth, s = l.statusBarHeight;
  *menuX = right + l.frameOffset1 - l.commandMenuWidth - w;
  *menuY = bottom + l.frameOffset1 - l.commandMenuHeight - w - s;
  *toolX = right + l.frameOffset2 - l.toolDisplayWidth - l.commandMenuWidth - w;
  *toolY = bottom + l.frameOffset1 - l.toolDisplayHeight - w - s;
}

}  // namespace korvel
