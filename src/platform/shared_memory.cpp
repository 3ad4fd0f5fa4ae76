#include "platform/shared_memory.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace korvel {

std::string SharedMemoryObjectName(std::string_view name) {
  std::string out = "/";
  for (char ch : name) {
    unsigned char u = static_cast<unsigned char>(ch);
    if (ch == '/' || ch == '\\' || u < 0x20 || u == 0x7F) {
      out += '_';
    } else {
      out += ch;
    }
    if (out.size() >= 250) break;
  }
  if (out.size() == 1) out += '_';
  return out;
}

SharedMemoryMapping::SharedMemoryMapping(SharedMemoryMapping&& other) noexcept {
  *this = std::move(other);
}

SharedMemoryMapping& SharedMemoryMapping::operator=(SharedMemoryMapping&& other) noexcept {
  if (this != &other) {
    Close();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    fd_ = std::exchange(other.fd_, -1);
    created_ = std::exchange(other.created_, false);
    objectName_ = std::move(other.objectName_);
  }
  return *this;
}

namespace {

// Every process that maps an object holds a shared lock on it for as long
// as it does, and the lock goes with the process however it ends.  An object
// that nobody holds was left behind by a process that is gone (on the
// original platform it would have gone with it) and is replaced.
enum class Found { kLive, kStale, kGone };

// A live object's creator sizes it only after taking its lock, so an
// unlocked object of no size may be one being made right now.
Found Inspect(int fd, int attempt) {
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
    struct stat st {};
    const bool unsized = fstat(fd, &st) == 0 && st.st_size == 0;
    flock(fd, LOCK_UN);
    return unsized && attempt < 20 ? Found::kGone : Found::kStale;
  }
  // Held: wait out another opener's look at it, then hold it too.  An
  // object removed meanwhile has no name any more.
  if (flock(fd, LOCK_SH) != 0) return Found::kGone;
  struct stat st {};
  if (fstat(fd, &st) != 0 || st.st_nlink == 0) {
    flock(fd, LOCK_UN);
    return Found::kGone;
  }
  return Found::kLive;
}

}  // namespace

int SharedMemoryMapping::Open(std::string_view name, std::size_t size, std::string* error) {
  Close();
  std::string objectName = SharedMemoryObjectName(name);
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return 0;
  };
  if (size == 0) return fail("shared memory \"" + std::string(name) + "\": empty size");
  bool created = false;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    if (attempt > 40) {
      return fail("shared memory \"" + std::string(name) +
                  "\" cannot be opened: it keeps changing under another process");
    }
    fd = shm_open(objectName.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    if (fd >= 0) {
      created = true;
      flock(fd, LOCK_SH);
      break;
    }
    if (errno != EEXIST) {
      return fail("shared memory \"" + std::string(name) +
                  "\" cannot be opened: " + std::strerror(errno));
    }
    fd = shm_open(objectName.c_str(), O_RDWR, 0600);
    if (fd < 0) continue;  // removed meanwhile: make it
    Found found = Inspect(fd, attempt);
    if (found == Found::kLive) {
      struct stat st {};
      // Its maker holds it but has not sized it yet.
      if (fstat(fd, &st) == 0 && st.st_size == 0 && attempt < 20) found = Found::kGone;
    }
    if (found == Found::kLive) break;
    close(fd);
    fd = -1;
    if (found == Found::kStale) {
      shm_unlink(objectName.c_str());
    } else {
      usleep(5000);
    }
  }
  if (created) {
    if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
      int err = errno;
      shm_unlink(objectName.c_str());
      close(fd);
      return fail("shared memory \"" + std::string(name) + "\" cannot be sized to " +
                  std::to_string(size) + " bytes: " + std::strerror(err));
    }
  } else {
    struct stat st {};
    if (fstat(fd, &st) != 0 || static_cast<std::size_t>(st.st_size) != size) {
      std::size_t existing = static_cast<std::size_t>(st.st_size);
      close(fd);
      return fail("shared memory \"" + std::string(name) + "\" already exists with " +
                  std::to_string(existing) + " bytes, but this work needs " + std::to_string(size) +
                  " bytes (another grid size)");
    }
  }
  void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  int err = errno;
  if (p == MAP_FAILED) {
    if (created) shm_unlink(objectName.c_str());
    close(fd);
    return fail("shared memory \"" + std::string(name) +
                "\" cannot be mapped: " + std::strerror(err));
  }
  data_ = p;
  size_ = size;
  fd_ = fd;
  created_ = created;
  objectName_ = std::move(objectName);
  return 1;
}

void SharedMemoryMapping::Close() {
  if (data_) {
    munmap(data_, size_);
    // Like a named mapping on the original platform, the object goes away with
    // the process that made it; a partner keeps its own view until it closes.
    if (created_) shm_unlink(objectName_.c_str());
  }
  // Closing gives up the lock that told others this process holds it.
  if (fd_ >= 0) close(fd_);
  data_ = nullptr;
  size_ = 0;
  fd_ = -1;
  created_ = false;
  objectName_.clear();
}

}  // namespace korvel
