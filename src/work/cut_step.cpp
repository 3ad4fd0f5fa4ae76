/*
 * Cuts the material under one tool position out of the height grid. CutAtToolPosition hands
 * scribing, imported-profile and radius tools to their own kernels and takes the other tools
 * through a fixed order: BeginCutStep clears the results and sets the tool point,
 * PlaceCutFootprint turns the reach radius into grid bounds, and FillCutStepSnapshot copies the
 * remaining settings. RunCutRows comes last, because the per-node code reads gCutStepSnapshot
 * instead of the live settings. Either of the first two steps can end the work early, which leaves
 * the cleared results standing.
 */
#include "work/cut_step.h"

#include <algorithm>
#include <cmath>

#include "settings/controller/controller_reader.h"
#include "settings/ini/define_settings.h"
#include "settings/ini/startup_settings.h"
#include "settings/machine/machine_reader.h"
#include "settings/services/nc_shared.h"
#include "settings/services/run_state.h"
#include "settings/services/shell_services.h"
#include "settings/services/view_services.h"
#include "settings/tools/active_tool.h"
#include "settings/tools/tool_table.h"
#include "work/assembly_footprint.h"
#include "work/cut_workers.h"
#include "work/dxf_profile_kernel.h"
#include "work/radius_mill_kernel.h"
#include "work/row_kernel.h"
#include "work/run_shared.h"
#include "work/scribe_kernel.h"
#include "work/work_model.h"

