#include "platform/file_io.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace korvel {

namespace fs = std::filesystem;

UniqueFile OpenFileStream(std::string_view name, const char* mode) {
  if (name.empty() || !mode) return nullptr;
  std::string n(name);
  if (mode[0] != 'r') return UniqueFile(std::fopen(n.c_str(), mode));
  // Only a regular file is one of ours to read: a folder would read as
  // nothing, a FIFO or a device would wait for ever in the open or the read.
  // Opened without waiting and checked on the open descriptor, so that no
  // swap of the name between a look and the open can slip one in.
  const int access = std::strchr(mode, '+') ? O_RDWR : O_RDONLY;
  const int fd = ::open(n.c_str(), access | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = ENOENT;
    return nullptr;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  std::FILE* f = ::fdopen(fd, mode);
  if (!f) ::close(fd);
  return UniqueFile(f);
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

namespace {

// The line rule of ReadTextLine over any source of bytes: next() gives the
// next byte or EOF, unget(c) puts one byte back.
template <typename Next, typename Unget>
int ReadTextLineWith(Next next, Unget unget, char* buf, int capacity) {
  if (!buf || capacity < 2) return -1;
  int n = 0;
  int c = 0;
  while (n < capacity - 1 && (c = next()) != EOF) {
    if (c == '\r') {
      int following = next();
      if (following != '\n' && following != EOF) unget(following);
      buf[n++] = '\n';
      break;
    }
    buf[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  buf[n] = '\0';
  if (n == 0 && c == EOF) return -1;
  return n;
}

}  // namespace

int ReadTextLine(std::FILE* f, char* buf, int capacity) {
  if (!f) return -1;
  return ReadTextLineWith([f] { return std::getc(f); }, [f](int c) { std::ungetc(c, f); }, buf,
                          capacity);
}

int ReadTextLine(std::string_view text, std::size_t* pos, char* buf, int capacity) {
  if (!pos) return -1;
  auto next = [&]() -> int {
    return *pos < text.size() ? static_cast<unsigned char>(text[(*pos)++]) : EOF;
  };
  return ReadTextLineWith(
      next, [&](int) { --*pos; }, buf, capacity);
}

void SkipUtf8ByteOrderMark(std::FILE* f) {
  if (!f) return;
  int c = std::getc(f);
  if (c == EOF) return;
  if (c != 0xEF) {
    std::ungetc(c, f);
    return;
  }
  int read = 1;
  for (unsigned char want : {0xBB, 0xBF}) {
    c = std::getc(f);
    if (c == EOF) break;
    ++read;
    if (c != want) break;
    if (read == 3) return;
  }
  std::clearerr(f);
  std::fseek(f, -read, SEEK_CUR);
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

std::string WriteTargetOf(std::string_view path) {
  std::string target(path);
  std::error_code ec;
  if (!target.empty() && fs::is_symlink(fs::path(target), ec)) {
    fs::path real = fs::canonical(fs::path(target), ec);
    if (!ec) target = real.string();
  }
  return target;
}

bool MayReplaceFile(std::string_view path) {
  std::string p(path);
  struct stat st {};
  if (p.empty() || ::stat(p.c_str(), &st) != 0) return true;
  if (!S_ISREG(st.st_mode)) return true;
  // The mode is looked at first: access() grants everything to the super-user.
  return (st.st_mode & 0222) != 0 && ::access(p.c_str(), W_OK) == 0;
}

UniqueFile CreateFileLike(std::string_view path, std::string_view like) {
  if (path.empty()) return nullptr;
  std::string p(path);
  int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  std::string l(like);
  struct stat st {};
  if (!l.empty() && ::stat(l.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    // Owner first: changing it may clear the set-id bits the mode then restores.
    if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
      // Not allowed to give the file away: keep at least the group.
      [[maybe_unused]] int ignored = ::fchown(fd, static_cast<uid_t>(-1), st.st_gid);
    }
    ::fchmod(fd, st.st_mode & 07777);
  }
  std::FILE* f = ::fdopen(fd, "wb");
  if (!f) {
    ::close(fd);
    ::unlink(p.c_str());
    return nullptr;
  }
  return UniqueFile(f);
}

void RemoveStaleTemporaryFiles(std::string_view target, std::string_view marker) {
  if (target.empty()) return;
  const fs::path t{std::string(target)};
  const std::string prefix = t.filename().string() + std::string(marker);
  fs::path dir = t.parent_path();
  if (dir.empty()) dir = ".";
  std::error_code ec;
  fs::directory_iterator it(dir, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string digits = name.substr(prefix.size());
    if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
    const long pid = std::stol(digits);
    if (pid <= 0) continue;
    // Our own id is no other write's: a file of it is a leftover of a
    // process that ran before under the same number.
    if (pid != static_cast<long>(::getpid()) &&
        (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM))
      continue;
    std::error_code rm;
    if (!fs::is_directory(fs::symlink_status(it->path(), rm))) fs::remove(it->path(), rm);
  }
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
