/*
 * Joins the lower subsystems' hook tables to the shell. The adapters guard against null text,
 * absent windows and negative counts, and turn the shell's results into the plain types the hooks
 * return. One installer stores them, runs the view, NC, run, work-edit, mouse and editor-link
 * installers on the way, and links the panels and the keyboard to the editors. The hooks read the
 * shell's globals when called, not when installed.
 */
#include "app/wiring/shell_hooks.h"

#include "app/automation/editor_link.h"
#include "app/automation/log_file.h"
#include "app/commands/nc_commands.h"
#include "app/commands/work_edit_commands.h"
#include "app/input/keyboard.h"
#include "app/input/line_search.h"
#include "app/input/mouse_tools.h"
#include "app/panels/info_panel_buttons.h"
#include "app/panels/panel_hooks.h"
#include "app/panels/tool_window.h"
#include "app/run/message_pump.h"
#include "app/run/run_end.h"
#include "app/run/run_services.h"
#include "app/run/sim_plugin_run.h"
#include "app/shell/command_ids.h"
#include "app/shell/desktop_open.h"
#include "app/shell/panel_texts.h"
#include "app/shell/progress.h"
#include "app/shell/shell_state.h"
#include "app/shell/sounds.h"
#include "app/shell/title.h"
#include "app/wiring/nc_wiring.h"
#include "app/wiring/run_wiring.h"
#include "app/wiring/view_wiring.h"
#include "nc/interpreter_state.h"
#include "nc/motion_producer.h"
#include "nc/nc_services.h"
#include "nc/nurbs.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_box.h"
#include "settings/ini/define_settings.h"
#include "settings/ini/startup_settings.h"
#include "settings/services/shell_services.h"
#include "view/gdi_resources.h"
#include "view/info_panel.h"
#include "view/mouse_navigation.h"
#include "work/work_model.h"

