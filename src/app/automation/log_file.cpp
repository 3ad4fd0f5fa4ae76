#include "app/automation/log_file.h"

#include <ctime>

#include "app/shell/shell_state.h"
#include "platform/ui/message_box.h"
#include "settings/ini/startup_settings.h"
#include "settings/services/shell_services.h"

namespace korvel {

namespace {

UniqueFile gLogFile;

UniqueFile OpenCreatingFolder(const std::string& path, const std::string& folder,
                              const char* mode) {
  UniqueFile f = OpenFileStream(path, mode);
  if (!f && !folder.empty() && !IsDirectory(folder) && CreateFolder(folder))
    f = OpenFileStream(path, mode);
  return f;
}

}  // namespace

void OpenLogFile() {
  if (gLogFile) return;
  const std::string& dir = gOutputSettings.logDir;
  std::string path = dir.empty() ? std::string("korvel.log") : JoinDirAndName(dir, "korvel.log");
  gLogFile = OpenCreatingFolder(path, dir, "a");
}

void CloseLogFile() {
  gLogFile.reset();
}

std::FILE* LogFile() {
  return gLogFile.get();
}

void WriteLogLine(const char* text) {
  if (!gLogFile) return;
  std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  std::fprintf(gLogFile.get(), "%04d/%02d/%02d %02d:%02d:%02d：%s", t.tm_year + 1900, t.tm_mon + 1,
               t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, text ? text : "");
  std::fflush(gLogFile.get());
}

void AppendLogText(const char* text) {
  if (!gLogFile || !text) return;
  std::fputs(text, gLogFile.get());
  std::fflush(gLogFile.get());
}

UniqueFile OpenOutputFile(bool append, const std::string& path, const std::string& folder,
                          bool showMessage) {
  UniqueFile f = OpenCreatingFolder(path, folder, append ? "a" : "w");
  if (!f && showMessage)
    ShowMessageBox(gShellWindows.mainWindow, UiText("書き込み保護されています", "Write protect"),
                   path.c_str(), kMbTopmost);
  return f;
}

}  // namespace korvel
