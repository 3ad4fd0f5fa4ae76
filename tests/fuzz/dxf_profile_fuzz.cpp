// The DXF tool profile reader with the classification and the dimensions
// taken from the profile.
#include <cmath>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "settings/tools/tool_profile_dxf.h"

using namespace korvel;

// The reader's result decides how far a run goes: a refused or empty profile ends it early, and
// the checks and the two later stages see accepted chains only.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Folder();
  // The reader is handed a bare pointer and no capacity, so the buffer has to be
  // kMaxProfileSegments long.
  std::vector<ToolProfileSegment> segments(kMaxProfileSegments);
  int count = 0;
  double extent[2] = {0, 0};
  int leftOut = 0;
  const int rc = ReadDxfToolProfile(fuzz::WriteFile("profile.dxf", data, size), count,
                                    segments.data(), extent, &leftOut);
  if (rc != 1 || count <= 0) return 0;
  fuzz::Require(count <= kMaxProfileSegments, "the chain fits its buffer");
  for (int i = 0; i < count; ++i) {
    const ToolProfileSegment& s = segments[i];
    fuzz::Require(std::isfinite(s.startX) && std::isfinite(s.startY) && std::isfinite(s.endX) &&
                      std::isfinite(s.endY) && std::isfinite(s.radius),
                  "profile numbers are finite");
  }
  // The same array goes through both calls, so the classification has to come before the
  // dimensions are derived from it.
  int first[3] = {0, 0, 0};
  ClassifyProfileSegments(count, first, segments.data());
  ImportedToolDimensions dim;
  DeriveImportedToolDimensions(count, first, segments.data(), dim);
  return 0;
}
