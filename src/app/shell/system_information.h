// What the shell tells about the system it runs on: processor and memory
// figures, the other top-level windows, the frame offsets of side panels,
// and the answers for platform services this system does not have.
#pragma once

#include <string>

#include "platform/ui/window.h"

namespace korvel {

struct ProcessorInfo {
  int count = 1;
  int type = 0;      // 8664 on x86-64
  int level = 0;     // the processor family
  int revision = 0;  // model * 256 + stepping
};

// From the system's processor count and /proc/cpuinfo.
ProcessorInfo GetProcessorInfo();
// Parses the text of /proc/cpuinfo (tests give their own).
ProcessorInfo ProcessorInfoFromCpuinfo(const std::string& cpuinfo, int count);

struct MemoryStatusKb {
  double totalPhysical = 0, availablePhysical = 0;
  double totalPageFile = 0, availablePageFile = 0;
  double totalVirtual = 0, availableVirtual = 0;
};
// From /proc/meminfo and this process's address space; 0 where unknown.
MemoryStatusKb GetMemoryStatusKb();
MemoryStatusKb MemoryStatusFromText(const std::string& meminfo, const std::string& selfStatus);

// The number of top-level windows other than own; with list set, writes
// "otherwin.txt" (the title in double quotes, then the class name, a line
// each) and opens it with the desktop.  Only the windows of this program
// can be seen here.
int CountTopLevelWindows(WindowHandle own, bool list);

// Where the side panels go beside the frame for an OS code and border width.
void FrameOffsetsForOsVersion(int osCode, int border, int* first, int* second);

// Desktop composition: capable by the OS code, never on (the composition
// library does not exist here).
void CheckDesktopComposition(int osCode, int* capable, int* enabled);

// Visual styles: there is no theme library to load, so dialogs keep the
// toolkit's own look; LoadThemeApi answers 0 and the others do nothing.
int LoadThemeApi();
void EnableDialogTheme(WindowHandle dialog);
void UnloadThemeApi();

// Shell shortcut files do not exist here: a path is never resolved (0) and
// stays as it was.
int ResolveShortcut(std::string* path);

// Binds the user-interface thread to the processor index when it is valid
// for processorCount; nothing otherwise.  1 when it was bound.
int SetMainThreadIdealProcessor(int index, int processorCount);

}  // namespace korvel
