// The view direction and the projection of model points to view pixels.
// Model points: x and y from the work origin, z absolute.
#pragma once

#include <cstdint>

#include "platform/handles.h"

namespace korvel {

// A model point to its view pixel.  Pure: reads only ViewState, so the cut
// workers may call it while the view does not change.  Results far outside
// the view are held at the ends of the 16-bit range instead of wrapping, so a
// point off one edge never comes back in at another.
void ViewProjectToScreen(double x, double y, double z, std::int16_t* sx, std::int16_t* sy);
// The same with 32-bit results, held at the ends of the 32-bit range.
void ProjectToScreenInt(double x, double y, double z, std::int32_t* sx, std::int32_t* sy);

// The 16-bit value a 32-bit screen coordinate is held to.
inline std::int16_t HoldToInt16(std::int32_t v) {
  return static_cast<std::int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}

// Recomputes every derived field of ViewState after the angles changed, the
// triad, and with a work the walk order and the octant.
void UpdateViewRotation();

// Rotation centre on the work (or the target area), on the saved cursor
// point, or on a node.
void ViewCenterOnWork();
void CenterViewOnSavedPoint();
void CenterViewOnCell(int ix, int iy);

// Zoom so that the work (or the target area) fills 90 % of the view.
void ZoomToFit();

// The recentring click: with Control on the whole work and fit, else on the
// node under the cursor.
void ViewClickRecenter(WindowHandle window);

}  // namespace korvel
