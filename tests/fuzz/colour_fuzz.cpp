// The colour file reader.
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "settings/ini/color_settings.h"
#include "settings/services/settings_state.h"

using namespace korvel;

// Passes the input through a file on disk to the colour reader, starting from reset settings, then
// makes the edited colours the active ones.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Folder();
  ResetSettingsState();
  fuzz::Require(ReadColorFile(fuzz::WriteFile("colours.ctc", data, size)) == 1,
                "a colour file that is there is read");
  CopyEditColorsToActive();
  return 0;
}
