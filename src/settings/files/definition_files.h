// Which definition files are current, whether their last read found them, and
// the last-write time taken just before that read opened them.
#pragma once

#include <string>

#include "platform/file_io.h"

namespace korvel {

enum DefinitionKind : int { kDefTtl = 0, kDefAtl = 1, kDefCtl = 2, kDefMtl = 3, kDefKindCount = 4 };

enum DefinitionLoadState : int {
  kDefNothingToWatch = 0,
  kDefLoaded = 1,
  kDefNotFound = -1,
};

struct DefinitionFileEntry {
  std::string path;
  int loadState = kDefNothingToWatch;
  FileTime lastWriteTime;
};

// The reload check starts only while reloadCheckState is 1; it is 2 while a
// check runs (the guard against the nested message loops of its boxes).
struct DefinitionFileState {
  DefinitionFileEntry entries[kDefKindCount];
  int reloadCheckState = 1;
};

extern DefinitionFileState gDefinitionFileState;

// Records the file's present last-write time for a reader that is about to
// open it; the time stays 0 when the file cannot be queried.
void TakeDefinitionFileTime(DefinitionKind kind);

void ResetDefinitionFileState();

}  // namespace korvel
