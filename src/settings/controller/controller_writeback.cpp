#include "settings/controller/controller_writeback.h"

#include <cstdio>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "settings/controller/controller_reader.h"
#include "settings/files/definition_files.h"
#include "settings/files/line_scan.h"
#include "settings/services/shell_services.h"

namespace korvel {

namespace {

// The whole file as bytes, split after each newline; the last line may lack
// one.  Whole-file reading keeps every byte (CRs, odd bytes) for the copy.
int ReadLines(const std::string& path, std::vector<std::string>* lines) {
  UniqueFile f = OpenFileStream(path, "rb");
  if (!f) return 0;
  try {
    std::string all;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0) all.append(buf, n);
    if (std::ferror(f.get())) return 0;
    std::size_t start = 0;
    while (start < all.size()) {
      std::size_t nl = all.find('\n', start);
      std::size_t end = (nl == std::string::npos) ? all.size() : nl + 1;
      lines->emplace_back(all, start, end - start);
      start = end;
    }
  } catch (const std::bad_alloc&) {
    return -9;
  }
  return 1;
}

class CheckedWriter {
 public:
  explicit CheckedWriter(const std::string& path) : file_(OpenFileStream(path, "wb")) {}
  bool IsOpen() const { return file_ != nullptr; }
  void Write(const std::string& bytes) {
    if (ok_ && std::fwrite(bytes.data(), 1, bytes.size(), file_.get()) != bytes.size()) ok_ = false;
  }
  // True when every byte reached the file.
  bool Close() {
    bool closed = CloseFileChecked(file_) == 1;
    return ok_ && closed;
  }

