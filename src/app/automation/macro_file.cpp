#include "app/automation/macro_file.h"

#include <pthread.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "app/automation/batch_thread.h"
#include "app/automation/command_line.h"
#include "app/automation/log_file.h"
#include "app/shell/command_ids.h"
#include "app/shell/progress.h"
#include "app/shell/run_state.h"
#include "app/shell/shell_state.h"
#include "platform/file_io.h"
#include "platform/process.h"
#include "platform/termination.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_box.h"
#include "settings/files/definition_files.h"
#include "settings/ini/define_settings.h"
#include "settings/services/shell_services.h"
#include "work/reference_model.h"
#include "work/run_shared.h"
#include "work/work_model.h"

namespace korvel {

namespace {

// Longer lines are no command of ours (a path is at most a few hundred
// characters): such a line is read whole and matches no keyword, so its
// tail can never pass for a command of its own.
constexpr std::size_t kMacroLineLimit = 4096;
// How long a window command may take to repaint the window.
constexpr int kWindowWaitLimitMs = 2000;

enum MacroPhase : unsigned {
  kPhaseStart = 1,   // the command line's work
  kPhaseOpened,      // the file is open: running
  kPhaseOpenFailed,  // the file cannot be read
  kPhaseLine,        // one line
  kPhaseEnd,         // end of the file, or a line while broken
  kPhaseWindowWait,  // how far the window has painted
  kPhaseWindowDone,  // the window wait is over
  kPhaseDiffWait,    // whether the difference paint still runs
};

// What the thread does after the window has handled a step.
enum MacroAction : int {
  kActStop = 0,  // the window is gone: nothing more, not even the end steps
  kActNothing,
  kActEnd,  // the end steps
  kActExit,
  kActWaitRun,
  kActWaitDiff,
  kActKey,
  kActMinimize,
  kActWindowWait,
  kActSleep,
  kActExec,
  kActRefused,  // the line's argument does not fit: nothing was sent
};

struct MacroStep {
  std::string line;  // with one line end
  std::string path;  // the file, for messages
  MacroAction action = kActStop;
  int value = 0;  // key code, system command, milliseconds, wait state
  std::vector<std::string> argv;
  int lineNumber = 0;  // at the end: the line of the last cut
  int broken = 0;      // at the end: a run broke the macro off
};

std::atomic<int> gLastProcess{0};

bool StartsWithNoCase(std::string_view text, std::string_view word) {
  if (text.size() < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(text[i])) !=
        std::toupper(static_cast<unsigned char>(word[i])))
      return false;
  return true;
}

bool Iconic() {
  return gCutRunState.mainWindowIconic != 0;
}

void RefreshStatus() {
  if (!Iconic()) shell::UpdateStatusBarTexts();
}

LResult Command(WindowHandle window, int id, LParam lParam = 0) {
  return SendMessage(window, kWmCommand, static_cast<WParam>(id), lParam);
}

// A line whose argument cannot be taken as written is not carried out: a
// path cut to its field would be another file's, and the lines after it
// build on it, so the macro breaks off there.
void RefuseLine(WindowHandle window, MacroStep* step, const std::string& what) {
  gMacroState.broken = 1;
  step->action = kActRefused;
  const std::string keyword = step->line.substr(0, step->line.find_first_of(" \t\n"));
  const std::string text =
      step->path + "(" + std::to_string(step->lineNumber) + ") " + keyword + ": " + what;
  MessageBox(window, text.c_str(), UiText("マクロの行を実行しません", "Macro line refused"),
             kMbOk | kMbTopmost);
  RefreshStatus();
}

// The path argument after a keyword of n characters into the field named;
// false when there is none (the destination then keeps its value) or when
// it was refused (then step->action says so).
bool PathArgument(WindowHandle window, MacroStep* step, std::size_t n, const char* field,
                  std::string* out, std::size_t* after = nullptr) {
  const std::string& line = step->line;
  std::string_view rest = std::string_view(line).substr(std::min(n, line.size()));
  std::string problem;
  std::size_t end = ParseMacroPathArgument(rest, out, &problem);
  if (!problem.empty()) {
    RefuseLine(window, step, std::string("the ") + (field ? field : "program") + ": " + problem);
    return false;
  }
  if (end == std::string_view::npos) return false;
  if (field != nullptr && static_cast<int>(out->size()) > kCommandLinePathLimit) {
    RefuseLine(window, step,
               std::string("the ") + field +
                   " is longer than 255 characters: " + out->substr(0, 60) + "...");
    out->clear();
    return false;
  }
  if (after) *after = n + end;
  return true;
}

bool Refused(const MacroStep* step) {
  return step->action == kActRefused;
}

// The three run commands: a silent run without drawing while the window is
// minimised.
void Cut(WindowHandle window, int runMode, int id, MacroStep* step) {
  CommandLineBatch& b = gCommandLineBatch;
  if (Iconic()) {
    b.runMode = kBatchHiddenResult;
    b.noReportFiles = 1;
    b.noEventLists = 1;
    gShellShared.noDisplayMode = 1;
    Command(window, IDM_RUN_RESULT);
    b.noReportFiles = 0;
    b.noEventLists = 0;
    gShellShared.noDisplayMode = 0;
  } else {
    b.runMode = runMode;
    Command(window, id);
  }
  step->action = kActWaitRun;
}

void SaveWork(WindowHandle window, MacroStep* step) {
  CommandLineBatch& b = gCommandLineBatch;
  const std::string& line = step->line;
  std::string path;
  std::size_t after = 0;
  if (PathArgument(window, step, 9, "save path", &path, &after)) {
    // A suffix written after the closing quote belongs to the name.
    std::size_t end = line.find_first_of(" \t\n", after);
    if (end == std::string::npos) end = line.size();
    if (after > 0 && line[after - 1] == '"') path += line.substr(after, end - after);
    std::string problem;
    if (!TakeSaveTarget(path, &problem))
      return RefuseLine(window, step, "the save path: " + problem);
  } else if (!Refused(step)) {
    // Empty quotes with a format after them name a format, not a file.
    std::size_t at = line.find_first_not_of(" \t", 9);
    if (at != std::string::npos && line.compare(at, 2, "\"\"") == 0 && at + 2 < line.size() &&
        line.find_first_of(" \t\n", at + 2) != at + 2)
      return RefuseLine(window, step, "the save path: no file name before the format suffix");
  }
  if (Refused(step)) return;
  Command(window, IDM_WORK_SAVE, b.saveWorkFormat);
  b.saveWorkFormat = 0;
}

void SelectBasicModel(WindowHandle window, MacroStep* step) {
  if (gWorkState <= kNoWork) return;
  std::string path;
  const bool given = PathArgument(window, step, 18, "basic model path", &path);
  if (Refused(step)) return;
  if (given) {
    gBasicModelPath = path;
    gShellFiles.basicModelTitle = std::string(FileTitleOf(path).substr(0, 63));
  }
  shell::UpdateStatusBarTexts();
  if (!gBasicModelPath.empty())
    EnableMenuItem(gShellWindows.mainMenu, IDM_WORK_DIFFERENCE_PAINT, kMfByCommand | kMfEnabled);
}

void Definition(WindowHandle window, MacroStep* step, const char* field, DefinitionKind kind,
                int id) {
  std::string path;
  const bool given = PathArgument(window, step, 8, field, &path);
  if (Refused(step)) return;
  gMacroState.macroFileGiven = 1;
  if (given) gDefinitionFileState.entries[kind].path = path;
  Command(window, id);
  gMacroState.macroFileGiven = 0;
}

void Diff(WindowHandle window, const std::string& line, MacroStep* step) {
  if (gBasicModelPath.empty()) return;
  std::string_view rest = std::string_view(line).substr(4);
  std::size_t sign = rest.find_first_of("+-");
  std::string problem;
  if (sign != std::string_view::npos && ParseDiffArguments(rest.substr(sign), &problem) < 0)
    return RefuseLine(window, step, problem);
  CommandLineBatch& b = gCommandLineBatch;
  b.differencePaint = 1;
  Command(window, IDM_WORK_DIFFERENCE_PAINT);
  if (gDifferenceSettings.direction == 1)
    step->action = kActWaitDiff;
  else
    b.differencePaint = 0;
}

// The program and its arguments.  A quoted program stays one word, however
// many blanks it holds; the words after it are split as a command line is.
void Exec(WindowHandle window, MacroStep* step) {
  const std::string& line = step->line;
  std::string program;
  std::size_t after = 0;
  if (!PathArgument(window, step, 4, nullptr, &program, &after)) return;
  std::size_t first = line.find_first_not_of(" \t", 4);
  const bool quoted = first != std::string::npos && line[first] == '"';
  std::vector<std::string> argv{program};
  if (quoted) {
    std::string rest;
    if (PathArgument(window, step, after, nullptr, &rest))
      for (std::string& w : SplitCommandWords(rest)) argv.push_back(std::move(w));
  } else {
    argv = SplitCommandWords(program);
  }
  if (argv.empty() || argv[0].empty()) return;
  step->argv = std::move(argv);
  step->action = kActExec;
}

void Line(WindowHandle window, MacroStep* step) {
  MacroState& m = gMacroState;
  CommandLineBatch& b = gCommandLineBatch;
  const std::string& line = step->line;
  step->action = kActNothing;
  if (m.broken) {
    if (!StartsWithNoCase(line, "CONTINUE")) {
      step->action = kActEnd;
      return;
    }
    m.broken = 0;
  }
  m.currentLine = line.substr(0, line.size() - 1);
  RefreshStatus();

  auto is = [&](const char* word) { return StartsWithNoCase(line, word); };
  std::string path;
  if (is("#")) {
  } else if (is("LOAD_WORK")) {
    const bool given = PathArgument(window, step, 9, "work path", &path);
    if (Refused(step)) return;
    b.workGiven = 1;
    if (given) b.workPath = path;
    Command(window, IDM_WORK_LOAD);
    b.workGiven = 0;
  } else if (is("SAVE_WORK")) {
    SaveWork(window, step);
  } else if (is("SELECT_NCDATA")) {
    const bool given = PathArgument(window, step, 13, "NC program path", &path);
    if (Refused(step)) return;
    b.ncGiven = 1;
    if (given) gShellFiles.ncFilePath = path;
    Command(window, IDM_NC_SELECT);
    b.ncGiven = 0;
  } else if (is("SELECT_BASIC_MODEL")) {
    SelectBasicModel(window, step);
  } else if (is("LOAD_TTL")) {
    Definition(window, step, "tool table path", kDefTtl, IDM_FILE_TOOL_TABLE);
  } else if (is("LOAD_CTL")) {
    Definition(window, step, "controller definition path", kDefCtl, IDM_FILE_CONTROLLER);
  } else if (is("LOAD_MTL")) {
    Definition(window, step, "machine definition path", kDefMtl, IDM_FILE_MACHINE);
  } else if (is("VERIFY SILENT")) {
    b.verifyMode = Iconic() ? 6 : 5;
    Command(window, IDM_NC_VERIFY_REPORT, 1);
    b.verifyMode = 0;
  } else if (is("VERIFY")) {
    const bool iconic = Iconic();
    b.verifyMode = iconic ? 6 : 1;
    Command(window, IDM_NC_VERIFY_REPORT, iconic ? 1 : 0);
    b.verifyMode = 0;
  } else if (is("SET_INTERFERENCE_CHECK")) {
    ParseInterferenceCheckOptions(std::string_view(line).substr(22));
  } else if (is("CUT(REAL)")) {
    Cut(window, kBatchRealCutting, IDM_RUN_REAL, step);
  } else if (is("CUT(SKIP)")) {
    Cut(window, kBatchSkipCutting, IDM_RUN_SKIP, step);
  } else if (is("CUT(RESULT)")) {
    const bool silent = line.size() > 12 && StartsWithNoCase(line.substr(12), "SILEN");
    Cut(window, silent ? kBatchSilentResult : kBatchResultCutting, IDM_RUN_RESULT, step);
  } else if (is("DIFF")) {
    Diff(window, line, step);
  } else if (is("KEY")) {
    if (int key = MacroKeyCode(std::string_view(line).substr(3))) {
      step->action = kActKey;
      step->value = key;
    }
  } else if (is("UNDO")) {
    step->action = kActKey;
    step->value = 'C';
  } else if (is("MINIMIZE_WINDO")) {
    step->action = kActMinimize;
  } else if (is("MAXIMIZE_WINDO") || is("RESTORE_WINDOW")) {
    m.windowWaitState = 1;
    step->action = kActWindowWait;
    step->value = static_cast<int>(is("MAXIMIZE_WINDO") ? kScMaximize : kScRestore);
  } else if (is("SAVE_IMAGE")) {
    const bool given = PathArgument(window, step, 10, "image path", &path);
    if (Refused(step)) return;
    gMacroState.macroFileGiven = 1;
    if (given) gShellFiles.workFileTitle = path;
    Command(window, IDM_WORK_SAVE_IMAGE);
    gMacroState.macroFileGiven = 0;
  } else if (is("SLEEP")) {
    step->action = kActSleep;
    step->value = MacroSleepMs(std::string_view(line).substr(5));
  } else if (is("EXEC")) {
    Exec(window, step);
  } else if (is("EXIT")) {
    RefreshStatus();
    step->action = kActExit;
  }
}

void OpenFailed(WindowHandle window, const std::string& path) {
  const char* text = UiText("マクロファイルを開けません", "The macro file cannot be opened.");
  if (NobodyAtScreen()) {
    OpenLogFile();
    WriteLogLine(path.c_str());
    AppendLogText((std::string(" - ") + text + "\n").c_str());
    CloseLogFile();
  } else {
    MessageBox(window, path.c_str(), text, kMbOk | kMbTopmost);
  }
}

// --- The thread's side ------------------------------------------------------

// The window is there, and the program was not asked to end: a macro's
// waits (SLEEP, EXEC, runs) last no longer.
bool Alive(WindowHandle window) {
  return IsWindow(window) && !TerminationRequested();
}

bool WindowAlive(void* window) {
  return Alive(static_cast<WindowHandle>(window));
}

void SleepWhileAlive(WindowHandle window, int ms) {
  using Clock = std::chrono::steady_clock;
  const auto end = Clock::now() + std::chrono::milliseconds(ms);
  while (Alive(window)) {
    auto now = Clock::now();
    if (now >= end) return;
    std::this_thread::sleep_for(
        std::min<Clock::duration>(end - now, std::chrono::milliseconds(50)));
  }
}

bool SendStep(WindowHandle window, MacroPhase phase, MacroStep* step) {
  step->action = kActStop;
  return SendMessage(window, kWmMacroStep, phase, reinterpret_cast<LParam>(step)) == 1 &&
         step->action != kActStop;
}

void WaitForRun(WindowHandle window) {
  while ((gCuttingMode.load() != kNoRun || gRunState.runEnding.load() != 0) && IsWindow(window))
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

void WaitForWindow(WindowHandle window, int command) {
  SendMessage(window, kWmSysCommand, static_cast<WParam>(command), 0);
  MacroStep step;
  for (int waited = 0; waited < kWindowWaitLimitMs; waited += 10) {
    if (!SendStep(window, kPhaseWindowWait, &step) || step.value == 3) break;
    SleepWhileAlive(window, 10);
  }
  SendStep(window, kPhaseWindowDone, &step);
}

// Reads one line, whatever its length; false at the end of the file.
bool ReadMacroLine(std::FILE* f, std::string* line) {
  line->clear();
  char piece[512];
  bool any = false, tooLong = false;
  for (;;) {
    int n = ReadTextLine(f, piece, static_cast<int>(sizeof piece));
    if (n < 0) break;
    any = true;
    if (line->size() + static_cast<std::size_t>(n) > kMacroLineLimit)
      tooLong = true;
    else
      line->append(piece, static_cast<std::size_t>(n));
    if (n > 0 && piece[n - 1] == '\n') break;
  }
  if (!any) return false;
  if (tooLong) line->clear();
  while (!line->empty() && (line->back() == '\n' || line->back() == ' ' || line->back() == '\t'))
    line->pop_back();
  *line += '\n';
  return true;
}

}  // namespace

int MacroKeyCode(std::string_view rest) {
  if (rest.size() < 2) return 0;
  const unsigned char c = static_cast<unsigned char>(rest[1]);
  if ((c == 'F' || c == 'f') && rest.size() > 2 && rest[2] >= '1' && rest[2] <= '9')
    return kVkF1 + (rest[2] - '1');
  if (c == 'M' || c == 'Z' || c == 'm' || c == 'z') return 0;
  if (c == '\n' || c == '\0') return 0;
  // The key that gives the character: letters by their capital, digits by
  // their own code; the sign keys of the number pad; "@" by its own key.
  if (std::isalpha(c)) return std::toupper(c);
  if (c == '+') return kVkAdd;
  if (c == '-') return kVkSubtract;
  if (c == '@') return 0xC0;
  return c;
}

int MacroSleepMs(std::string_view rest) {
  std::string text(rest);
  char* end = nullptr;
  long long v = std::strtoll(text.c_str(), &end, 10);
  if (end == text.c_str() || v < 0) return 0;
  return v > INT_MAX ? INT_MAX : static_cast<int>(v);
}

LResult OnMacroStep(WindowHandle window, WParam phase, LParam l) {
  auto* step = reinterpret_cast<MacroStep*>(l);
  if (!step) return 0;
  MacroState& m = gMacroState;
  CommandLineBatch& b = gCommandLineBatch;
  step->action = kActNothing;
  switch (phase) {
    case kPhaseStart:
      if (b.workGiven) {
        LResult loaded = Command(window, IDM_WORK_LOAD);
        if (!b.workPath.empty() && loaded == 0) step->action = kActExit;
      }
      b.workGiven = 0;
      break;
    case kPhaseOpened:
      m.running = 1;
      m.broken = 0;
      break;
    case kPhaseOpenFailed:
      // Nothing was run: the status bar does not call it complete.
      m.running = 0;
      OpenFailed(window, step->path);
      break;
    case kPhaseLine:
      Line(window, step);
      break;
    case kPhaseEnd:
      if (!m.broken) m.completed = 1;
      // Taken before the status bar shows the break, and forgets it.
      step->broken = m.broken ? 1 : 0;
      m.running = 0;
      RefreshStatus();
      if (step->broken && NobodyAtScreen()) {
        // Nobody reads the status bar: the log says where the macro broke.
        OpenLogFile();
        WriteLogLine((step->path + "(" + std::to_string(step->lineNumber) + ")").c_str());
        AppendLogText(UiText(" - マクロが中断されました: ", " - The macro broke off at: "));
        AppendLogText(step->line.empty() ? "\n" : step->line.c_str());
        CloseLogFile();
      }
      break;
    case kPhaseWindowWait:
      step->value = m.windowWaitState;
      break;
    case kPhaseWindowDone:
      m.windowWaitState = 0;
      break;
    case kPhaseDiffWait:
      // A difference paint that started no workers (refused, cancelled)
      // leaves the flag to us.
      if (b.differencePaint && !gShellRunState.workerOperationActive.load()) b.differencePaint = 0;
      step->value = b.differencePaint;
      break;
    default:
      return 0;
  }
  return 1;
}

int RunMacroFile(WindowHandle window, const std::string& macroFilePath) {
  MacroStep step;
  if (!SendStep(window, kPhaseStart, &step)) return kMacroGone;
  if (step.action == kActExit) {
    PostMessage(window, kWmUser, 0, 0);
    return kMacroNoWork;
  }
  UniqueFile file = OpenFileStream(macroFilePath, "rb");
  if (!file) {
    step.path = macroFilePath;
    SendStep(window, kPhaseOpenFailed, &step);
    return kMacroNotRead;
  }
  SkipUtf8ByteOrderMark(file.get());
  if (!SendStep(window, kPhaseOpened, &step)) return kMacroGone;

  std::string line;
  int lineNumber = 0;
  int cutLine = 0;
  std::string cutText;
  while (ReadMacroLine(file.get(), &line)) {
    ++lineNumber;
    step = MacroStep{};
    step.line = line;
    step.path = macroFilePath;
    step.lineNumber = lineNumber;
    if (!SendStep(window, kPhaseLine, &step)) return kMacroGone;
    bool end = false;
    switch (step.action) {
      case kActEnd:
        end = true;
        break;
      case kActRefused:
        // The end says where the macro broke off.
        cutLine = lineNumber;
        cutText = line;
        end = true;
        break;
      case kActExit:
        PostMessage(window, kWmUser, 0, 0);
        return kMacroExit;
      case kActWaitRun:
        cutLine = lineNumber;
        cutText = line;
        WaitForRun(window);
        SendMessage(window, kWmBatchEndLog, 0, 0);
        break;
      case kActWaitDiff:
        while (SendStep(window, kPhaseDiffWait, &step) && step.value) SleepWhileAlive(window, 100);
        break;
      case kActKey:
        SendMessage(window, kWmKeyDown, static_cast<WParam>(step.value), 0);
        break;
      case kActMinimize:
        SendMessage(window, kWmSysCommand, kScMinimize, 0);
        SleepWhileAlive(window, 10);
        break;
      case kActWindowWait:
        WaitForWindow(window, step.value);
        break;
      case kActSleep:
        SleepWhileAlive(window, step.value);
        break;
      case kActExec: {
        // Waited for as long as it runs, but not past the window's end.
        ProcessId process = StartProgram(step.argv);
        gLastProcess = process;
        if (process) WaitForProgram(process, WindowAlive, window);
        break;
      }
      default:
        break;
    }
    if (end) break;
    if (!Alive(window)) return kMacroGone;
  }
  file.reset();
  step = MacroStep{};
  step.path = macroFilePath;
  step.lineNumber = cutLine;
  step.line = cutText;
  if (!SendStep(window, kPhaseEnd, &step)) return kMacroGone;
  return step.broken ? kMacroBroken : kMacroEnded;
}

int TakeMacroLines(WindowHandle window, const std::string& macroFilePath) {
  UniqueFile file = OpenFileStream(macroFilePath, "rb");
  if (!file) return -1;
  SkipUtf8ByteOrderMark(file.get());
  MacroStep step;
  OnMacroStep(window, kPhaseOpened, reinterpret_cast<LParam>(&step));
  std::string line;
  int lineNumber = 0;
  while (ReadMacroLine(file.get(), &line)) {
    step = MacroStep{};
    step.line = line;
    step.path = macroFilePath;
    step.lineNumber = ++lineNumber;
    OnMacroStep(window, kPhaseLine, reinterpret_cast<LParam>(&step));
    if (step.action == kActEnd || step.action == kActRefused || step.action == kActExit) break;
  }
  gMacroState.running = 0;
  return lineNumber;
}

int LastMacroProcess() {
  return gLastProcess.load();
}

// --- The dropped macro's thread ---------------------------------------------

namespace {

struct DropMacroThread {
  std::thread thread;
  std::atomic<bool> done{false};
};
std::mutex gDropMutex;
DropMacroThread* gDropThread = nullptr;

}  // namespace

bool DropMacroThreadActive() {
  std::lock_guard lock(gDropMutex);
  return gDropThread && !gDropThread->done.load();
}

void EndDropMacroThread() {
  DropMacroThread* t;
  {
    std::lock_guard lock(gDropMutex);
    t = gDropThread;
    gDropThread = nullptr;
  }
  if (!t) return;
  if (t->thread.joinable()) t->thread.join();
  delete t;
}

bool StartDropMacroThread(WindowHandle window, const std::string& path) {
  if (DropMacroThreadActive()) return false;
  EndDropMacroThread();
  auto* t = new DropMacroThread;
  t->thread = std::thread([t, window, path] {
    pthread_setname_np(pthread_self(), "korvel-macro");
    RunMacroFile(window, path);
    t->done = true;
  });
  std::lock_guard lock(gDropMutex);
  gDropThread = t;
  return true;
}

}  // namespace korvel
