// The STL import: the kind detected from the file, the work made from it
// (extents, grid, rasterised heights), and the same file rasterised as a
// model onto a small work's grid.  The first byte of a binary file lies in
// its free header; it chooses the work load's kind (detected, or read as
// binary as the ".DME" load does) and turns the pit filter on.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/work_fuzz_support.h"
#include "settings/ini/define_settings.h"
#include "settings/ini/startup_settings.h"

using namespace korvel;

namespace {

void StartStl() {
  fuzz::StartWorkProgram();
  // A small node budget keeps the automatic grid near a few thousand nodes.
  gPitchSettings.pitchAuto = 1;
  gPitchSettings.autoPitchCellBudget = 4000;
  gPitchSettings.configuredPitch = 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  StartStl();
  const std::uint8_t mode = size > 0 ? data[0] : 0;
  const std::string path = fuzz::WriteFile("model.stl", data, size);
  const int detected = DetectStlType(path);
  fuzz::Require(detected == kStlNone || detected == kStlAscii || detected == kStlBinaryLittle ||
                    detected == kStlBinaryBig,
                "the detected kind is a known one");
  const int kind = (mode & 0x80) && detected != kStlAscii ? kStlDme : kStlAscii;
  const int readKind = kind == kStlDme ? kStlDme : detected;

  if (fuzz::StlLoadIsBounded(path, readKind)) {
    StartStl();
    fuzz::DefineSmallWork(9, 7, 0.5, 1.5, -2);
    const fuzz::WorkImage before = fuzz::WorkImage::Take();
    const int r = LoadStlWork(path, kind);
    fuzz::Require(r == 1 || r == 0 || r == -9, "the STL load gives a known result");
    if (r != 1) {
      fuzz::Require(before.SameAs(fuzz::WorkImage::Take()), "a refused STL leaves the work");
    } else {
      fuzz::Require(gWorkGrid.nodeCount >= 4 && gWorkHeights.current, "an STL work has a grid");
      if (mode & 0x40) FillStlPits();
    }
  }

  // The model on a work of its own grid, as the basic model and as a merge.
  if (detected == kStlNone) return 0;
  StartStl();
  fuzz::DefineSmallWork(24, 17, 0.5, -3, -2);
  std::vector<float> model(gWorkGrid.nodeCount);
  const fuzz::WorkImage before = fuzz::WorkImage::Take();
  const int merge = (mode & 0x20) ? 1 : 0;
  CalcModelZFromStl(nullptr, model.data(), detected, path, merge);
  fuzz::Require(before.SameAs(fuzz::WorkImage::Take()), "a model load leaves the work");
  return 0;
}
