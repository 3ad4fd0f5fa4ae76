// korvel.ini: read, written back at exit, read again.  Every value the
// write-back writes must come back from the file.
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "settings/ini/color_settings.h"
#include "settings/ini/settings_writeback.h"
#include "settings/ini/startup_settings.h"
#include "settings/services/settings_state.h"
#include "settings/services/shell_services.h"

using namespace korvel;

namespace {

// Both reads begin from reset settings, so a value found after the second call cannot be left over
// from the first.
void Start() {
  ResetSettingsState();
  gCommandLineSettings.programName = fuzz::Folder() + "/korvel";
  ReadStartupSettings();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Folder();
  fuzz::WriteFile("korvel.ini", data, size);
  Start();
  // These are copies, not references: the second Start() resets and refills the globals, and a
  // reference would compare each with itself. They hold what the first read made of the input, so
  // the input's raw text need not survive, only the values taken from it.
  const WorkDefinitionBox box = gWorkDefinitionBox;
  const WorkAnchorSpec anchors = gWorkAnchorSpec;
  const SavedWindowState saved = gSavedWindowState;
  const ActiveColors colours = gActiveColors;
  const int toolTopMode = gColorModes.toolTopColorMode, topPathMode = gColorModes.topPathColorMode;
  // This has to come between the two reads, while the globals still hold the first read's values.
  fuzz::Require(SaveSettingsToIni(nullptr) == 1, "the settings are written");
  Start();
  fuzz::Require(gWorkDefinitionBox == box, "INITIAL SIZE comes back");
  fuzz::Require(gWorkAnchorSpec == anchors, "INITIAL SIZE2 comes back");
  fuzz::Require(gSavedWindowState == saved, "the [Save] keys come back");
  fuzz::Require(gActiveColors == colours, "the colours come back");
  fuzz::Require(
      gColorModes.toolTopColorMode == toolTopMode && gColorModes.topPathColorMode == topPathMode,
      "the colour modes come back");
  return 0;
}