namespace korvel {

namespace {

// The run's NURBS moves step over the curve the parser read, in the span
// range its total length uses.
int NurbsSpanRange(int* first, int* last) {
  const NurbsCurve& c = gNurbsCurve;
  // The range starts at order - 1 because the first full span of the basis begins there. Order 4
  // with 7 points gives spans 3 to 6. A curve without enough points returns 0 and leaves both
  // outputs as they were.
  if (!c.allocated || c.pointCount < c.order || c.order < 1) return 0;
  *first = c.order - 1;
  *last = c.pointCount - 1;
  return 1;
}

void NurbsSpanKnots(int span, double* start, double* end) {
  const NurbsCurve& c = gNurbsCurve;
  // A span needs its own knot and the next one, so with 11 knots the last span accepted is 9;
  // outside the range both ends become 0, an interval without length. The sign test must stay: -1
  // cast to size_t and increased by one wraps to 0, which would pass the size test.
  const bool inside = span >= 0 && static_cast<std::size_t>(span) + 1 < c.knots.size();
  *start = inside ? c.knots[span] : 0;
  *end = inside ? c.knots[span + 1] : 0;
}

void NurbsPointAsTarget(int span, double u) {
  const NurbsCurve& c = gNurbsCurve;
  // The current move's block end is handed over as the place for the result, which is why the hook
  // returns nothing.
  EvaluateNurbsPoint(c.order, u, c.knots.data(), span, gCurrentMove.blockEnd);
}

int HookMessageBox(WindowHandle owner, const char* text, const char* caption, unsigned style) {
  // Nobody answers a box in an unattended run: what it says goes to the log.
  if (UnattendedRun()) {
    ReportEditFailure(owner, text ? text : "", caption ? caption : "");
    // The caller still gets a reply, chosen from the style alone, so code that branches on the
    // answer carries on without a user.
    return DefaultMessageBoxAnswer(style);
  }
  return MessageBox(owner, text, caption, style);
}

void HookBeginProgress(WindowHandle owner, int kind, std::int64_t count, const char* path,
                       const char* ja, const char* en) {
  // A negative count starts the bar at a total of 0; cast directly, -1 would become
  // 18446744073709551615.
  shell::BeginProgress(owner, kind, count > 0 ? static_cast<std::uint64_t>(count) : 0, path, ja,
                       en);
}

void HookAddMainProgress(std::int64_t n) {
  if (n > 0) shell::AddMainProgress(static_cast<std::uint64_t>(n));
}

void HookPlaySound(const char* name, int loop) {
  if (name) PlayShellSound(name, loop != 0);
}

void HookTitle() {
  if (gShellWindows.mainWindow) UpdateMainWindowTitle(gShellWindows.mainWindow);
}

void HookInsertMenuItem(WindowHandle window, korvel::MenuHandle menu, int top, int position, int id,
                        const char* text, int grayed) {
  // The top index picks the drop-down on the menu bar, and the position counts inside that
  // drop-down. An index that has no drop-down leaves the menu unchanged.
  MenuHandle drop = GetSubMenu(menu, top);
  if (!drop) return;
  InsertMenuItem(drop, position, grayed ? kMfGrayed : kMfEnabled, static_cast<unsigned>(id), text);
  DrawMenuBar(window);
}

void HookSetFocus(WindowHandle window) {
  SetFocus(window);
}

int HookRunActive() {
  // The conditional applies to the whole chain of ORs, so a paused run counts as active even when
  // the cutting mode says no run. The worker's flag is atomic, hence the explicit load.
  return gCuttingMode > kNoRun || gRunPaused || gShellRunState.workerOperationActive.load() ? 1 : 0;
}

void HookPaintToolDisplay() {
  // The paint message goes straight to the tool display, without marking any area invalid as
  // HookRepaint does.
  if (gShellWindows.toolDisplayWindow) SendMessage(gShellWindows.toolDisplayWindow, kWmPaint, 0, 0);
}

void HookControllerBrush(std::uint32_t colour) {
  // Only the colour is stored here; no brush is created.
  gShellFiles.controllerNameColour = colour;
}

void HookRepaint() {
  WindowHandle w = gShellWindows.mainWindow;
  if (!w) return;
  InvalidateRect(w, nullptr, true);
  // Invalidating only marks the window; the update asks for the paint now, so a busy caller need
  // not get back to the message loop first.
  UpdateWindow(w);
}

int HookIconic(WindowHandle w) {
  return IsIconic(w) ? 1 : 0;
}

int HookPlacement(WindowHandle w, WindowPlacement* out) {
  Rect frame;
  int state = 0;
  // The placement is collected in locals first, so on failure the caller's record keeps what it
  // held.
  if (!GetNormalPlacement(w, &frame, &state)) return 0;
  out->showState = state;
  out->left = frame.left;
  out->top = frame.top;
  out->right = frame.right;
  out->bottom = frame.bottom;
  return 1;
}

int HookMonitors() {
  return ScreenCount();
}

void HookEnableMenuCommand(int commandId) {
  if (gShellWindows.mainMenu)
    EnableMenuItem(gShellWindows.mainMenu, static_cast<unsigned>(commandId),
                   kMfByCommand | kMfEnabled);
}

// The grinder's working cursor is the one of its mouse mode.
constexpr int kGrinderCursor = 241;

int HookWriteRunLogMessage(const char* text) {
  // The result tells the caller whether the text was passed to the log: 0 when no log is open or
  // the text is null.
  if (!LogFile() || !text) return 0;
  WriteLogLine(text);
  AppendLogText("\n");
  return 1;
}

}  // namespace

void InstallAppServices() {
  InstallViewPresentation();
  ShellHooks& h = gShellHooks;
  h.messageBox = &HookMessageBox;
  h.beginProgress = &HookBeginProgress;
  h.addMainProgress = &HookAddMainProgress;
  h.stepProgressCount = [] { shell::StepProgressCount(); };
  h.updateProgress = [](int force) { shell::UpdateProgress(force); };
  h.hideProgress = [] { shell::HideProgress(); };
  h.pumpMessagesDuringWork = [] { shell::PumpMessagesDuringWork(); };
  h.playSound = &HookPlaySound;
  h.stopSound = [] { StopShellSound(); };
  h.updateMainWindowTitle = &HookTitle;
  h.insertMenuItem = &HookInsertMenuItem;
  h.setKeyboardFocus = &HookSetFocus;
  h.isRunActive = &HookRunActive;
  h.paintToolDisplayDialog = &HookPaintToolDisplay;
  h.renewControllerNameBrush = &HookControllerBrush;
  h.repaintMainWindow = &HookRepaint;
  h.isWindowIconic = &HookIconic;
  h.getWindowPlacement = &HookPlacement;
  h.monitorCount = &HookMonitors;
  h.openWithShell = [](WindowHandle owner, const char* path) {
    if (path) shell::OpenWithDesktop(owner, path);
  };
  h.enableMenuCommand = &HookEnableMenuCommand;
  h.showGrinderCursor = [] { SetCursorHandle(kGrinderCursor); };
  h.writeRunLogMessage = &HookWriteRunLogMessage;
  InstallNcWiring();
  gInfoPanelHooks.fieldDrawn = &NotePanelField;
  RunNurbsHooks& nurbs = gRunNurbsHooks;
  // The run asks for a span by number and never sees the knot vector; these adapters supply it
  // from the global curve. NurbsSpanLength needs no adapter and also serves the view's table.
  nurbs.spanRange = &NurbsSpanRange;
  nurbs.spanKnots = &NurbsSpanKnots;
  nurbs.spanLength = &NurbsSpanLength;
  nurbs.evaluatePoint = &NurbsPointAsTarget;
  nurbs.freeBuffers = &FreeNurbsBuffers;
  // InstallNcWiring fills other slots of this same table but not this one.
  gNcServiceHooks.restartProcessStatistics = [](int firstTool) {
    RestartProcessRecords(firstTool);
  };
  InstallRunServices();
  InstallWorkEditServices();
  InstallMouseToolServices();
  InstallToolWindowServices();
  gMouseToolHooks.panelPress = &InfoPanelPress;
  gMouseToolHooks.endJog = &InfoPanelRelease;
  gMouseToolHooks.ncLineSearch = &SearchNcLineFromWork;
  gPanelHooks.pickPointOnWork = &PickPointOnWork;
  gPanelHooks.launchEditor = [](WindowHandle owner, const char* program, const char* path) {
    // Null arguments become empty strings before the call, because a std::string must not be built
    // from a null pointer.
    LaunchEditor(owner, program ? program : "", path ? path : "");
  };
  gPanelHooks.editorJumpToLine = [](int kind, int line, long byteOffset) {
    // Only an editor the link has found follows the search.
    if (gEditorLink.editorLinked) EditorJumpToLine(kind, line, static_cast<int>(byteOffset));
  };
  gKeyboardHooks.launchEditor = [](WindowHandle owner, int kind, const std::string& path) {
    const EditorSettings& e = gEditorSettings;
    // The settings file opens where the desktop opens it; the others in
    // the editor the settings name for them.
    if (kind == kEditIni) return (void)shell::OpenTextWithDesktop(owner, path);
    // The kinds are tested in turn, and one that matches none of the four named here falls through
    // to execProgram. The settings are read at each launch, so a changed editor applies to the
    // next file opened.
    const std::string& program = kind == kEditToolTable    ? e.ttlEditor
                                 : kind == kEditController ? e.ctlEditor
                                 : kind == kEditMachine    ? e.mtlEditor
                                 : kind == kEditDefinition ? e.defEditor
                                                           : e.execProgram;
    LaunchEditor(owner, program, path);
  };
  InstallEditorLinkServices();
  SetNcEditorOpener(&OpenNcInEditor);
}

}  // namespace korvel
