// Works read and written by the work-loading (KOLOAD) and work-saving
// (KOSAVE) plug-ins.  The plug-ins answer into copies: the work in memory is
// replaced only by a complete, plausible answer.
#pragma once

#include <string>

#include "platform/handles.h"

namespace korvel {

// The entries as the plug-ins export them.
using KoloadParameterFn = void (*)(int* result);
using KoloadStartPointFn = void (*)(int* mode, double* point);
using KoloadGetWorkSizeFn = void (*)(char* path, double* maximum, double* minimum, double* pitch);
using KoloadLoadWorkFn = void (*)(char* path, double* pitch, int* columns, int* rows,
                                  float* heights, unsigned char* attributes, int* lineNumbers);
using KosaveParameterFn = void (*)(int* result);
using KosaveGetBasicModelFn = void (*)(float* basicHeights);
using KosaveGetSaveLevelFn = void (*)(int* level);
using KosaveSaveWorkFn = void (*)(char* path, double* maximum, double* minimum, double* pitch,
                                  int* columns, int* rows, float* heights,
                                  unsigned char* attributes, int* lineNumbers);

// The KOLOAD slot (0-2) whose extension list the name ends with, or -1.
int LoadPluginSlotOfName(const std::string& path);

// Loads the work through KOLOAD slot 0-2.  1 loaded, with the tool placed as
// the plug-in asks; 0 the plug-in refused (its settings dialog was left, or
// it gave a negative pitch): nothing is said and the work is unchanged; -1
// its answer was unusable (reported, the work unchanged); -9 no memory (no
// work is left).
int LoadPluginWork(WindowHandle window, int slot, const std::string& path);

// Saves the work through KOSAVE slot 0-2.  1 handed over; 0 not saved
// (refused, or the plug-in needs a basic model: "Please select!" unless
// quiet).
int SavePluginWork(WindowHandle window, int slot, const std::string& path, bool quiet);

}  // namespace korvel
