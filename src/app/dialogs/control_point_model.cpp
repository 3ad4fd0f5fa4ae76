/*
 * Builds the control-point model from a point and the controller's axis letters.
 */
#include "app/dialogs/control_point_model.h"

#include "settings/controller/controller_reader.h"

namespace korvel {

ControlPointModel ControlPointModel::ForPoint(const double p[3]) {
  ControlPointModel m;
  for (int i = 0; i < 3; ++i) {
    m.point[i] = p[i];
    char c = gControllerSettings.axisNameLetters[i];
    // A letter of 0 counts as unset and falls back to X, Y or Z by position.
    m.axisLetters[i] = c ? c : "XYZ"[i];
  }
  return m;
}

}  // namespace korvel
