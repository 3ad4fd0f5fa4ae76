// One cutting step: the current tool at one tool position removes material,
// and the step's results, damage rectangle and interference extent are left
// for the run loop.
#pragma once

#include <cmath>
#include <cstdint>

namespace korvel {

// The work arrays a run cuts (set once per run).
struct CutKernelModel {
  float* heights = nullptr;
  std::uint8_t* attributes = nullptr;
  std::int32_t* lineNumbers = nullptr;
  std::int32_t nx = 0, ny = 0, lastColumn = -1, lastRow = -1;
  double cellArea = 0;
};
extern CutKernelModel gCutKernelModel;

// Step direction (side) codes.
enum SideCode : int {
  kSideNone = 0,
  kSidePlusX = 1,
  kSideMinusX = -1,
  kSidePlusY = 2,
  kSideMinusY = -2
};

// What every row slice of a step reads.
struct CutStepParameters {
  double toolPoint[3] = {0, 0, 0};  // grid X, Y of the axis, Z of the tip
  double cornerCentreZ = 0;
  float heightLimit = 0;
  int sideCode = 0;
  int callType = 1;
  int leftWalk = 0;
  int rightWalk = 0;
  int firstColumn = 0, lastColumn = -1;
  int leftStart = 0;
  int rightStart = 0;
  int clearanceTest = 0;
  double stepX = 0, stepY = 0;
};
extern CutStepParameters gCutStepParameters;

struct CutStepResults {
  double removedVolume = 0;
  double volumeTimesRadius = 0;
  int holderFlag = 0;
  int taperFlag = 0;
  int overLengthFlag = 0;
  int overChipFlag = 0;
  int attachmentFlag = 0;
  int clearanceContactFlag = 0;
  int somethingCut = 0;
  int directionSummary = -1;  // -1 nothing, 1 no XY motion, 2 all left, 3 all right, 0 mixed
};
extern CutStepResults gCutStepResults;

// Folds one more direction code (a node's, or a slice's summary) into a
// summary: left and right together, or either with an unknown side, make 0.
inline int FoldDirection(int summary, int code) {
  if (summary == -1) return code;
  if (summary == 2 && (code == 3 || code == 0)) return 0;
  if (summary == 3 && (code == 2 || code == 0)) return 0;
  return summary;
}

inline constexpr int kDamageEmptyMax = -999999;
inline constexpr int kDamageEmptyMin = 999999;
struct ScreenDamageRect {
  int maxX = kDamageEmptyMax, maxY = kDamageEmptyMax;
  int minX = kDamageEmptyMin, minY = kDamageEmptyMin;
};
extern ScreenDamageRect gScreenDamageRect;

struct InterferenceExtent {
  int toolNumber = 0;
  double smallestDistance = 100000.0;
  double smallestHeight = 0;
  double largestDistance = 0;
  double largestHeight = 0;
  double position[3] = {0, 0, 0};
};
extern InterferenceExtent gInterferenceExtent;

void SetCutWorkModel(float* heights, std::uint8_t* attributes, std::int32_t* lineNumbers,
                     std::int32_t nx, std::int32_t ny, std::int32_t lastColumn,
                     std::int32_t lastRow, double cellArea);

// The work grid a kernel cuts: its arrays, its sizes and its pitch.
struct CutGrid {
  float* heights = nullptr;
  std::uint8_t* attributes = nullptr;
  std::int32_t* lineNumbers = nullptr;  // none without the line layer
  std::int32_t nx = 0, ny = 0;
  double pitch = 0;
  double cellArea = 0;  // pitch squared
};
// The work's own grid: WorkHeights, WorkAttributes, CutLineNumbers and the
// sizes of WorkGrid.
CutGrid CurrentCutGrid();

// Cuts the current tool at the tool point of the run state into the grid.
// The step's displacement gives its side; callType and stepNumber say which
// damage rectangle it starts.
void CutAtToolPosition(const CutGrid& grid, int callType, int stepNumber, double stepX,
                       double stepY, double stepZ);

// The side code of a step (displacement stepX, stepY, stepZ) of the current
// move in the current plane.
int StepSideCode(double stepX, double stepY, double stepZ);

// The footprint's node box for a tool at (x, y) with radius r.  1 when it
// reaches the grid (outputs written), else 0.  Bounds are not clamped.
int GetToolFootprintCells(double x, double y, double r, double pitch, std::int32_t nx,
                          std::int32_t ny, int sideCode, double stepX, double stepY,
                          int* firstColumn, int* lastColumn, int* firstRow, int* lastRow);

// Projects a changed node and widens gScreenDamageRect (the sweep's helper).
void GrowDamageRectForCell(int column, int row, std::uint64_t index, float newHeight);

// Sets the paint bit of the node and of its neighbours inside the grid.
void MarkPaintAround(std::uint64_t index, int column, int row);

// Records a contact at squared radial distance d, surface z over the tip z0.
void RecordInterferenceExtent(double d, double z, double z0);

// The same for the part of a step one thread cuts (a slice, a band): its own
// nearest and farthest contact, folded into gInterferenceExtent in row order
// afterwards, so the extent is the one a single pass would have left.
template <class Partial>
inline void RecordPartialExtent(Partial& p, double d, double z, double z0) {
  const double r = std::sqrt(d);
  p.extentRecorded = 1;
  if (r < p.smallestDistance) {
    p.smallestDistance = r;
    p.smallestHeight = z - z0;
  }
  if (r > p.largestDistance) {
    p.largestDistance = r;
    p.largestHeight = z - z0;
  }
}
template <class Partial>
inline void FoldPartialExtent(InterferenceExtent& e, const Partial& p) {
  if (p.smallestDistance < e.smallestDistance) {
    e.smallestDistance = p.smallestDistance;
    e.smallestHeight = p.smallestHeight;
  }
  if (p.largestDistance > e.largestDistance) {
    e.largestDistance = p.largestDistance;
    e.largestHeight = p.largestHeight;
  }
}
// The extent no longer belongs to any tool (-1): the tool table was read anew.
void ForgetInterferenceTool();

// What CutAtToolPosition hands the kernels of a step.
struct CutStepArguments {
  CutGrid grid;
  int callType, stepNumber;
  double stepX, stepY;
};

// The pieces of a step that every kernel of a tool position shares.
// Resets the step's results (and, by call type, the damage rectangle).
void ResetStepResults(int callType, int stepNumber);
// Resets the results, then forms the tool point, the corner-centre Z, the
// height limit and the clearance-test switch in the step parameters of
// gCutStepSnapshot.  0 when the step can reach nothing (bad arguments, a
// tip above the work).
int BeginCutStep(const CutStepArguments& a, int side);
// The footprint of radius rf about the tool point, clamped to the grid, with
// the walks; publishes the step parameters.  0 when it misses the grid.
int PlaceCutFootprint(const CutStepArguments& a, double rf, int* firstRow, int* lastRow);
// The rest of gCutStepSnapshot: work, tool, settings and run state.
void FillCutStepSnapshot(const CutStepArguments& a);
// Half width of the highest attachment square (from the last down) whose
// bottom lies below the work top, and the same for the holder steps;
// found is false when none does.
double AttachmentFootprintRadius(double z0, bool* found);
double ArborFootprintRadius(double z0, bool* found);

void ResetCutStepState();

}  // namespace korvel
