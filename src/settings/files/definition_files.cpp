/*
 * Holds the shared definition file state; stamping the time before a read lets a later write show
 * as a change.
 */
#include "settings/files/definition_files.h"

namespace korvel {

DefinitionFileState gDefinitionFileState;

void TakeDefinitionFileTime(DefinitionKind kind) {
  DefinitionFileEntry& e = gDefinitionFileState.entries[kind];
  GetFileLastWriteTime(e.path, &e.lastWriteTime);
}

void ResetDefinitionFileState() {
  gDefinitionFileState = DefinitionFileState{};
}

}  // namespace korvel
