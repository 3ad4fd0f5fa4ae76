// The load of a DMF work file into a work that is already there, plain or
// turned about an axis as the rotated load reads it.  The first two bytes
// belong to the magic, which the reader does not check, so they choose the
// load: bits 4 and 5 of the first both set turn the model about the axis of
// bits 0 and 1 by the angle of the second byte; bit 2 asks for the bottom
// filter, bit 3 keeps line numbers, bit 6 shares the work.
#include <cmath>
#include <cstdint>
#include <string>

#include "fuzz/work_fuzz_support.h"
#include "settings/ini/startup_settings.h"
#include "work/model_rotation.h"

using namespace korvel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::StartWorkProgram();
  const std::uint8_t mode = size > 0 ? data[0] : 0;
  const bool turned = (mode & 0x30) == 0x30;
  const std::string path = fuzz::WriteFile("work.dmf", data, size);

  auto start = [&] {
    fuzz::StartWorkProgram();
    gDmfSettings.bottomFilter = (mode & 4) ? 1 : 0;
    gDmfSettings.workDataLevel.keepLineNumbers = (mode & 8) ? 1 : 0;
    gDmfSettings.workShareMode = (mode & 0x40) ? 1 : 0;
    fuzz::DefineSmallWork(9, 7, 0.5, 1.5, -2);
    if (turned) {
      const double angle = (size > 1 ? data[1] : 0) * (2 * M_PI / 256);
      gModelRotation.on = 1;
      gModelRotation.axis = mode & 3;
      gModelRotation.cosine = std::cos(angle);
      gModelRotation.sine = std::sin(angle);
    }
  };

  start();
  if (!(turned ? fuzz::RotatedLoadIsBounded(path) : fuzz::DmfLoadIsBounded(path))) return 0;
  std::uint64_t nodes = 0;
  const int accepted = fuzz::DmfHeaderVerdict(path, &nodes);

  start();
  const fuzz::WorkImage before = fuzz::WorkImage::Take();
  const int r = turned ? LoadRotatedDmfWork(path) : LoadDmfWork(path);
  if (!accepted) {
    fuzz::Require(r == 0, "a refused header fails the load");
    fuzz::Require(before.SameAs(fuzz::WorkImage::Take()), "a refused file leaves the work");
    return 0;
  }
  if (turned) {
    fuzz::Require(r == 1 || r == 0 || r == -9, "the turned load gives a known result");
    if (r == 1) {
      fuzz::Require(gModelRotation.on == 0, "the turn is switched off after the load");
      fuzz::Require(gWorkGrid.nodeCount >= 4 && gWorkHeights.current, "a turned work has a grid");
    }
    return 0;
  }
  // The header check measured the file against its grid: the body is there.
  fuzz::Require(r == 1, "an accepted file loads");
  fuzz::Require(gWorkGrid.nodeCount == nodes, "the work has the file's grid");
  fuzz::Require(gWorkHeights.current && gWorkAttributes.current, "the loaded work has its arrays");
  return 0;
}
