#include "platform/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <system_error>

namespace korvel {

namespace fs = std::filesystem;

UniqueFile OpenFileStream(std::string_view name, const char* mode) {
  if (name.empty() || !mode) return nullptr;
  std::string n(name);
  // A folder opens for reading on POSIX; for the callers it is not a file.
  if (mode[0] == 'r' && IsDirectory(n)) return nullptr;
  return UniqueFile(std::fopen(n.c_str(), mode));
}

int CloseFileChecked(UniqueFile& file) {
  if (!file) return 0;
  std::FILE* f = file.release();
  bool ok = std::fflush(f) == 0;
  ok = (std::ferror(f) == 0) && ok;
  ok = (fsync(fileno(f)) == 0 || errno == EINVAL || errno == EROFS) && ok;
  ok = (std::fclose(f) == 0) && ok;
  return ok ? 1 : 0;
}

int ReadTextLine(std::FILE* f, char* buf, int capacity) {
  if (!f || !buf || capacity < 2) return -1;
  int n = 0;
  int c = 0;
  while (n < capacity - 1 && (c = std::getc(f)) != EOF) {
    if (c == '\r') {
      int next = std::getc(f);
      if (next == '\n') {
        buf[n++] = '\n';
        break;
      }
      if (next != EOF) std::ungetc(next, f);
    }
    buf[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  buf[n] = '\0';
  if (n == 0 && c == EOF) return -1;
  return n;
}

int GetFileLastWriteTime(std::string_view path, FileTime* out) {
  if (out) out->ns = 0;
  struct stat st {};
  std::string p(path);
  if (p.empty() || ::stat(p.c_str(), &st) != 0) return 0;
  if (out) {
    out->ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  }
  return 1;
}

int SetFileLastWriteTime(std::string_view path, FileTime time) {
  std::string p(path);
  struct timespec ts[2];
  ts[0].tv_sec = 0;
  ts[0].tv_nsec = UTIME_OMIT;
  ts[1].tv_sec = static_cast<time_t>(time.ns / 1000000000LL);
  ts[1].tv_nsec = static_cast<long>(time.ns % 1000000000LL);
  if (ts[1].tv_nsec < 0) {
    ts[1].tv_nsec += 1000000000L;
    ts[1].tv_sec -= 1;
  }
  return ::utimensat(AT_FDCWD, p.c_str(), ts, 0) == 0 ? 1 : 0;
}

bool FileExists(std::string_view path) {
  std::error_code ec;
  return !path.empty() && fs::is_regular_file(fs::path(path), ec);
}

bool IsDirectory(std::string_view path) {
  std::error_code ec;
  return !path.empty() && fs::is_directory(fs::path(path), ec);
}

int CreateFolder(std::string_view path) {
  if (path.empty()) return 0;
  std::error_code ec;
  fs::create_directories(fs::path(path), ec);
  return IsDirectory(path) ? 1 : 0;
}

int RemoveFile(std::string_view path) {
  std::error_code ec;
  fs::remove(fs::path(path), ec);
  return FileExists(path) ? 0 : 1;
}

int RenameFile(std::string_view from, std::string_view to) {
  std::error_code ec;
  fs::rename(fs::path(from), fs::path(to), ec);
  return ec ? 0 : 1;
}

std::string JoinDirAndName(std::string_view dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  std::string out(dir);
  if (!IsPathSeparator(out.back())) out += kPathSeparator;
  out += name;
  return out;
}

std::string_view FileTitleOf(std::string_view path) {
  auto pos = path.find_last_of(kPathSeparator);
  return pos == std::string_view::npos ? path : path.substr(pos + 1);
}

std::string_view DirectoryOf(std::string_view path) {
  auto pos = path.find_last_of(kPathSeparator);
  if (pos == std::string_view::npos) return {};
  if (pos == 0) return path.substr(0, 1);
  return path.substr(0, pos);
}

std::string ProgramDirectory() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  // Without it there is no program folder: plug-ins must then not be looked
  // for in the current folder instead.
  if (ec) return {};
  return exe.parent_path().string();
}

std::string CurrentDirectory() {
  std::error_code ec;
  return fs::current_path(ec).string();
}

}  // namespace korvel
