#include "platform/shared_memory.h"

#include <fcntl.h>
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
    created_ = std::exchange(other.created_, false);
    objectName_ = std::move(other.objectName_);
  }
  return *this;
}

int SharedMemoryMapping::Open(std::string_view name, std::size_t size, std::string* error) {
  Close();
  std::string objectName = SharedMemoryObjectName(name);
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return 0;
  };
  if (size == 0) return fail("shared memory \"" + std::string(name) + "\": empty size");
  bool created = true;
  int fd = shm_open(objectName.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  if (fd < 0 && errno == EEXIST) {
    created = false;
    fd = shm_open(objectName.c_str(), O_RDWR, 0600);
  }
  if (fd < 0) {
    return fail("shared memory \"" + std::string(name) +
                "\" cannot be opened: " + std::strerror(errno));
  }
  if (created) {
    if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
      int err = errno;
      close(fd);
      shm_unlink(objectName.c_str());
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
  close(fd);
  if (p == MAP_FAILED) {
    if (created) shm_unlink(objectName.c_str());
    return fail("shared memory \"" + std::string(name) +
                "\" cannot be mapped: " + std::strerror(err));
  }
  data_ = p;
  size_ = size;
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
  data_ = nullptr;
  size_ = 0;
  created_ = false;
  objectName_.clear();
}

}  // namespace korvel
