// The controller definition: read, memory written back, read again.  Every
// value the first read gave must come back from the rewritten file.
#include <cstdint>
#include <cstring>
#include <memory>

#include "fuzz/fuzz_support.h"
#include "settings/controller/controller_reader.h"
#include "settings/controller/controller_tables.h"
#include "settings/controller/controller_writeback.h"
#include "settings/files/definition_files.h"
#include "settings/services/settings_state.h"

using namespace korvel;

namespace {

// Runs the controller file through a round trip: read, write the offsets and work coordinates
// back, read again and compare. Read points the global definition entry at the file and fills the
// global tables, so both reads and the rewrites work on the same path. Memory keeps the first
// result while the globals take the second.
struct Memory {
  ToolOffsetTables offsets;
  WorkCoordinateTable work;
};

void Read(const std::string& path) {
  gDefinitionFileState.entries[kDefCtl].path = path;
  ReadControllerTable();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Folder();
  ResetSettingsState();
  const std::string path = fuzz::WriteFile("machine.ctl", data, size);
  Read(path);
  // The copy must be taken before the second Read, which fills the same globals; without it the
  // tables would be compared with themselves.
  auto first = std::make_unique<Memory>(Memory{gToolOffsetTables, gWorkCoordinateTable});
  fuzz::Require(RewriteCtlOffsetMemory(0) == kRewriteOk, "the D offsets are written");
  fuzz::Require(RewriteCtlOffsetMemory(1) == kRewriteOk, "the H offsets are written");
  fuzz::Require(RewriteCtlWorkCoordinates() == kRewriteOk, "the work coordinates are written");
  Read(path);
  const ToolOffsetTables& a = first->offsets;
  const ToolOffsetTables& b = gToolOffsetTables;
  for (int n = 0; n < kToolOffsetEntries; ++n) {
    // The comparison is exact, with no tolerance, so the rewritten text must carry enough digits
    // to give the same value again.
    fuzz::Require(a.dValue[n] == b.dValue[n] && a.dWear[n] == b.dWear[n], "a D offset comes back");
    fuzz::Require(a.hValue[n] == b.hValue[n] && a.hWear[n] == b.hWear[n], "an H offset comes back");
  }
  for (int n = 0; n < kWorkCoordinateEntries; ++n) {
    for (int k = 0; k < 3; ++k) {
      fuzz::Require(first->work.entry[n][k] == gWorkCoordinateTable.entry[n][k],
                    "a work coordinate comes back");
    }
  }
  return 0;
}
