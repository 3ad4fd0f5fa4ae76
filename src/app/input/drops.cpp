/*
 * Turns one drop of files into a series of commands to the main window. OnDropFiles first refuses
 * or filters, then goes through the remaining list once for each kind, and each kind takes at most
 * one file, the first that fits. The path goes into a global before its command is sent. Commands
 * go out with SendMessage, so one load has returned before the next kind is looked at.
 */
#include "app/input/drops.h"

#include <string>
#include <vector>

#include "app/automation/batch_thread.h"
#include "app/automation/command_line.h"
#include "app/automation/macro_file.h"
#include "app/shell/color_changes.h"
#include "app/shell/command_ids.h"
#include "app/shell/run_state.h"
#include "app/shell/shell_state.h"
#include "app/shell/sounds.h"
#include "app/shell/system_information.h"
#include "platform/file_io.h"
#include "platform/ui/message_box.h"
#include "settings/files/definition_files.h"
#include "settings/ini/color_settings.h"
#include "settings/ini/define_settings.h"
#include "settings/plugins/plugin_host.h"
#include "settings/services/shell_services.h"
#include "view/gdi_resources.h"
#include "view/view_state.h"
#include "work/reference_model.h"
#include "work/run_shared.h"
#include "work/work_file_common.h"
#include "work/work_model.h"

