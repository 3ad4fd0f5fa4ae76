/*
 * Maps a save code to its writer and the writer's result, 1 for success, to a message box or a
 * cause in words.
 */
#include "work/work_save.h"

#include <cstring>

#include "platform/handles.h"
#include "platform/replacing_file.h"
#include "settings/services/shell_services.h"
#include "work/dmfz_file.h"
#include "work/stl_export.h"

namespace korvel {

std::string WorkSaveFailureCause(int result) {
  if (result == 1) return {};
  if (result == -9) return "not enough memory";
  // For 0 strerror would still return a text, so that case gives an empty string.
  const int error = LastReplacingWriteError();
  return error ? std::strerror(error) : std::string();
}

void ReportWorkSaveResult(int result) {
  if (result == 1) return;
  if (result == -9) {
    ShowMessageBox(gShellShared.mainWindow, "Please close some applications and try again!",
                   "Resource Over!", kMbOk);
  } else {
    ShowMessageBox(gShellShared.mainWindow, "Write Error", "Disk Over?", kMbOk);
  }
}

int SaveWorkFile(int kind, std::string_view path) {
  if (kind == kSaveDmf) return SaveDmfOrDmfzWork(path);
  // A code outside 1 to 6, say 7, reaches no writer, keeps 0 and is reported as a write error.
  int r = 0;
  if (kind >= kSaveStlAscii && kind <= kSaveVrmlFacets) {
    r = ExportWorkStlOrVrml(kind, path);
  } else if (kind == kSaveVrmlElevationGrid) {
    r = ExportWorkVrmlElevationGrid(path);
  }
  ReportWorkSaveResult(r);
  return r;
}

}  // namespace korvel
