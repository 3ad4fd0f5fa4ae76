/*
 * Keeps the state the view shares with the window and mouse code, and connects the view to
 * subsystems below it. InstallViewServices fills gViewHooks. Some entries are view functions taken
 * as they are; others are small wrappers that supply the window canvas or the back buffer, so the
 * callers need no surface of their own. SetViewRectangle keeps the layout and the projection's
 * screen offset in step, and ResetViewState puts the groups back to their start values.
 */
#include "view/view_state.h"

#include <algorithm>
#include <vector>

#include "settings/services/view_services.h"
#include "view/display_grid.h"
#include "view/gdi_resources.h"
#include "view/info_panel.h"
#include "view/main_dc.h"
#include "view/mouse_navigation.h"
#include "view/nc_motion.h"
#include "view/partial_redraw.h"
#include "view/projection.h"
#include "view/screen_axis_triad.h"
#include "view/shading.h"
#include "view/tool_display.h"
#include "view/tool_mesh.h"
#include "view/work_painter.h"

namespace korvel {

ViewLayout gViewLayout;
int gViewOctant = 0;
int gViewJustChanged = 0;
int gViewRedrawRequest = 0;
int gPartialReprojection = 0;
double gCursorModelPoint[3] = {0, 0, 0};
int gControlKeyHeld = 0;
int gAlarmDisplayState = kNoContact;
int gMouseMode = 11;
ViewCursorHooks gViewCursorHooks;

namespace {

// The lower subsystems' calls, on the view's own surfaces.
void HookRedrawDamagedRegion() {
  ViewRedrawDamagedRegion(gViewBackBuffer, 0);
}

// Acquire and release bracket the drawing, so each call gives back the window canvas it took.
void HookRedrawToolOverlay(double x, double y, double z) {
  Canvas& window = ViewAcquireMainDc();
  ViewRedrawToolOverlay(window, gViewBackBuffer, x, y, z);
  ViewReleaseMainDc();
}

// Drops the returned canvas: the hook's caller only holds it, and has to pair the call with the
// releaseMainDc hook.
void HookAcquireMainDc() {
  ViewAcquireMainDc();
}

void HookDrawScreenAxisTriad() {
  Canvas& window = ViewAcquireMainDc();
  ViewDrawScreenAxisTriad(window);
  ViewReleaseMainDc();
}

void HookDrawStlFacetOutline(const std::int16_t* xs, const std::int16_t* ys, int count) {
  if (ViewNoDisplay() || !xs || !ys || count < 2) return;
  // Static, so repeated outlines reuse the storage; calls must therefore not overlap.
  static std::vector<CanvasPoint> points;
  points.resize(count);
  for (int i = 0; i < count; ++i) points[i] = {xs[i], ys[i]};
  Canvas& window = ViewAcquireMainDc();
  window.SetClip(ViewRect());
  window.SetPen(gDisplayPens.redSolid);
  window.Polyline(points.data(), count);
  window.ClearClip();
  auto [minX, maxX] = std::minmax_element(xs, xs + count);
  auto [minY, maxY] = std::minmax_element(ys, ys + count);
  // Right and bottom lie outside a rectangle, hence the + 1: xs from 10 to 20 mark 10 to 21.
  MarkWindowDirty({*minX, *minY, *maxX + 1, *maxY + 1});
  ViewReleaseMainDc();
}

}  // namespace

void SetViewRectangle(int left, int top, int right, int bottom) {
  ViewLayout& v = gViewLayout;
  v.left = left;
  v.top = top;
  v.right = right;
  v.bottom = bottom;
  v.width = right - left;
  v.height = bottom - top;
  // Left 140 and right 940 give width 800, centreX 540 and offsetX 540.5; an odd sum loses its
  // half in the integer division.
  v.centreX = (left + right) / 2;
  v.centreY = (top + bottom) / 2;
  gViewState.offsetX = v.centreX + 0.5;
  gViewState.offsetY = v.centreY + 0.5;
}

// Exact quarter turns get classes of their own (0, 3, 6, 9), because one pair of walls is then
// seen edge-on. 45 itself falls in the upper class: 44.9 gives 1, 45 gives 2. The angle must
// already be in 0 to below 360, as nothing wraps here: 360 gives 11, not 0.
int ViewOctantForAzimuth(double a) {
  if (a == 0) return 0;
  if (a < 45) return 1;
  if (a < 90) return 2;
  if (a == 90) return 3;
  if (a < 135) return 4;
  if (a < 180) return 5;
  if (a == 180) return 6;
  if (a < 225) return 7;
  if (a < 270) return 8;
  if (a == 270) return 9;
  if (a < 315) return 10;
  return 11;
}

void ResetViewState() {
  // The default layout has no width or height, so SetViewRectangle has to run again before the
  // next render.
  gViewLayout = ViewLayout{};
  gViewOctant = 0;
  gViewJustChanged = 0;
  gViewRedrawRequest = 0;
  gPartialReprojection = 0;
  gCursorModelPoint[0] = gCursorModelPoint[1] = gCursorModelPoint[2] = 0;
  gControlKeyHeld = 0;
  gAlarmDisplayState = kNoContact;
  gMouseMode = 11;
  ResetDisplayGridState();
  ResetShadingState();
  ResetGdiResources();
  gScreenAxisTriad = ScreenAxisTriad{};
  ResetMainDc();
  ResetWorkPainter();
  ResetToolMesh();
  ResetInfoPanel();
  ResetToolDisplay();
  ResetNcMotion();
  gLastPartialRedraw = {};
  ResetMouseNavigation();
}

void InstallViewServices() {
  gViewHooks.projectToScreen = ViewProjectToScreen;
  gViewHooks.updateDisplayStep = ViewUpdateDisplayStep;
  gViewHooks.centerViewOnWork = ViewCenterOnWork;
  gViewHooks.renewToolTopPen = ViewRenewToolTopPen;
  gViewHooks.redrawDamagedRegion = HookRedrawDamagedRegion;
  gViewHooks.allocToolMesh = ViewAllocToolMesh;
  gViewHooks.buildToolDisplayProfile = ViewBuildToolDisplayProfile;
  gViewHooks.redrawToolOverlay = HookRedrawToolOverlay;
  gViewHooks.drawInfoPanel = ViewDrawInfoPanel;
  gViewHooks.showWorkSizeFields = ViewShowWorkSizeFields;
  gViewHooks.showStrokePointFields = ViewShowStrokePointFields;
  gViewHooks.acquireMainDc = HookAcquireMainDc;
  gViewHooks.releaseMainDc = ViewReleaseMainDc;
  gViewHooks.drawScreenAxisTriad = HookDrawScreenAxisTriad;
  gViewHooks.drawStlFacetOutline = HookDrawStlFacetOutline;
  gViewHooks.setToolDisplayViewMode = [](int mode) { gToolDisplay.pictureHeightMode = mode; };
}

}  // namespace korvel
