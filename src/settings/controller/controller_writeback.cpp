#include "settings/controller/controller_writeback.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/file_io.h"
#include "settings/controller/controller_reader.h"
#include "settings/files/definition_files.h"
#include "settings/files/line_scan.h"
#include "settings/services/shell_services.h"

namespace korvel {

namespace {

// One line of the definition as the reader takes it (a physical line, or a
// piece of one that is too long), with the bytes it stands for in the file.
struct ReadLine {
  std::string bytes;  // as in the file, line end and all
  std::string seen;   // as the reader sees it: line end as "\n", no byte-order mark
};

// The whole file as the reader would read it, keeping every byte for the copy.
int ReadLines(const std::string& path, std::vector<ReadLine>* lines) {
  UniqueFile f = OpenFileStream(path, "rb");
  if (!f) return 0;
  try {
    std::string all;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0) all.append(buf, n);
    if (std::ferror(f.get())) return 0;
    const std::string_view mark = kUtf8ByteOrderMark;
    std::size_t pos = std::string_view(all).substr(0, mark.size()) == mark ? mark.size() : 0;
    std::size_t start = 0;
    char line[kDefinitionLineSize];
    while (ReadTextLine(all, &pos, line, kDefinitionLineSize) >= 0) {
      lines->push_back(ReadLine{all.substr(start, pos - start), line});
      start = pos;
    }
  } catch (const std::bad_alloc&) {
    return -9;
  }
  return 1;
}

// The line end of a line as the file has it, empty for none.
std::string_view EndingOf(std::string_view bytes) {
  if (bytes.size() >= 2 && bytes.substr(bytes.size() - 2) == "\r\n") return "\r\n";
  if (!bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r'))
    return bytes.substr(bytes.size() - 1);
  return {};
}

class CheckedWriter {
 public:
  // A new file beside the definition with the definition's mode and owner.
  CheckedWriter(const std::string& path, const std::string& like)
      : file_(CreateFileLike(path, like)) {}
  bool IsOpen() const { return file_ != nullptr; }
  void Write(std::string_view bytes) {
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

// The text of a number that reads back as the same value: six decimals as a
// rule, all the digits it needs where six decimals would change it.
template <typename T>
std::string NumberText(T value) {
  // Six decimals of the largest double run to 317 characters.
  char six[400];
  std::snprintf(six, sizeof six, "%f", static_cast<double>(value));
  if (static_cast<T>(ConvertDecimal(six)) == value) return six;
  char exact[40];
  std::snprintf(exact, sizeof exact, "%.*g", std::is_same_v<T, float> ? 9 : 17,
                static_cast<double>(value));
  return exact;
}

void ReportFailure(const std::string& path, const char* japanese, const char* english) {
  std::string text = std::string(UiText(japanese, english)) + "\n" + path;
  std::string caption(FileTitleOf(path));
  ShowMessageBox(gShellShared.mainWindow, text.c_str(), caption.c_str(), kMbOk | kMbIconError);
}

// What a rewrite does with one kind of memory line.
struct RewriteKind {
  // For a handled line (as the reader sees it): the table entry it names
  // (-1 when the line is not handled) and, for G5x lines, its digit.
  int (*entryOf)(const char* line, int kindArg, int* g5Digit);
  // False when an entry holds a value no file can hold: its lines are then
  // kept as they are rather than written with it.
  bool (*writable)(int entry, int kindArg);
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
int AfterMemory(const char* line) {
  int c = MatchKeyword(line, 0, "MEMORY");
  if (!c) return -1;
  SkipBlanksAndEquals(c, line);
  return c;
}

int OffsetEntryOf(const char* line, int kind, int*) {
  const char letter = kind == 0 ? 'D' : 'H';
  int c = AfterMemory(line);
  if (c >= 0) {
    if (!(c = MatchKeyword(line, c, std::string_view(&letter, 1)))) return -1;
    int n = ParseFirstInt(c, line);
    return (n >= 0 && n < kToolOffsetEntries) ? n : -1;
  }
  // A short line (D1 7.0) sets its entry as a MEMORY line does: left as it
  // was, it would bring the old value back at the next read.
  char shortLetter = 0;
  int n = ShortOffsetLineEntry(line, &shortLetter);
  return (n >= 0 && shortLetter == letter) ? n : -1;
}

bool OffsetWritable(int n, int kind) {
  const ToolOffsetTables& t = gToolOffsetTables;
  return std::isfinite(kind == 0 ? t.dValue[n] : t.hValue[n]) &&
         std::isfinite(kind == 0 ? t.dWear[n] : t.hWear[n]);
}

std::string OffsetLineFor(int n, int kind, int) {
  const ToolOffsetTables& t = gToolOffsetTables;
  float value = kind == 0 ? t.dValue[n] : t.hValue[n];
  float wear = kind == 0 ? t.dWear[n] : t.hWear[n];
  if (value == 0 && wear == 0) return {};
  char head[32];
  std::snprintf(head, sizeof head, "MEMORY %c%02d= ", kind == 0 ? 'D' : 'H', n);
  // Memory type A keeps no wear of its own, but a wear the table holds (from
  // the file) still counts in every offset: it must come back.
  if (gControllerSettings.toolOffsetMemoryType == 1 && wear == 0)
    return head + NumberText(value) + "\n";
  return head + NumberText(value) + "," + NumberText(wear) + "\n";
}

int WorkEntryOf(const char* line, int, int* g5Digit) {
  int c = AfterMemory(line);
  if (c < 0) return -1;
  int n;
  if (int end = MatchKeyword(line, c, "WK")) {
    c = end;
    n = ParseFirstInt(c, line);
    *g5Digit = 0;
  } else if ((end = MatchKeyword(line, c, "G5"))) {
    c = end;
    int digit = ParseFirstInt(c, line);
    if (digit < -1000000) return -1;
    n = digit - 3;
    // The reader takes the values two characters past the digit's start: a
    // G5 line with a longer number would not read back, so it becomes WK.
    *g5Digit = (digit >= 4 && digit <= 99) ? digit : 0;
  } else {
    return -1;
  }
  // Entry 0 is the external offset: its own line form, never rewritten here.
  return (n >= 1 && n < kWorkCoordinateEntries) ? n : -1;
}

bool WorkWritable(int n, int) {
  const double* v = gWorkCoordinateTable.entry[n];
  return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

std::string WorkLineFor(int n, int, int g5Digit) {
  const double* v = gWorkCoordinateTable.entry[n];
  if (v[0] == 0 && v[1] == 0 && v[2] == 0) return {};
  std::string values =
      "(" + NumberText(v[0]) + "," + NumberText(v[1]) + "," + NumberText(v[2]) + ")\n";
  if (g5Digit != 0) return "MEMORY G5" + std::to_string(g5Digit) + "= " + values;
  return "MEMORY WK" + std::to_string(n) + "= " + values;
}

int WorkAppendDigit(int n) {
  return (gControllerSettings.controllerFamily == kFamilyDefault && n >= 1 && n <= 6) ? n + 3 : 0;
}

int Rewrite(const RewriteKind& kind, int kindArg) {
  DefinitionFileEntry& entry = gDefinitionFileState.entries[kDefCtl];
  if (entry.path.empty()) return kRewriteNoSource;
  // A definition reached through a link is rewritten where it lives: the link
  // stays, and the scratch and backup files lie beside the real file.
  const std::string path = WriteTargetOf(entry.path);
  const std::string scratch = path + ".new";
  const std::string backup = path + ".bak";
  const std::string backupScratch = backup + ".new";

  std::vector<ReadLine> lines;
  int read = ReadLines(path, &lines);
  if (read != 1) {
    ReportFailure(path, "コントローラ定義ファイルを読めません。メモリの内容は保存されていません。",
                  "The controller definition cannot be read; the memory was not saved.");
    return kRewriteNoSource;
  }
  if (!MayReplaceFile(path)) {
    ReportFailure(path,
                  "コントローラ定義ファイルは書き込み禁止です。メモリの内容は保存されていません。",
                  "The controller definition is read-only; the memory was not saved.");
    return kRewriteReadOnly;
  }
  // What a write that was killed left behind is of no use to anyone.
  RemoveFile(scratch);
  RemoveFile(backupScratch);

  bool written = false;
  {
    CheckedWriter out(scratch, path);
    if (out.IsOpen()) {
      std::vector<char> done(
          kWorkCoordinateEntries > kToolOffsetEntries ? kWorkCoordinateEntries : kToolOffsetEntries,
          0);
      // Appended lines end as the file's last lines do.
      std::string eol = "\n";
      for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        if (!EndingOf(it->bytes).empty()) {
          eol = std::string(EndingOf(it->bytes));
          break;
        }
      }
      const std::string_view mark = kUtf8ByteOrderMark;
      bool lineOpen = false;  // the last bytes written end in no line end
      auto put = [&](std::string_view bytes) {
        if (bytes.empty()) return;
        out.Write(bytes);
        lineOpen = EndingOf(bytes).empty();
      };
      for (std::size_t i = 0; i < lines.size(); ++i) {
        const ReadLine& l = lines[i];
        int digit = 0;
        int n = kind.entryOf(l.seen.c_str(), kindArg, &digit);
        if (n < 0 || !kind.writable(n, kindArg)) {
          put(l.bytes);
          continue;
        }
        done[n] = 1;
        if (i == 0 && std::string_view(l.bytes).substr(0, mark.size()) == mark) out.Write(mark);
        std::string text = kind.lineFor(n, kindArg, digit);
        if (text.empty()) continue;
        // A piece of a line too long to read whole: the new line must not run
        // on from the text before it.
        if (lineOpen) put(eol);
        std::string_view ending = EndingOf(l.bytes);
        text.pop_back();
        text += ending.empty() ? std::string_view(eol) : ending;
        put(text);
      }
      for (int n = kind.firstAppended; n <= kind.lastAppended; ++n) {
        if (done[n] || !kind.writable(n, kindArg)) continue;
        std::string text = kind.lineFor(n, kindArg, kind.appendDigit(n));
        if (text.empty()) continue;
        // An appended line must not run on into a last line without a newline.
        if (lineOpen) put(eol);
        text.pop_back();
        put(text + eol);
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
    CheckedWriter bak(backupScratch, path);
    if (bak.IsOpen()) {
      for (const ReadLine& l : lines) bak.Write(l.bytes);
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
  static const RewriteKind kOffsets = {OffsetEntryOf,          OffsetWritable, OffsetLineFor, 1,
                                       kToolOffsetEntries - 1, NoDigit};
  return Rewrite(kOffsets, kind == 0 ? 0 : 1);
}

int RewriteCtlWorkCoordinates() {
  static const RewriteKind kWork = {
      WorkEntryOf, WorkWritable, WorkLineFor, 1, kWorkCoordinateEntries - 1, WorkAppendDigit};
  return Rewrite(kWork, 0);
}

}  // namespace korvel
