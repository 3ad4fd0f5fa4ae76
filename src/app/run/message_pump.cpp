#include "app/run/message_pump.h"

#include <cstdint>

#include "app/run/sim_plugin_run.h"
#include "app/shell/command_ids.h"
#include "app/shell/shell_state.h"
#include "platform/ui/window.h"
#include "settings/ini/define_settings.h"
#include "settings/ini/startup_settings.h"

namespace korvel {

namespace {

// What may run inside a long handler: nothing that closes the window, which
// must outlive the handler; those wait in the queue until it has returned.
bool MayRunInsideWork(const Message& m) {
  if (gSimPluginRun.active) return MayRunInsidePluginRun(m);
  switch (m.message) {
    case kWmClose:
    case kWmDestroy:
    case kWmUser:
      return false;
    case kWmCommand:
      return LoWord(m.wParam) != IDM_EXIT;
    case kWmSysCommand:
      return (m.wParam & 0xFFF0) != kScClose;
    default:
      return true;
  }
}

}  // namespace

}  // namespace korvel

namespace korvel::shell {

void PumpMessagesDuringWork() {
  ShellRunState& run = gShellRunState;
  std::int64_t now = ShellClockMs();
  if (static_cast<std::uint64_t>(now - run.lastPumpTime) <= 3000u) return;
  Message m;
  if (PeekMessage(&m, &MayRunInsideWork)) {
    // Timer ticks come again by themselves; with the old input method a
    // message is taken out only so that it cannot pile up.
    bool dispatch =
        m.message != kWmTimer && gOsVersion.build >= 19041 && gDefineSettings.imeVersionNew;
    if (gSimPluginRun.active && m.message == kWmKeyDown) {
      // The only key a plug-in run takes out: the abort key.
      gSimPluginRun.abortRequested = 1;
    } else if (dispatch) {
      ++run.handlerDepth;
      DispatchMessage(m);
      --run.handlerDepth;
    }
  }
  run.lastPumpTime = now;
}

}  // namespace korvel::shell
