#include "view/view_state.h"

#include "settings/services/view_services.h"
#include "view/display_grid.h"
#include "view/gdi_resources.h"
#include "view/projection.h"
#include "view/screen_axis_triad.h"
#include "view/shading.h"

namespace korvel {

ViewLayout gViewLayout;
int gViewOctant = 0;
int gViewJustChanged = 0;
int gViewRedrawRequest = 0;
int gPartialReprojection = 0;
double gCursorModelPoint[3] = {0, 0, 0};
int gControlKeyHeld = 0;
int gAlarmDisplayState = 0;
int gMouseMode = 11;
ViewCursorHooks gViewCursorHooks;

void SetViewRectangle(int left, int top, int right, int bottom) {
  ViewLayout& v = gViewLayout;
  v.left = left;
  v.top = top;
  v.right = right;
  v.bottom = bottom;
  v.width = right - left;
  v.height = bottom - top;
  v.centreX = (left + right) / 2;
  v.centreY = (top + bottom) / 2;
  gViewState.offsetX = v.centreX + 0.5;
  gViewState.offsetY = v.centreY + 0.5;
}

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
  gViewLayout = ViewLayout{};
  gViewOctant = 0;
  gViewJustChanged = 0;
  gViewRedrawRequest = 0;
  gPartialReprojection = 0;
  gCursorModelPoint[0] = gCursorModelPoint[1] = gCursorModelPoint[2] = 0;
  gControlKeyHeld = 0;
  gAlarmDisplayState = 0;
  gMouseMode = 11;
  gViewCursorHooks = ViewCursorHooks{};
  ResetDisplayGridState();
  ResetShadingState();
  ResetGdiResources();
  gScreenAxisTriad = ScreenAxisTriad{};
}

void InstallViewServices() {
  gViewHooks.projectToScreen = ViewProjectToScreen;
  gViewHooks.updateDisplayStep = ViewUpdateDisplayStep;
  gViewHooks.centerViewOnWork = ViewCenterOnWork;
  gViewHooks.renewToolTopPen = ViewRenewToolTopPen;
}

}  // namespace korvel
