/*
 * Turns pointer and wheel input into changes of the view and the light, and into picks on the work
 * surface. ViewGetCellUnderCursor stores the pointer position in gMouseNavigation; the two drag
 * handlers measure movement from there and store the new position once the movement is used up.
 * They change gViewState or gLightDirection and raise redraw flags instead of drawing.
 * PickPointOnWork finds a node through the cell search, measures and logs it, and draws a cross
 * within one acquisition of the window context. Outside callers reach the search through hooks,
 * which InstallMouseNavigationServices must fill first.
 */
#include "view/mouse_navigation.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "nc/interpreter_state.h"
#include "platform/ui/window.h"
#include "settings/ini/define_settings.h"
#include "settings/services/nc_shared.h"
#include "settings/services/shell_services.h"
#include "settings/services/view_services.h"
#include "view/display_grid.h"
#include "view/gdi_resources.h"
#include "view/info_panel.h"
#include "view/main_dc.h"
#include "view/projection.h"
#include "view/shading.h"
#include "view/view_state.h"
#include "view/work_painter.h"
#include "work/difference_marking.h"
#include "work/hand_tools.h"
#include "work/run_shared.h"
#include "work/work_model.h"

namespace korvel {

MouseNavigation gMouseNavigation;
MouseNavigationHooks gMouseNavigationHooks;

namespace {

// Degrees in one radian.
constexpr double kDegrees = 57.29577951308232;
// A burst of thousands of wheel notches must not zoom the view to nothing
// or to infinity: every later step divides by the zoom.
constexpr double kMinZoom = 1e-12, kMaxZoom = 1e12;

// Milliseconds from the hook when one is set, otherwise from the steady clock. Only differences
// between two readings mean anything, as the clock's start is arbitrary.
std::int64_t Now() {
  if (gMouseNavigationHooks.tickCount) return gMouseNavigationHooks.tickCount();
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void SetZoom(double z) {
  gViewState.zoom = std::clamp(z, kMinZoom, kMaxZoom);
}

// Heights lie row by row, nx to a row. The indices are not checked, so callers keep them inside
// the grid and test GridReady first.
float Height(int ix, int iy) {
  return gWorkHeights.current[static_cast<std::size_t>(iy) * gWorkGrid.nx + ix];
}

bool GridReady() {
  return gWorkState != kNoWork && gWorkHeights.current && gWorkGrid.nx > 0 && gWorkGrid.ny > 0;
}

void StoreCursor(int x, int y) {
  MouseNavigation& n = gMouseNavigation;
  n.cursorX = x;
  n.cursorY = y;
}

// The rotation step count of a drag along one axis.
int StepCount(int d, int scale, double perCentre) {
  // A layout without size has a centre of 0; no rotation is made then, which also avoids the
  // division. Otherwise the count is rounded to the nearest step: 30 pixels at centre 400 and 72
  // steps give 5.4, so 5. At 2.5 degrees a step, a drag as long as the centre distance turns 180
  // degrees.
  if (scale == 0) return 0;
  int k = static_cast<int>(std::trunc(std::abs(d) * perCentre / scale + 0.5));
  return d < 0 ? -k : k;
}

// Puts right a single turn in the direction of the step: 355 plus 4 steps of 2.5 is 365 and
// becomes 5.
float WrapAzimuth(double a, int k) {
  if (k < 0 && a < 0) a += 360;
  if (k > 0 && a >= 360) a -= 360;
  return static_cast<float>(a);
}

void StatusText(int part, const char* text) {
  if (gMouseNavigationHooks.setStatusText) gMouseNavigationHooks.setStatusText(part, text);
}

// Leaves the pen set and the clip cleared, so a caller that draws on must set its own again. The
// marked rectangle reaches a little past both endpoints.
void DrawLineInView(Canvas& dc, const Pen& pen, const double a[3], const double b[3]) {
  std::int16_t x0, y0, x1, y1;
  ViewProjectToScreen(a[0], a[1], a[2], &x0, &y0);
  ViewProjectToScreen(b[0], b[1], b[2], &x1, &y1);
  dc.SetClip(ViewRect());
  dc.SetPen(pen);
  dc.MoveTo(x0, y0);
  dc.LineTo(x1, y1);
  dc.ClearClip();
  MarkWindowDirty(
      {std::min(x0, x1) - 1, std::min(y0, y1) - 1, std::max(x0, x1) + 2, std::max(y0, y1) + 2});
}

}  // namespace

// Undoes the projection for a pixel. Its depth is unknown, so the result lies in the plane through
// the view centre that is parallel to the screen. At zoom 2, a pixel 100 to the right of the
// middle is 50 units along the screen's horizontal axis. The vertical part is negated because
// client y grows downward.
double ScreenToModelPoint(int px, int py, double out[3]) {
  const ViewLayout& l = gViewLayout;
  const ViewState& v = gViewState;
  const double h = (px - l.width / 2 - l.left) / v.zoom;
  const double m = -(py - l.height / 2 - l.top) / v.zoom;
  out[0] = v.sinAzimuth * v.cosElevation * m + v.cosAzimuth * h + v.centre[0];
  out[1] = v.cosElevation * m * v.cosAzimuth - v.sinAzimuth * h + v.centre[1];
  out[2] = v.centre[2] - v.negSinElevation * m;
  return out[2];
}

// Looks through the visible display cells for one whose projected bounding box holds the pixel,
// and gives the work grid node at its nearest corner. On a miss it returns 0 with -1 and 0 in the
// outputs. Pixels on the border of the view rectangle count as outside.
int FindCellAtScreenPoint(int px, int py, int* ix, int* iy) {
  *ix = -1;
  *iy = 0;
  const ViewLayout& l = gViewLayout;
  if (!(px > l.left && px < l.right && py > l.top && py < l.bottom)) return 0;
  const DisplayGrid& g = gDisplayGrid;
  const WorkGrid& w = gWorkGrid;
  const std::int16_t* sx = gWorkViewArrays.projectedNodes.data.get();
  if (gWorkState == kNoWork || !sx || g.columns < 2 || g.rows < 2 || w.nx <= 0 || w.ny <= 0)
    return 0;
  const std::uint64_t n = w.nodeCount;
  // The array holds n x values followed by n y values, so a shorter one cannot be read for this
  // grid.
  if (gWorkViewArrays.projectedNodes.count < 2 * n) return 0;
  const std::int16_t* sy = sx + n;
  const int step = std::max(g.step, 1);
  // Gives the first and last work node of a display cell. The last cell is stretched to the last
  // node: with step 4, last node 10 and last cell 1, cell 0 spans nodes 0 to 4 and cell 1 spans 4
  // to 10.
  auto nodes = [step](int c, int lastCell, int lastNode, int* n0, int* n1) {
    *n0 = std::min(c * step, lastNode);
    *n1 = c == lastCell ? lastNode : std::min(*n0 + step, lastNode);
  };
  const int rowDir = g.visibleEndRow >= g.visibleStartRow ? -1 : 1;
  const int colDir = g.visibleEndColumn >= g.visibleStartColumn ? -1 : 1;
  const int lastCx = g.columnsMinus2, lastCy = g.rowsMinus2;
  // Walks from the visible end back to the visible start, whichever of them is larger, and the
  // first hit wins. Where cells overlap on the screen the choice therefore depends on this order.
  // The exit test stands at the bottom so that the start row is searched too, and rows outside the
  // grid are skipped without ending the walk.
  for (int cy = g.visibleEndRow;; cy += rowDir) {
    if (cy >= 0 && cy <= lastCy) {
      int y0, y1;
      nodes(cy, lastCy, w.lastRow, &y0, &y1);
      for (int cx = g.visibleEndColumn;; cx += colDir) {
        if (cx >= 0 && cx <= lastCx) {
          int x0, x1;
          nodes(cx, lastCx, w.lastColumn, &x0, &x1);
          const int cornerX[4] = {x0, x1, x0, x1};
          const int cornerY[4] = {y0, y0, y1, y1};
          int px4[4], py4[4];
          for (int k = 0; k < 4; ++k) {
            const std::size_t i = static_cast<std::size_t>(cornerY[k]) * w.nx + cornerX[k];
            px4[k] = sx[i];
            py4[k] = sy[i];
          }
          const int minX = *std::min_element(px4, px4 + 4), maxX = *std::max_element(px4, px4 + 4);
          const int minY = *std::min_element(py4, py4 + 4), maxY = *std::max_element(py4, py4 + 4);
          // The test uses the box around the four corners, not the exact outline, so a slanted
          // cell can also match just outside its edges.
          if (px >= minX && px <= maxX && py >= minY && py <= maxY && maxX >= l.left &&
              minX <= l.right && maxY >= l.top && minY <= l.bottom) {
            // Distance is the sum of the x and y differences; on a tie the earlier corner stays.
            int best = 0, bestD = std::abs(px4[0] - px) + std::abs(py4[0] - py);
            for (int k = 1; k < 4; ++k) {
              const int d = std::abs(px4[k] - px) + std::abs(py4[k] - py);
              if (d < bestD) {
                best = k;
                bestD = d;
              }
            }
            *ix = cornerX[best];
            *iy = cornerY[best];
            return 1;
          }
        }
        if (cx == g.visibleStartColumn) break;
      }
    }
    if (cy == g.visibleStartRow) break;
  }
  return 0;
}

// Without a window the position stays in screen coordinates.
void CursorClientPosition(WindowHandle window, int* x, int* y) {
  Point p;
  GetCursorPos(&p);
  if (window) ScreenToClient(window, &p);
  *x = p.x;
  *y = p.y;
}

int ViewGetCellUnderCursor(WindowHandle window, int* ix, int* iy) {
  MouseNavigation& n = gMouseNavigation;
  const bool macro = gMouseNavigationHooks.macroRunning && gMouseNavigationHooks.macroRunning();
  // The one-shot flag suppresses a single lookup and is used up here; a running macro suppresses
  // every lookup while it lasts. The stored cursor position is left alone in both cases.
  if (n.commandMenuOneShot || macro) {
    n.commandMenuOneShot = 0;
    n.cellX = *ix = -1;
    n.cellY = *iy = 0;
    return 0;
  }
  // The old position has to be saved before the new one overwrites it. Position and model point
  // are updated even when no cell is found below.
  n.previousX = n.cursorX;
  n.previousY = n.cursorY;
  CursorClientPosition(window, &n.cursorX, &n.cursorY);
  ScreenToModelPoint(n.cursorX, n.cursorY, gCursorModelPoint);
  const int found = FindCellAtScreenPoint(n.cursorX, n.cursorY, ix, iy);
  n.cellX = *ix;
  n.cellY = *iy;
  return found;
}

// Mode 11 rotates, mode 12 zooms and any other mode pans. The larger of the two movements picks
// the axis for rotating and zooming, and equal ones count as vertical.
void DragViewRotateZoomPan(WindowHandle window) {
  if (gWorkState == kNoWork) return;
  MouseNavigation& n = gMouseNavigation;
  ViewState& v = gViewState;
  n.viewDragTick = Now();
  int x, y;
  CursorClientPosition(window, &x, &y);
  const int dx = x - n.cursorX, dy = y - n.cursorY;
  // Returns without storing the cursor, so slow small movements add up until they reach 3 pixels.
  // The returns for a zero step count below work the same way.
  if (std::abs(dx) + std::abs(dy) < 3) return;
  const int cx = gViewLayout.centreX, cy = gViewLayout.centreY;
  if (gMouseMode == 11) {
    if (std::abs(dy) < std::abs(dx)) {
      const int k = StepCount(dx, cx, 72);
      n.spinStep = k;
      if (k == 0) return;
      v.azimuth = WrapAzimuth(static_cast<double>(v.azimuth) + 2.5 * k, k);
      n.spinKind = 1;
    } else {
      // Moving down lowers the view toward the plan.
      const int k = -StepCount(dy, cy, 36);
      n.spinStep = k;
      if (k == 0) return;
      const float e = static_cast<float>(std::clamp(v.elevation + 2.5 * k, 0.0, 90.0));
      // Already at 0 or 90 degrees: the cursor is stored all the same, so that dragging back takes
      // effect at once instead of first making up the excess.
      if (e == v.elevation) {
        StoreCursor(x, y);
        return;
      }
      v.elevation = e;
      n.spinKind = 2;
    }
    gViewRenderFlags.viewMovedFlag = 1;
    UpdateViewRotation();
  } else if (gMouseMode == 12) {
    // The movement is measured against the centre distance: 40 pixels at centre 400 give 1.1 to
    // the power 2, a factor of 1.21. Left or up zooms out, right or down zooms in.
    const bool across = std::abs(dy) < std::abs(dx);
    const int d = across ? dx : dy;
    const double c = across ? cx : cy;
    if (c == 0) return;
    if (d < 0) {
      SetZoom(v.zoom / std::pow(1.1, -20.0 * d / c));
      gViewRenderFlags.zoomedOutFlag = 1;
    } else {
      SetZoom(v.zoom * std::pow(1.1, 20.0 * d / c));
      gPartialReprojection = 1;
    }
    ViewUpdateDisplayStep(1);
    n.viewDragTick = 0;
  } else {
    // The centre moves against the drag along the screen axes that ScreenToModelPoint uses, so the
    // work follows the pointer. Dividing by the zoom turns pixels into model units.
    const double s = v.zoom;
    v.centre[0] +=
        static_cast<float>(v.sinAzimuth * (v.cosElevation * dy / s) - v.cosAzimuth * dx / s);
    v.centre[1] +=
        static_cast<float>(v.cosAzimuth * (v.cosElevation * dy / s) + v.sinAzimuth * dx / s);
    v.centre[2] += static_cast<float>(v.sinElevation * dy / s);
    gViewRenderFlags.viewMovedFlag = 1;
    n.viewDragTick = 0;
  }
  gViewJustChanged = 1;
  gViewRedrawRequest = 1;
  StoreCursor(x, y);
}

// Horizontal drags turn the light around the vertical axis; vertical drags tilt it as seen in the
// present view. Small movements are kept for the next call, as in DragViewRotateZoomPan.
void DragLightDirection(WindowHandle window) {
  if (gWorkState == kNoWork) return;
  MouseNavigation& n = gMouseNavigation;
  LightDirection& l = gLightDirection;
  n.viewDragTick = Now();
  int x, y;
  CursorClientPosition(window, &x, &y);
  const int dx = x - n.cursorX, dy = y - n.cursorY;
  if (std::abs(dx) + std::abs(dy) < 3) return;
  if (std::abs(dy) < std::abs(dx)) {
    const int k = StepCount(dx, gViewLayout.centreX, 72);
    n.spinStep = k;
    if (k == 0) return;
    double a = l.azimuth + 2.5 * k;
    if (a < 0) a += 360;
    if (a >= 360) a -= 360;
    l.azimuth = a;
    n.spinKind = 1;
    UpdateLightVector(1);
  } else {
    // The tilt is taken relative to the view, so the light's azimuth is first set against the
    // view's: view azimuth 30 gives a frame of 330. The horizontal length t is then split into a
    // part along that frame and a part across it.
    double frame = std::fmod(360.0 - gViewState.azimuth, 360.0);
    if (frame < 0) frame += 360;
    double relative = l.azimuth - frame;
    if (relative >= 180) relative -= 360;
    const double t = std::sqrt(l.x * l.x + l.y * l.y);
    const double along = std::cos(relative / kDegrees) * t;
    const double acrossPart = std::sin(relative / kDegrees) * t;
    const double length = std::sqrt(l.z * l.z + acrossPart * acrossPart);
    // Neither height nor across part means the tilt angle is undefined, and the division below
    // would be by zero.
    if (length == 0) return;
    // The angle between the vertical and the light within the across plane: across 3 and height 4
    // give length 5 and about 36.9 degrees. The clamp keeps a rounding error from pushing the
    // ratio out of the arcsine's range.
    double tilt = std::asin(std::clamp(acrossPart / length, -1.0, 1.0)) * kDegrees;
    const int k = -StepCount(dy, gViewLayout.centreY, 36);
    n.spinStep = k;
    if (k == 0) return;
    const double tilted = std::clamp(tilt + 2.5 * k, -90.0, 90.0);
    if (tilted == tilt) {
      StoreCursor(x, y);
      return;
    }
    tilt = tilted;
    // These parts are written only once the tilt really changes, and before UpdateLightVector is
    // called for the tilt case.
    l.viewFrameAngle = frame;
    l.relativeAzimuth = relative;
    l.alongPart = along;
    l.acrossPart = acrossPart;
    l.tiltLength = length;
    l.tilt = tilt;
    n.spinKind = 2;
    UpdateLightVector(2);
  }
  gViewJustChanged = 1;
  gViewRedrawRequest = 1;
  StoreCursor(x, y);
}

// Each notch is a factor of 1.1, so 3 notches in give 1.331. Zero steps leave the zoom as it is
// but still request a redraw.
void WheelZoomView(int steps) {
  ViewState& v = gViewState;
  if (steps <= 0) {
    SetZoom(v.zoom / std::pow(1.1, -steps));
    gViewRenderFlags.zoomedOutFlag = 1;
  } else {
    SetZoom(v.zoom * std::pow(1.1, steps));
    gPartialReprojection = 1;
  }
  ViewUpdateDisplayStep(1);
  gViewJustChanged = 1;
  gViewRedrawRequest = 1;
}

// Fits a circle through a node and its two neighbours on one axis, in the plane of that axis and
// the height. The result is rounded to tenths, and negative where the neighbours lie lower on
// balance, as on a ridge. Without a ready grid or a bend it is kPlaneRadius.
double NodeRadiusAlongAxis(int ix, int iy, int axis) {
  const WorkGrid& w = gWorkGrid;
  const int count = axis == 0 ? w.nx : w.ny;
  // Two nodes have no inner node to bend around.
  if (!GridReady() || count < 3) return kPlaneRadius;
  // The node itself, or the inner neighbour on the first and last index.
  auto inner = [](int i, int n) {
    if (n < 3) return std::clamp(i, 0, n - 1);
    // With 10 nodes, index 0 becomes 1 and index 9 becomes 8, so both neighbours exist.
    return i <= 0 ? 1 : i >= n - 1 ? n - 2 : i;
  };
  const int ax = inner(ix, w.nx), ay = inner(iy, w.ny);
  const double a = Height(ax, ay);
  const double d1 = (axis == 0 ? Height(ax + 1, ay) : Height(ax, ay + 1)) - a;
  const double d2 = (axis == 0 ? Height(ax - 1, ay) : Height(ax, ay - 1)) - a;
  if (d1 + d2 == 0) return kPlaneRadius;
  const double p = w.gridPitch;
  // With the node as origin and the neighbours at (p, d1) and (-p, d2), k is the height of the
  // circle's centre and h its sideways offset. For p, d1 and d2 all 1, k is 1, h is 0 and the
  // radius is 1.
  const double k = (d1 * d1 + d2 * d2 + 2 * p * p) / (2 * (d1 + d2));
  const double h = (2 * d2 * k - d2 * d2 - p * p) / (2 * p);
  const double r = std::trunc(std::sqrt(h * h + k * k) * 10 + 0.5) / 10;
  return k < 0 ? -r : r;
}

double CircleRadiusThrough3Points(const double p1[3], const double p2[3], const double p3[3]) {
  double a[3], b[3];
  for (int i = 0; i < 3; ++i) {
    a[i] = p1[i] - p3[i];
    b[i] = p2[i] - p3[i];
  }
  // The cross product's parts are the determinants of the three projections.
  const double c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                       a[0] * b[1] - a[1] * b[0]};
  // Points on one line, and points that coincide, have no usable circle; this also keeps cc away
  // from zero below.
  if (std::fabs(c[0]) <= 0.001 && std::fabs(c[1]) <= 0.001 && std::fabs(c[2]) <= 0.001)
    return kLineRadius;
  const double aa = a[0] * a[0] + a[1] * a[1] + a[2] * a[2];
  const double bb = b[0] * b[0] + b[1] * b[1] + b[2] * b[2];
  const double cc = c[0] * c[0] + c[1] * c[1] + c[2] * c[2];
  // (|a|² b - |b|² a) x (a x b) / (2 |a x b|²), from p3.
  const double u[3] = {aa * b[0] - bb * a[0], aa * b[1] - bb * a[1], aa * b[2] - bb * a[2]};
  // The centre seen from p3, so its length is the radius. For p3 at the origin, p1 (2,0,0) and p2
  // (0,2,0) it is (1,1,0), radius about 1.414.
  const double o[3] = {(u[1] * c[2] - u[2] * c[1]) / (2 * cc),
                       (u[2] * c[0] - u[0] * c[2]) / (2 * cc),
                       (u[0] * c[1] - u[1] * c[0]) / (2 * cc)};
  return std::sqrt(o[0] * o[0] + o[1] * o[1] + o[2] * o[2]);
}

void PaintInfoTexts(std::uint8_t b, char part3[32], const char** part4, const char** part5,
                    const char** part6) {
  // The pen number is split over the byte: bits 1 to 3 hold its low part and bit 6 adds 8. For
  // 0x46 the mask leaves 35, and taking off 24 gives pen 11. Pen 0 leaves the text empty.
  int pen = (b >> 1) & 0x27;
  if (pen > 7) pen -= 24;
  if (pen != 0)
    std::snprintf(part3, 32, UiText("ペン番号:%d", "Pen No.:%d"), pen);
  else
    part3[0] = 0;
  switch ((b >> 4) & 3) {
    case 1:
      *part4 = UiText("アップカット部", "Up-cut part");
      break;
    case 2:
      *part4 = UiText("ダウンカット部", "Down-cut part");
      break;
    case 3:
      *part4 = UiText("垂直加工部", "Vertical-cut part");
      break;
    default:
      *part4 = "";
  }
  *part5 = (b & 0x80) ? UiText("ユーザー特定部", "User-marked part") : "";
  *part6 = (b & 0x01) ? UiText("ペンキ", "Paint") : "";
}

void ShowPaintInfoInStatusBar(std::uint8_t attribute) {
  char part3[32];
  const char *part4, *part5, *part6;
  PaintInfoTexts(attribute, part3, &part4, &part5, &part6);
  // All four parts are written each time, so an empty text clears what the previous pick showed.
  StatusText(3, part3);
  StatusText(4, part4);
  StatusText(5, part5);
  StatusText(6, part6);
}

// Handles a pick by mode: 1 measures and adds to the log, 5 inspects paint and difference, 8 and 9
// set the cut watch point.
void PickPointOnWork(WindowHandle window) {
  if (!GridReady()) return;
  MouseNavigation& n = gMouseNavigation;
  const WorkGrid& w = gWorkGrid;
  const bool watchMode = gMouseMode == 8 || gMouseMode == 9;
  int ix, iy;
  if (!ViewGetCellUnderCursor(window, &ix, &iy) || ix < 0 || iy < 0 || ix > w.lastColumn ||
      iy > w.lastRow) {
    gNcReadState.LocatedLine = kNoLocatedLine;
    if (watchMode) ClearCutWatchPoint(w.nodeCount);
    return;
  }
  const std::size_t node = static_cast<std::size_t>(iy) * w.nx + ix;
  if (gCutLineNumbers.buffer.exists() && node < gCutLineNumbers.buffer.count())
    gNcReadState.LocatedLine = gCutLineNumbers.data()[node];
  const bool sound = gDefineSettings.soundEnabled != 0;
  if (gMouseMode == 5 && sound) {
    PlayNamedSound("touch", 0);
    std::this_thread::yield();
  }
  const float height = Height(ix, iy);
  // Coordinates relative to the current work offset: node 100 at pitch 0.5, origin -20 and offset
  // 5 gives 50 - 20 - 5 = 25.
  double picked[3] = {ix * w.gridPitch + gWorkBox.originX - gCurrentWorkOffset[0],
                      iy * w.gridPitch + gWorkBox.originY - gCurrentWorkOffset[1],
                      height - gCurrentWorkOffset[2]};
  for (int i = 0; i < 3; ++i) gPickedPoint[i] = picked[i];
  StrokeLog& log = gStrokeLog;
  const int count = log.count;
  auto stored = [&log](int i, int axis) {
    return log.points[3 * static_cast<std::size_t>(i) + axis];
  };
  // Picking the last logged point again changes nothing more. The log holds floats, so the new
  // values are cast before comparing; as doubles they could differ from their own stored copy.
  if (count > 0 && 3 * static_cast<std::size_t>(count) <= log.points.size() &&
      stored(count - 1, 0) == static_cast<float>(picked[0]) &&
      stored(count - 1, 1) == static_cast<float>(picked[1]) &&
      stored(count - 1, 2) == static_cast<float>(picked[2]))
    return;
  if (sound && n.measureStrokeActive) PlayNamedSound("workset", 0);
  MeasureResults& r = gMeasureResults;
  if (gMouseMode == 1) {
    r.radiusX = NodeRadiusAlongAxis(ix, iy, 0);
    r.radiusY = NodeRadiusAlongAxis(ix, iy, 1);
    if (count >= 2 && 3 * static_cast<std::size_t>(count) <= log.points.size()) {
      double a[3], b[3];
      for (int i = 0; i < 3; ++i) {
        a[i] = stored(count - 2, i);
        b[i] = stored(count - 1, i);
      }
      r.radius3pt = CircleRadiusThrough3Points(a, b, picked);
    } else {
      r.radius3pt = 0;
    }
  }
  // Past the limit the log starts again empty, and this pick itself is not added.
  if (count > kStrokeLogLimit) {
    log.count = 0;
    n.lastPickedX = n.lastPickedY = -1;
    if (watchMode) ClearCutWatchPoint(w.nodeCount);
  } else {
    if (!watchMode) {
      // The point goes into the slot just after the logged ones. Only mode 1 counts it in; in
      // other modes the next pick overwrites the slot.
      const std::size_t need = 3 * (static_cast<std::size_t>(count) + 1);
      if (log.points.size() < need) log.points.resize(need, 0.0f);
      if (log.flags.size() < static_cast<std::size_t>(count) + 1)
        log.flags.resize(static_cast<std::size_t>(count) + 1, 0);
      for (int i = 0; i < 3; ++i)
        log.points[3 * static_cast<std::size_t>(count) + i] = static_cast<float>(picked[i]);
      log.flags[static_cast<std::size_t>(count)] = 1;
      if (gMouseMode == 1 && count > 0) {
        r.deltaX = picked[0] - stored(count - 1, 0);
        r.deltaY = picked[1] - stored(count - 1, 1);
        r.deltaZ = picked[2] - stored(count - 1, 2);
        r.distance = std::sqrt(r.deltaX * r.deltaX + r.deltaY * r.deltaY + r.deltaZ * r.deltaZ);
      } else {
        r.deltaX = r.deltaY = r.deltaZ = r.distance = 0;
      }
      if (gMouseMode == 1) ++log.count;
    }
    n.lastPickedX = ix;
    n.lastPickedY = iy;
    if (watchMode) {
      gCutWatchPoint.nodeIndex = node;
      gCutWatchPoint.pickedHeight = height;
      gCutWatchPoint.lastStopLine = 0;
    }
  }
  gStrokePointCount = log.count;
  // The context is held until the end, so the fields, cross and lines join in one presentation if
  // no outer holder remains.
  Canvas& dc = ViewAcquireMainDc();
  ViewShowStrokePointFields();
  if (gMouseMode == 1) ShowMeasureFields();
  // Projection takes plain grid coordinates, without the origin and offset that went into picked.
  const double at[3] = {ix * w.gridPitch, iy * w.gridPitch, height};
  std::int16_t sx, sy;
  ViewProjectToScreen(at[0], at[1], at[2], &sx, &sy);
  dc.SetClip(ViewRect());
  dc.SetPen(gDisplayPens.redSolid);
  dc.MoveTo(sx - 2, sy - 2);
  dc.LineTo(sx + 3, sy + 3);
  dc.MoveTo(sx + 2, sy - 2);
  dc.LineTo(sx - 3, sy + 3);
  dc.ClearClip();
  MarkWindowDirty({sx - 3, sy - 3, sx + 4, sy + 4});
  if (gMouseMode == 5) {
    if (gWorkAttributes.current) ShowPaintInfoInStatusBar(gWorkAttributes.current[node]);
    float difference = 0, distance = 0;
    double foot[3] = {0, 0, 0}, nearest[3] = {0, 0, 0};
    const int result = MeasureDifferenceAtCursor(&difference, &distance, foot, nearest);
    // Result 0 carries measured values, 1 and 2 are passed on to the fields with zeros, and any
    // other result shows nothing. The sign of the difference picks the pen for both lines, and a
    // zero length draws none.
    if (result == 0) {
      ShowSlopeFields(0, difference, distance);
      const Pen& pen = difference > 0 ? gDisplayPens.plus : gDisplayPens.minus;
      if (difference != 0) DrawLineInView(dc, pen, at, foot);
      if (distance != 0) DrawLineInView(dc, pen, at, nearest);
    } else if (result == 1 || result == 2) {
      ShowSlopeFields(result, 0, 0);
    }
  }
  ViewReleaseMainDc();
}

namespace {

void HookGetCellUnderCursor(int* column, int* row) {
  if (!ViewGetCellUnderCursor(gShellShared.mainWindow, column, row)) {
    *column = -1;
    *row = 0;
  }
}

// Answers from the last lookup without searching again, so it may be older than the pointer's
// present position.
void HookCursorNode(int* column, int* row) {
  *column = gMouseNavigation.cellX;
  *row = gMouseNavigation.cellY;
}

void HookCursorPositions(int* previousX, int* previousY, int* currentX, int* currentY) {
  const MouseNavigation& n = gMouseNavigation;
  *previousX = n.previousX;
  *previousY = n.previousY;
  *currentX = n.cursorX;
  *currentY = n.cursorY;
}

int CursorHookGetCell(WindowHandle window, int* ix, int* iy) {
  return ViewGetCellUnderCursor(window, ix, iy);
}

}  // namespace

// The first lookup hook takes the main window by itself and reports a miss as -1 and 0; the cursor
// hook gets its window from the caller and also returns the found flag.
void InstallMouseNavigationServices() {
  gViewHooks.getCellUnderCursor = HookGetCellUnderCursor;
  gViewHooks.cursorNode = HookCursorNode;
  gViewHooks.cursorPositions = HookCursorPositions;
  gViewCursorHooks.getCellUnderCursor = CursorHookGetCell;
}

// Only the navigation state goes back to its defaults; the installed hooks, the stroke log and the
// measured results stay.
void ResetMouseNavigation() {
  gMouseNavigation = MouseNavigation{};
}

}  // namespace korvel
