// The rotation the model readers apply while they read a file (the STL
// readers and the rotated DMF reader): a turn about one axis through a pivot.
// The load commands set it and clear its on flag when the load is over.
#pragma once

namespace korvel {

struct ModelRotation {
  int on = 0;    // the readers rotate only when this is exactly 1
  int axis = 2;  // 0 the X axis, 1 the Y axis, any other value the Z axis
  double pivot[3] = {0, 0, 0};
  double cosine = 1;
  double sine = 0;
};
extern ModelRotation gModelRotation;

// Turns a vector (a normal, or a point relative to the pivot) in place.
void RotatePointByModelAngle(double v[3]);
// Turns a point about the pivot in place.
void RotatePointAboutAxis(double p[3]);
// True when the readers are to rotate.
inline bool ModelRotationOn() {
  return gModelRotation.on == 1;
}

void ResetModelRotation();

}  // namespace korvel