 private:
  UniqueFile file_;
  bool ok_ = true;
};

// The whole formatted line: six decimals of a large coordinate run to
// hundreds of digits, and a cut line would lose its end and run on into the
// next one.
std::string Format(const char* format, int n, double a, double b = 0, double c = 0) {
  int len = std::snprintf(nullptr, 0, format, n, a, b, c);
  if (len < 0) return {};
  std::string out(static_cast<std::size_t>(len) + 1, '\0');
  std::snprintf(out.data(), out.size(), format, n, a, b, c);
  out.resize(static_cast<std::size_t>(len));
  return out;
}

void ReportFailure(const std::string& path, const char* japanese, const char* english) {
  std::string text = std::string(UiText(japanese, english)) + "\n" + path;
  std::string caption(FileTitleOf(path));
  ShowMessageBox(gShellShared.mainWindow, text.c_str(), caption.c_str(), kMbOk | kMbIconError);
}

// What a rewrite does with one kind of memory line.
struct RewriteKind {
  // For a handled line: the table entry it names (-1 when the line is not
  // handled) and, for G5x lines, its digit.
  int (*entryOf)(const std::string& line, int kindArg, int* g5Digit);
  // The line for an entry, empty when the entry is 0 and must not be written.
  std::string (*lineFor)(int entry, int kindArg, int g5Digit);
  int firstAppended, lastAppended;
  // The G5x digit an appended entry is written with, 0 for the WK form.
  int (*appendDigit)(int entry);
};

int NoDigit(int) {
  return 0;
}

// Past "MEMORY", blanks and equal signs: where the sub-keyword stands, or -1.
int AfterMemory(const std::string& line) {
  int c = MatchKeyword(line.c_str(), 0, "MEMORY");
  if (!c) return -1;
  SkipBlanksAndEquals(c, line.c_str());
  return c;
}

int OffsetEntryOf(const std::string& line, int kind, int*) {
  int c = AfterMemory(line);
  if (c < 0 || !(c = MatchKeyword(line.c_str(), c, kind == 0 ? "D" : "H"))) return -1;
  int n = TruncateToInt(ParseFirstNumberF(c, line.c_str()));
  return (n >= 0 && n < kToolOffsetEntries) ? n : -1;
}

std::string OffsetLineFor(int n, int kind, int) {
  const ToolOffsetTables& t = gToolOffsetTables;
  float value = kind == 0 ? t.dValue[n] : t.hValue[n];
  float wear = kind == 0 ? t.dWear[n] : t.hWear[n];
  const char letter = kind == 0 ? 'D' : 'H';
  if (gControllerSettings.toolOffsetMemoryType == 1) {
    if (value == 0) return {};
    std::string fmt = std::string("MEMORY ") + letter + "%02d= %f\n";
    return Format(fmt.c_str(), n, value);
  }
  if (value == 0 && wear == 0) return {};
  std::string fmt = std::string("MEMORY ") + letter + "%02d= %f,%f\n";
  return Format(fmt.c_str(), n, value, wear);
}

int WorkEntryOf(const std::string& line, int, int* g5Digit) {
  int c = AfterMemory(line);
  if (c < 0) return -1;
  int n;
  if (int end = MatchKeyword(line.c_str(), c, "WK")) {
    c = end;
    n = TruncateToInt(ParseFirstNumberF(c, line.c_str()));
    *g5Digit = 0;
  } else if ((end = MatchKeyword(line.c_str(), c, "G5"))) {
    c = end;
    int digit = TruncateToInt(ParseFirstNumberF(c, line.c_str()));
    if (digit < -1000000) return -1;
    n = digit - 3;
    *g5Digit = digit;
  } else {
    return -1;
  }
  // Entry 0 is the external offset: its own line form, never rewritten here.
  return (n >= 1 && n < kWorkCoordinateEntries) ? n : -1;
}

std::string WorkLineFor(int n, int, int g5Digit) {
  const double* v = gWorkCoordinateTable.entry[n];
  if (v[0] == 0 && v[1] == 0 && v[2] == 0) return {};
  if (g5Digit != 0) return Format("MEMORY G5%d= (%f,%f,%f)\n", g5Digit, v[0], v[1], v[2]);
  return Format("MEMORY WK%d= (%f,%f,%f)\n", n, v[0], v[1], v[2]);
}

int WorkAppendDigit(int n) {
  return (gControllerSettings.controllerFamily == kFamilyDefault && n >= 1 && n <= 6) ? n + 3 : 0;
}

int Rewrite(const RewriteKind& kind, int kindArg) {
  DefinitionFileEntry& entry = gDefinitionFileState.entries[kDefCtl];
  const std::string path = entry.path;
  const std::string scratch = path + ".new";
  const std::string backup = path + ".bak";
  const std::string backupScratch = backup + ".new";
  if (path.empty()) return kRewriteNoSource;

  std::vector<std::string> lines;
  int read = ReadLines(path, &lines);
  if (read != 1) {
    ReportFailure(path, "コントローラ定義ファイルを読めません。メモリの内容は保存されていません。",
                  "The controller definition cannot be read; the memory was not saved.");
    return kRewriteNoSource;
  }

  bool written = false;
  {
    CheckedWriter out(scratch);
    if (out.IsOpen()) {
      std::vector<char> done(
          kWorkCoordinateEntries > kToolOffsetEntries ? kWorkCoordinateEntries : kToolOffsetEntries,
          0);
      for (const std::string& line : lines) {
        int digit = 0;
        int n = kind.entryOf(line, kindArg, &digit);
        if (n < 0) {
          out.Write(line);
          continue;
        }
        out.Write(kind.lineFor(n, kindArg, digit));
        done[n] = 1;
      }
      // An appended line must not run on into a last line without a newline.
      bool needNewline = !lines.empty() && lines.back().back() != '\n';
      for (int n = kind.firstAppended; n <= kind.lastAppended; ++n) {
        if (done[n]) continue;
        std::string l = kind.lineFor(n, kindArg, kind.appendDigit(n));
        if (l.empty()) continue;
        if (needNewline) {
          out.Write("\n");
          needNewline = false;
        }
        out.Write(l);
      }
      written = out.Close();
    }
  }
  if (!written) {
    RemoveFile(scratch);
    ReportFailure(path,
                  "コントローラ定義ファイルを書き込めませんでした（ディスクの空き容量を確認して"
                  "ください）。メモリの内容は保存されていません。",
                  "The controller definition could not be written (is the disk full?); the "
                  "memory was not saved.");
    return kRewriteScratchFailed;
  }

  // The previous version becomes the backup through its own scratch file, so
  // the old backup stays until a complete new one replaces it, and the
  // definition itself is only ever replaced whole, by one rename.
  bool backupWritten = false;
  {
    CheckedWriter bak(backupScratch);
    if (bak.IsOpen()) {
      for (const std::string& line : lines) bak.Write(line);
      backupWritten = bak.Close();
    }
  }
  if (!backupWritten || !RenameFile(backupScratch, backup)) {
    RemoveFile(backupScratch);
    RemoveFile(scratch);
    ReportFailure(path,
                  "バックアップファイルを作成できませんでした。メモリの内容は保存されていません。",
                  "The backup file could not be made; the memory was not saved.");
    return kRewriteScratchFailed;
  }
  if (!RenameFile(scratch, path)) {
    RemoveFile(scratch);
    ReportFailure(path,
                  "コントローラ定義ファイルを置き換えられませんでした。メモリの内容は保存されて"
                  "いません。",
                  "The controller definition could not be replaced; the memory was not saved.");
    return kRewriteSwapFailed;
  }
  // Our own rewrite is not an outside change for the reload check.
  GetFileLastWriteTime(path, &entry.lastWriteTime);
  return kRewriteOk;
}

}  // namespace

int RewriteCtlOffsetMemory(int kind) {
  static const RewriteKind kOffsets = {OffsetEntryOf, OffsetLineFor, 1, kToolOffsetEntries - 1,
                                       NoDigit};
  return Rewrite(kOffsets, kind == 0 ? 0 : 1);
}

int RewriteCtlWorkCoordinates() {
  static const RewriteKind kWork = {WorkEntryOf, WorkLineFor, 1, kWorkCoordinateEntries - 1,
                                    WorkAppendDigit};
  return Rewrite(kWork, 0);
}

}  // namespace korvel
