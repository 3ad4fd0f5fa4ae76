// The machine definition reader.
#include <cmath>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "settings/files/definition_files.h"
#include "settings/machine/machine_reader.h"
#include "settings/services/settings_state.h"

using namespace korvel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Folder();
  // One process runs many inputs, so the settings are reset before each. The path is set after the
  // reset, and ReadMachineTable, which takes no argument, comes last.
  ResetSettingsState();
  gDefinitionFileState.entries[kDefMtl].path = fuzz::WriteFile("machine.mtl", data, size);
  ReadMachineTable();
  const MachineSettings& m = gMachineSettings;
  for (int a = 0; a < 3; ++a) {
    fuzz::Require(std::isfinite(m.axisRapidRates[a]) && std::isfinite(m.axisMaxFeedrates[a]) &&
                      std::isfinite(m.axisAccelerations[a]),
                  "machine numbers are finite");
  }
  // The result is dropped: the call only has to get through whatever the input set.
  SelectedAttachment();
  return 0;
}
