#include "platform/replacing_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <system_error>

namespace korvel {

namespace {
thread_local int tLastWriteError = 0;
int NoteFailure(int errorNumber) {
  tLastWriteError = errorNumber ? errorNumber : EIO;
  return 0;
}
}  // namespace

int LastReplacingWriteError() {
  return tLastWriteError;
}

void ClearLastReplacingWriteError() {
  tLastWriteError = 0;
}

namespace {

std::atomic<unsigned> gTemporaryCounter{0};

// The file a name stands for: a link is followed, so that the link stays a
// link and its file is the one replaced.
std::string ResolveTarget(std::string_view path) {
  namespace fs = std::filesystem;
  std::string target(path);
  std::error_code ec;
  if (fs::is_symlink(fs::path(target), ec)) {
    fs::path real = fs::weakly_canonical(fs::path(target), ec);
    if (!ec) target = real.string();
  }
  return target;
}

bool AllDigits(std::string_view s) {
  return !s.empty() && s.size() <= 9 && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// A save killed midway leaves its temporary file, as large as the work it was
// writing.  The process id in the name tells whose it is: files of processes
// that no longer run are removed; a live one's (ours included, another save
// may be under way on another thread) is never touched.
void RemoveTemporaryFilesOfDeadProcesses(const std::string& dir, std::string_view title) {
  namespace fs = std::filesystem;
  const std::string prefix = "." + std::string(title) + ".";
  constexpr std::string_view kSuffix = ".tmp";
  std::error_code ec;
  fs::directory_iterator it(dir.empty() ? fs::path(".") : fs::path(dir), ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() <= prefix.size() + kSuffix.size() ||
        name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0)
      continue;
    // "<pid>.<counter>" between the two.
    std::string_view middle(name);
    middle = middle.substr(prefix.size(), middle.size() - prefix.size() - kSuffix.size());
    const std::size_t dot = middle.find('.');
    if (dot == std::string_view::npos || !AllDigits(middle.substr(0, dot)) ||
        !AllDigits(middle.substr(dot + 1)))
      continue;
    const long pid = std::stol(std::string(middle.substr(0, dot)));
    if (pid <= 0 || pid == static_cast<long>(::getpid())) continue;
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM) continue;
    std::error_code rm;
    if (fs::is_regular_file(fs::symlink_status(it->path(), rm))) fs::remove(it->path(), rm);
  }
}

}  // namespace

int ReplacingFileWriter::Open(std::string_view target) {
  if (OpenTemporary(target)) return 1;
  return NoteFailure(errorNumber_ ? errorNumber_ : target.empty() ? ENOENT : EIO);
}

int ReplacingFileWriter::OpenTemporary(std::string_view target) {
  Discard();
  failed_ = false;
  errorNumber_ = 0;
  if (target.empty()) return 0;
  target_ = ResolveTarget(target);
  struct stat st {};
  const bool exists = ::stat(target_.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) {
    errorNumber_ = EISDIR;
    return 0;
  }
  // A write-protected file stays as it is, although a rename would replace it.
  if (exists && ((st.st_mode & 0222) == 0 || ::access(target_.c_str(), W_OK) != 0)) {
    errorNumber_ = EACCES;
    return 0;
  }
  std::string dir(DirectoryOf(target_));
  std::string title(FileTitleOf(target_));
  RemoveTemporaryFilesOfDeadProcesses(dir, title);
  // Unique per process and call, so that two saves never share a file.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = "." + title + "." + std::to_string(::getpid()) + "." +
                       std::to_string(gTemporaryCounter.fetch_add(1)) + ".tmp";
    std::string path = JoinDirAndName(dir, name);
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      errorNumber_ = errno;
      return 0;
    }
    if (exists) (void)::fchmod(fd, st.st_mode & 07777);
    std::FILE* f = ::fdopen(fd, "wb");
    if (!f) {
      errorNumber_ = errno;
      ::close(fd);
      ::unlink(path.c_str());
      return 0;
    }
    file_.reset(f);
    temporary_ = path;
    return 1;
  }
  errorNumber_ = EEXIST;
  return 0;
}

bool ReplacingFileWriter::Write(const void* data, std::size_t n) {
  if (!file_ || failed_) return false;
  if (n == 0) return true;
  errno = 0;
  if (std::fwrite(data, 1, n, file_.get()) != n) {
    Fail(errno ? errno : EIO);
    return false;
  }
  return true;
}

void ReplacingFileWriter::Fail(int errorNumber) {
  if (!failed_) errorNumber_ = errorNumber;
  failed_ = true;
}

int ReplacingFileWriter::Commit() {
  if (!file_) return NoteFailure(errorNumber_);
  if (failed_) {
    Discard();
    return NoteFailure(errorNumber_);
  }
  errno = 0;
  int closed = CloseFileChecked(file_);
  if (!closed) {
    Fail(errno ? errno : EIO);
    Discard();
    return NoteFailure(errorNumber_);
  }
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
    Fail(errno);
    Discard();
    return NoteFailure(errorNumber_);
  }
  temporary_.clear();
  return 1;
}

void ReplacingFileWriter::Discard() {
  file_.reset();
  if (!temporary_.empty()) {
    ::unlink(temporary_.c_str());
    temporary_.clear();
  }
}

}  // namespace korvel
