// Recorders for the services that settings and work ask of the shell and the
// view.  A ServiceRecorder installs itself into the hook tables for its
// lifetime and records every call; message boxes get scripted answers.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/handles.h"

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

  // The projection used while recording: px = x * scale, py = y * scale.
  double projectScale = 1.0;
  std::atomic<std::int64_t> projections{0};

  // The view centre the view reports (set by the test) and what the work
  // asked of the view.
  double viewCentre[3] = {0, 0, 0};
  int centreViewCalls = 0;
  std::vector<double> eyeDistances;
  struct HeightBands {
    float lower, upper;
  };
  std::vector<HeightBands> heightBandResets;
};

}  // namespace korvel::test
