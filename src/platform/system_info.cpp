/*
 * Turns what uname and the C++ runtime report into plain values, with the kernel release folded
 * into one comparable integer; each output pointer may be null when the caller has no use for it.
 */
#include "platform/system_info.h"

#include <sys/utsname.h>

#include <thread>

namespace korvel {

int BuildNumberFromRelease(const char* release) {
  if (!release) return 0;
  int parts[3] = {0, 0, 0};
  int index = 0;
  for (const char* p = release; *p && index < 3; ++p) {
    if (*p >= '0' && *p <= '9') {
      // Growth stops once a part reaches 10000, so it never exceeds 99999 and a long digit run
      // cannot overflow.
      if (parts[index] < 10000) parts[index] = parts[index] * 10 + (*p - '0');
    } else if (*p == '.') {
      ++index;
    } else {
      break;
    }
  }
  // Two decimal digits each: 5.15.153 gives 51599, where an uncapped patch would spill into 5.16's
  // range.
  int minor = parts[1] > 99 ? 99 : parts[1];
  int patch = parts[2] > 99 ? 99 : parts[2];
  int major = parts[0] > 9999 ? 9999 : parts[0];
  return major * 10000 + minor * 100 + patch;
}

void GetOsVersionName(int* code, int* build, std::string* name, std::string* servicePack) {
  struct utsname u {};
  bool known = ::uname(&u) == 0;
  if (code) *code = kCurrentOsVersionCode;
  if (build) *build = known ? BuildNumberFromRelease(u.release) : 0;
  if (name) *name = known ? std::string(u.sysname) + " " + u.release : std::string();
  if (servicePack) servicePack->clear();
}

void GetProcessorInfo(int* count, int* type, int* level, int* revision) {
  unsigned n = std::thread::hardware_concurrency();
  // hardware_concurrency may return 0 when the count is unknown.
  if (count) *count = n > 0 ? static_cast<int>(n) : 1;
  if (type) *type = 0;
  if (level) *level = 0;
  if (revision) *revision = 0;
}

}  // namespace korvel
