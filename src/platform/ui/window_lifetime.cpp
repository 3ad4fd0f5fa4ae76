// The window layer's start and end: the toolkit's application, the
// dispatcher that drains the queue, and the termination signals that close
// the windows in order.
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <clocale>
#include <csignal>
#include <thread>

#include "platform/termination.h"
#include "platform/ui/menu.h"
#include "platform/ui/window.h"
#include "platform/ui/window_internal.h"

namespace korvel::window_detail {

std::atomic<bool> gStarted{false};
bool gOffscreen = false;
bool gWindowless = false;
QObject* gDispatcher = nullptr;

}  // namespace korvel::window_detail

namespace korvel {

using namespace window_detail;

namespace {

bool gOwnApplication = false;
std::thread::id gUiThread;

// A termination request (the session ending, kill, Ctrl+C) closes the
// windows as their close boxes do, so that the program ends in order.  The
// signal only writes a byte; the loop reads it.
int gSignalPipe[2] = {-1, -1};
QSocketNotifier* gSignalNotifier = nullptr;

void OnTerminationSignal(int) {
  NoteTerminationRequest();
  char byte = 1;
  if (gSignalPipe[1] >= 0) {
    ssize_t ignored = ::write(gSignalPipe[1], &byte, 1);
    (void)ignored;
  }
}

void CloseTopLevelFrames() {
  std::vector<WindowHandle> frames;
  {
    std::lock_guard lock(gRegistryMutex);
    for (WindowHandle h : gTopLevelOrder) frames.push_back(h);
  }
  for (WindowHandle h : frames) PostMessage(h, kWmClose, 0, 0);
}

void WatchTerminationSignals() {
  if (gSignalPipe[0] >= 0 || ::pipe(gSignalPipe) != 0) return;
  for (int fd : gSignalPipe) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  gSignalNotifier = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read);
  QObject::connect(gSignalNotifier, &QSocketNotifier::activated, [] {
    char buf[16];
    while (::read(gSignalPipe[0], buf, sizeof buf) > 0) {
    }
    CloseTopLevelFrames();
  });
  struct sigaction sa {};
  sa.sa_handler = &OnTerminationSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &sa, nullptr);
  ::sigaction(SIGINT, &sa, nullptr);
}

void UnwatchTerminationSignals() {
  if (gSignalPipe[0] < 0) return;
  struct sigaction sa {};
  sa.sa_handler = SIG_DFL;
  ::sigaction(SIGTERM, &sa, nullptr);
  ::sigaction(SIGINT, &sa, nullptr);
  ClearTerminationRequest();
  delete gSignalNotifier;
  gSignalNotifier = nullptr;
  for (int& fd : gSignalPipe) {
    ::close(fd);
    fd = -1;
  }
}

int gArgc = 1;
char gArgv0[] = "korvel";
char* gArgvStore[] = {gArgv0, nullptr};

}  // namespace

// --- Lifetime ---------------------------------------------------------------

int StartWindowLayer(int argc, char** argv, bool offscreen, bool windowless) {
  if (gStarted.load()) return 1;
  if (offscreen || windowless) qputenv("QT_QPA_PLATFORM", "offscreen");
  gWindowless = false;
  if (!QCoreApplication::instance()) {
    char** args = argc > 0 && argv ? argv : gArgvStore;
    gArgc = argc > 0 && argv ? argc : 1;
    if (windowless)
      new QCoreApplication(gArgc, args);
    else
      new QApplication(gArgc, args);
    gOwnApplication = true;
    gWindowless = windowless;
  }
  // The toolkit takes the desktop's locale for the C library; numbers in
  // the files we write and read must keep their point whatever it is.
  std::setlocale(LC_NUMERIC, "C");
  const QString platform = gWindowless ? QString() : QGuiApplication::platformName();
  gOffscreen = gWindowless || platform == "offscreen" || platform == "minimal";
  gUiThread = std::this_thread::get_id();
  gDispatcher = new Dispatcher;
  SetMenuChangeListener(&OnMenuChanged);
  WatchTerminationSignals();
  gQuit = false;
  gQuitCode = 0;
  gStarted = true;
  return 1;
}

void StopWindowLayer(bool keepApplication) {
  if (!gStarted.load()) return;
  std::vector<WindowHandle> tops = TopLevelWindows();
  for (auto it = tops.rbegin(); it != tops.rend(); ++it) DestroyWindow(*it);
  ForgetOtherProgram();
  FinishWaitersFor(nullptr);
  {
    std::lock_guard lock(gQueueMutex);
    gPosted.clear();
    gWakePending = false;
  }
  {
    std::lock_guard lock(gDropMutex);
    gDrops.clear();
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  SetMenuChangeListener(nullptr);
  UnwatchTerminationSignals();
  delete gDispatcher;
  gDispatcher = nullptr;
  gStarted = false;
  if (gOwnApplication && !keepApplication) {
    delete QCoreApplication::instance();
    gOwnApplication = false;
    gWindowless = false;
  }
}

bool WindowLayerStarted() {
  return gStarted.load();
}

bool WindowLayerOffscreen() {
  return gOffscreen;
}

bool WindowLayerWindowless() {
  return gWindowless;
}

bool IsUserInterfaceThread() {
  return gStarted.load() && std::this_thread::get_id() == gUiThread;
}

}  // namespace korvel
