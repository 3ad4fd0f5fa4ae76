#include "work/work_file_common.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/handles.h"
#include "settings/ini/startup_settings.h"
#include "settings/services/shell_services.h"

namespace korvel {

int WorkGridFitsInMemory(std::int64_t nx, std::int64_t ny) {
  if (nx <= 0 || ny <= 0 || nx > INT32_MAX || ny > INT32_MAX) return 0;
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return 1;  // the system cannot tell: let allocation decide
  const long double memory = static_cast<long double>(pages) * static_cast<long double>(pageSize);
  // Per node: height, attribute, two projected screen values; the backup
  // copies and the line number when kept.
  const WorkDataLevel& level = gDmfSettings.workDataLevel;
  const long double perNode = 9 + (level.keepBackup ? 5 : 0) + (level.keepLineNumbers ? 4 : 0);
  const long double n = static_cast<long double>(nx) * static_cast<long double>(ny);
  const long double lines = 8.0L * (2.0L * static_cast<long double>(nx + ny) + 8);
  return n * perNode + lines <= memory ? 1 : 0;
}

bool EndsWithNoCase(std::string_view name, std::string_view suffix) {
  if (suffix.size() > name.size()) return false;
  std::string_view tail = name.substr(name.size() - suffix.size());
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(tail[i])) !=
        std::tolower(static_cast<unsigned char>(suffix[i])))
      return false;
  }
  return true;
}

void ReportWorkFileProblem(const std::string& text, const std::string& path, const char* caption) {
  if (text == kLoadStoppedProblem) return;
  std::string message = path.empty() ? text : text + "\n" + path;
  ShowMessageBox(gShellShared.mainWindow, message.c_str(), caption, kMbOk | kMbIconWarning);
}

namespace {

// A copy killed while it held its temporary DMF leaves the folder behind, as
// large as the work; the process id in the folder's name tells whether its
// owner still runs.  Only our own folders are looked at, never through links.
void RemoveTempDmfFoldersOfDeadProcesses(const std::filesystem::path& base) {
  namespace fs = std::filesystem;
  const std::string prefix = "korvel-";
  std::error_code ec;
  fs::directory_iterator it(base, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::size_t dash = name.find('-', prefix.size());
    if (dash == std::string::npos || dash == prefix.size() || dash - prefix.size() > 9) continue;
    const std::string digits = name.substr(prefix.size(), dash - prefix.size());
    if (digits.find_first_not_of("0123456789") != std::string::npos) continue;
    const long pid = std::stol(digits);
    if (pid <= 0 || pid == static_cast<long>(::getpid())) continue;
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM) continue;
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
      continue;
    std::error_code rm;
    fs::remove_all(it->path(), rm);
  }
}

}  // namespace

PrivateTempDmf::PrivateTempDmf() {
  std::error_code ec;
  std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) base = "/tmp";
  RemoveTempDmfFoldersOfDeadProcesses(base);
  std::string templ = (base / ("korvel-" + std::to_string(::getpid()) + "-XXXXXX")).string();
  // mkdtemp makes the folder readable by us alone.
  if (::mkdtemp(templ.data())) {
    folder_ = templ;
    path_ = folder_ + "/tmp.dmf";
  }
}

PrivateTempDmf::~PrivateTempDmf() {
  if (folder_.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(folder_, ec);
}

}  // namespace korvel
