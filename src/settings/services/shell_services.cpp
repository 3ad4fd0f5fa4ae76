/*
 * Forwards what settings and work ask of the application shell through the function pointers in
 * gShellHooks, so the callers need no direct tie to the shell. Each wrapper tests its pointer and
 * passes its arguments on; when the pointer is empty, a request does nothing and a question
 * returns a fixed answer. The pointers are read at every call, so a hook filled later takes effect
 * from the next call. FormatDouble uses no hook.
 */
#include "settings/services/shell_services.h"

#include <cstdio>

namespace korvel {

ShellHooks gShellHooks;
ShellShared gShellShared;
CommandLineSettings gCommandLineSettings;

int ShowMessageBox(WindowHandle owner, const char* text, const char* caption, unsigned style) {
  if (gShellHooks.messageBox) return gShellHooks.messageBox(owner, text, caption, style);
  // With no shell, a yes/no question is answered No and other styles OK, so nothing that needs a
  // Yes goes ahead unattended.
  return (style & kMbYesNo) == kMbYesNo ? kIdNo : kIdOk;
}

void BeginProgress(WindowHandle owner, int sourceKind, std::int64_t count, const char* path,
                   const char* captionJa, const char* captionEn) {
  if (gShellHooks.beginProgress)
    gShellHooks.beginProgress(owner, sourceKind, count, path, captionJa, captionEn);
}

void AddMainProgress(std::int64_t n) {
  if (gShellHooks.addMainProgress) gShellHooks.addMainProgress(n);
}

void StepProgressCount() {
  if (gShellHooks.stepProgressCount) gShellHooks.stepProgressCount();
}

void UpdateProgress(int force) {
  if (gShellHooks.updateProgress) gShellHooks.updateProgress(force);
}

void HideProgress() {
  if (gShellHooks.hideProgress) gShellHooks.hideProgress();
}

void PumpMessagesDuringWork() {
  if (gShellHooks.pumpMessagesDuringWork) gShellHooks.pumpMessagesDuringWork();
}

void PlayNamedSound(const char* name, int loop) {
  if (gShellHooks.playSound) gShellHooks.playSound(name, loop);
}

void StopSound() {
  if (gShellHooks.stopSound) gShellHooks.stopSound();
}

void UpdateMainWindowTitle() {
  if (gShellHooks.updateMainWindowTitle) gShellHooks.updateMainWindowTitle();
}

void InsertMenuItemAt(WindowHandle mainWindow, MenuHandle menu, int topMenuIndex, int position,
                      int commandId, const char* text, int grayed) {
  if (gShellHooks.insertMenuItem)
    gShellHooks.insertMenuItem(mainWindow, menu, topMenuIndex, position, commandId, text, grayed);
}

void SetKeyboardFocus(WindowHandle window) {
  if (gShellHooks.setKeyboardFocus) gShellHooks.setKeyboardFocus(window);
}

int IsRunActive() {
  return gShellHooks.isRunActive ? gShellHooks.isRunActive() : 0;
}

int GetWorkState() {
  return gShellHooks.workState ? gShellHooks.workState() : 0;
}

void PaintToolDisplayDialog() {
  if (gShellHooks.paintToolDisplayDialog) gShellHooks.paintToolDisplayDialog();
}

void RenewControllerNameBrush(std::uint32_t colour) {
  if (gShellHooks.renewControllerNameBrush) gShellHooks.renewControllerNameBrush(colour);
}

void RepaintMainWindow() {
  if (gShellHooks.repaintMainWindow) gShellHooks.repaintMainWindow();
}

void EnableMenuCommand(int commandId) {
  if (gShellHooks.enableMenuCommand) gShellHooks.enableMenuCommand(commandId);
}

void ShowGrinderCursor() {
  if (gShellHooks.showGrinderCursor) gShellHooks.showGrinderCursor();
}

int IsWindowIconic(WindowHandle window) {
  return gShellHooks.isWindowIconic ? gShellHooks.isWindowIconic(window) : 0;
}

// The null test comes before the hook call, and a 0 from it leaves out unwritten; test the result
// before reading the placement.
int GetWindowPlacement(WindowHandle window, WindowPlacement* out) {
  if (!gShellHooks.getWindowPlacement || !out) return 0;
  return gShellHooks.getWindowPlacement(window, out);
}

int MonitorCount() {
  return gShellHooks.monitorCount ? gShellHooks.monitorCount() : 1;
}

int FormatDouble(char* buf, int size, const char* format, double value) {
  if (!buf || size <= 0) return 0;
  int n = std::snprintf(buf, static_cast<std::size_t>(size), format, value);
  // A negative count is a formatting error; buf is made an empty string so the caller still gets
  // terminated text.
  if (n < 0) {
    buf[0] = '\0';
    return 0;
  }
  // snprintf returns the length the whole text needs, not what fitted: 12.345 with "%.3f" and size
  // 4 leaves "12." in buf and n = 6, so the result is 3.
  return n < size ? n : size - 1;
}

// gShellHooks is left filled. The whole-struct assignment works because SharedFlag copies by
// value; a bare std::atomic member would make ShellShared non-assignable.
void ResetShellServices() {
  gShellShared = ShellShared{};
  gCommandLineSettings = CommandLineSettings{};
}

}  // namespace korvel
