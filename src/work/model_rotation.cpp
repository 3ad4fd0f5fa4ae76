/*
 * Turns points and vectors in place by the shared gModelRotation, without testing its on flag.
 */
#include "work/model_rotation.h"

#include "settings/geometry/geometry.h"

namespace korvel {

ModelRotation gModelRotation;

void RotatePointByModelAngle(double v[3]) {
  const double c = gModelRotation.cosine, s = gModelRotation.sine;
  // The second assignment in each case still needs the coordinate the first has overwritten.
  const double x = v[0], y = v[1], z = v[2];
  switch (gModelRotation.axis) {
    case 0:
      v[1] = y * c - z * s;
      v[2] = y * s + z * c;
      break;
    case 1:
      // With cosine 0 and sine 1, +Z turns to +X and +X to -Z.
      v[0] = x * c + z * s;
      v[2] = z * c - x * s;
      break;
    default:
      v[0] = x * c - y * s;
      v[1] = y * c + x * s;
      break;
  }
}

void RotatePointAboutAxis(double p[3]) {
  VecSub(p, gModelRotation.pivot, p);
  RotatePointByModelAngle(p);
  VecAdd(p, gModelRotation.pivot, p);
}

void ResetModelRotation() {
  gModelRotation = ModelRotation{};
}

}  // namespace korvel