namespace korvel {

CutKernelModel gCutKernelModel;
CutStepParameters gCutStepParameters;
CutStepResults gCutStepResults;
ScreenDamageRect gScreenDamageRect;
InterferenceExtent gInterferenceExtent;

// The mark rows are sized by nx because a deferred paint mark is indexed by column, up to the last
// one.
void SetCutWorkModel(float* heights, std::uint8_t* attributes, std::int32_t* lineNumbers,
                     std::int32_t nx, std::int32_t ny, std::int32_t lastColumn,
                     std::int32_t lastRow, double cellArea) {
  gCutKernelModel = {heights, attributes, lineNumbers, nx, ny, lastColumn, lastRow, cellArea};
  // Sized here, at run start, so that no step allocates.
  EnsureSliceMarkRows(nx);
}

// Gives a side only to a level step in plane 17 that runs exactly along X or Y. A diagonal step
// such as (3, 4, 0) or a zero step gets kSideNone, which means the full footprint: more nodes to
// visit, but none missed.
int StepSideCode(double stepX, double stepY, double stepZ) {
  const int mode = gCurrentMove.motionMode;
  if (mode != kRapidMotion && mode != kLinearMotion) return kSideNone;
  if (stepZ != 0) return kSideNone;
  if (gCurrentMove.planeCode != 17 && gCurrentMove.planeCode != -17) return kSideNone;
  if (stepY == 0 && stepX > 0) return kSidePlusX;
  if (stepY == 0 && stepX < 0) return kSideMinusX;
  if (stepX == 0 && stepY > 0) return kSidePlusY;
  if (stepX == 0 && stepY < 0) return kSideMinusY;
  return kSideNone;
}

// Turns the square of half-width r around (x, y) into node bounds. With x = 10, r = 3 and pitch
// 0.5 the columns are 14 to 26. For kSidePlusX with stepX = 1 the first column becomes 9 / 0.5 =
// 18: nodes behind the previous centre lie nearer to it than to the new one. The bounds may still
// be -1 or n, so the caller must clip them, and they are not written when the result is 0.
int GetToolFootprintCells(double x, double y, double r, double pitch, std::int32_t nx,
                          std::int32_t ny, int sideCode, double stepX, double stepY,
                          int* firstColumn, int* lastColumn, int* firstRow, int* lastRow) {
  if (!(pitch > 0)) return 0;
  // Bounds below zero or beyond the grid only matter as such: they are held
  // to -1 .. n so that a far-away tool never overflows an int.
  auto hold = [](double v, std::int32_t n) {
    return static_cast<int>(std::clamp(v, -1.0, static_cast<double>(n)));
  };
  // The last bounds round down (not toward zero): a point just left of the
  // grid reaches no node at column 0.
  double fc = std::ceil((sideCode == kSidePlusX ? x - stepX : x - r) / pitch);
  // NaN fails every ordered comparison, so it needs its own test before the conversion to int.
  if (std::isnan(fc) || fc >= nx) return 0;
  double lc = std::floor((sideCode == kSideMinusX ? x - stepX : x + r) / pitch);
  if (std::isnan(lc) || lc < 0) return 0;
  double fr = std::ceil((sideCode == kSidePlusY ? y - stepY : y - r) / pitch);
  if (std::isnan(fr) || fr >= ny) return 0;
  double lr = std::floor((sideCode == kSideMinusY ? y - stepY : y + r) / pitch);
  if (std::isnan(lr) || lr < 0) return 0;
  *firstColumn = hold(fc, nx);
  *lastColumn = hold(lc, nx);
  *firstRow = hold(fr, ny);
  *lastRow = hold(lr, ny);
  return 1;
}

// Moves the node's stored screen point to the new height and widens the damage rectangle to match.
// Nothing is projected while the main window is minimised.
void GrowDamageRectForCell(int column, int row, std::uint64_t index, float newHeight) {
  if (gCutRunState.mainWindowIconic) return;
  const WorkViewArrays& v = gWorkViewArrays;
  const std::uint64_t n = gWorkGrid.nodeCount;
  // The array holds the X values of all nodes, then the Y values, so a node's Y sits at index + n
  // and 2 * n entries are needed.
  if (!v.projectedNodes.data || v.projectedNodes.count < 2 * n || index >= n) return;
  if (!v.nodeCoordinates.data) return;
  const int step = std::max(gDisplayGrid.step, 1);
  // With step 4 and last column 10 the displayed columns are 0, 4, 8 and 10: the edge counts even
  // when the step misses it.
  const bool displayed = (row == 0 || row == gWorkGrid.lastRow || row % step == 0) &&
                         (column % step == 0 || column == gWorkGrid.lastColumn);
  std::int16_t* px = v.projectedNodes.data.get() + index;
  std::int16_t* py = px + n;
  // Read before ProjectToScreen overwrites the stored point.
  const int oldX = *px, oldY = *py;
  ProjectToScreen(v.nodeCoordinates.data[column], v.nodeCoordinates.data[row], newHeight, px, py);
  ScreenDamageRect& r = gScreenDamageRect;
  auto grow = [&](int x, int y) {
    r.maxX = std::max(r.maxX, x);
    r.maxY = std::max(r.maxY, y);
    r.minX = std::min(r.minX, x);
    r.minY = std::min(r.minY, y);
  };
  grow(*px, *py);
  if (displayed) grow(oldX, oldY);
}

// Sets bit 0 on the node and its neighbours, clipped to the grid, so a corner node marks four. It
// writes the adjacent rows directly, without the deferral of MarkAroundNode, so it does not suit
// threads that each own a band of rows.
void MarkPaintAround(std::uint64_t index, int column, int row) {
  (void)index;
  std::uint8_t* attrs = gWorkAttributes.current;
  if (!attrs) return;
  for (int jy = std::max(row - 1, 0); jy <= std::min(row + 1, gWorkGrid.lastRow); ++jy) {
    for (int jx = std::max(column - 1, 0); jx <= std::min(column + 1, gWorkGrid.lastColumn); ++jx) {
      attrs[static_cast<std::uint64_t>(jy) * gWorkGrid.nx + jx] |= 0x01;
    }
  }
}

// Takes d as a squared distance and keeps heights relative to the tool point: d = 25, z = 12, z0 =
// 10 records distance 5 at height 2. The position is that of the latest call, not of either
// extreme.
void RecordInterferenceExtent(double d, double z, double z0) {
  InterferenceExtent& e = gInterferenceExtent;
  e.toolNumber = gCurrentToolNumber;
  const double r = std::sqrt(d);
  if (r < e.smallestDistance) {
    e.smallestDistance = r;
    e.smallestHeight = z - z0;
  }
  // Not an else branch: the first contact after a reset is normally both the nearest and the
  // farthest.
  if (r > e.largestDistance) {
    e.largestDistance = r;
    e.largestHeight = z - z0;
  }
  std::copy(gToolPosition.controlPoint, gToolPosition.controlPoint + 3, e.position);
}

// Only the tool number is dropped; distances, heights and position stay until the next reset or
// contact.
void ForgetInterferenceTool() {
  gInterferenceExtent.toolNumber = -1;
}

// The starting distances 100000 and 0 let the first contact replace them. The damage rectangle
// restarts only for call type 1 or the first step of call type 2, so later steps keep adding to
// one rectangle.
void ResetStepResults(int callType, int stepNumber) {
  gCutStepResults = CutStepResults{};
  gInterferenceExtent.smallestDistance = 100000.0;
  gInterferenceExtent.largestDistance = 0;
  if (callType == 1 || (callType == 2 && stepNumber == 1)) gScreenDamageRect = ScreenDamageRect{};
}

// Searches from the outermost square inwards and returns the half-width of the first one whose
// underside is below the work top. Square i starts at attachmentStepTop[i - 1]: with z0 = -60, a
// step top of 50 and the work top at 0, the underside is -10 and the square reaches. The found
// flag tells a real hit from the 0 returned for none.
double AttachmentFootprintRadius(double z0, bool* found) {
  const ActiveToolGeometry& g = gActiveTool.geometry;
  const double top = gWorkBox.topZ;
  const double L = gToolLengthReport.protrusion;
  const int n =
      std::clamp(static_cast<int>(gActiveAttachment.squareCount), 0, kMaxAttachmentSquares);
  *found = false;
  for (int i = n; i >= 1; --i) {
    // When the holder is only measured, heights are rebased from the nominal arborStepTop[0] to
    // the protrusion measured so far, as MeasureProtrusion does.
    double bottom = gDefineSettings.arborCheckMode == 1
                        ? z0 + L + g.attachmentStepTop[i - 1] - g.arborStepTop[0]
                        : z0 + g.attachmentStepTop[i - 1];
    if (bottom < top) {
      *found = true;
      return g.attachmentHalfWidth[i];
    }
  }
  return 0;
}

// The same search over the holder steps, from the last one down, with the same rebasing in check
// mode 1.
double ArborFootprintRadius(double z0, bool* found) {
  const ActiveTool& t = gActiveTool;
  const ActiveToolGeometry& g = t.geometry;
  const double top = gWorkBox.topZ;
  const double L = gToolLengthReport.protrusion;
  const int n = std::clamp(t.arbor.stepCount, 0, kArborMaxSteps);
  *found = false;
  for (int i = n; i >= 1; --i) {
    double bottom = gDefineSettings.arborCheckMode == 1
                        ? z0 + L + g.arborStepTop[i - 1] - g.arborStepTop[0]
                        : z0 + g.arborStepTop[i - 1];
    if (bottom < top) {
      *found = true;
      // Form 2 with a nonzero kind takes the radius one entry further on, so for the last step the
      // radius array is read at stepCount + 1.
      if (t.arbor.form == 2 && t.arbor.kinds[i - 1] != 0) return g.arborStepRadius[i + 1];
      return g.arborStepRadius[i];
    }
  }
  return 0;
}

// The attachment is asked first because it lies outside the holder, so its reach covers the
// holder's too. With checking on and neither reaching the work, the shank still sets the radius,
// and uncheckedRadius is used in mode 0 alone.
double AssemblyFootprintRadius(double z0, bool clearance, double uncheckedRadius) {
  const ActiveTool& t = gActiveTool;
  const ActiveToolGeometry& g = t.geometry;
  const int mode = gDefineSettings.arborCheckMode;
  bool found = false;
  if (t.attachmentMounted && mode >= 1) {
    double r = AttachmentFootprintRadius(z0, &found);
    if (found) return r;
  }
  if (t.arbor.defined && mode >= 1) {
    double r = ArborFootprintRadius(z0, &found);
    if (found) return r;
  }
  if (mode == 0) return uncheckedRadius;
  if (clearance && g.upperRadius == g.shankRadius) return g.clearedUpperRadius;
  return g.shankRadius;
}

namespace {

// The radius chosen here counts only when the holder is unchecked; in the other modes
// AssemblyFootprintRadius decides by itself.
double FootprintRadius(double z0, bool clearance) {
  const ActiveToolGeometry& g = gActiveTool.geometry;
  const bool cuttingShank = gActiveTool.length.kind > 10;
  // A cutting shank is wider than the cleared cutter: the clearance test
  // must not hide its cut.
  double unchecked;
  if (clearance)
    unchecked = cuttingShank ? std::max(g.clearedUpperRadius, g.shankRadius) : g.clearedUpperRadius;
  else
    unchecked = cuttingShank ? g.shankRadius : g.upperRadius;
  return AssemblyFootprintRadius(z0, clearance, unchecked);
}

}  // namespace

// Returns 0 when the step cannot cut. The results are cleared before any test, so a caller never
// sees those of the step before.
int BeginCutStep(const CutStepArguments& a, int side) {
  ResetStepResults(a.callType, a.stepNumber);
  if (!a.grid.heights || !a.grid.attributes || a.grid.nx <= 0 || a.grid.ny <= 0 ||
      !(a.grid.pitch > 0))
    return 0;
  const WorkViewArrays& view = gWorkViewArrays;
  // One coordinate array serves both columns and rows, so it must be as long as the larger side.
  if (!view.nodeCoordinates.data ||
      view.nodeCoordinates.count < static_cast<std::uint64_t>(std::max(a.grid.nx, a.grid.ny))) {
    return 0;
  }
  const ActiveTool& tool = gActiveTool;
  CutStepParameters& sp = gCutStepSnapshot.step;
  for (int i = 0; i < 3; ++i)
    sp.toolPoint[i] = gCurrentWorkOffset[i] + gCutRunState.toolPointOnWork[i];
  // The clamp keeps the configured axis a valid index into toolPoint.
  const int axis = std::clamp(gControllerSettings.workAxisIndices[2], 0, 2);
  sp.toolPoint[axis] -= tool.activeShift;
  const double X = sp.toolPoint[0], Y = sp.toolPoint[1], z0 = sp.toolPoint[2];
  // Far beyond any machine: heights must stay within float range.
  constexpr double kFar = 1e15;
  // Written as a negated <= so that a NaN coordinate is refused as well.
  if (!(std::fabs(X) <= kFar && std::fabs(Y) <= kFar && std::fabs(z0) <= kFar)) return 0;
  const ActiveToolGeometry& g = tool.geometry;
  sp.cornerCentreZ = z0 + g.cornerCentreHeight;
  // LengthCheck compares node heights with this limit from mode 2 upwards.
  sp.heightLimit =
      gDefineSettings.heightCheckMode > 0 ? static_cast<float>(z0 + tool.tool.h) : 0.0f;
  sp.sideCode = side;
  sp.callType = a.callType;
  sp.stepX = a.stepX;
  sp.stepY = a.stepY;
  // A shared work can be raised by the partner above the recorded top.
  if (z0 > gWorkBox.topZ && !gDmfSettings.workShareMode) return 0;
  sp.clearanceTest = (gRunModes.optimizeCutActive ||
                      (gCurrentMove.motionMode == kRapidMotion && !gRunModes.fastRun &&
                       gDefineSettings.toolClearanceMode != 0))
                         ? 1
                         : 0;
  return 1;
}

// Clips the footprint to the grid and sets where the two walks of a row start. BeginCutStep must
// have set the tool point and side code first.
int PlaceCutFootprint(const CutStepArguments& a, double rf, int* firstRow, int* lastRow) {
  CutStepParameters& sp = gCutStepSnapshot.step;
  const int lastColumn = a.grid.nx - 1, lastRowIndex = a.grid.ny - 1;
  int fc, lc, fr, lr;
  if (!GetToolFootprintCells(sp.toolPoint[0], sp.toolPoint[1], rf, a.grid.pitch, a.grid.nx,
                             a.grid.ny, sp.sideCode, a.stepX, a.stepY, &fc, &lc, &fr, &lr)) {
    return 0;
  }
  fc = std::max(fc, 0);
  fr = std::max(fr, 0);
  lc = std::min(lc, lastColumn);
  lr = std::min(lr, lastRowIndex);
  // A small tool can stand between nodes: x = 1.25, r = 0.2 and pitch 1 give first column 2 and
  // last column 1, so there is nothing to cut.
  if (fc > lc || fr > lr) return 0;
  // Rounded down: a tool just left of column 0 stands before it, not on it.
  const double kd = std::floor(sp.toolPoint[0] / a.grid.pitch);
  const int k = static_cast<int>(std::clamp(kd, -2.0, static_cast<double>(a.grid.nx) + 1));
  sp.leftWalk = k >= 0 ? 1 : 0;
  sp.rightWalk = k + 1 <= lastColumn ? 1 : 0;
  sp.firstColumn = fc;
  sp.lastColumn = lc;
  sp.leftStart = std::min(k, lastColumn);
  sp.rightStart = std::max(k + 1, 0);
  // Copied once every field is set; when this method returns 0, gCutStepParameters keeps its
  // earlier content.
  gCutStepParameters = sp;
  *firstRow = fr;
  *lastRow = lr;
  return 1;
}

// Fills everything in the snapshot except step, which BeginCutStep and PlaceCutFootprint have
// already written. It must finish before the rows are walked.
void FillCutStepSnapshot(const CutStepArguments& a) {
  const ActiveTool& tool = gActiveTool;
  const WorkViewArrays& view = gWorkViewArrays;
  CutStepSnapshot& s = gCutStepSnapshot;
  const std::uint64_t nodeCount =
      static_cast<std::uint64_t>(a.grid.nx) * static_cast<std::uint64_t>(a.grid.ny);
  s.heights = a.grid.heights;
  s.attributes = a.grid.attributes;
  // A null pointer makes MarkCut skip the line number layer.
  s.lineNumbers = gDmfSettings.workDataLevel.keepLineNumbers ? a.grid.lineNumbers : nullptr;
  s.coordinates = view.nodeCoordinates.data.get();
  // Without room for both halves the pointers are null, and StoreHeight then changes the height
  // without projecting the node.
  if (view.projectedNodes.data && view.projectedNodes.count >= 2 * nodeCount) {
    s.projectedX = view.projectedNodes.data.get();
    s.projectedY = s.projectedX + nodeCount;
  } else {
    s.projectedX = s.projectedY = nullptr;
  }
  s.nx = a.grid.nx;
  s.ny = a.grid.ny;
  s.lastColumn = a.grid.nx - 1;
  s.lastRow = a.grid.ny - 1;
  s.nodeCount = nodeCount;
  s.cellArea = a.grid.cellArea;
  s.pitch = a.grid.pitch;
  s.displayStep = std::max(gDisplayGrid.step, 1);
  // MarkCut takes the cut side from the sign of motionX * dy - motionY * dx. For motion (1, 0) and
  // dy = 2 the product is 2, which sets bit 0x20.
  s.motionX = gToolPosition.controlPoint[0] - gToolPosition.previousControlPoint[0];
  s.motionY = gToolPosition.controlPoint[1] - gToolPosition.previousControlPoint[1];
  s.noXyMotion = (gToolPosition.controlPoint[0] == gToolPosition.previousControlPoint[0] &&
                  gToolPosition.controlPoint[1] == gToolPosition.previousControlPoint[1])
                     ? 1
                     : 0;
  s.shape = MakeToolProfileShape(tool);
  s.diameter = tool.tool.D;
  s.L4 = tool.length.L[3];
  s.recessHeight = tool.tool.f;
  s.recessRadius = tool.tool.e;
  s.penCode = tool.activePenCode;
  s.attachmentMounted = tool.attachmentMounted;
  s.attachmentSquares =
      tool.attachmentMounted
          ? std::clamp(static_cast<int>(gActiveAttachment.squareCount), 0, kMaxAttachmentSquares)
          : 0;
  s.g = tool.geometry;
  s.arborCheckMode = gDefineSettings.arborCheckMode;
  s.heightCheckMode = gDefineSettings.heightCheckMode;
  s.chipWidthCheckMode = gDefineSettings.chipWidthCheckMode;
  s.vValueTorque = gOptimizeSettings.valueKind;
  s.fastRun = gRunModes.fastRun;
  s.optimizeCutActive = gRunModes.optimizeCutActive;
  s.rapidCheckMove = gCutRunState.rapidCheckMove;
  s.mainWindowIconic = gCutRunState.mainWindowIconic;
  // The slot test comes first because the tool number indexes the limits table.
  const bool limited = gToolTable.IsSlot(gCurrentToolNumber) &&
                       gToolTable.limits[gCurrentToolNumber].kind != kLimitNone;
  s.countVolume = (s.optimizeCutActive || limited) ? 1 : 0;
  s.smallMove = gSmallMoveVolumeCorrection;
  std::int32_t line =
      gCurrentMove.subprogramDepth > 0 ? gCurrentMove.mainFileLine : gCurrentMove.linesRead;
  s.lineNumber = gCurrentMove.negateLineNumbers ? -line : line;
  s.mainFileLine = gCurrentMove.mainFileLine;
  s.radiusOffsetPaint = (gRadiusOffsetAlarmActive && gControllerSettings.radiusOffsetPaint) ? 1 : 0;
  s.watch = gCutWatchPoint;
  s.toolNumber = gCurrentToolNumber;
  std::copy(gToolPosition.controlPoint, gToolPosition.controlPoint + 3, s.controlPoint);
}

// The result borrows the current arrays, so it must not be kept after they are replaced or
// resized.
CutGrid CurrentCutGrid() {
  const WorkGrid& w = gWorkGrid;
  return {gWorkHeights.current,
          gWorkAttributes.current,
          gCutLineNumbers.data(),
          w.nx,
          w.ny,
          w.gridPitch,
          w.cellArea};
}

// The side code is worked out before the dispatch because the profile and radius kernels take it
// too.
void CutAtToolPosition(const CutGrid& grid, int callType, int stepNumber, double stepX,
                       double stepY, double stepZ) {
  const int side = StepSideCode(stepX, stepY, stepZ);
  const CutStepArguments a{grid, callType, stepNumber, stepX, stepY};
  switch (gActiveTool.tool.type) {
    case kToolKegaki:
      // A rapid move leaves no line; its step still reports only itself.
      if (gCurrentMove.motionMode == kRapidMotion) {
        ResetStepResults(callType, stepNumber);
        return;
      }
      ScribeWithKegakiTool(grid, callType, stepNumber);
      return;
    case kToolImportDxf:
      CutWithDxfProfileTool(a, side);
      return;
    case kToolRadius:
      CutWithRadiusMill(a, side);
      return;
    default:
      break;
  }
  if (!BeginCutStep(a, side)) return;
  const double z0 = gCutStepSnapshot.step.toolPoint[2];
  // The radius depends on the tool point height and the clearance test, both set by BeginCutStep.
  const double rf = FootprintRadius(z0, gCutStepSnapshot.step.clearanceTest != 0);
  int fr, lr;
  if (!PlaceCutFootprint(a, rf, &fr, &lr)) return;
  FillCutStepSnapshot(a);
  RunCutRows(fr, lr);
  // Only ever raises the state to changed; a step that cuts nothing leaves it alone.
  if (gCutStepResults.somethingCut) gWorkState = kChangedWork;
}

// Also clears the grid pointers in gCutKernelModel, so SetCutWorkModel has to set them again. The
// snapshot is not touched.
void ResetCutStepState() {
  gCutKernelModel = {};
  gCutStepParameters = {};
  gCutStepResults = {};
  gScreenDamageRect = {};
  gInterferenceExtent = {};
}

}  // namespace korvel
