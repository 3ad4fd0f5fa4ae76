// A basic model and a merge model loaded onto the current work's grid from a
// DMF, a compressed DMF or an STL: node for node when the file lies on the
// work's grid, else resampled.  A file the STL detection knows is taken as
// ".stl", any other as ".dmf".
#include <cstdint>
#include <string>

#include "fuzz/work_fuzz_support.h"
#include "work/reference_model.h"

using namespace korvel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::StartWorkProgram();
  const std::string probe = fuzz::WriteFile("model.stl", data, size);
  const bool stl = DetectStlType(probe) != kStlNone;
  const std::string path = stl ? probe : fuzz::WriteFile("model.dmf", data, size);
  if (!stl && !fuzz::DmfLoadIsBounded(path)) return 0;

  for (int merge = 0; merge <= 1; ++merge) {
    fuzz::StartWorkProgram();
    fuzz::DefineSmallWork(9, 7, 0.5, 1.5, -2);
    const fuzz::WorkImage before = fuzz::WorkImage::Take();
    gMergeLoadActive = merge;
    const int r = LoadReferenceModel(nullptr, path, &gMergeModelHeights);
    fuzz::Require(r == 0 || r == 1, "the model load gives a known result");
    fuzz::Require(before.SameAs(fuzz::WorkImage::Take()), "a model load leaves the work");
    if (r == 1 && merge) MergeModelIntoWork((size & 1) ? 1 : -1);
    gMergeLoadActive = 0;
  }
  return 0;
}
