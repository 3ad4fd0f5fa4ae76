// Files for the rest of the system: C streams with RAII, text lines with the CR
// of CRLF removed, last-write times at full resolution, folders and paths.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace korvel {

struct FileCloser {
  void operator()(std::FILE* f) const noexcept {
    if (f) std::fclose(f);
  }
};
using UniqueFile = std::unique_ptr<std::FILE, FileCloser>;

// Opens a named file as a buffered stream ("r", "w", "a", "rb", "wb", ...).
// Gives none when the file cannot be opened and shows nothing: the caller
// decides what a failure means.  Text and binary modes are the same here.
// For reading only a regular file opens: a folder, a FIFO or a device gives
// none at once (errno ENOENT), never a wait.
UniqueFile OpenFileStream(std::string_view name, const char* mode);

// Flushes and closes a stream opened for writing.  Returns 1 when every byte
// reached the file, 0 when a write, the flush or the close failed.  The
// stream is closed in either case.
int CloseFileChecked(UniqueFile& file);

// Reads one line of at most capacity - 1 characters into buf, keeping its
// newline, like fgets.  CRLF and a lone CR (old editors) end a line as LF
// does and are stored as LF, so files from other machines read the same as
// ours.  A longer physical line arrives in pieces.  Returns the length
// stored, or -1 at the end of the file.
int ReadTextLine(std::FILE* f, char* buf, int capacity);
// The same over text in memory, from *pos on; *pos ends past the bytes the
// line took.
int ReadTextLine(std::string_view text, std::size_t* pos, char* buf, int capacity);

// Steps over the UTF-8 byte-order mark that some editors put at the start of
// a text; a stream without one is left where it was.  Call it before the
// first read.
void SkipUtf8ByteOrderMark(std::FILE* f);
inline constexpr const char* kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// A file's last-write time, in nanoseconds since the epoch; 0 stands for "no
// time" (the file could not be queried).
struct FileTime {
  std::int64_t ns = 0;
  friend bool operator==(const FileTime&, const FileTime&) = default;
};

// Gives 1 and the time when the file exists, 0 otherwise (time left 0).
int GetFileLastWriteTime(std::string_view path, FileTime* out);
// Sets a file's last-write time; 1 on success, 0 on failure.
int SetFileLastWriteTime(std::string_view path, FileTime time);

bool FileExists(std::string_view path);
bool IsDirectory(std::string_view path);
// Creates a folder and any missing parents; 1 when it exists afterwards.
int CreateFolder(std::string_view path);
// Removes a file; 1 when it is gone afterwards.
int RemoveFile(std::string_view path);
// Renames a file, replacing the target; 1 on success.
int RenameFile(std::string_view from, std::string_view to);

// ---- replacing a user's file safely ----
// Where a write to path must go: the file a symbolic link leads to, so that
// the link stays a link and the real file gets the new text; path itself
// when it is no link or its link leads nowhere.
std::string WriteTargetOf(std::string_view path);
// False for an existing file that the user has made read-only (no write bit
// for anyone, or no write access for us): a write that replaces it by a
// rename would otherwise go through, since it needs only the folder.  True
// when the file does not exist.
bool MayReplaceFile(std::string_view path);
// Creates path as a new file for writing; fails when anything, a link too,
// already stands there.  When like exists the new file takes its mode and, as
// far as the system allows, its owner and group, so that a file replaced
// through it keeps them.
UniqueFile CreateFileLike(std::string_view path, std::string_view like);
// Removes the files beside target named target + marker + a process id of a
// process that no longer runs: what a write of that naming left when it was
// killed.  Files of running processes are left to them.
void RemoveStaleTemporaryFiles(std::string_view target, std::string_view marker);

// The path separator of this system.  Where the rules speak of a backslash
// they mean this character.
inline constexpr char kPathSeparator = '/';
inline bool IsPathSeparator(char c) {
  return c == '/';
}

// name alone when the folder is empty; else the folder, a separator unless
// the folder already ends in one, and the name.
std::string JoinDirAndName(std::string_view dir, std::string_view name);
// The file name after the last separator (the whole text when there is none).
std::string_view FileTitleOf(std::string_view path);
// The folder part of a path without its trailing separator ("" when none).
std::string_view DirectoryOf(std::string_view path);
// The folder of the running program, without a trailing separator; empty
// when the system cannot tell.
std::string ProgramDirectory();
// The current folder, without a trailing separator.
std::string CurrentDirectory();

}  // namespace korvel
