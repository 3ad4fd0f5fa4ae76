// Recorders for the services that settings and work ask of the shell and the
// view.  A ServiceRecorder installs itself into the hook tables for its
// lifetime and records every call; message boxes get scripted answers.  When
// it goes, the tables are as they were before it (recorders nest).
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/handles.h"
#include "settings/services/nc_shared.h"
#include "settings/services/shell_services.h"
#include "settings/services/view_services.h"

namespace korvel::test {

struct MessageBoxCall {
  WindowHandle owner;
  std::string text;
  std::string caption;
  unsigned style;
};

struct ProgressCall {
  std::string what;  // "begin", "add", "update", "hide"
  std::int64_t value = 0;
  int kind = 0;
  std::string path;
  std::string captionJa;
  std::string captionEn;
};

struct SoundCall {
  std::string name;  // empty for a stop
  int loop = 0;
};

struct ProjectCall {
  double x, y, z;
};

struct MenuInsertCall {
  WindowHandle mainWindow;
  void* menu;
  int topMenuIndex;
  int position;
  int commandId;
  std::string text;
  int grayed;
};

class ServiceRecorder {
 public:
  ServiceRecorder();
  ~ServiceRecorder();
  ServiceRecorder(const ServiceRecorder&) = delete;
  ServiceRecorder& operator=(const ServiceRecorder&) = delete;

  static ServiceRecorder* Current();

  // Answers given to the next message boxes, in order; kIdOk once empty
  // (kIdNo for a yes/no box).
  std::deque<int> answers;

  std::vector<MessageBoxCall> boxes;
  std::vector<ProgressCall> progress;
  std::atomic<std::int64_t> progressSteps{0};
  int pumpCalls = 0;
  int redrawRequests = 0;
  int titleUpdates = 0;
  int toolMeshAllocations = 0;
  std::vector<SoundCall> sounds;
  std::vector<std::uint32_t> toolTopPens;
  int toolDisplayBuilds = 0;
  std::vector<ProjectCall> overlays;
  int infoPanelDraws = 0;
  std::vector<int> toolDisplayViewModes;

  std::vector<MenuInsertCall> menuInserts;
  std::vector<WindowHandle> focusCalls;
  std::vector<std::uint32_t> controllerBrushes;
  int toolDisplayPaints = 0;
  int mainWindowRepaints = 0;
  int axisTriadDraws = 0;
  int mainDcAcquired = 0;
  int mainDcReleased = 0;
  // The names of the shell and view calls in the order they came ("title",
  // "sound:toolchg", "overlay", "triad", "infoPanel", "acquireDc", ...), for
  // tests of the order of a refresh.
  std::vector<std::string> events;

  // What the shell answers while recording.
  int runActive = 0;
  int workState = 0;
  // What the main window answers the settings write-back.
  int windowIconic = 0;
  int placementAvailable = 1;
  int windowShowState = 1;
  int windowLeft = 10, windowTop = 20, windowRight = 810, windowBottom = 620;
  int monitors = 2;

  // The projection used while recording: px = x * scale, py = y * scale.
  double projectScale = 1.0;
  std::atomic<std::int64_t> projections{0};

  int centreViewCalls = 0;

 private:
  ServiceRecorder* previous_;
  ShellHooks previousShell_;
  ViewHooks previousView_;
};

// Records what the settings readers ask of the interpreter (plane, work
// coordinate index, sub-program nesting) for its lifetime.
class NcHookRecorder {
 public:
  NcHookRecorder();
  ~NcHookRecorder();
  NcHookRecorder(const NcHookRecorder&) = delete;
  NcHookRecorder& operator=(const NcHookRecorder&) = delete;

  // Puts the recorder's hooks in place again (over hooks installed since).
  void Install();

  std::vector<int> initialPlanes;
  std::vector<int> workCoordinateIndices;
  int nestingClears = 0;

 private:
  NcHooks previous_;
  NcHookRecorder* previousCurrent_;
};

}  // namespace korvel::test
