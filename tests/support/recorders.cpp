#include "support/recorders.h"

#include <cmath>

#include "settings/shell_services.h"
#include "settings/view_services.h"

namespace korvel::test {

namespace {

ServiceRecorder* gCurrent = nullptr;
std::mutex gMutex;

int RecordBox(WindowHandle owner, const char* text, const char* caption, unsigned style) {
  ServiceRecorder* r = gCurrent;
  std::lock_guard lock(gMutex);
  r->boxes.push_back({owner, text ? text : "", caption ? caption : "", style});
  if (!r->answers.empty()) {
    int a = r->answers.front();
    r->answers.pop_front();
    return a;
  }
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

void RecordStep() { gCurrent->progressSteps.fetch_add(1, std::memory_order_relaxed); }

void RecordUpdate(int force) {
  std::lock_guard lock(gMutex);
  gCurrent->progress.push_back(ProgressCall{"update", force, 0, "", "", ""});
}

void RecordHide() {
  std::lock_guard lock(gMutex);
  gCurrent->progress.push_back(ProgressCall{"hide", 0, 0, "", "", ""});
}

void RecordPump() { ++gCurrent->pumpCalls; }

void RecordSound(const char* name, int loop) { gCurrent->sounds.push_back({name ? name : "", loop}); }

void RecordStopSound() { gCurrent->sounds.push_back({"", 0}); }

void RecordTitle() { ++gCurrent->titleUpdates; }

void RecordProject(double x, double y, double, std::int16_t* px, std::int16_t* py) {
  ServiceRecorder* r = gCurrent;
  r->projections.fetch_add(1, std::memory_order_relaxed);
  *px = static_cast<std::int16_t>(std::lround(x * r->projectScale));
  *py = static_cast<std::int16_t>(std::lround(y * r->projectScale));
}

void RecordRedraw() { ++gCurrent->redrawRequests; }
void RecordToolMesh() { ++gCurrent->toolMeshAllocations; }
void RecordToolDisplay(const ArborRecord&) { ++gCurrent->toolDisplayBuilds; }
void RecordToolTopPen(std::uint32_t c) { gCurrent->toolTopPens.push_back(c); }
void RecordOverlay(double x, double y, double z) { gCurrent->overlays.push_back({x, y, z}); }
void RecordInfoPanel() { ++gCurrent->infoPanelDraws; }
void RecordCentreView() { ++gCurrent->centreViewCalls; }
void RecordViewCentre(double* x, double* y, double* z) {
  *x = gCurrent->viewCentre[0];
  *y = gCurrent->viewCentre[1];
  *z = gCurrent->viewCentre[2];
}
void RecordEyeDistance(double d) { gCurrent->eyeDistances.push_back(d); }
void RecordHeightBands(float lower, float upper) {
  gCurrent->heightBandResets.push_back({lower, upper});
}
void RecordToolDisplayViewMode(int mode) { gCurrent->toolDisplayViewModes.push_back(mode); }

}  // namespace

ServiceRecorder::ServiceRecorder() {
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
  gViewHooks.projectToScreen = RecordProject;
  gViewHooks.redrawDamagedRegion = RecordRedraw;
  gViewHooks.allocToolMesh = RecordToolMesh;
  gViewHooks.buildToolDisplayProfile = RecordToolDisplay;
  gViewHooks.renewToolTopPen = RecordToolTopPen;
  gViewHooks.redrawToolOverlay = RecordOverlay;
  gViewHooks.drawInfoPanel = RecordInfoPanel;
  gViewHooks.centerViewOnWork = RecordCentreView;
  gViewHooks.getViewCentre = RecordViewCentre;
  gViewHooks.setEyeDistance = RecordEyeDistance;
  gViewHooks.resetHeightColourBands = RecordHeightBands;
  gViewHooks.setToolDisplayViewMode = RecordToolDisplayViewMode;
}

ServiceRecorder::~ServiceRecorder() {
  gShellHooks = ShellHooks{};
  gViewHooks = ViewHooks{};
  gCurrent = nullptr;
}

ServiceRecorder* ServiceRecorder::Current() { return gCurrent; }

}  // namespace korvel::test
