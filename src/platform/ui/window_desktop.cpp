// The desktop around the windows: its screens, the window in front, fonts,
// and what the shell hands to it (documents to open, programs to start).
#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMimeDatabase>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QUrl>
#include <algorithm>
#include <cctype>
#include <filesystem>

#include "platform/ui/canvas.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"
#include "platform/ui/window_internal.h"

namespace korvel {

using namespace window_detail;

namespace {

// Answers questions about the screens and the window in front, and hands documents and programs to
// the shell. Until gStarted is set, the screen queries give a fixed 800 by 600 rectangle and the
// foreground queries find nothing. Text files go through ShellOpenText, which either falls back to
// ShellOpen or picks an editor and calls StartProgram. While a ScriptedResponder is current
// nothing is launched: opens are recorded with it, and starts are appended to gProgramStarts under
// gProgramStartMutex.
std::mutex gProgramStartMutex;
std::vector<ProgramStart> gProgramStarts;

}  // namespace

// --- The desktop ----------------------------------------------------------------

std::vector<Rect> ScreenRects() {
  std::vector<Rect> out;
  if (gStarted.load()) {
    QScreen* primary = QGuiApplication::primaryScreen();
    // The primary screen goes first whatever its place in the toolkit's list, so index 0 is the
    // primary one; the loop below skips it to avoid a second entry.
    if (primary) out.push_back(ToRect(primary->geometry()));
    for (QScreen* s : QGuiApplication::screens())
      if (s != primary) out.push_back(ToRect(s->geometry()));
  }
  // The list is never empty, so ScreenCount is at least 1.
  if (out.empty()) out.push_back({0, 0, 800, 600});
  return out;
}

int ScreenCount() {
  return static_cast<int>(ScreenRects().size());
}

Rect DesktopWorkArea() {
  // availableGeometry leaves out space the desktop reserves, such as task bars; ScreenRects gives
  // the full geometry.
  if (gStarted.load() && QGuiApplication::primaryScreen())
    return ToRect(QGuiApplication::primaryScreen()->availableGeometry());
  return {0, 0, 800, 600};
}

Rect ScreenRectOfWindow(WindowHandle h) {
  if (!gStarted.load()) return {0, 0, 800, 600};
  QWidget* widget = WidgetOf(h);
  QScreen* screen = widget ? widget->screen() : nullptr;
  if (!screen) screen = QGuiApplication::primaryScreen();
  return screen ? ToRect(screen->geometry()) : Rect{0, 0, 800, 600};
}

void SetCursorScreenPos(int x, int y) {
  if (gStarted.load()) QCursor::setPos(x, y);
}

// --- The window in front -------------------------------------------------------

namespace {

// Stands for another program's window in front, in tests on a platform
// where no other program draws.
QWidget* gOtherProgram = nullptr;

}  // namespace

bool KorvelHoldsForeground() {
  if (!gStarted.load()) return false;
  QWidget* active = QApplication::activeWindow();
  // gOtherProgram belongs to this process, so the toolkit reports it as active like any window
  // here; it has to be excluded by hand.
  return active && active != gOtherProgram;
}

void SetForegroundWindow(WindowHandle h) {
  WindowObject* w = FindAlive(h);
  if (!w || !w->widget) return;
  // A program in the background does not take the desktop from the one the
  // user works in: its button asks for attention instead.
  if (!KorvelHoldsForeground()) {
    QApplication::alert(w->widget);
    return;
  }
  w->widget->raise();
  w->widget->activateWindow();
}

namespace window_detail {

void ForgetOtherProgram() {
  delete gOtherProgram;
  gOtherProgram = nullptr;
}

}  // namespace window_detail

void GiveForegroundToAnotherProgram() {
  if (!gStarted.load() || !IsUserInterfaceThread()) return;
  if (!gOtherProgram) {
    gOtherProgram = new QWidget(nullptr, Qt::Window);
    // The pointer is kept between calls, so closing the widget must not delete it;
    // ForgetOtherProgram does that.
    gOtherProgram->setAttribute(Qt::WA_DeleteOnClose, false);
    gOtherProgram->resize(200, 100);
  }
  gOtherProgram->show();
  gOtherProgram->raise();
  gOtherProgram->activateWindow();
  QApplication::setActiveWindow(gOtherProgram);
  // Delivers the pending events before returning, so the windows have been told of the change when
  // the caller goes on.
  QCoreApplication::processEvents();
}

WindowHandle GetForegroundWindow() {
  if (!gStarted.load()) return nullptr;
  std::lock_guard lock(gRegistryMutex);
  for (WindowHandle h : gTopLevelOrder) {
    auto it = gWindows.find(reinterpret_cast<std::uintptr_t>(h));
    // The order list may name a window that has left gWindows or is being destroyed; such handles
    // are passed over.
    if (it == gWindows.end() || it->second->destroying) continue;
    QWidget* widget = it->second->widget;
    if (widget && widget->isActiveWindow()) return h;
  }
  return nullptr;
}

// --- Fonts and the shell-open --------------------------------------------------

int FontInternalLeading(int cellHeight) {
  if (!gStarted.load() || gWindowless || cellHeight <= 0) return 0;
  // The panels draw in the canvas font, sized by its cell.
  return CanvasFontInternalLeading(cellHeight);
}

namespace {

bool IsAddress(const std::string& target) {
  std::size_t colon = target.find("://");
  if (colon == std::string::npos || colon == 0) return false;
  for (std::size_t i = 0; i < colon; ++i)
    if (!std::isalpha(static_cast<unsigned char>(target[i]))) return false;
  return true;
}

// A name relative to the current folder is a file there, never a host.
std::string LocalPath(const std::string& target) {
  // Works on the text alone, so the file need not exist: from /home/u, "../a/./b" becomes
  // /home/a/b. On an error the name goes back unchanged.
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(target, ec);
  return ec ? target : p.lexically_normal().string();
}

int gShellOpenFailures = 0;

}  // namespace

void FailNextShellOpens(int count) {
  gShellOpenFailures = count;
}

bool ShellOpen(const std::string& target) {
  if (target.empty()) return false;
  const bool address = IsAddress(target);
  const std::string resolved = address ? target : LocalPath(target);
  if (ScriptedResponder* r = ScriptedResponder::Current()) {
    // Recorded before the failure count is looked at, so an open that is made to fail is still on
    // record.
    r->RecordShellOpen(resolved);
    if (gShellOpenFailures > 0) {
      --gShellOpenFailures;
      return false;
    }
    return address || std::filesystem::exists(resolved);
  }
  if (!gStarted.load() || gOffscreen) return false;
  if (!address && !std::filesystem::exists(resolved)) return false;
  // fromLocalFile keeps characters such as '#' and '?' as part of the file name, where a parsed
  // URL would give them a meaning.
  QUrl url = address ? QUrl(QString::fromStdString(resolved))
                     : QUrl::fromLocalFile(QString::fromStdString(resolved));
  return QDesktopServices::openUrl(url);
}

namespace {

// The program the desktop names for plain text, from its desktop entry.
std::vector<std::string> PlainTextProgram() {
  // Asks xdg-mime for the name of a desktop entry, then reads the command from that file. An empty
  // result at any step sends ShellOpenText back to ShellOpen.
  QProcess query;
  query.start("xdg-mime", {"query", "default", "text/plain"});
  // Blocks the caller for at most three seconds; a query that could not start also ends here.
  if (!query.waitForFinished(3000)) {
    query.kill();
    return {};
  }
  QString entry = QString::fromLocal8Bit(query.readAllStandardOutput()).trimmed();
  if (entry.isEmpty()) return {};
  QString file = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, entry);
  QFile f(file);
  if (file.isEmpty() || !f.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
  bool inEntry = false;
  while (!f.atEnd()) {
    QString line = QString::fromUtf8(f.readLine()).trimmed();
    // Other groups in the file can have Exec lines of their own; only the one under [Desktop
    // Entry] counts.
    if (line.startsWith('[')) inEntry = line == "[Desktop Entry]";
    if (!inEntry || !line.startsWith("Exec=")) continue;
    std::vector<std::string> argv;
    // Two-character placeholders are dropped because ShellOpenText appends the path itself:
    // "Exec=edit --new %U" gives "edit" and "--new".
    for (const QString& a : QProcess::splitCommand(line.mid(5)))
      if (!(a.size() == 2 && a[0] == '%')) argv.push_back(a.toStdString());
    return argv;
  }
  return {};
}

// VISUAL wins over EDITOR. The value is split as a command line, so "edit -w" gives a program and
// one argument.
std::vector<std::string> EditorFromEnvironment() {
  for (const char* name : {"VISUAL", "EDITOR"}) {
    QString value = qEnvironmentVariable(name).trimmed();
    if (value.isEmpty()) continue;
    std::vector<std::string> argv;
    for (const QString& a : QProcess::splitCommand(value)) argv.push_back(a.toStdString());
    if (!argv.empty()) return argv;
  }
  return {};
}

}  // namespace

bool ShellOpenText(const std::string& path) {
  const std::string resolved = LocalPath(path);
  if (!std::filesystem::exists(resolved)) {
    // ShellOpen is not reached for a missing file, so the attempt is recorded here.
    if (ScriptedResponder::Current()) ScriptedResponder::Current()->RecordShellOpen(resolved);
    return false;
  }
  // The desktop knows a file by its name: a program's ".nc" is taken for a
  // data format there, and its handler is no editor.
  QMimeDatabase types;
  if (types.mimeTypeForFile(QString::fromStdString(resolved)).inherits("text/plain"))
    return ShellOpen(resolved);
  std::vector<std::string> argv = EditorFromEnvironment();
  if (argv.empty() && !ScriptedResponder::Current() && gStarted.load() && !gOffscreen)
    argv = PlainTextProgram();
  if (argv.empty()) return ShellOpen(resolved);
  std::string program = argv.front();
  argv.erase(argv.begin());
  argv.push_back(resolved);
  return StartProgram(program, argv, "");
}

// --- Programs ----------------------------------------------------------------------

bool StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                  const std::string& folder) {
  // Checked before the empty name, so a scripted run records every request and reports success.
  if (ScriptedResponder::Current()) {
    std::lock_guard lock(gProgramStartMutex);
    gProgramStarts.push_back({program, arguments, folder});
    return true;
  }
  if (program.empty()) return false;
  QStringList args;
  for (const std::string& a : arguments) args << QString::fromStdString(a);
  // The program runs detached and outlives this process; an empty folder means it inherits the
  // current one.
  return QProcess::startDetached(QString::fromStdString(program), args,
                                 QString::fromStdString(folder));
}

std::vector<ProgramStart> RecordedProgramStarts() {
  std::lock_guard lock(gProgramStartMutex);
  return gProgramStarts;
}

}  // namespace korvel
