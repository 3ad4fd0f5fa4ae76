// The fixed axis triad in the lower-left corner of the view: its geometry
// follows the view direction and is recomputed with every rotation.
#pragma once

namespace korvel {

struct TriadPoint {
  int x = 0, y = 0;
  friend bool operator==(const TriadPoint&, const TriadPoint&) = default;
};

struct ScreenAxisTriad {
  TriadPoint origin[3];  // X, Y, Z: the same point
  TriadPoint end[3];
  TriadPoint letterX[2][2];  // two segments
  TriadPoint letterY3[3];    // a 3-point polyline
  TriadPoint letterY2[2];    // and a segment
  TriadPoint letterZ[4];     // a 4-point polyline
};
extern ScreenAxisTriad gScreenAxisTriad;

// End points and letters from the stored origins and the view's angles.
void UpdateScreenAxisTriad();

}  // namespace korvel
