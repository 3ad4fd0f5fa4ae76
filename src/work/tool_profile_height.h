// Height of the lowest point of the whole tool assembly (cutter, shoulder,
// neck, shank, holder) at a horizontal distance from the tool axis, for the
// current tool.  Reads only the active tool and its derived geometry.
#pragma once

namespace korvel {

// z0 the tip height, zc the corner-arc centre height (z0 plus
// cornerCentreHeight), r the radial distance and d = r * r.  Computed in
// double precision, returned rounded to float.
float GetToolProfileHeight(double z0, double zc, double r, double d);
// The same from d alone; the square root is taken only where a zone needs r.
float GetToolProfileHeightSq(double z0, double zc, double d);

}  // namespace korvel
