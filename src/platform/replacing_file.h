// Writing a file so that it either holds everything or stays as it was: the
// bytes go to a temporary file beside the target, every write and the close
// are checked, and only a complete file is renamed over the target.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/file_io.h"

namespace korvel {

class ReplacingFileWriter {
 public:
  ReplacingFileWriter() = default;
  // An uncommitted file is thrown away: the target keeps its old contents.
  ~ReplacingFileWriter() { Discard(); }
  ReplacingFileWriter(const ReplacingFileWriter&) = delete;
  ReplacingFileWriter& operator=(const ReplacingFileWriter&) = delete;

  // Creates the temporary file in the target's folder.  1 when it is open;
  // 0 when the folder takes no new file or the target may not be written.
  int Open(std::string_view target);
  // The stream to write to (binary); none until Open succeeded.
  std::FILE* stream() const { return file_.get(); }
  // Writes n bytes; false (and the writer failed) when not all were taken.
  bool Write(const void* data, std::size_t n);
  bool Write(std::string_view bytes) { return Write(bytes.data(), bytes.size()); }
  // Marks the file as failed, keeping the first error number seen.
  void Fail(int errorNumber);
  bool failed() const { return failed_; }
  // The error number of the first failure (0 when none was reported).
  int errorNumber() const { return errorNumber_; }
  // Flushes, closes and renames over the target.  1 when the target now holds
  // every byte written; 0 otherwise, the old target untouched and the
  // temporary file removed.
  int Commit();
  // Closes and removes the temporary file; the target is not touched.
  void Discard();

  const std::string& target() const { return target_; }
  const std::string& temporaryPath() const { return temporary_; }

 private:
  int OpenTemporary(std::string_view target);

  UniqueFile file_;
  std::string target_;
  std::string temporary_;
  bool failed_ = false;
  int errorNumber_ = 0;
};

// The error number of the last replacing write on this thread that failed
// (in its Open or its Commit), so that whoever reports the failure can say
// why; 0 after Clear and until a failure.
int LastReplacingWriteError();
void ClearLastReplacingWriteError();

}  // namespace korvel
