// The lines of a macro file, as the window takes them one after the other:
// a path that a line hands on fits its field, a number it sets is finite,
// and a refused line says why.
#include <cmath>
#include <cstdint>
#include <string>

#include "app/automation/command_line.h"
#include "app/automation/macro_file.h"
#include "app/shell/shell_state.h"
#include "fuzz/fuzz_support.h"
#include "platform/ui/message_box.h"
#include "settings/files/definition_files.h"
#include "settings/ini/define_settings.h"
#include "settings/services/settings_state.h"
#include "work/reference_model.h"
#include "work/work_model.h"

using namespace korvel;

namespace {

bool Fits(const std::string& path) {
  return static_cast<int>(path.size()) <= kCommandLinePathLimit;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Folder();
  ResetSettingsState();
  ResetCommandLine();
  gMacroState = MacroState{};
  gShellFiles.ncFilePath.clear();
  gShellFiles.workFileTitle.clear();
  gBasicModelPath.clear();
  // SELECT_BASIC_MODEL and DIFF act only on a work.
  const int workState = gWorkState;
  gWorkState = 1;
  // Boxes are answered here, one run of lines at a time.
  ScriptedResponder boxes;
  const std::string path = fuzz::WriteFile("job.mac", data, size);
  const int lines = TakeMacroLines(nullptr, path);
  gWorkState = workState;
  fuzz::Require(lines >= 0, "the macro file reads");
  const CommandLineBatch& b = gCommandLineBatch;
  for (const std::string* p : std::initializer_list<const std::string*>{
           &b.workPath, &b.saveWorkPath, &gShellFiles.ncFilePath, &gShellFiles.workFileTitle,
           &gBasicModelPath})
    fuzz::Require(Fits(*p), "a path a line hands on fits its field");
  for (const DefinitionFileEntry& e : gDefinitionFileState.entries)
    fuzz::Require(Fits(e.path), "a definition path fits its field");
  const DifferenceSettings& d = gDifferenceSettings;
  fuzz::Require(std::isfinite(d.margin) && std::isfinite(d.growthRadius),
                "the difference arguments are finite");
  // Only a refused line breaks the macro here (no run is aborted).
  if (gMacroState.broken) fuzz::Require(!boxes.Boxes().empty(), "a refused line says why");
  return 0;
}
