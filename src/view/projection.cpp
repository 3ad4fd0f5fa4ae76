#include "view/projection.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "settings/ini/define_settings.h"
#include "settings/services/shell_services.h"
#include "settings/services/view_services.h"
#include "view/display_grid.h"
#include "view/screen_axis_triad.h"
#include "view/view_state.h"
#include "work/work_model.h"

namespace korvel {
namespace {

constexpr double kDegreesToRadians = 0.0174532925199433;

bool NoDisplay() {
  return gShellShared.noDisplayMode != 0;
}

// Toward zero, held to the 32-bit range; a point without a position (NaN)
// goes far off the top left, where nothing is drawn.
std::int32_t TruncToInt32(double v) {
  if (!(v == v)) return std::numeric_limits<std::int32_t>::min();
  if (v >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}

void Project(double x, double y, double z, std::int32_t* sx, std::int32_t* sy) {
  const ViewState& v = gViewState;
  const double du = x - v.centre[0], dv = y - v.centre[1], dz = z - v.centre[2];
  const double s = v.zoom;
  const double p = v.cosAzimuth * du - v.sinAzimuth * dv;
  const double h = v.cosAzimuth * dv + v.sinAzimuth * du;
  if (v.elevationCopy == 0) {
    *sx = TruncToInt32(s * p + v.offsetX);
    *sy = TruncToInt32(v.offsetY - s * h);
    return;
  }
  if (v.elevationCopy == 90) {
    *sx = TruncToInt32(s * p + v.offsetX);
    *sy = TruncToInt32(v.offsetY - s * dz);
    return;
  }
  const double q = v.cosElevation * h - v.negSinElevation * dz;
  double k = s;
  const double a = v.azimuthCopy;
  if (v.perspective && a != 0 && a != 90 && a != 180 && a != 270 && v.eyeDistance > 0) {
    // A point at or behind the eye has no picture; it is placed as if just
    // in front of it, far out in its own direction, never mirrored.
    const double d = v.eyeDistance;
    const double ahead = std::max(d - (v.cosElevation * dz + v.negSinElevation * h), d * 1e-3);
    k = d * s / ahead;
  }
  *sx = TruncToInt32(k * p + v.offsetX);
  *sy = TruncToInt32(v.offsetY - k * q);
}

// Cosine and sine of an angle in degrees; exact at the quarter turns, so that
// a horizontal view makes flat facets face exactly sideways.
void CosSin(double degrees, double* c, double* s) {
  if (degrees == 0 || degrees == 90 || degrees == 180 || degrees == 270) {
    const int quarter = static_cast<int>(degrees) / 90;
    static constexpr double kCos[4] = {1, 0, -1, 0};
    static constexpr double kSin[4] = {0, 1, 0, -1};
    *c = kCos[quarter];
    *s = kSin[quarter];
    return;
  }
  const double r = degrees * kDegreesToRadians;
  *c = std::cos(r);
  *s = std::sin(r);
}

}  // namespace

void ProjectToScreenInt(double x, double y, double z, std::int32_t* sx, std::int32_t* sy) {
  std::int32_t px, py;
  Project(x, y, z, &px, &py);
  if (sx) *sx = px;
  if (sy) *sy = py;
}

void ViewProjectToScreen(double x, double y, double z, std::int16_t* sx, std::int16_t* sy) {
  std::int32_t px, py;
  Project(x, y, z, &px, &py);
  if (sx) *sx = HoldToInt16(px);
  if (sy) *sy = HoldToInt16(py);
}

void UpdateViewRotation() {
  if (NoDisplay()) return;
  ViewState& v = gViewState;
  // The painters walk far to near for azimuths of one turn and views from
  // above: angles outside are brought into range (the same direction for the
  // azimuth).
  double a = v.azimuth, e = v.elevation;
  if (!std::isfinite(a)) a = 0;
  if (!std::isfinite(e)) e = 0;
  a = std::fmod(a, 360.0);
  if (a < 0) a += 360.0;
  if (a >= 360.0) a = 0;
  e = std::clamp(e, 0.0, 90.0);
  if (a != v.azimuth) v.azimuth = static_cast<float>(a);
  if (e != v.elevation) v.elevation = static_cast<float>(e);
  v.azimuthCopy = v.azimuth;
  v.elevationCopy = v.elevation;
  CosSin(v.azimuthCopy, &v.cosAzimuth, &v.sinAzimuth);
  double sinEl;
  CosSin(v.elevationCopy, &v.cosElevation, &sinEl);
  v.negSinElevation = -sinEl;
  v.sinElevation = -v.negSinElevation;
  v.viewVector[0] = v.negSinElevation * v.sinAzimuth;
  v.viewVector[1] = v.negSinElevation * v.cosAzimuth;
  v.viewVector[2] = v.cosElevation;
  UpdateScreenAxisTriad();
  if (gWorkState != kNoWork) {
    SetDrawTraversalOrder();
    gViewOctant = ViewOctantForAzimuth(v.azimuthCopy);
  }
}

void ViewCenterOnWork() {
  if (NoDisplay()) return;
  ViewState& v = gViewState;
  const DefineSettings& d = gDefineSettings;
  if (d.targetAreaOn) {
    const double* t = d.targetArea;
    v.centre[0] = (t[0] + t[3]) / 2 - gWorkBox.originX;
    v.centre[1] = (t[1] + t[4]) / 2 - gWorkBox.originY;
    v.centre[2] = (t[2] + t[5]) / 2;
    return;
  }
  // The node count times the pitch: half a pitch beyond the middle node.
  v.centre[0] = gWorkGrid.nx * gWorkGrid.gridPitch * 0.5;
  v.centre[1] = gWorkGrid.ny * gWorkGrid.gridPitch * 0.5;
  v.centre[2] = (gWorkBox.topZ + gWorkBox.lowestZ) * 0.5;
}

void CenterViewOnSavedPoint() {
  if (NoDisplay()) return;
  for (int i = 0; i < 3; ++i) gViewState.centre[i] = gCursorModelPoint[i];
}

void CenterViewOnCell(int ix, int iy) {
  if (NoDisplay()) return;
  ViewState& v = gViewState;
  const double pitch = gWorkGrid.gridPitch;
  v.centre[0] = ix * pitch;
  v.centre[1] = iy * pitch;
  const float* heights = gWorkHeights.current;
  if (!heights || gWorkGrid.nx <= 0 || gWorkGrid.ny <= 0) return;
  const int cx = std::clamp(ix, 0, gWorkGrid.lastColumn);
  const int cy = std::clamp(iy, 0, gWorkGrid.lastRow);
  v.centre[2] = heights[static_cast<std::size_t>(cy) * gWorkGrid.nx + cx];
}

void ZoomToFit() {
  if (NoDisplay()) return;
  ViewState& v = gViewState;
  v.zoom = 1;
  double x0, x1, y0, y1, z0, z1;
  const DefineSettings& d = gDefineSettings;
  if (d.targetAreaOn) {
    const double* t = d.targetArea;
    x0 = t[0] - gWorkBox.originX;
    x1 = t[3] - gWorkBox.originX;
    y0 = t[1] - gWorkBox.originY;
    y1 = t[4] - gWorkBox.originY;
    z0 = t[2];
    z1 = t[5];
  } else {
    x0 = 0;
    x1 = gWorkBox.maxX - gWorkBox.originX;
    y0 = 0;
    y1 = gWorkBox.maxY - gWorkBox.originY;
    z0 = gWorkBox.bottomZ;
    z1 = gWorkBox.topZ;
  }
  // The corners at zoom 1 in 32 bits, so that a work wider than the 16-bit
  // range is measured whole.
  std::int64_t minX = 0, maxX = 0, minY = 0, maxY = 0;
  for (int i = 0; i < 8; ++i) {
    std::int32_t sx, sy;
    ProjectToScreenInt(i & 1 ? x1 : x0, i & 2 ? y1 : y0, i & 4 ? z1 : z0, &sx, &sy);
    if (i == 0 || sx < minX) minX = sx;
    if (i == 0 || sx > maxX) maxX = sx;
    if (i == 0 || sy < minY) minY = sy;
    if (i == 0 || sy > maxY) maxY = sy;
  }
  const double ex = static_cast<double>(std::max<std::int64_t>(maxX - minX, 1));
  const double ey = static_cast<double>(std::max<std::int64_t>(maxY - minY, 1));
  // A view without area (a minimised window) keeps zoom 1 rather than none.
  if (gViewLayout.width > 0 && gViewLayout.height > 0) {
    const double zx = 0.9 * gViewLayout.width / ex;
    const double zy = 0.9 * gViewLayout.height / ey;
    v.zoom = zx < zy ? zx : zy;
  }
  ViewUpdateDisplayStep(1);
}

void ViewClickRecenter(WindowHandle window) {
  if (NoDisplay()) return;
  if (gWorkState <= kNoWork) {
    UpdateViewRotation();
    return;
  }
  gViewJustChanged = 1;
  if (gControlKeyHeld) {
    UpdateViewRotation();
    ViewCenterOnWork();
    ZoomToFit();
    return;
  }
  int ix = -1, iy = 0;
  if (gViewCursorHooks.getCellUnderCursor &&
      !gViewCursorHooks.getCellUnderCursor(window, &ix, &iy)) {
    ix = -1;
    iy = 0;
  }
  UpdateViewRotation();
  if (ix != -1) CenterViewOnCell(ix, iy);
}

}  // namespace korvel
