// Writes the seeds of the work-file targets into the folder given: DMF files
// of every body form, compressed DMF files and STL files of each kind, made
// by the system's own writers so that they stay valid as the formats grow.
//   korvel_fuzz_seeds FOLDER
#include <cmath>
#include <cstdio>
#include <string>

#include "fuzz/work_fuzz_support.h"
#include "settings/ini/startup_settings.h"
#include "work/dmfz_file.h"
#include "work/stl_export.h"

using namespace korvel;

namespace {

// A work on the grid the targets define (so that a model of it lies on
// their grid) or on one of its own, with terraces, a ramp and a pocket.
void MakeWork(bool targetGrid, bool changed) {
  fuzz::StartWorkProgram();
  gDmfSettings.workDataLevel.keepLineNumbers = 1;
  if (targetGrid)
    fuzz::DefineSmallWork(9, 7, 0.5, 1.5, -2);
  else
    fuzz::DefineSmallWork(12, 5, 0.25, -1, 4);
  if (!changed) return;
  const std::int32_t nx = gWorkGrid.nx, ny = gWorkGrid.ny;
  for (std::int32_t iy = 0; iy < ny; ++iy) {
    for (std::int32_t ix = 0; ix < nx; ++ix) {
      const std::size_t i = static_cast<std::size_t>(iy) * nx + ix;
      float z = ix > nx / 2 ? 15.0f : 20.0f;
      if (iy > ny / 2) z = 10 + 0.25f * ix;
      if (ix == 2 && iy == 2) z = -1;
      gWorkHeights.current[i] = z;
      gWorkAttributes.current[i] = static_cast<std::uint8_t>(ix * 31 + iy * 17);
      gCutLineNumbers.data()[i] = ix * 100 + iy;
    }
  }
  gWorkHeights.current[1] = kNoMaterial;
  gWorkState = 2;
}

bool Save(const std::string& folder, const char* name, bool targetGrid, bool changed, int level,
          int integer) {
  MakeWork(targetGrid, changed);
  gDmfSettings.workSaveLevel = level;
  gDmfSettings.integerHeightMode = integer;
  return SaveDmfOrDmfzWork(folder + "/" + name) == 1;
}

bool Export(const std::string& folder, const char* name, int code) {
  // A few dozen facets: the targets read at most 16 KiB of a file.
  fuzz::StartWorkProgram();
  fuzz::DefineSmallWork(5, 4, 0.5, -1, 4);
  for (std::uint64_t i = 0; i < gWorkGrid.nodeCount; ++i)
    gWorkHeights.current[i] = 10 + static_cast<float>(i % 3);
  gWorkState = 2;
  return ExportWorkStlOrVrml(code, folder + "/" + name) == 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  const bool ok = Save(folder, "changed-float.dmf", true, true, 3, 0) &&
                  Save(folder, "changed-int.dmf", true, true, 2, 1) &&
                  Save(folder, "changed-heights.dmf", false, true, 1, 0) &&
                  Save(folder, "stock-flat.dmf", true, false, 3, 0) &&
                  Save(folder, "stock-flat-int.dmf", false, false, 1, 1) &&
                  Save(folder, "changed.dmfz", true, true, 3, 0) &&
                  Save(folder, "changed-int.dmfz", false, true, 1, 1) &&
                  Save(folder, "stock-flat.dmfz", true, false, 2, 0) &&
                  Export(folder, "work-ascii.stl", 2) && Export(folder, "work-little.stl", 3) &&
                  Export(folder, "work-big.stl", 4);
  if (!ok) std::fprintf(stderr, "korvel_fuzz_seeds: a seed could not be written in %s\n", argv[1]);
  return ok ? 0 : 1;
}
