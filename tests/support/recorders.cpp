/*
 * Lets a test watch what the program asks of the shell, the view and the interpreter, without a
 * real window. The hook functions are handed no recorder, so they find theirs through a file-level
 * pointer. A constructor saves the hook tables and that pointer before it puts the recording
 * functions in, and the destructor puts both back. Calls made in between append to lists or raise
 * counters, while the answering hooks return what the test has set in the recorder's fields.
 */
#include "support/recorders.h"

#include <cmath>

#include "settings/services/nc_shared.h"
#include "settings/services/shell_services.h"
#include "settings/services/view_services.h"

namespace korvel::test {

namespace {

// The recorder that the hook functions below write to; null while none is alive. They use it
// unchecked, so they may be called only during a recorder's lifetime.
ServiceRecorder* gCurrent = nullptr;
// Held while boxes, answers and progress change, as workers may report while the test's own thread
// does.
std::mutex gMutex;

int RecordBox(WindowHandle owner, const char* text, const char* caption, unsigned style) {
  ServiceRecorder* r = gCurrent;
  std::lock_guard lock(gMutex);
  r->boxes.push_back({owner, text ? text : "", caption ? caption : "", style});
  // Each box uses up one scripted answer, whatever its style: with answers {kIdNo, kIdOk} the
  // first box gets kIdNo, the second kIdOk, and a third falls to the default below.
  if (!r->answers.empty()) {
    int a = r->answers.front();
    r->answers.pop_front();
    return a;
  }
  // Masked before comparing, so that further bits in style, such as an icon, do not hide a yes/no
  // box.
  return (style & kMbYesNo) == kMbYesNo ? kIdNo : kIdOk;
}

void RecordBegin(WindowHandle, int kind, std::int64_t count, const char* path, const char* ja,
                 const char* en) {
  std::lock_guard lock(gMutex);
  gCurrent->progress.push_back(
      {"begin", count, kind, path ? path : "", ja ? ja : "", en ? en : ""});
}

void RecordAdd(std::int64_t n) {
  std::lock_guard lock(gMutex);
  gCurrent->progress.push_back(ProgressCall{"add", n, 0, "", "", ""});
}

void RecordStep() {
  // Steps are only counted, not listed. Relaxed order is enough for a total, but it orders no
  // other data for a thread that reads it.
  gCurrent->progressSteps.fetch_add(1, std::memory_order_relaxed);
}

void RecordUpdate(int force) {
  std::lock_guard lock(gMutex);
  gCurrent->progress.push_back(ProgressCall{"update", force, 0, "", "", ""});
}

void RecordHide() {
  std::lock_guard lock(gMutex);
  gCurrent->progress.push_back(ProgressCall{"hide", 0, 0, "", "", ""});
}

void RecordPump() {
  ++gCurrent->pumpCalls;
}

void RecordSound(const char* name, int loop) {
  gCurrent->sounds.push_back({name ? name : "", loop});
  gCurrent->events.push_back(std::string("sound:") + (name ? name : ""));
}

void RecordStopSound() {
  // A stop appears among the sounds but not in events, unlike the start of a sound.
  gCurrent->sounds.push_back({"", 0});
}

void RecordTitle() {
  ++gCurrent->titleUpdates;
  gCurrent->events.push_back("title");
}

// The third coordinate is ignored. Halves round away from zero: at scale 1.0, x = 2.5 gives 3 and
// x = -2.5 gives -3.
void RecordProject(double x, double y, double, std::int16_t* px, std::int16_t* py) {
  ServiceRecorder* r = gCurrent;
  r->projections.fetch_add(1, std::memory_order_relaxed);
  *px = static_cast<std::int16_t>(std::lround(x * r->projectScale));
  *py = static_cast<std::int16_t>(std::lround(y * r->projectScale));
}

void RecordRedraw() {
  ++gCurrent->redrawRequests;
}
void RecordToolMesh() {
  ++gCurrent->toolMeshAllocations;
}
void RecordToolDisplay(const ArborRecord&) {
  ++gCurrent->toolDisplayBuilds;
}
void RecordToolTopPen(std::uint32_t c) {
  gCurrent->toolTopPens.push_back(c);
}
void RecordOverlay(double x, double y, double z) {
  gCurrent->overlays.push_back({x, y, z});
  gCurrent->events.push_back("overlay");
}
void RecordInfoPanel() {
  ++gCurrent->infoPanelDraws;
  gCurrent->events.push_back("infoPanel");
}

void RecordMenuInsert(WindowHandle w, MenuHandle menu, int top, int position, int id,
                      const char* text, int grayed) {
  gCurrent->menuInserts.push_back({w, menu, top, position, id, text ? text : "", grayed});
}
void RecordFocus(WindowHandle w) {
  gCurrent->focusCalls.push_back(w);
}
int RecordRunActive() {
  return gCurrent->runActive;
}
int RecordWorkState() {
  return gCurrent->workState;
}
void RecordToolDisplayPaint() {
  ++gCurrent->toolDisplayPaints;
  gCurrent->events.push_back("toolDisplayPaint");
}
void RecordControllerBrush(std::uint32_t colour) {
  gCurrent->controllerBrushes.push_back(colour);
  gCurrent->events.push_back("controllerBrush");
}
void RecordMainRepaint() {
  ++gCurrent->mainWindowRepaints;
  gCurrent->events.push_back("repaint");
}
void RecordAcquireDc() {
  ++gCurrent->mainDcAcquired;
  gCurrent->events.push_back("acquireDc");
}
void RecordReleaseDc() {
  ++gCurrent->mainDcReleased;
  gCurrent->events.push_back("releaseDc");
}
void RecordTriad() {
  ++gCurrent->axisTriadDraws;
  gCurrent->events.push_back("triad");
}
void RecordCentreView() {
  ++gCurrent->centreViewCalls;
}
void RecordToolDisplayViewMode(int mode) {
  gCurrent->toolDisplayViewModes.push_back(mode);
}

int AnswerIconic(WindowHandle) {
  return gCurrent->windowIconic;
}
int AnswerPlacement(WindowHandle, WindowPlacement* out) {
  ServiceRecorder* r = gCurrent;
  // On this path the caller's structure is left untouched, which lets a test see what is done when
  // no placement can be had.
  if (!r->placementAvailable) return 0;
  out->showState = r->windowShowState;
  out->left = r->windowLeft;
  out->top = r->windowTop;
  out->right = r->windowRight;
  out->bottom = r->windowBottom;
  return 1;
}
int AnswerMonitors() {
  return gCurrent->monitors;
}

}  // namespace

ServiceRecorder::ServiceRecorder() {
  // Saved before anything is replaced. The tables are copied whole, so hooks not set below keep
  // working as they were, and the destructor can return every entry at once.
  previous_ = gCurrent;
  previousShell_ = gShellHooks;
  previousView_ = gViewHooks;
  gCurrent = this;
  gShellHooks.messageBox = RecordBox;
  gShellHooks.beginProgress = RecordBegin;
  gShellHooks.addMainProgress = RecordAdd;
  gShellHooks.stepProgressCount = RecordStep;
  gShellHooks.updateProgress = RecordUpdate;
  gShellHooks.hideProgress = RecordHide;
  gShellHooks.pumpMessagesDuringWork = RecordPump;
  gShellHooks.playSound = RecordSound;
  gShellHooks.stopSound = RecordStopSound;
  gShellHooks.updateMainWindowTitle = RecordTitle;
  gShellHooks.isWindowIconic = AnswerIconic;
  gShellHooks.getWindowPlacement = AnswerPlacement;
  gShellHooks.monitorCount = AnswerMonitors;
  gViewHooks.projectToScreen = RecordProject;
  gViewHooks.redrawDamagedRegion = RecordRedraw;
  gViewHooks.allocToolMesh = RecordToolMesh;
  gViewHooks.buildToolDisplayProfile = RecordToolDisplay;
  gViewHooks.renewToolTopPen = RecordToolTopPen;
  gViewHooks.redrawToolOverlay = RecordOverlay;
  gViewHooks.drawInfoPanel = RecordInfoPanel;
  gShellHooks.insertMenuItem = RecordMenuInsert;
  gShellHooks.setKeyboardFocus = RecordFocus;
  gShellHooks.isRunActive = RecordRunActive;
  gShellHooks.workState = RecordWorkState;
  gShellHooks.paintToolDisplayDialog = RecordToolDisplayPaint;
  gShellHooks.renewControllerNameBrush = RecordControllerBrush;
  gShellHooks.repaintMainWindow = RecordMainRepaint;
  gViewHooks.acquireMainDc = RecordAcquireDc;
  gViewHooks.releaseMainDc = RecordReleaseDc;
  gViewHooks.drawScreenAxisTriad = RecordTriad;
  gViewHooks.centerViewOnWork = RecordCentreView;
  gViewHooks.setToolDisplayViewMode = RecordToolDisplayViewMode;
}

// Hooks installed in these two tables during the recorder's life are dropped as well. Recorders
// must end in the reverse order of their making: if A is made, then B, and A goes first, B's end
// would bring back A's hooks and a pointer to the dead A.
ServiceRecorder::~ServiceRecorder() {
  gShellHooks = previousShell_;
  gViewHooks = previousView_;
  gCurrent = previous_;
}

ServiceRecorder* ServiceRecorder::Current() {
  return gCurrent;
}

namespace {
// Kept apart from gCurrent, so the two kinds of recorder can be alive together or alone.
NcHookRecorder* gNcCurrent = nullptr;
}  // namespace

// The old table and pointer are taken in the initialisers, before Install overwrites them.
NcHookRecorder::NcHookRecorder() : previous_(gNcHooks), previousCurrent_(gNcCurrent) {
  Install();
}

// Saves nothing itself, so it can be called repeatedly and the destructor still returns to the
// state before construction.
void NcHookRecorder::Install() {
  gNcCurrent = this;
  gNcHooks.applyInitialPlane = [](int plane) { gNcCurrent->initialPlanes.push_back(plane); };
  gNcHooks.setWorkCoordinateIndex = [](int index) {
    gNcCurrent->workCoordinateIndices.push_back(index);
  };
  gNcHooks.clearSubprogramNesting = [] { ++gNcCurrent->nestingClears; };
}

NcHookRecorder::~NcHookRecorder() {
  gNcHooks = previous_;
  gNcCurrent = previousCurrent_;
}

}  // namespace korvel::test
