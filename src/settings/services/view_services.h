// What settings and work ask of the work view: the projection of model points
// to view pixels, the partial redraw after cuts, the tool drawing and panel
// refreshes.  The view fills gViewHooks at start-up; tests fill it with
// recorders.  An empty hook draws nothing.
#pragma once

#include <cstdint>

namespace korvel {

struct ArborRecord;

struct ViewHooks {
  // A point relative to the WorkBox origin to its view pixel.  Called per
  // node by the cutting kernels: keep it cheap.
  void (*projectToScreen)(double x, double y, double z, std::int16_t* px,
                          std::int16_t* py) = nullptr;
  void (*redrawDamagedRegion)() = nullptr;
  void (*allocToolMesh)() = nullptr;
  void (*buildToolDisplayProfile)(const ArborRecord& arbor) = nullptr;
  // Renews the tool-top pen when its colour differs (only when one exists).
  void (*renewToolTopPen)(std::uint32_t colour) = nullptr;
  void (*redrawToolOverlay)(double x, double y, double z) = nullptr;
  void (*drawInfoPanel)() = nullptr;
  void (*showWorkSizeFields)() = nullptr;
  void (*showStrokePointFields)() = nullptr;
  void (*updateDisplayStep)(int flag) = nullptr;
  void (*centerViewOnWork)() = nullptr;
  // Takes and gives back the main window's shared drawing context (MainDc);
  // the overlay, triad and panel drawing between them draw into it.
  void (*acquireMainDc)() = nullptr;
  void (*releaseMainDc)() = nullptr;
  void (*drawScreenAxisTriad)() = nullptr;
  // Sets the tool display's view mode (0 after every tool table read).
  void (*setToolDisplayViewMode)(int mode) = nullptr;
  // Draws a polyline of count view pixels with the red solid display pen into
  // MainDc: the outline of one facet of the STL preview.
  void (*drawStlFacetOutline)(const std::int16_t* xs, const std::int16_t* ys, int count) = nullptr;
  // GetCellUnderCursor: the grid node under the mouse now (column -1 when
  // the mouse is off the work); the view keeps it as the cursor node and
  // keeps the previous and the current cursor position.
  void (*getCellUnderCursor)(int* column, int* row) = nullptr;
  // The cursor node as GetCellUnderCursor last found it (column -1: none).
  void (*cursorNode)(int* column, int* row) = nullptr;
  // The previous and the current cursor position in client pixels.
  void (*cursorPositions)(int* previousX, int* previousY, int* currentX, int* currentY) = nullptr;
  // The difference lines, drawn into the view's drawing context dc (opaque
  // here): the view's clip region selected, the plus (plus 1) or minus
  // (plus 0) pen selected, one two-point polyline.
  void (*selectViewClipRegion)(void* dc) = nullptr;
  void (*selectDifferencePen)(void* dc, int plus) = nullptr;
  void (*drawDifferenceLine)(void* dc, const std::int16_t* xs, const std::int16_t* ys) = nullptr;
};

extern ViewHooks gViewHooks;

void ProjectToScreen(double x, double y, double z, std::int16_t* px, std::int16_t* py);
void RedrawDamagedRegion();
void AllocToolMesh();
void BuildToolDisplayProfile(const ArborRecord& arbor);
void RenewToolTopPen(std::uint32_t colour);
void RedrawToolOverlay(double x, double y, double z);
void DrawInfoPanel();
void ShowWorkSizeFields();
void ShowStrokePointFields();
void UpdateDisplayStep(int flag);
void CenterViewOnWork();
void AcquireMainDc();
void ReleaseMainDc();
void DrawScreenAxisTriad();
void SetToolDisplayViewMode(int mode);
void DrawStlFacetOutline(const std::int16_t* xs, const std::int16_t* ys, int count);
void GetCellUnderCursor(int* column, int* row);
void GetCursorNode(int* column, int* row);
void GetCursorPositions(int* previousX, int* previousY, int* currentX, int* currentY);
void SelectViewClipRegion(void* dc);
void SelectDifferencePen(void* dc, int plus);
void DrawDifferenceLine(void* dc, const std::int16_t* xs, const std::int16_t* ys);

// View state that the settings reader fills at start-up and the view keeps.
struct ViewState {
  float azimuth = 315.0f;   // degrees
  float elevation = 45.0f;  // degrees: 0 plan view, 90 horizontal
  // The angles the view returns to when it is reset.
  float initialAzimuth = 315.0f;
  float initialElevation = 45.0f;
  double sinAzimuth = 0, cosAzimuth = 1, sinElevation = 0, cosElevation = 1;
  // The angles as the last rotation update took them; the projection's
  // special cases test these.
  double azimuthCopy = 315.0, elevationCopy = 45.0;
  double negSinElevation = 0;
  // Unit vector from the model toward the viewer.
  double viewVector[3] = {0, 0, 1};
  double zoom = 1.0;  // pixels per unit
  double centre[3] = {0, 0, 0};
  double offsetX = 0, offsetY = 0;
  int perspective = 1;
  double eyeDistance = 300.0;
};
extern ViewState gViewState;

// The discoloration bands: per band a mode (1 on) and its levels.
struct HeightColourBand {
  int mode = 0;
  float upper = 0.0f;
  float lower = 0.0f;
};
struct HeightColourBands {
  int bandCount = 0;
  HeightColourBand bands[3];
};
extern HeightColourBands gHeightColourBands;

// The unit light vector and its azimuth and elevation in degrees (the
// elevation is the angle from +Z), and what a vertical light drag keeps.
struct LightDirection {
  double x = 0, y = 0, z = 1;
  double azimuth = 0, elevation = 0;
  double viewFrameAngle = 0, relativeAzimuth = 0;
  double alongPart = 0, acrossPart = 0;
  double tilt = 0, tiltLength = 0;
  int lastDragMode = 1;
};
extern LightDirection gLightDirection;

// How densely the painter draws the grid.
// The painter's display grid: rows and columns that are multiples of step
// (plus the last ones) are drawn, within the visible node range.
struct DisplayGridAxisOrder {
  int startNode = 0, endNode = 0, startCell = 0, endCell = 0;
  int cellStep = 1, nodeStep = 1;
};
struct DisplayGrid {
  int step = 1;
  int stepOfLastRender = 1;
  // The visible node range.
  int minColumn = 0, maxColumn = 0, minRow = 0, maxRow = 0;
  // Displayed nodes per axis and the width in nodes of each axis's last cell.
  int columns = 0, rows = 0;
  int columnsMinus1 = 0, columnsMinus2 = 0, columnsPlus2 = 0;
  int rowsMinus1 = 0, rowsMinus2 = 0, rowsPlus2 = 0;
  int remainderX = 1, remainderY = 1;
  // Far side first, per axis.
  DisplayGridAxisOrder orderX, orderY;
  // First and last visible display cell of each axis, in draw order.
  int visibleStartColumn = 0, visibleEndColumn = 0, visibleStartRow = 0, visibleEndRow = 0;
  int optimizeDrawing = 2;       // 2 YES, 1 NO_OLD, 0 NO
  int optimizeDrawingOff = 0;    // what switching it off returns to, as the INI says
  int paintOptimizeDrawing = 2;  // the copy the painter works with
  float optimizeDots = 3.0f;     // target spacing of drawn nodes in pixels
};
extern DisplayGrid gDisplayGrid;

struct PanelRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  friend bool operator==(const PanelRect&, const PanelRect&) = default;
};

// The fixed layout of the information panel at the left of the view, the two
// NC-line fields above the view and the first status-bar edges.  Edges that
// depend on the window size are completed by the main window.
struct InfoPanelFields {
  PanelRect frame, innerFrame;
  PanelRect titleRow, secondRow;
  PanelRect block[3][4];   // three rows of four columns below the title rows
  PanelRect row1[2];       // y 82-97
  PanelRect row2[3];       // y 97-112
  PanelRect row3[3];       // y 117-132
  PanelRect row4[3];       // y 132-147
  PanelRect list1[12][2];  // from y 150; the first row is one field across
  PanelRect list2[7][2];   // from y 333
  PanelRect ncLineLabel, ncLineText;
  int statusBarEdges[2] = {0, 0};
  int ncLineDisplayState = 0;
};
extern InfoPanelFields gInfoPanelFields;

// Lays out the fixed parts of InfoPanelFields.
void LayOutInfoPanelFields();

void ResetViewServices();

}  // namespace korvel
