/*
 * Owns the controller tables and the NC program image, with the routines that size, empty and
 * reset them. Emptying for a new read keeps the feed table and part of the reference points; a
 * full reset runs that same step and then clears these too.
 */
#include "settings/controller_tables.h"

#include "settings/nc_shared.h"

namespace korvel {

ToolOffsetTables gToolOffsetTables;
FeedTable gFeedTable;
WorkCoordinateTable gWorkCoordinateTable;
LocalCoordinateTable gLocalCoordinateTable;
ReferencePoints gReferencePoints;
TextReplacementTable gTextReplacementTable;
std::int32_t gReplaceMode = 0;
NcProgramImage gNcProgramImage;

void FreeCtlReplaceTable() {
  // Swap with an empty table so the texts' memory is really given back.
  std::vector<TextReplacementPair>().swap(gTextReplacementTable.pairs);
}

// The counts go back to zero with the vectors, so none refers to freed storage; the index arrays
// must be allocated again before they are indexed.
void FreeNcProgramImage() {
  NcProgramImage& img = gNcProgramImage;
  std::vector<char>().swap(img.text);
  std::vector<std::int32_t>().swap(img.programNumbers);
  std::vector<std::int32_t>().swap(img.startOffsets);
  std::vector<std::int32_t>().swap(img.startLines);
  std::vector<std::int32_t>().swap(img.sizes);
  std::vector<std::array<char, kOspProgramNameSize>>().swap(img.programNames);
  img.programCount = 0;
  img.mainPartSize = 0;
  img.loadedFileTime = FileTime{};
  ClearSubprogramNesting();
}

void ClearControllerMemoryForRead() {
  FreeCtlReplaceTable();
  FreeNcProgramImage();
  gToolOffsetTables = ToolOffsetTables{};
  gWorkCoordinateTable = WorkCoordinateTable{};
  gLocalCoordinateTable = LocalCoordinateTable{};
  // Only these flags are dropped here; the rest of the reference points stays until a full reset.
  for (auto& g : gReferencePoints.given) g = 0;
  gReplaceMode = 0;
}

int AllocateProgramImageIndexArrays() {
  NcProgramImage& img = gNcProgramImage;
  try {
    for (auto* v : {&img.programNumbers, &img.startOffsets, &img.startLines, &img.sizes}) {
      // An array that already has its size keeps its contents, so after a -9 another call fills
      // only those still empty.
      if (v->empty()) v->assign(kProgramImageCapacity, 0);
    }
  } catch (const std::bad_alloc&) {
    return -9;
  }
  return 1;
}

int AllocateOspProgramNames() {
  NcProgramImage& img = gNcProgramImage;
  if (!img.programNames.empty()) return 1;
  try {
    img.programNames.assign(kProgramImageCapacity, std::array<char, kOspProgramNameSize>{});
  } catch (const std::bad_alloc&) {
    return -9;
  }
  return 1;
}

void HandleMemoryLine(const char*, int) {}
bool HandleShortMemoryLine(const char*) { return false; }
void HandleReplaceTypeLine(const char*, int) {}
void HandleReplaceLine(const char*, int) {}

void ResetControllerTables() {
  ClearControllerMemoryForRead();
  gFeedTable = FeedTable{};
  gReferencePoints = ReferencePoints{};
}

}  // namespace korvel
