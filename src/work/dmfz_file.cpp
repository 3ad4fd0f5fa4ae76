/*
 * Chooses between the plain and the compressed form of a work file and leaves the DMF format
 * itself to WriteDmfFile and LoadDmfWork. A save is steered by the name's ending, a load first by
 * the file's content. The compressed paths first ask whether the compression service exists, then
 * pass through a temporary DMF.
 */
#include "work/dmfz_file.h"

#include <string>

#include "platform/compression.h"
#include "platform/handles.h"
#include "settings/services/shell_services.h"
#include "work/dmf_file.h"
#include "work/work_file_common.h"
#include "work/work_save.h"

namespace korvel {

int SaveDmfOrDmfzWork(std::string_view path) {
  if (!EndsWithNoCase(path, ".DMFZ")) {
    int r = WriteDmfFile(path);
    ReportWorkSaveResult(r);
    return r;
  }
  if (IsCompressionApiAvailable() != 1) {
    ShowMessageBox(gShellShared.mainWindow, "Please run on Windows 8 or later.", "Compress DMF?",
                   kMbOk);
    return 0;
  }
  PrivateTempDmf temp;
  if (!temp.ok()) {
    ReportWorkSaveResult(0);
    return 0;
  }
  int r = WriteDmfFile(temp.path());
  if (r != 1) {
    ReportWorkSaveResult(r);
    return r;
  }
  // Reached only with a complete temporary DMF. A failure is shown like a failed write, but the
  // caller gets -2.
  if (CompressWorkFile(temp.path(), path) != 1) {
    ReportWorkSaveResult(0);
    return -2;
  }
  return 1;
}

int LoadDmfOrDmfzWork(std::string_view path) {
  const std::string name(path);
  if (IsCompressedWorkFile(path)) {
    if (IsCompressionApiAvailable() != 1) {
      ShowMessageBox(gShellShared.mainWindow, "Please run on Windows 8 or later.",
                     "Compressed DMF?", kMbOk);
      return 0;
    }
    PrivateTempDmf temp;
    if (!temp.ok() || DecompressWorkFile(path, temp.path()) != 1) {
      ReportWorkFileProblem("The compressed work file cannot be decompressed.", name,
                            "Compressed DMF?");
      return 0;
    }
    return LoadDmfWork(temp.path(), path);
  }
  // The content was not compressed, so a ".DMFZ" name contradicts it; other names are read as
  // plain DMF.
  if (EndsWithNoCase(path, ".DMFZ")) {
    ShowMessageBox(gShellShared.mainWindow, "Broken Data?", "Warning", kMbOk);
    return 0;
  }
  return LoadDmfWork(path);
}

}  // namespace korvel
