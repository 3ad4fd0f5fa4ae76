// Named shared memory that another process (a sharing partner) can open under
// the same name: POSIX shm_open and mmap.  The mapping has no header; its
// layout is the caller's.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace korvel {

// The POSIX object name for a mapping name: a leading "/", every "/", "\" and
// control character replaced by "_", at most 250 bytes.  The same name always
// gives the same object, so partners that agree on the name meet.
std::string SharedMemoryObjectName(std::string_view name);

class SharedMemoryMapping {
 public:
  SharedMemoryMapping() = default;
  ~SharedMemoryMapping() { Close(); }
  SharedMemoryMapping(const SharedMemoryMapping&) = delete;
  SharedMemoryMapping& operator=(const SharedMemoryMapping&) = delete;
  SharedMemoryMapping(SharedMemoryMapping&& other) noexcept;
  SharedMemoryMapping& operator=(SharedMemoryMapping&& other) noexcept;

  // Creates the named mapping of size bytes (mode 0600, zero-filled) or opens
  // it when a running partner created it first, and maps it whole for
  // reading and writing.  A mapping that exists with another size is
  // refused: it belongs to a partner working on another grid, and using it
  // would read or write past its end.  One that no running process holds any
  // more (its maker was killed) is replaced by a new one.  Returns 1, or 0
  // with a readable reason in *error.
  int Open(std::string_view name, std::size_t size, std::string* error);
  // Unmaps the view; the object is removed when this process created it.
  void Close();

  void* data() const { return data_; }
  std::size_t size() const { return size_; }
  bool created() const { return created_; }
  bool isOpen() const { return data_ != nullptr; }

 private:
  void* data_ = nullptr;
  std::size_t size_ = 0;
  int fd_ = -1;  // kept open for the lock that marks this process as a holder
  bool created_ = false;
  std::string objectName_;
};

}  // namespace korvel
