// Writes the tool offsets and work coordinates back into the loaded
// controller definition, so that its next read starts from them: reading the
// file again gives exactly the values of the tables.  The file is rewritten
// through "<path>.new"; the previous version is kept as "<path>.bak", both
// beside the real file when the definition is reached through a link.  The
// rewritten file keeps the mode and owner of the old one.
#pragma once

namespace korvel {

enum : int {
  kRewriteOk = 1,
  kRewriteNoSource = 0,        // no controller definition loaded, or it cannot be opened
  kRewriteScratchFailed = -2,  // the scratch file could not be made or fully written
  kRewriteSwapFailed = -3,     // the written file could not take the definition's place
  kRewriteReadOnly = -4,       // the definition is read-only: left as it is
};

// kind 0 the D offsets, 1 the H offsets.  Returns one of the codes above and
// reports a failure in a message box.
int RewriteCtlOffsetMemory(int kind);
int RewriteCtlWorkCoordinates();

}  // namespace korvel
