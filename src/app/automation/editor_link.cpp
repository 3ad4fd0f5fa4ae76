#include "app/automation/editor_link.h"

#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "app/shell/desktop_open.h"
#include "app/shell/progress.h"
#include "app/shell/shell_state.h"
#include "nc/interpreter_state.h"
#include "nc/nc_services.h"
#include "platform/file_io.h"
#include "platform/process.h"
#include "settings/ini/startup_settings.h"
#include "settings/plugins/plugin_host.h"

namespace korvel {

EditorLink gEditorLink;

namespace {

// The editor plug-in's entries as it exports them.
using FindWindowFn = void (*)(const char* ncPath, std::int32_t* linked);
using TopFn = void (*)(std::int32_t kind, std::int32_t line);
using LinePointerFn = void (*)(std::int32_t* value);  // DOWN, DOWN2, JUMP
using Jump2Fn = std::int32_t (*)(std::int32_t* position);
using ExitFn = void (*)(std::int32_t kind);

PluginProc Entry(KoeditorOp op) {
  const SinglePlugin& p = gPluginTable.editor;
  return p.handle ? p.entries[op] : nullptr;
}

bool PluginLoaded() {
  return gPluginTable.editor.handle != nullptr;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The program's name ends with the editor's, with or without ".exe".
bool ProgramIs(const std::string& program, const char* name) {
  std::string p = Lower(program), n = Lower(name);
  if (p.size() >= 4 && p.compare(p.size() - 4, 4, ".exe") == 0) p.resize(p.size() - 4);
  return p.size() >= n.size() && p.compare(p.size() - n.size(), n.size(), n) == 0;
}

// The editor that stands for the desktop's own text editor here: the
// settings' default, which names a program this system does not have, or
// none at all.
bool IsPlainDefault(const std::string& program) {
  return program.empty() || Lower(program) == "notepad" || Lower(program) == "notepad.exe";
}

void ReapStarted() {
  auto& s = gEditorLink.started;
  s.erase(std::remove_if(s.begin(), s.end(),
                         [](int pid) {
                           int status = 0;
                           return waitpid(pid, &status, WNOHANG) != 0;
                         }),
          s.end());
}

// Starts the editor; false when it could not be started.
bool Start(const std::vector<std::string>& argv) {
  ReapStarted();
  ProcessId pid = StartProgram(argv);
  if (pid) gEditorLink.started.push_back(pid);
  return pid != 0;
}

// Recognises the editor by its program name, as the settings name it.
void RecogniseEditor(std::string* option) {
  const std::string& program = gEditorSettings.execProgram;
  int kind = -1;
  bool macro = false, hidemaru = false;
  if (ProgramIs(program, "maruo")) {
    kind = kEditorJumpMacro;
    macro = true;
  } else if (ProgramIs(program, "hidemaru")) {
    kind = kEditorJumpMacro;
    macro = hidemaru = true;
  } else if (ProgramIs(program, "terapad")) {
    kind = kEditorTeraPad;
  } else if (ProgramIs(program, "K2editor")) {
    kind = kEditorK2;
  } else if (ProgramIs(program, "notepad")) {
    kind = kEditorPlain;
  }
  if (kind < 0) return;
  // The plug-in serves only the editors we do not know ourselves.
  if (PluginLoaded()) ResetEditorPluginAndExecOption();
  gEditorKind = kind;
  *option = gEditorSettings.execOption;
  if (kind != kEditorPlain && option->size() == 2)
    *option = kind == kEditorTeraPad ? "/j=%2 %1" : "/j%2 %1";
  if (macro) {
    if (hidemaru)
      UpdateEditorMacroCommand();
    else
      gEditorLink.editorMacroCommand = gEditorSettings.execMacroNo;
    WriteEditorJumpMacro(kind, 1);
  }
}

// The line the editor opens at: the one the NC search found, else the
// program's current line.
int LineToShow() {
  int located = std::abs(gNcReadState.LocatedLine);
  if (located != 0) return located;
  return std::max(1, gNcReadState.MainLine);
}

void HookMoveCursor(int line) {
  if (gEditorLink.editorLinked && gEditorLink.editorFollows) EditorMoveCursor(gEditorKind, line);
}

void HookJumpToLine(int line) {
  if (!gEditorLink.editorLinked || !gEditorLink.editorFollows) return;
  long at = gNcReadState.NcFile ? std::ftell(gNcReadState.NcFile) : 0;
  EditorJumpToLine(gEditorKind, line, static_cast<int>(std::max(0L, at)));
}

}  // namespace

std::vector<std::string> EditorArguments(const std::string& program, const std::string& option,
                                         const std::string& path, int line) {
  std::vector<std::string> argv{program};
  const std::string lineText = std::to_string(line);
  // The template is split first, so that a blank or a quote in the path
  // stays inside its own argument.
  for (const std::string& word : SplitCommandWords(option)) {
    std::string arg;
    for (std::size_t i = 0; i < word.size(); ++i) {
      if (word[i] == '%' && i + 1 < word.size() && (word[i + 1] == '1' || word[i + 1] == '2')) {
        arg += word[i + 1] == '1' ? path : lineText;
        ++i;
      } else {
        arg += word[i];
      }
    }
    argv.push_back(std::move(arg));
  }
  return argv;
}

void UpdateEditorMacroCommand() {
  const int n = gEditorSettings.execMacroNo;
  int& c = gEditorLink.editorMacroCommand;
  if (n == -1)
    c = 283;
  else if (n >= 0 && n <= 15)
    c = n + 145;
  else if (n >= 16 && n <= 30)
    c = n + 189;
  else if (n >= 31 && n <= 80)
    c = n + 203;
}

int WriteEditorJumpMacro(int kind, int line) {
  if (kind != kEditorJumpMacro) return 0;
  const std::string& name = gEditorSettings.execMacroName;
  std::string path = name;
  if (name.find(kPathSeparator) == std::string::npos)
    path = JoinDirAndName(DirectoryOf(gEditorSettings.execProgram), name);
  UniqueFile f = OpenFileStream(path, "w");
  if (!f) return 0;
  std::fprintf(f.get(), "moveto 0,%d;\n", line > 0 ? line - 1 : 0);
  if (CloseFileChecked(f) != 1) return 0;
  // Read once, so that the editor finds it settled on disk.
  UniqueFile again = OpenFileStream(path, "r");
  return 1;
}

void OpenNcInEditor(WindowHandle window) {
  EditorLink& e = gEditorLink;
  const std::string& path = gShellFiles.ncFilePath;
  if (e.editorWindow && IsWindow(e.editorWindow) && path == e.lastOpenedPath) {
    SetForegroundWindow(e.editorWindow);
    return;
  }
  std::string option = gEditorSettings.execOption;
  RecogniseEditor(&option);
  const std::string& program = gEditorSettings.execProgram;
  if (IsPlainDefault(program))
    shell::OpenTextWithDesktop(window, path);
  else
    Start(EditorArguments(program, option, path, LineToShow()));
  e.editorLinked = 0;
  e.editorFollows = Entry(kEditorJump) || Entry(kEditorJump2) ||
                    (gEditorKind >= kEditorJumpMacro && gEditorKind <= kEditorK2);
  if (PluginProc find = Entry(kEditorFindWindow)) {
    std::int32_t linked = 0;
    PluginEntryAs<FindWindowFn>(find)(path.c_str(), &linked);
    e.editorLinked = linked;
    if (linked) e.lastOpenedPath = path;
    return;
  }
  // Other programs' windows cannot be reached from here: without a plug-in
  // there is no window to find, and the run does not follow.
  e.editorWindow = nullptr;
}

int EditorJumpToLine(int kind, int line, int position) {
  if (PluginProc jump2 = Entry(kEditorJump2)) {
    std::int32_t at = position;
    return PluginEntryAs<Jump2Fn>(jump2)(&at);
  }
  if (PluginProc jump = Entry(kEditorJump)) {
    std::int32_t l = line;
    PluginEntryAs<LinePointerFn>(jump)(&l);
    return 0;
  }
  if (kind == kEditorJumpMacro) WriteEditorJumpMacro(kind, line);
  return 0;
}

void EditorMoveCursor(int kind, int line) {
  if (PluginLoaded()) {
    if (PluginProc top = Entry(kEditorTop); top && line == 1) {
      PluginEntryAs<TopFn>(top)(kind, line);
      return;
    }
    if (PluginProc down2 = Entry(kEditorDown2)) {
      std::int32_t count = static_cast<std::int32_t>(shell::GetProgressCount());
      PluginEntryAs<LinePointerFn>(down2)(&count);
      return;
    }
    if (PluginProc down = Entry(kEditorDown)) {
      std::int32_t l = line;
      PluginEntryAs<LinePointerFn>(down)(&l);
      return;
    }
  }
  // The editors' own window messages have no window to go to here.
}

void CloseEditorFile(int kind) {
  if (PluginLoaded()) {
    if (PluginProc exit = Entry(kEditorExit)) PluginEntryAs<ExitFn>(exit)(kind);
    return;
  }
  gEditorLink.editorWindow = nullptr;
}

void LaunchEditor(WindowHandle owner, const std::string& program, const std::string& parameters) {
  // The file is one argument whatever it holds: no quoting is needed.
  if (IsPlainDefault(program))
    shell::OpenTextWithDesktop(owner, parameters);
  else
    Start({program, parameters});
}

void InstallEditorLinkServices() {
  gNcServiceHooks.editorMoveCursor = HookMoveCursor;
  gNcServiceHooks.editorJumpToLine = HookJumpToLine;
}

void ResetEditorLink() {
  ReapStarted();
  std::vector<int> started = std::move(gEditorLink.started);
  gEditorLink = EditorLink{};
  gEditorLink.started = std::move(started);
}

}  // namespace korvel
