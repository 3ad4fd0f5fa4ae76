// What the system tells about itself: the name and version of the operating
// system and the number of processors.
#pragma once

#include <string>

namespace korvel {

// The version code of this system in the numbering the rest of the program
// compares with (200s; 275 is the current desktop generation), so that every
// "newer than" test answers as on a current system.
inline constexpr int kCurrentOsVersionCode = 275;

// Fills the version code, a build number (the kernel release as
// major * 10000 + minor * 100 + patch, patch at most 99), the name
// (system name and release, e.g. "Linux 6.1.0") and the service-pack text
// (always empty here).  Never fails: unknown parts stay 0 or empty.
void GetOsVersionName(int* code, int* build, std::string* name, std::string* servicePack);

// The number of processors (at least 1); type, level and revision are 0.
void GetProcessorInfo(int* count, int* type, int* level, int* revision);

// The build number GetOsVersionName gives for a kernel release text.
int BuildNumberFromRelease(const char* release);

}  // namespace korvel