namespace korvel {

namespace {

void (*gObserver)(int id) = nullptr;

LResult Command(WindowHandle window, int id) {
  if (gObserver) gObserver(id);
  return SendMessage(window, kWmCommand, static_cast<WParam>(id), 0);
}

// The name is handed to the command, which takes it instead of asking.
LResult Given(WindowHandle window, int id) {
  // Raised for the length of this one call; SendMessage returns after the command is handled, so
  // the flag can be cleared straight away.
  gMacroState.macroFileGiven = 1;
  LResult r = Command(window, id);
  gMacroState.macroFileGiven = 0;
  return r;
}

bool IsLoadPluginFile(const std::string& path) {
  const PluginFamilySlots& load = gPluginTable.families[kPluginLoad];
  // Empty slots are skipped, and one plugin that claims the extension is enough.
  for (const PluginSlot& slot : load.slots)
    if (slot.handle && MatchesPluginExtension(slot.handle, path, slot.suffix)) return true;
  return false;
}

bool IsOwnWorkFile(const std::string& path) {
  return EndsWithNoCase(path, ".DMF") || EndsWithNoCase(path, ".DMFZ") ||
         EndsWithNoCase(path, ".STL");
}

bool IsOtherKind(const std::string& path) {
  // What is not listed here and not claimed by a load plugin counts as an NC program, whatever its
  // extension.
  for (const char* ext : {".TTL", ".CTL", ".MTL", ".CTC", ".MAC", ".STL", ".DMF", ".DMFZ"})
    if (EndsWithNoCase(path, ext)) return true;
  return IsLoadPluginFile(path);
}

// The result points into the given vector, so it holds as long as that vector is not changed.
const std::string* FirstWith(const std::vector<std::string>& files, const char* ext) {
  for (const std::string& f : files)
    if (EndsWithNoCase(f, ext)) return &f;
  return nullptr;
}

void Colours(WindowHandle window, const std::string& path) {
  // Colours are applied when the read returns 1; the redraw and the sound follow either way.
  if (ReadColorFile(path) == 1) ApplyColorChanges();
  gViewJustChanged = gViewRedrawRequest = 1;
  gShellRunState.viewRedrawRequest = 1;
  if (!gShellShared.noDisplayMode) {
    InvalidateRect(window, &gShellLayout.viewRect, true);
    UpdateWindow(window);
  }
  SetModeCursor();
  PlayShellSound("workset", false);
}

void Work(WindowHandle window, const std::vector<std::string>& files, unsigned keys) {
  for (const std::string& f : files) {
    const bool plugin = IsLoadPluginFile(f);
    if (!plugin && !IsOwnWorkFile(f)) continue;
    // Control turns an own work file into the basic model, but a plugin file is loaded as the work
    // even then.
    if (plugin || !(keys & kMkControl)) {
      gShellFiles.workFilePath = f;
      // Stays set while the NC program of the same drop is selected; OnDropFiles clears it at the
      // end.
      if (Given(window, IDM_WORK_LOAD) == 1) gShellFiles.dropWorkLoaded = 1;
    } else if (gWorkState != kNoWork) {
      gBasicModelPath = f;
      Given(window, IDM_WORK_BASIC_MODEL);
    }
    // The first file that fits ends the search, even if Control was held and there was no work to
    // set a basic model for.
    return;
  }
}

void Macro(WindowHandle window, const std::string& path) {
  // Asked again, since OnDropFiles looked at these before the earlier commands of the drop were
  // sent.
  if (gCuttingMode.load() >= kRealCutting || gShellRunState.workerOperationActive.load()) return;
  if (BatchThreadCreated()) {
    // A batch that still runs keeps the macro out; one that has stopped but still has its thread
    // is ended first.
    if (BatchThreadRunning()) return;
    EndBatchThread();
  }
  if (DropMacroThreadActive()) return;
  gCommandLineBatch.macroFilePath = path;
  StartDropMacroThread(window, path);
}

}  // namespace

void SetDropCommandObserver(void (*observer)(int id)) {
  gObserver = observer;
}

LResult OnDropFiles(WindowHandle window, WParam drop) {
  // Every load replaces what a run or a worker is using this moment; the
  // menus are greyed then, and a drop is no way around them.
  if (gCuttingMode.load() >= kRealCutting || gRunState.runEnding.load() ||
      gShellRunState.workerOperationActive.load())
    return 0;
  const unsigned keys = DroppedKeyState(drop);
  std::vector<std::string> files;
  const int n = DroppedFileCount(drop);
  for (int i = 0; i < n; ++i) {
    std::string path = DroppedFilePath(drop, i);
    // Resolved first, so that the length, the folder test and the kind all go by the target and
    // not by the shortcut.
    if (EndsWithNoCase(path, ".lnk")) ResolveShortcut(&path);
    // Every target holds 255 characters: a longer name would be cut into
    // the name of another file.
    if (static_cast<int>(path.size()) > kCommandLinePathLimit) {
      MessageBox(window, path.substr(0, 200).append("...").c_str(),
                 UiText("ファイル名が長すぎます", "The file name is too long."),
                 kMbOk | kMbTopmost);
      continue;
    }
    // A folder has no kind: it would be taken for an NC program.
    if (IsDirectory(path)) {
      MessageBox(window, path.c_str(),
                 UiText("フォルダは読み込めません", "A folder cannot be loaded."),
                 kMbOk | kMbTopmost);
      continue;
    }
    files.push_back(std::move(path));
  }

  struct Definition {
    const char* ext;
    DefinitionKind kind;
    int id;
  };
  // Machine, controller, then tool table. A second .MTL in the same drop is left alone, and
  // IsOtherKind keeps it from being taken for an NC program.
  for (const Definition& d : {Definition{".MTL", kDefMtl, IDM_FILE_MACHINE},
                              Definition{".CTL", kDefCtl, IDM_FILE_CONTROLLER},
                              Definition{".TTL", kDefTtl, IDM_FILE_TOOL_TABLE}}) {
    if (const std::string* f = FirstWith(files, d.ext)) {
      gDefinitionFileState.entries[d.kind].path = *f;
      Given(window, d.id);
    }
  }
  if (const std::string* f = FirstWith(files, ".CTC")) Colours(window, *f);
  Work(window, files, keys);
  for (const std::string& f : files) {
    if (IsOtherKind(f)) continue;
    gShellFiles.ncFilePath = f;
    Given(window, IDM_NC_SELECT);
    break;
  }
  if (const std::string* f = FirstWith(files, ".MAC")) Macro(window, *f);
  gShellFiles.dropWorkLoaded = 0;
  return 0;
}

}  // namespace korvel
