// The program's command line.  A line the parser takes (not refused) leaves
// only paths that fit their fields and numbers a machine can have; a line
// with a NUL is taken as the arguments the system hands over, joined as the
// program joins them.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "app/automation/command_line.h"
#include "app/shell/shell_state.h"
#include "fuzz/fuzz_support.h"
#include "settings/ini/define_settings.h"
#include "settings/ini/startup_settings.h"
#include "settings/services/settings_state.h"
#include "settings/services/shell_services.h"

using namespace korvel;

namespace {

// Builds one command line from the input, parses it and checks what the parser left in the global
// batch, settings and shell state. The resets and the cleared NC path come before the parse, so
// that values left by an earlier input in the same process are not judged as results of this one.
// A refused line needs only a reason; for a line that is taken, Fits and Number test the paths and
// numbers.
bool Fits(const std::string& path, int limit = kCommandLinePathLimit) {
  return static_cast<int>(path.size()) <= limit;
}

// The limit is inclusive and holds for both signs: with a limit of 1, -1 passes and 1.5 fails.
bool Number(double v, double limit = kCommandLineNumberLimit) {
  return std::isfinite(v) && std::fabs(v) <= limit;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Folder();
  ResetSettingsState();
  ResetCommandLine();
  gShellFiles.ncFilePath.clear();
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::string line = input;
  if (input.find('\0') != std::string::npos) {
    std::vector<std::string> words{"korvel"};
    // Empty pieces are kept as arguments: "a", NUL, NUL, "b" gives "a", "" and "b", and a NUL at
    // the end adds a last empty one. The piece after the last NUL runs to the end of the input and
    // ends the loop.
    for (std::size_t from = 0;;) {
      const std::size_t nul = input.find('\0', from);
      words.push_back(input.substr(from, nul == std::string::npos ? nul : nul - from));
      if (nul == std::string::npos) break;
      from = nul + 1;
    }
    std::vector<const char*> argv;
    // The pointers borrow from the strings in words, so words must be complete before this loop
    // and stay unchanged until the join is done.
    for (const std::string& w : words) argv.push_back(w.c_str());
    line = JoinArguments(static_cast<int>(argv.size()), argv.data());
    // The program name is not part of what the parser reads.
    const std::size_t blank = line.find(' ');
    // The program name has no blank in it, so the first blank found ends it, and blanks inside
    // later arguments stay in the line.
    line = blank == std::string::npos ? std::string() : line.substr(blank + 1);
  }
  ParseCommandLine(line);
  const CommandLineBatch& b = gCommandLineBatch;
  if (b.refused) {
    fuzz::Require(!b.problems.empty(), "a refused command line says why");
    return 0;
  }
  const CommandLineSettings& c = gCommandLineSettings;
  for (const std::string* path : std::initializer_list<const std::string*>{
           &c.settingsFileName, &c.toolTablePath, &c.controllerTablePath, &c.machineTablePath,
           &c.colorFilePath, &c.basicModelPath, &b.workPath, &b.mergeModelPath, &b.saveWorkPath,
           &gShellFiles.ncFilePath})
    fuzz::Require(Fits(*path), "a path taken fits its field");
  fuzz::Require(Fits(b.macroFilePath, kMacroPathLimit), "the macro path fits its field");
  const WorkDefinitionBox& box = gWorkDefinitionBox;
  for (double v : {box.minX, box.minY, box.minZ, box.maxX, box.maxY, box.maxZ})
    fuzz::Require(Number(v), "the box is finite and in range");
  // Width and depth must be above zero, but minZ may equal maxZ, so a flat box passes. The order
  // is checked only when the command line gave a box.
  if (c.workBoxGiven)
    fuzz::Require(box.maxX > box.minX && box.maxY > box.minY && box.maxZ >= box.minZ,
                  "a box from the command line has its larger corner first");
  for (double v : b.move) fuzz::Require(Number(v), "a move is finite and in range");
  const CommandLineRotation& r = b.modelRotation;
  fuzz::Require(Number(r.pivot[0]) && Number(r.pivot[1]), "a pivot is finite and in range");
  fuzz::Require(Number(r.sine, 1) && Number(r.cosine, 1), "a rotation is an angle");
  const PitchSettings& p = gPitchSettings;
  fuzz::Require(Number(p.gridPitch) && p.gridPitch >= 0 && Number(p.configuredPitch) &&
                    p.configuredPitch >= 0 && Number(p.movePitch) && p.movePitch >= 0,
                "a pitch is finite, in range and not negative");
  const DifferenceSettings& d = gDifferenceSettings;
  fuzz::Require(Number(d.margin) && Number(d.growthRadius),
                "the difference arguments are finite and in range");
  return 0;
}
