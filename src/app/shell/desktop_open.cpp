/*
 * Hands a path to one of two shell openers and passes the outcome through Report, which shows a
 * warning naming the path on failure and returns the outcome unchanged, so callers can still
 * react.
 */
#include "app/shell/desktop_open.h"

#include "platform/ui/window.h"
#include "settings/services/shell_services.h"

namespace korvel::shell {

namespace {

bool Report(WindowHandle owner, bool opened, const std::string& path) {
  if (!opened)
    ShowMessageBox(owner, path.c_str(),
                   UiText("ファイルを開けませんでした", "The file could not be opened"),
                   kMbOk | kMbIconWarning);
  return opened;
}

}  // namespace

bool OpenWithDesktop(WindowHandle owner, const std::string& path) {
  return Report(owner, ShellOpen(path), path);
}

bool OpenTextWithDesktop(WindowHandle owner, const std::string& path) {
  return Report(owner, ShellOpenText(path), path);
}

}  // namespace korvel::shell
