/*
 * Passes drawing, projection and cursor requests to the work view through gViewHooks, and holds
 * the view state that settings and the view share. With an empty hook the drawing calls do
 * nothing, while the calls that return values through pointers write fixed ones, so callers never
 * read unset variables. LayOutInfoPanelFields needs no hook: it computes the panel rectangles
 * straight into gInfoPanelFields. ResetViewServices clears the shared state but not the hooks, so
 * the layout has to be run again after it.
 */
#include "settings/services/view_services.h"

namespace korvel {

ViewHooks gViewHooks;
ViewState gViewState;
HeightColourBands gHeightColourBands;
LightDirection gLightDirection;
DisplayGrid gDisplayGrid;
InfoPanelFields gInfoPanelFields;

// Only the fallback skips a null px or py; a hook gets both pointers just as the caller passed
// them.
void ProjectToScreen(double x, double y, double z, std::int16_t* px, std::int16_t* py) {
  if (gViewHooks.projectToScreen) {
    gViewHooks.projectToScreen(x, y, z, px, py);
    return;
  }
  if (px) *px = 0;
  if (py) *py = 0;
}

void RedrawDamagedRegion() {
  if (gViewHooks.redrawDamagedRegion) gViewHooks.redrawDamagedRegion();
}

void AllocToolMesh() {
  if (gViewHooks.allocToolMesh) gViewHooks.allocToolMesh();
}

void BuildToolDisplayProfile(const ArborRecord& arbor) {
  if (gViewHooks.buildToolDisplayProfile) gViewHooks.buildToolDisplayProfile(arbor);
}

void RenewToolTopPen(std::uint32_t colour) {
  if (gViewHooks.renewToolTopPen) gViewHooks.renewToolTopPen(colour);
}

void RedrawToolOverlay(double x, double y, double z) {
  if (gViewHooks.redrawToolOverlay) gViewHooks.redrawToolOverlay(x, y, z);
}

void DrawInfoPanel() {
  if (gViewHooks.drawInfoPanel) gViewHooks.drawInfoPanel();
}

void ShowWorkSizeFields() {
  if (gViewHooks.showWorkSizeFields) gViewHooks.showWorkSizeFields();
}

void ShowStrokePointFields() {
  if (gViewHooks.showStrokePointFields) gViewHooks.showStrokePointFields();
}

void UpdateDisplayStep(int flag) {
  if (gViewHooks.updateDisplayStep) gViewHooks.updateDisplayStep(flag);
}

void CenterViewOnWork() {
  if (gViewHooks.centerViewOnWork) gViewHooks.centerViewOnWork();
}

void AcquireMainDc() {
  if (gViewHooks.acquireMainDc) gViewHooks.acquireMainDc();
}

void ReleaseMainDc() {
  if (gViewHooks.releaseMainDc) gViewHooks.releaseMainDc();
}

void DrawScreenAxisTriad() {
  if (gViewHooks.drawScreenAxisTriad) gViewHooks.drawScreenAxisTriad();
}

namespace {
PanelRect Rect(int left, int top, int right, int bottom) {
  return {left, top, right, bottom};
}
}  // namespace

// Rectangles are in pixels, with neighbours sharing an edge value in most rows. The edges that
// depend on the window, the two frame bottoms and ncLineText.right, are read back and kept, so a
// repeated call does not lose them.
void LayOutInfoPanelFields() {
  InfoPanelFields& f = gInfoPanelFields;
  // The bottoms of the two frames follow the window; the main window sets them.
  f.frame = Rect(0, 0, 140, f.frame.bottom);
  f.innerFrame = Rect(1, 1, 139, f.innerFrame.bottom);
  f.titleRow = Rect(5, 5, 135, 20);
  f.secondRow = Rect(5, 22, 135, 37);
  // Five edges bound four columns: column 2 runs from 35 to 65. Rows are 15 high, so row 2 runs
  // from 67 to 82 and ends where row1 begins.
  const int blockColumns[5] = {5, 20, 35, 65, 135};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c)
      f.block[r][c] = Rect(blockColumns[c], 37 + 15 * r, blockColumns[c + 1], 52 + 15 * r);
  }
  f.row1[0] = Rect(5, 82, 70, 97);
  f.row1[1] = Rect(70, 82, 135, 97);
  f.row2[0] = Rect(5, 97, 70, 112);
  f.row2[1] = Rect(71, 97, 103, 112);
  f.row2[2] = Rect(103, 97, 135, 112);
  f.row3[0] = Rect(5, 117, 48, 132);
  f.row3[1] = Rect(48, 117, 91, 132);
  f.row3[2] = Rect(91, 117, 135, 132);
  f.row4[0] = Rect(5, 132, 55, 147);
  f.row4[1] = Rect(55, 132, 95, 147);
  f.row4[2] = Rect(95, 132, 135, 147);
  // Row r starts at 150 + 15 * r, so the last one (r = 11) runs from 315 to 330. In row 0 the
  // first field takes the full width to 135 and the second is an empty rectangle at that edge, so
  // code that walks both columns needs no special case.
  for (int r = 0; r < 12; ++r) {
    int top = 150 + 15 * r;
    f.list1[r][0] = Rect(5, top, r == 0 ? 135 : 65, top + 15);
    f.list1[r][1] = r == 0 ? Rect(135, top, 135, top + 15) : Rect(65, top, 135, top + 15);
  }
  // Starts three pixels below the end of list1 at 330; the last row (r = 6) runs from 423 to 438.
  // A change in list1's row count or height must move this start too.
  for (int r = 0; r < 7; ++r) {
    int top = 333 + 15 * r;
    f.list2[r][0] = Rect(5, top, 65, top + 15);
    f.list2[r][1] = Rect(65, top, 135, top + 15);
  }
  f.ncLineLabel = Rect(140, 0, 220, 15);
  f.ncLineText = Rect(220, 0, f.ncLineText.right, 15);
  // The first edge lies at x = 140, level with the right side of the panel frame.
  f.statusBarEdges[0] = 140;
  f.statusBarEdges[1] = 190;
  f.ncLineDisplayState = 0;
}

