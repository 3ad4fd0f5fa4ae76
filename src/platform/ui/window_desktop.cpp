// The desktop around the windows: its screens, the window in front, fonts,
// and what the shell hands to it (documents to open, programs to start).
#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QUrl>
#include <algorithm>

#include "platform/ui/message_box.h"
#include "platform/ui/window.h"
#include "platform/ui/window_internal.h"

namespace korvel {

using namespace window_detail;

namespace {

std::mutex gProgramStartMutex;
std::vector<ProgramStart> gProgramStarts;

}  // namespace

// --- The desktop ----------------------------------------------------------------

std::vector<Rect> ScreenRects() {
  std::vector<Rect> out;
  if (gStarted.load()) {
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary) out.push_back(ToRect(primary->geometry()));
    for (QScreen* s : QGuiApplication::screens())
      if (s != primary) out.push_back(ToRect(s->geometry()));
  }
  if (out.empty()) out.push_back({0, 0, 800, 600});
  return out;
}

int ScreenCount() {
  return static_cast<int>(ScreenRects().size());
}

Rect DesktopWorkArea() {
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

void SetForegroundWindow(WindowHandle h) {
  WindowObject* w = FindAlive(h);
  if (!w || !w->widget) return;
  w->widget->raise();
  w->widget->activateWindow();
}

WindowHandle GetForegroundWindow() {
  if (!gStarted.load()) return nullptr;
  std::lock_guard lock(gRegistryMutex);
  for (WindowHandle h : gTopLevelOrder) {
    auto it = gWindows.find(reinterpret_cast<std::uintptr_t>(h));
    if (it == gWindows.end() || it->second->destroying) continue;
    QWidget* widget = it->second->widget;
    if (widget && widget->isActiveWindow()) return h;
  }
  return nullptr;
}

// --- Fonts and the shell-open --------------------------------------------------

int FontInternalLeading(int cellHeight) {
  if (!gStarted.load() || cellHeight <= 0) return 0;
  QFont font = QApplication::font();
  font.setPixelSize(cellHeight);
  QFontMetrics m(font);
  // Qt sizes fonts by the character height; the cell is what is above and
  // below it together.
  return std::max(0, m.ascent() + m.descent() - cellHeight);
}

bool ShellOpen(const std::string& target) {
  if (ScriptedResponder* r = ScriptedResponder::Current()) {
    r->RecordShellOpen(target);
    return true;
  }
  if (!gStarted.load() || gOffscreen) return false;
  QUrl url = QUrl::fromUserInput(QString::fromStdString(target), QString(), QUrl::AssumeLocalFile);
  return QDesktopServices::openUrl(url);
}

// --- Programs ----------------------------------------------------------------------

bool StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                  const std::string& folder) {
  if (ScriptedResponder::Current()) {
    std::lock_guard lock(gProgramStartMutex);
    gProgramStarts.push_back({program, arguments, folder});
    return true;
  }
  if (program.empty()) return false;
  QStringList args;
  for (const std::string& a : arguments) args << QString::fromStdString(a);
  return QProcess::startDetached(QString::fromStdString(program), args,
                                 QString::fromStdString(folder));
}

std::vector<ProgramStart> RecordedProgramStarts() {
  std::lock_guard lock(gProgramStartMutex);
  return gProgramStarts;
}

}  // namespace korvel
