// The progress service of long operations (runs, the check pass, model
// loading, offsets): a count turned into per mille of a total, shown in the
// status bar or, while the window is minimised, in its title at an
// adaptive rate; a second counter for the current NC sub-program; and the
// other status-bar texts.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/ui/window.h"

// The shell's side of the progress service; the lower subsystems reach it
// through the hooks of settings/services/shell_services.h.

namespace korvel::shell {

struct ProgressState {
  WindowHandle targetWindow = nullptr;
  // Worker threads step the main count while the user-interface thread
  // reads it.
  std::atomic<std::uint64_t> mainCount{0};
  std::uint64_t mainTotal = 1;
  std::uint64_t subCount = 0, subTotal = 1;
  double mainScale = 1000.0, subScale = 1000.0;
  int mainPerMille = 0, mainLastShown = 0;
  int subPerMille = 0, subLastShown = 0;
  int mainZeroShown = 0, subZeroShown = 0;
  std::string caption;           // for the title, at most 23 bytes
  std::string operationCaption;  // empty while no operation runs
  std::string titleText;
  std::string percentText;
  int callsSinceRefresh = 0;
  int callsPerRefresh = 1;
  std::int64_t lastRefreshMs = 0;
};
extern ProgressState gProgressState;

// Source kinds of BeginProgress.
enum ProgressSource : int {
  kProgressFileSize = 0,
  kProgressCount = 1,
  kProgressReaderBlocks = 2,
  kProgressProgramImage = 1000,
};

void BeginProgress(WindowHandle window, int sourceKind, std::uint64_t count, const char* path,
                   const char* captionJa, const char* captionEn);
void BeginNcProgress(WindowHandle window, const char* ncPath, const char* captionJa,
                     const char* captionEn);
void AddMainProgress(std::uint64_t n);
void StepProgressCount();
std::uint32_t GetProgressCount();
void UpdateProgress(int force);
void UpdateNcProgress(int force);
void EndNcProgress();
void HideProgress();
void RestoreProgressText();
// The sub-program just opened: its size in the in-memory program when it
// lies there (inMemorySize 0 or more), else the size of its file.
void BeginSubProgress(const char* path, std::int64_t inMemorySize);
void AddSubProgress(std::uint64_t n);
void UpdateSubProgress(int force);
void HideSubProgress();
void UpdateStatusBarTexts();
// What the status bar says while a run waits for its synchronised partners.
const char* SyncWaitStatusText();

void ResetProgress();

}  // namespace korvel::shell
