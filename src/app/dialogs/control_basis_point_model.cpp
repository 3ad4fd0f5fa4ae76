/*
 * Takes a snapshot of the current work offset and turns it into the texts of the basis-point
 * window.
 */
#include "app/dialogs/control_basis_point_model.h"

#include <cstdio>

#include "settings/services/nc_shared.h"
#include "settings/services/shell_services.h"

namespace korvel {

ControlBasisPointModel ControlBasisPointModel::FromCurrentWorkOffset() {
  ControlBasisPointModel m;
  for (int i = 0; i < 3; ++i) m.offset[i] = gCurrentWorkOffset[i];
  return m;
}

std::string ControlBasisPointModel::StatusText() const {
  return SameAsMachine() ? UiText("機械座標系と同一です。", "same as Machine Basis Point.")
                         : UiText("下記のようにズレがあります", "different from Machine One.");
}

std::string ControlBasisPointModel::ValueText(int axis) const {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%9.3f", offset[axis]);
  return buffer;
}

}  // namespace korvel
