// The version dialog: this machine's system, the memory the work needs,
// the memory figures and the count of top-level windows.
#pragma once

#include <cstdint>
#include <string>

#include "app/shell/system_information.h"

namespace korvel {

enum : int {
  kIdVersionOs = 1089,
  kIdVersionWorkSize = 1279,
  kIdVersionPhysicalTotal = 1274,
  kIdVersionPhysicalFree = 1275,
  kIdVersionVirtualTotal = 1276,
  kIdVersionVirtualFree = 1277,
  kIdVersionWindows = 1278,
  kIdVersionProduct = 1280,
  kIdVersionNumber = 1281,
};
inline constexpr int kVersionTimerId = 1;
inline constexpr int kVersionTimerMs = 1000;
inline constexpr const char* kProductTitle = "korvel";
inline constexpr const char* kProductVersion = "Version 1.0";

struct VersionTexts {
  std::string os;
  std::string workSize;
  std::string physicalTotal, physicalFree;
  std::string virtualTotal, virtualFree;
  std::string windows;
};

// Kilobytes (truncated) as "%d" with thousands separators.
std::string KbText(double kb);
// osName as the system names itself ("Linux 6.1.0"); workBytes 0 for no
// work ("undefined ").
VersionTexts MakeVersionTexts(const std::string& osName, std::uint64_t workBytes,
                              const MemoryStatusKb& memory, int topLevelWindows);
// The texts of this machine now, the windows counted for the dialog.
VersionTexts CurrentVersionTexts(WindowHandle dialog);

}  // namespace korvel
