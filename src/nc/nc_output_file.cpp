/*
 * Guards the way an output reaches its target. OpenOutputTarget first refuses a path that names an
 * input of the run, then opens the writer and, for append, fills it with the old contents. The
 * caller writes through the same writer and ends with CommitOutputTarget. Failures to open or
 * complete go through ReportOutputProblem, which picks the log or a message box.
 */
#include "nc/nc_output_file.h"

#include <filesystem>
#include <system_error>

#include "nc/interpreter_state.h"
#include "platform/file_io.h"
#include "settings/files/definition_files.h"
#include "settings/ini/startup_settings.h"
#include "settings/services/shell_services.h"

namespace korvel {

namespace {

constexpr const char* kWriteProtectJa = "書き込み保護されています";
constexpr const char* kWriteProtectEn = "Write protect";
constexpr const char* kRunInputJa =
    "出力先が実行中のNCデータまたは入力ファイルと同じため、書き込みませんでした。";
constexpr const char* kRunInputEn =
    "The output would overwrite the NC data or another input file of the run; nothing was "
    "written.";
constexpr const char* kIncompleteJa =
    "ファイルを最後まで書き込めませんでした。元のファイルはそのままです。";
constexpr const char* kIncompleteEn =
    "The file could not be written completely; the old file is kept.";

// The first argument must already be normalized; only the second is normalized here. An unset path
// matches nothing.
bool SamePath(const std::string& normalized, std::string_view other) {
  if (other.empty()) return false;
  return NormalizedOutputPath(other) == normalized;
}

// Copies the target's present bytes into the temporary file.
bool CopyExisting(ReplacingFileWriter& writer, std::string_view path) {
  // A target that does not exist yet counts as success, so append then starts with an empty file.
  if (!FileExists(path)) return true;
  UniqueFile in = OpenFileStream(path, "rb");
  if (!in) return false;
  char buf[65536];
  for (;;) {
    std::size_t n = std::fread(buf, 1, sizeof buf, in.get());
    if (n > 0 && !writer.Write(buf, n)) return false;
    // A short read means end of file or a read error, and ferror below tells which. A file of
    // 100000 bytes is read as 65536 and then 34464.
    if (n < sizeof buf) break;
  }
  return std::ferror(in.get()) == 0;
}

}  // namespace

std::string NormalizedOutputPath(std::string_view path) {
  namespace fs = std::filesystem;
  // The error_code overloads report failure here instead of throwing, and each failed step falls
  // back to a simpler form of the path.
  std::error_code ec;
  fs::path p = fs::absolute(fs::path(std::string(path)), ec);
  if (ec) p = fs::path(std::string(path));
  fs::path c = fs::weakly_canonical(p, ec);
  // This fallback resolves "." and ".." by text alone, without following links.
  if (ec) c = p.lexically_normal();
  return c.string();
}

bool NamesRunInputFile(std::string_view path, std::string_view extraInput) {
  const std::string n = NormalizedOutputPath(path);
  if (SamePath(n, gNcReadState.NcPath)) return true;
  for (const DefinitionFileEntry& e : gDefinitionFileState.entries) {
    if (SamePath(n, e.path)) return true;
  }
  if (SamePath(n, gProgramPaths.settingsFilePath)) return true;
  return SamePath(n, extraInput);
}

void ReportOutputProblem(const char* textJa, const char* textEn, std::string_view path) {
  const char* text = UiText(textJa, textEn);
  // When the log hook is not set or returns 0, the message box is shown even in a silent run, so
  // the problem is not lost.
  if (gShellShared.noDisplayMode && gShellHooks.writeRunLogMessage) {
    std::string line = std::string(path) + " - " + text;
    if (gShellHooks.writeRunLogMessage(line.c_str())) return;
  }
  const std::string caption(path);
  ShowMessageBox(gShellShared.mainWindow, text, caption.c_str(), kMbTopmost);
}

int OpenOutputTarget(ReplacingFileWriter& writer, std::string_view path,
                     std::string_view createFolder, bool append, std::string_view extraInput) {
  // Checked before the writer is opened, so a refused path leaves the file system untouched.
  if (NamesRunInputFile(path, extraInput)) {
    ReportOutputProblem(kRunInputJa, kRunInputEn, path);
    return kOutputIsRunInput;
  }
  int opened = writer.Open(path);
  // An existing folder is not the cause of the failure, so there is no second attempt in that
  // case.
  if (!opened && !createFolder.empty() && !IsDirectory(createFolder)) {
    if (CreateFolder(createFolder)) opened = writer.Open(path);
  }
  // Without the old contents the finished file would replace the target and lose them, so a failed
  // copy abandons the temporary file and counts as not opened.
  if (opened && append && !CopyExisting(writer, path)) {
    writer.Discard();
    opened = 0;
  }
  if (!opened) {
    ReportOutputProblem(kWriteProtectJa, kWriteProtectEn, path);
    return kOutputNotOpened;
  }
  return kOutputOpened;
}

int CommitOutputTarget(ReplacingFileWriter& writer) {
  // A writer without an open stream gives 0 with no message here.
  if (!writer.stream()) return 0;
  // Copied before Commit, so the message can name the target whatever Commit does to the writer's
  // state.
  const std::string target = writer.target();
  if (writer.Commit()) return 1;
  ReportOutputProblem(kIncompleteJa, kIncompleteEn, target);
  return 0;
}

}  // namespace korvel
