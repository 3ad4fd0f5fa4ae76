/*
 * Wires the services of the layers together and puts the shell's shared state back to its start
 * values. StartKorvel needs both, the reset before the installation.
 */
#include "app/wiring/app_services.h"

#include "app/commands/work_edit_commands.h"
#include "app/panels/info_panel_buttons.h"
#include "app/panels/panel_hooks.h"
#include "app/panels/tool_window.h"
#include "app/shell/panel_texts.h"
#include "app/shell/shell_state.h"
#include "app/wiring/shell_hooks.h"
#include "nc/nc_state.h"
#include "settings/services/settings_state.h"
#include "view/view_state.h"
#include "work/work_state.h"

namespace korvel {

void InstallAllServices() {
  InstallSettingsServices();
  InstallWorkServices();
  InstallNcServices();
  InstallViewServices();
  InstallAppServices();
}

void ResetShellState() {
  gShellWindows = ShellWindows{};
  gShellLayout = ShellLayout{};
  gShellBackBuffer = ShellBackBuffer{};
  // Set field by field because batchExitCode is atomic and the struct cannot simply be assigned
  // afresh, so a new field needs its own line here. withoutDisplay is left out; StartKorvel sets
  // it itself.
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
  r.syncWaitActive = r.syncWaitShown = r.syncWaitAbort = 0;
  gMacroState = MacroState{};
  gShellFiles = ShellFiles{};
  gStrokeBuffers = StrokeBuffers{};
  gWheelSupport = WheelSupport{};
  gPanelTexts = PanelTexts{};
  ResetWorkEditCommands();
  ResetInfoPanelButtons();
  ResetToolWindow();
  ResetPanelHooks();
}

}  // namespace korvel
