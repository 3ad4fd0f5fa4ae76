// What settings and work ask of the application shell: message boxes, the
// progress service, the message pump of long operations, sounds, the window
// title.  The shell fills gShellHooks at start-up; tests fill it with
// recorders.  An empty hook does what a system without a shell would: no box
// (answered OK), no progress, no sound.
#pragma once

#include <cstdint>
#include <string>

#include "platform/handles.h"

namespace korvel {

struct ShellHooks {
  int (*messageBox)(WindowHandle owner, const char* text, const char* caption,
                    unsigned style) = nullptr;
  void (*beginProgress)(WindowHandle owner, int sourceKind, std::int64_t count,
                        const char* path, const char* captionJa, const char* captionEn) = nullptr;
  void (*addMainProgress)(std::int64_t n) = nullptr;
  // Called from worker threads too: the shell's side must be atomic.
  void (*stepProgressCount)() = nullptr;
  void (*updateProgress)(int force) = nullptr;
  void (*hideProgress)() = nullptr;
  void (*pumpMessagesDuringWork)() = nullptr;
  // Plays a sound by its name ("toolchg", "workset", ...) when sound is on.
  void (*playSound)(const char* name, int loop) = nullptr;
  void (*stopSound)() = nullptr;
  void (*updateMainWindowTitle)() = nullptr;
};

extern ShellHooks gShellHooks;

// Shell state that lower subsystems read.
struct ShellShared {
  int englishUi = 0;      // 1 English interface, 0 Japanese
  int noDisplayMode = 0;  // 1 in batch runs without display
  WindowHandle mainWindow = nullptr;
  int fastRun = 0;            // FastRun: a fast run cuts whole moves on this thread
  int optimizeCutActive = 0;  // OptimizeCutActive: an optimising run is cutting
  // The tool number given with the tool table on the command line (-T file,n);
  // 0 when none was given.
  int commandLineToolNumber = 0;
};

extern ShellShared gShellShared;

// Callers use these; each goes through its hook when one is set.
int ShowMessageBox(WindowHandle owner, const char* text, const char* caption, unsigned style);
// The text in the interface language.
inline const char* UiText(const char* japanese, const char* english) {
  return gShellShared.englishUi ? english : japanese;
}
void BeginProgress(WindowHandle owner, int sourceKind, std::int64_t count, const char* path,
                   const char* captionJa, const char* captionEn);
void AddMainProgress(std::int64_t n);
void StepProgressCount();
void UpdateProgress(int force);
void HideProgress();
void PumpMessagesDuringWork();
void PlayNamedSound(const char* name, int loop);
void StopSound();
void UpdateMainWindowTitle();

// Formats one double into buf, never writing more than size bytes (the text
// is cut, always terminated).  Returns the length written.
int FormatDouble(char* buf, int size, const char* format, double value);

void ResetShellServices();

}  // namespace korvel
