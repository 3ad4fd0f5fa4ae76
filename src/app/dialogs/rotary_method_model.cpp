/*
 * Loads the turning axis, centre and angle from the global settings and writes them back together
 * with the derived sine and cosine.
 */
#include "app/dialogs/rotary_method_model.h"

#include <cmath>

#include "work/model_rotation.h"

namespace korvel {

RotaryMethodModel RotaryMethodModel::FromSettings(int fileKind) {
  RotaryMethodModel m;
  int a = gModelRotation.axis;
  // An unknown stored axis counts as 2 at first; EffectiveAxis below turns that into 0 where Z is
  // not offered, so fileKind must be set before that call.
  m.axis = a == 0 || a == 1 ? a : 2;
  for (int i = 0; i < 3; ++i) m.pivot[i] = gModelRotation.pivot[i];
  m.angle = gRotaryAngle;
  m.fileKind = fileKind;
  m.axis = m.EffectiveAxis();
  return m;
}

bool RotaryMethodModel::ZAxisOffered() const {
  return fileKind == kWorkFileStl;
}

int RotaryMethodModel::EffectiveAxis() const {
  if (axis == 1) return 1;
  if (axis == 2 && ZAxisOffered()) return 2;
  return 0;
}

void RotaryMethodModel::Store() const {
  gModelRotation.axis = EffectiveAxis();
  for (int i = 0; i < 3; ++i) gModelRotation.pivot[i] = pivot[i];
  gRotaryAngle = angle;
  // Degrees become radians: 90 gives about 1.5708, so a sine of 1 and a cosine of nearly 0. Angle,
  // sine and cosine are written together so that they agree.
  const double radians = angle * 0.0174532925199433;
  gModelRotation.sine = std::sin(radians);
  gModelRotation.cosine = std::cos(radians);
}

}  // namespace korvel
