// Writes the tool offsets and work coordinates back into the loaded
// controller definition, so that its next read starts from them.  The file is
// rewritten through "<path>.new"; the previous version is kept as
// "<path>.bak".
#pragma once

namespace korvel {

enum : int {
  kRewriteOk = 1,
  kRewriteNoSource = 0,        // no controller definition loaded, or it cannot be opened
  kRewriteScratchFailed = -2,  // the scratch file could not be made or fully written
  kRewriteSwapFailed = -3,     // the written file could not take the definition's place
};

// kind 0 the D offsets, 1 the H offsets.  Returns one of the codes above and
// reports a failure in a message box.
int RewriteCtlOffsetMemory(int kind);
int RewriteCtlWorkCoordinates();

}  // namespace korvel
