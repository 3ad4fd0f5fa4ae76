/*
 * Picks a brush number for both triangles of a display cell by adding a shade of 0 to 49 to a ramp
 * base. QuadColourAndShade reads the corner heights and attributes, settles a colour code per
 * triangle and asks Facing whether the triangle is turned to the viewer. Sloped cells get their
 * shade from FacetShadeLevel, which reads gLightDirection and the view vector; level cells share
 * gFlatFacetShade, so UpdateFlatFacetShade must run after the light or the view changes and before
 * cells are shaded.
 */
#include "view/shading.h"

#include <algorithm>
#include <cmath>

#include "settings/ini/color_settings.h"
#include "settings/services/view_services.h"
#include "view/view_state.h"
#include "work/work_model.h"

namespace korvel {

int gFlatFacetShade = 0;

namespace {

constexpr double kDegreesToRadians = 0.0174532925199433;
constexpr double kRadiansToDegrees = 57.29577951308232;

// The first height band holding all three heights: its ramp, or -1.
int BandRamp(float a, float b, float c) {
  const HeightColourBands& bands = gHeightColourBands;
  const int count = std::clamp(bands.bandCount, 0, 3);
  for (int i = 0; i < count; ++i) {
    const HeightColourBand& band = bands.bands[i];
    // Both ends count, so a facet lying on a height shared by two bands takes the lower index. One
    // that crosses a band's edge fits none and ends up on the work ramp.
    if (band.lower <= a && a <= band.upper && band.lower <= b && b <= band.upper &&
        band.lower <= c && c <= band.upper) {
      return kRampBands + 50 * i;
    }
  }
  return -1;
}

// The order of the tests is the priority: a contact alarm recolours every facet, then come paint,
// the colour code, the height band and the plain work.
int Ramp(bool painted, int code, float a, float b, float c) {
  if (gAlarmDisplayState == kAlarmContact) return kRampAlarm;
  if (painted) return kRampPaint;
  if (code != 0) return ColourCodeRamp(code);
  const int band = BandRamp(a, b, c);
  return band >= 0 ? band : kRampWork;
}

// The unit normal (hx, gy, nz) in single precision and how it faces the
// viewer; a normal without length faces nowhere.
float Facing(float hx, float gy, float nz, float n[3]) {
  const float length = std::sqrt(hx * hx + gy * gy + nz * nz);
  // Written as a negation so that a NaN length is caught as well.
  if (!(length > 0)) {
    n[0] = n[1] = 0;
    n[2] = 1;
    return 0;
  }
  n[0] = hx / length;
  n[1] = gy / length;
  n[2] = nz / length;
  const ViewState& v = gViewState;
  const double f =
      (n[1] * v.cosAzimuth + n[0] * v.sinAzimuth) * v.negSinElevation + n[2] * v.cosElevation;
  return f == f ? static_cast<float>(f) : 0.0f;
}

}  // namespace

void UpdateFlatFacetShade() {
  const float up[3] = {0, 0, 1};
  gFlatFacetShade = FacetShadeLevel(up);
}

int FacetShadeLevel(const float n[3]) {
  // The base shade follows the upward part of the normal: a level facet gives 24.5, cut to 24. A
  // facet tilted below the horizontal goes negative and is held to 0 at the end.
  const double b = n[2] * 49 * 0.5;
  if (!(b > -50 && b < 50)) return 0;
  const int base = static_cast<int>(b);
  const LightDirection& l = gLightDirection;
  const double* v = gViewState.viewVector;
  const double r[3] = {static_cast<float>(2 * n[0]) - l.x, static_cast<float>(2 * n[1]) - l.y,
                       static_cast<float>(2 * n[2]) - l.z};
  // c becomes the cosine between the view direction and 2n - l; its eighth power adds a narrow
  // highlight on top of the base. With base 24 a cosine of 1 gives 49, while 0.9 gives 25 * 0.43 +
  // 24, cut to 34.
  double c = v[0] * r[0] + v[1] * r[1] + v[2] * r[2];
  int shade = base;
  if (c > 0) {
    const double length = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
    c /= length;
    const double c2 = c * c, c4 = c2 * c2;
    const double s = (49 - base) * (c4 * c4) + base;
    shade = s < 49 ? static_cast<int>(s) : 49;
  }
  return std::clamp(shade, 0, 49);
}

int AttributeColourCode(std::uint8_t b) {
  // In mode 0 the mask leaves codes 0-7 and 32-39; 0x42 shifted is 0x21, code 33. Otherwise the
  // result is 0-3.
  return gColorModes.colorMode == 0 ? (b >> 1) & 0x27 : (b >> 4) & 3;
}

int ColourCodeRamp(int code) {
  if (code <= 0) return 0;
  // Closes the gap between 7 and 32: code 7 starts at 350, 32 at 400 and 39 at 750, just below the
  // height bands at 800.
  return code < 8 ? 50 * code : 50 * (code - 24);
}

// Two equal nonzero corners win, and a single nonzero corner colours the triangle: (3, 3, 5) gives
// 3 and (0, 0, 5) gives 5, but (0, 3, 5) gives 0.
int TriangleColourCode(int a, int b, int c) {
  if (a != 0 && (a == b || a == c)) return a;
  if (b != 0 && b == c) return b;
  const int nonZero = (a != 0) + (b != 0) + (c != 0);
  if (nonZero == 1) return a + b + c;
  return 0;
}

QuadShade QuadColourAndShade(int ix, int ix1, int dx, int iy, int iy1, int dy) {
  QuadShade q;
  const WorkGrid& w = gWorkGrid;
  const float* h = gWorkHeights.current;
  // Without heights the default result has facing 0, so neither triangle counts as visible.
  if (!h) return q;
  const std::uint8_t* attrs = gWorkAttributes.current;
  const std::size_t i00 = static_cast<std::size_t>(iy) * w.nx + ix;
  const std::size_t i10 = static_cast<std::size_t>(iy) * w.nx + ix1;
  const std::size_t i01 = static_cast<std::size_t>(iy1) * w.nx + ix;
  const std::size_t i11 = static_cast<std::size_t>(iy1) * w.nx + ix1;
  const float z00 = h[i00], z10 = h[i10], z01 = h[i01], z11 = h[i11];
  const std::uint8_t a00 = attrs ? attrs[i00] : 0, a10 = attrs ? attrs[i10] : 0;
  const std::uint8_t a01 = attrs ? attrs[i01] : 0, a11 = attrs ? attrs[i11] : 0;

  const bool attributed = gWorkMarksState > 0 || (a00 | a10 | a01 | a11) != 0;
  int code1 = 0, code2 = 0;
  bool paint1 = false, paint2 = false;
  if (attributed) {
    const int e = AttributeColourCode(a00), u = AttributeColourCode(a10);
    const int f = AttributeColourCode(a01), t = AttributeColourCode(a11);
    code1 = TriangleColourCode(e, u, f);
    code2 = TriangleColourCode(u, f, t);
    paint1 = (a00 & a10 & a01 & kAttrPaint) != 0;
    paint2 = (a10 & a01 & a11 & kAttrPaint) != 0;
  }

  // A level cell has the normal (0, 0, 1), whose facing value is just cosElevation, so no square
  // root is needed.
  if (z00 == z10 && z00 == z01 && z00 == z11) {
    q.brush1 = q.brush2 = gFlatFacetShade + Ramp(paint1, code1, z00, z00, z00);
    q.facing1 = q.facing2 = static_cast<float>(gViewState.cosElevation);
    return q;
  }

  // With cells dx by dy nodes the normal of (x0,y0) (x1,y0) (x0,y1) is
  // ((z00 - z10) dy, (z00 - z01) dx, dx dy pitch); divided by dy the y term
  // carries dx / dy.
  const float nz = static_cast<float>(dx * w.gridPitch);
  const float aspect = dx != dy ? static_cast<float>(dx) / static_cast<float>(dy) : 1.0f;
  float n[3];
  q.facing1 = Facing(z00 - z10, (z00 - z01) * aspect, nz, n);
  if (q.facing1 > 0) q.brush1 = FacetShadeLevel(n) + Ramp(paint1, code1, z00, z10, z01);

  // A cell sloping along one axis only is a plane: both triangles share the normal and the same
  // two heights, hence also the band. Attributes rule this out because the triangles may differ in
  // colour.
  if (!attributed && ((z00 == z10 && z01 == z11) || (z00 == z01 && z10 == z11))) {
    q.brush2 = q.brush1;
    q.facing2 = q.facing1;
    return q;
  }
  q.facing2 = Facing(z01 - z11, (z10 - z11) * aspect, nz, n);
  if (q.facing2 > 0) q.brush2 = FacetShadeLevel(n) + Ramp(paint2, code2, z11, z10, z01);
  return q;
}

void UpdateLightVector(int mode) {
  LightDirection& l = gLightDirection;
  l.lastDragMode = mode;
  if (mode == 1) {
    // The elevation is measured from the vertical: 0 puts the light at (0, 0, 1).
    const double a = l.azimuth * kDegreesToRadians, p = l.elevation * kDegreesToRadians;
    l.x = std::cos(a) * std::sin(p);
    l.y = std::sin(a) * std::sin(p);
    l.z = std::cos(p);
    return;
  }
  // alongPart lies along the direction viewFrameAngle; tiltLength turns by tilt in the upright
  // plane across it. The sum is normalised and converted back to angles, so both descriptions of
  // the light agree.
  const double b = l.viewFrameAngle * kDegreesToRadians, t = l.tilt * kDegreesToRadians;
  const double k = l.alongPart, c = l.tiltLength;
  double x = std::cos(b) * k - std::sin(b) * (c * std::sin(t));
  double y = std::sin(b) * k + std::cos(b) * (c * std::sin(t));
  double z = c * std::cos(t);
  const double length = std::sqrt(x * x + y * y + z * z);
  if (length > 0) {
    x /= length;
    y /= length;
    z /= length;
  }
  l.x = x;
  l.y = y;
  l.z = z;
  const double h = std::sqrt(x * x + y * y);
  if (h == 0) {
    l.azimuth = l.elevation = 0;
    return;
  }
  l.azimuth = std::acos(std::clamp(x / h, -1.0, 1.0)) * kRadiansToDegrees;
  // acos covers only 0 to 180 degrees, so a negative y is mirrored: (0, -1) gives 90 and then 270.
  if (y < 0) l.azimuth = 360 - l.azimuth;
  l.elevation = std::asin(std::clamp(h, -1.0, 1.0)) * kRadiansToDegrees;
}

void ResetShadingState() {
  gFlatFacetShade = 0;
}

}  // namespace korvel