void SetToolDisplayViewMode(int mode) {
  if (gViewHooks.setToolDisplayViewMode) gViewHooks.setToolDisplayViewMode(mode);
}

void DrawStlFacetOutline(const std::int16_t* xs, const std::int16_t* ys, int count) {
  if (gViewHooks.drawStlFacetOutline) gViewHooks.drawStlFacetOutline(xs, ys, count);
}

// Unlike ProjectToScreen, the fallback writes without a null test, so both pointers must be valid.
void GetCellUnderCursor(int* column, int* row) {
  if (gViewHooks.getCellUnderCursor) {
    gViewHooks.getCellUnderCursor(column, row);
    return;
  }
  // Without a view the mouse is over no node.
  *column = -1;
  *row = -1;
}

// Reads the node kept by the last GetCellUnderCursor and does not look at the mouse again; call
// that one first when the current position matters.
void GetCursorNode(int* column, int* row) {
  if (gViewHooks.cursorNode) {
    gViewHooks.cursorNode(column, row);
    return;
  }
  *column = -1;
  *row = -1;
}

// With no view both positions are 0, so a caller that takes their difference sees no movement. All
// four pointers must be valid.
void GetCursorPositions(int* previousX, int* previousY, int* currentX, int* currentY) {
  if (gViewHooks.cursorPositions) {
    gViewHooks.cursorPositions(previousX, previousY, currentX, currentY);
    return;
  }
  *previousX = *previousY = *currentX = *currentY = 0;
}

void SelectViewClipRegion(void* dc) {
  if (gViewHooks.selectViewClipRegion) gViewHooks.selectViewClipRegion(dc);
}

void SelectDifferencePen(void* dc, int plus) {
  if (gViewHooks.selectDifferencePen) gViewHooks.selectDifferencePen(dc, plus);
}

void DrawDifferenceLine(void* dc, const std::int16_t* xs, const std::int16_t* ys) {
  if (gViewHooks.drawDifferenceLine) gViewHooks.drawDifferenceLine(dc, xs, ys);
}

// Clears InfoPanelFields as well, including the edges that LayOutInfoPanelFields only carries
// over; the main window must set those again.
void ResetViewServices() {
  gViewState = ViewState{};
  gHeightColourBands = HeightColourBands{};
  gLightDirection = LightDirection{};
  gDisplayGrid = DisplayGrid{};
  gInfoPanelFields = InfoPanelFields{};
}

}  // namespace korvel
