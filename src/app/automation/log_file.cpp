#include "app/automation/log_file.h"

#include <cstring>
#include <ctime>

#include "app/shell/shell_state.h"
#include "platform/ui/message_box.h"
#include "settings/ini/startup_settings.h"
#include "settings/services/shell_services.h"

namespace korvel {

namespace {

UniqueFile gLogFile;
// The last record has no line end yet: the next record begins with one, so
// that every record stands on its own line whoever wrote the one before.
bool gLineOpen = false;

void NoteWritten(const char* text) {
  if (text && *text) gLineOpen = text[std::strlen(text) - 1] != '\n';
}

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
  // Read too, for the last byte: an earlier run may have left its record
  // without a line end (it was killed).
  gLogFile = OpenCreatingFolder(path, dir, "a+");
  gLineOpen = false;
  if (!gLogFile) return;
  std::FILE* f = gLogFile.get();
  if (std::fseek(f, 0, SEEK_END) == 0 && std::ftell(f) > 0 && std::fseek(f, -1, SEEK_END) == 0)
    gLineOpen = std::fgetc(f) != '\n';
  std::fseek(f, 0, SEEK_END);
}

void CloseLogFile() {
  gLogFile.reset();
  gLineOpen = false;
}

bool LogLineOpen() {
  return gLogFile && gLineOpen;
}

std::FILE* LogFile() {
  return gLogFile.get();
}

void WriteLogLine(const char* text) {
  if (!gLogFile) return;
  std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  if (gLineOpen) std::fputc('\n', gLogFile.get());
  std::fprintf(gLogFile.get(), "%04d/%02d/%02d %02d:%02d:%02d：%s", t.tm_year + 1900, t.tm_mon + 1,
               t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, text ? text : "");
  std::fflush(gLogFile.get());
  gLineOpen = true;
  NoteWritten(text);
}

void AppendLogText(const char* text) {
  if (!gLogFile || !text) return;
  std::fputs(text, gLogFile.get());
  std::fflush(gLogFile.get());
  NoteWritten(text);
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
