// The event lists of a run: interference.txt (one record per block in which
// a check in stop mode fired), interference2.txt (every such tool position,
// only when the file already exists) and the limit lists limitp.txt and
// limitsp.txt (tool positions over a tool-load limit of a list kind).
#pragma once

#include <cstdio>

#include "platform/file_io.h"

namespace korvel {

// The interference list itself is gInterferenceList (nc/check_pass.h),
// closed and shown at the run end by CloseInterferenceList.
struct RunLists {
  UniqueFile limit;
  int limitKind = 0;  // 1 limitp.txt, 2 limitsp.txt
  int limitLines = 0;
};
extern RunLists gRunLists;

// The names of the stop-mode checks that fired for the current step,
// joined by sep, into out; the count of names.
int StepStopModeKinds(char* out, int size, const char* sep);
// 1 when a check in stop mode fired for the current step.
int StepStopModeFired();

void LogInterference();
void OpenInterference2Log();
void LogInterference2Line();
void OpenLimitFileForTool(int tool);
// One record of a tool position over its limit.
void WriteLimitRecord(double value, int cutKind);
void WriteLimitToolLine(int tool);
void ShowLimitFile();

void ResetRunLists();

}  // namespace korvel
