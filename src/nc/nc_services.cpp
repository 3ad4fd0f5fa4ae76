/*
 * Forwards requests of the NC code to functions installed in gNcServiceHooks, so that code needs
 * no direct link to the editor or progress display. With a hook unset, notifications do nothing
 * and queries give a fallback answer.
 */
#include "nc/nc_services.h"

#include "settings/services/shell_services.h"
#include "settings/tools/tool_table.h"

namespace korvel {

NcServiceHooks gNcServiceHooks;

void EditorMoveCursor(int line) {
  if (gNcServiceHooks.editorMoveCursor) gNcServiceHooks.editorMoveCursor(line);
}

void EditorJumpToLine(int line) {
  if (gNcServiceHooks.editorJumpToLine) gNcServiceHooks.editorJumpToLine(line);
}

void BeginSubprogramProgress(const char* name, std::int64_t size) {
  if (gNcServiceHooks.beginSubprogramProgress) gNcServiceHooks.beginSubprogramProgress(name, size);
}

void AddSubprogramProgress(std::int64_t n) {
  if (gNcServiceHooks.addSubprogramProgress) gNcServiceHooks.addSubprogramProgress(n);
}

void HideSubprogramProgress() {
  if (gNcServiceHooks.hideSubprogramProgress) gNcServiceHooks.hideSubprogramProgress();
}

bool ReaderPluginSelected() {
  // An unset hook counts as no plug-in selected.
  return gNcServiceHooks.readerPluginSelected && gNcServiceHooks.readerPluginSelected() != 0;
}

void DefineToolFromBlock(const char* blockText) {
  if (gNcServiceHooks.defineToolFromBlock) gNcServiceHooks.defineToolFromBlock(blockText);
}

double ActiveToolDiameter() {
  // The hook takes precedence over the tool table. Without it, IsSlot guards the array index, and
  // a tool number outside the table gives 0.
  if (gNcServiceHooks.activeToolDiameter) return gNcServiceHooks.activeToolDiameter();
  return gToolTable.IsSlot(gCurrentToolNumber) ? gToolTable.tools[gCurrentToolNumber].D : 0.0;
}

double ActiveToolLength() {
  if (gNcServiceHooks.activeToolLength) return gNcServiceHooks.activeToolLength();
  // Same order of sources as the diameter, here with the table's h value.
  return gToolTable.IsSlot(gCurrentToolNumber) ? gToolTable.tools[gCurrentToolNumber].h : 0.0;
}

void OpenWithShell(const char* path) {
  // This one uses the shell's hooks, not gNcServiceHooks, and ignores a null path.
  if (gShellHooks.openWithShell && path) gShellHooks.openWithShell(gShellShared.mainWindow, path);
}

}  // namespace korvel
