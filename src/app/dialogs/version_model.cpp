/*
 * Turns the system name, the work's memory estimate, the memory status and the window count into
 * display strings. CurrentVersionTexts gathers the live values and MakeVersionTexts only formats
 * what it is given.
 */
#include "app/dialogs/version_model.h"

#include <cmath>

#include "app/dialogs/dialog_text.h"
#include "platform/system_info.h"
#include "work/work_model.h"

namespace korvel {

std::string KbText(double kb) {
  // A NaN or an infinity must not reach the integer cast, which is undefined for them.
  if (!std::isfinite(kb) || kb < 0) kb = 0;
  std::string t = FormatInt(static_cast<long long>(kb));
  InsertThousandsSeparators(t);
  return t;
}

VersionTexts MakeVersionTexts(const std::string& osName, std::uint64_t workBytes,
                              const MemoryStatusKb& memory, int topLevelWindows) {
  VersionTexts t;
  // The system names itself: this program runs on more than one.
  t.os = "OS: " + osName;
  // Only 0 bytes gives the word; a work of 1 to 1023 bytes is cut to 0 kilobytes.
  t.workSize = workBytes == 0 ? std::string("undefined ") : KbText(workBytes / 1024.0);
  t.physicalTotal = KbText(memory.totalPhysical);
  t.physicalFree = KbText(memory.availablePhysical);
  t.virtualTotal = KbText(memory.totalPageFile);
  t.virtualFree = KbText(memory.availablePageFile);
  t.windows = FormatInt(topLevelWindows);
  return t;
}

VersionTexts CurrentVersionTexts(WindowHandle dialog) {
  int code = 0, build = 0;
  std::string name, servicePack;
  GetOsVersionName(&code, &build, &name, &servicePack);
  return MakeVersionTexts(name, EstimateWorkMemory(), GetMemoryStatusKb(),
                          CountTopLevelWindows(dialog, false));
}

}  // namespace korvel
