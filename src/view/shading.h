// The light model and the colour of each facet: which shade ramp a triangle
// takes (alarm, paint, pen or cut direction, height band, work) and how light
// it is (shade 0-49), and whether it faces the viewer.
#pragma once

#include <cstdint>

namespace korvel {

// Ramp bases of ShadeBrushes: brush index = base + shade.
inline constexpr int kRampWork = 0;
inline constexpr int kRampBands = 800;  // 800, 850, 900
inline constexpr int kRampPaint = 950;
inline constexpr int kRampAlarm = 1000;
inline constexpr int kShadeCount = 50;

// The shade of a horizontal facet; recomputed before every re-render.
extern int gFlatFacetShade;
void UpdateFlatFacetShade();

// Shade 0-49 of a facet with this unit normal.
int FacetShadeLevel(const float normal[3]);

// The colour code of an attribute byte under the colour mode (0 pens, 1 cut
// direction), and the ramp base of a code (0 none).
int AttributeColourCode(std::uint8_t attribute);
int ColourCodeRamp(int code);
// A triangle's code from its three corners' codes.
int TriangleColourCode(int a, int b, int c);

struct QuadShade {
  int brush1 = 0, brush2 = 0;
  float facing1 = 0, facing2 = 0;  // above 0: the triangle faces the viewer
};

// The two triangles of the display cell from node (ix, iy) to (ix + dx,
// iy + dy): triangle 1 (x0,y0) (x1,y0) (x0,y1), triangle 2 (x1,y1) (x0,y1)
// (x1,y0).
QuadShade QuadColourAndShade(int ix, int ix1, int dx, int iy, int iy1, int dy);

// The light vector from its angles (mode 1) or from a vertical drag's tilt.
void UpdateLightVector(int mode);

void ResetShadingState();

}  // namespace korvel
