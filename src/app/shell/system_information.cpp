/*
 * Gathers processor and memory figures from the text of /proc, counts windows, and gives fixed
 * answers for services that have no counterpart here. Reading is kept apart from parsing: the Get
 * functions read the files and hand their text to functions that work on strings alone. Field is
 * the parser they share, and its callers turn its -1 for a missing key into their own defaults.
 */
#include "app/shell/system_information.h"

#include <pthread.h>
#include <sched.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/shell/desktop_open.h"
#include "platform/file_io.h"
#include "platform/ui/window.h"

namespace korvel {

namespace {

// A file that cannot be opened gives an empty string, for which Field answers -1.
std::string ReadText(const char* path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The number after "key:" on its line, or -1.
double Field(const std::string& text, const std::string& key) {
  // The key is a prefix that counts only at the start of a line, and the first such line wins,
  // which for /proc/cpuinfo is the first processor's. atof stops at the unit: "MemTotal: 16000 kB"
  // gives 16000.
  std::size_t at = 0;
  while ((at = text.find(key, at)) != std::string::npos) {
    if (at == 0 || text[at - 1] == '\n') {
      std::size_t colon = text.find(':', at);
      if (colon != std::string::npos) return std::atof(text.c_str() + colon + 1);
    }
    at += key.size();
  }
  return -1;
}

}  // namespace

ProcessorInfo ProcessorInfoFromCpuinfo(const std::string& cpuinfo, int count) {
  ProcessorInfo p;
  p.count = count > 0 ? count : 1;
#if defined(__x86_64__)
  p.type = 8664;
#endif
  double family = Field(cpuinfo, "cpu family");
  // The tab keeps the key from matching the "model name" line.
  double model = Field(cpuinfo, "model\t");
  if (model < 0) model = Field(cpuinfo, "model ");
  double stepping = Field(cpuinfo, "stepping");
  p.level = family > 0 ? static_cast<int>(family) : 0;
  // Model 85 with stepping 7 gives 85 * 256 + 7 = 21767. Without a model the revision stays 0,
  // whatever the stepping.
  if (model >= 0)
    p.revision = static_cast<int>(model) * 256 + (stepping > 0 ? static_cast<int>(stepping) : 0);
  return p;
}

ProcessorInfo GetProcessorInfo() {
  unsigned n = std::thread::hardware_concurrency();
  return ProcessorInfoFromCpuinfo(ReadText("/proc/cpuinfo"), n > 0 ? static_cast<int>(n) : 1);
}

MemoryStatusKb MemoryStatusFromText(const std::string& meminfo, const std::string& selfStatus) {
  MemoryStatusKb m;
  auto kb = [](double v) { return v < 0 ? 0.0 : v; };
  m.totalPhysical = kb(Field(meminfo, "MemTotal"));
  m.availablePhysical = kb(Field(meminfo, "MemAvailable"));
  // The page file of the figures is the swap space plus the memory.
  m.totalPageFile = m.totalPhysical + kb(Field(meminfo, "SwapTotal"));
  m.availablePageFile = m.availablePhysical + kb(Field(meminfo, "SwapFree"));
  // A process's address space: 128 TiB of user space on 64-bit Linux.
  m.totalVirtual = sizeof(void*) == 8 ? 137438953472.0 : 3145728.0;
  // Without a VmSize line this is 0 and the whole address space counts as available.
  double used = kb(Field(selfStatus, "VmSize"));
  m.availableVirtual = m.totalVirtual - used;
  return m;
}

MemoryStatusKb GetMemoryStatusKb() {
  return MemoryStatusFromText(ReadText("/proc/meminfo"), ReadText("/proc/self/status"));
}

// The list is optional: if the file cannot be opened, the windows are still counted and nothing is
// shown.
int CountTopLevelWindows(WindowHandle own, bool list) {
  UniqueFile f;
  if (list) f = OpenFileStream("otherwin.txt", "w");
  int count = 0;
  for (WindowHandle w : TopLevelWindows()) {
    if (w == own) continue;
    if (f)
      std::fprintf(f.get(), "\"%s\"%s\n", GetWindowText(w).c_str(), GetWindowClassName(w).c_str());
    ++count;
  }
  if (f) {
    // Closed first, so that the program that opens the list finds all of its text.
    CloseFileChecked(f);
    shell::OpenWithDesktop(own, "otherwin.txt");
  }
  return count;
}

// Only the last two digits of the code choose the case. Code 261 with b = 8 gives 3 - 8 = -5 and
// -15; code 251 with b = 3 gives 1 and 3. Either output may be null.
void FrameOffsetsForOsVersion(int code, int b, int* first, int* second) {
  int c = code % 100;
  int a, s;
  if (c >= 70) {
    a = 2;
    s = 7;
  } else if (c >= 60 && c <= 69) {
    a = b > 4 ? 3 - b : 0;
    s = b > 4 ? 3 * (3 - b) : 0;
  } else {
    a = 4 - b;
    s = 3 * (4 - b);
  }
  if (first) *first = a;
  if (second) *second = s;
}

void CheckDesktopComposition(int code, int* capable, int* enabled) {
  int c = code;
  // The same span, 40 to 99, is accepted in each of three hundreds: 261 is capable, 239 is not.
  bool can = (c >= 40 && c <= 99) || (c >= 140 && c <= 199) || (c >= 240 && c <= 299);
  if (capable) *capable = can ? 1 : 0;
  if (enabled) *enabled = 0;
}

int LoadThemeApi() {
  return 0;
}

void EnableDialogTheme(WindowHandle) {}

void UnloadThemeApi() {}

int ResolveShortcut(std::string*) {
  return 0;
}

// Acts on the calling thread, so it has to be called from the thread that is to be bound. With a
// single processor there is nothing to choose and the answer is 0.
int SetMainThreadIdealProcessor(int index, int processorCount) {
  if (index < 0 || processorCount <= 1 || index >= processorCount) return 0;
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(index, &set);
  return pthread_setaffinity_np(pthread_self(), sizeof set, &set) == 0 ? 1 : 0;
}

}  // namespace korvel
