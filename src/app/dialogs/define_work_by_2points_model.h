// The model of the dialog that defines the stock by two corner points,
// with the pitch and the initial control point.
#pragma once

#include "app/dialogs/work_definition_common.h"
#include "settings/ini/startup_settings.h"

namespace korvel {

struct DefineWorkBy2PointsModel {
  WorkDefinitionBox box;
  WorkDefinitionCommon common;

  static DefineWorkBy2PointsModel FromSettings();
  // A minimum not below its maximum: "The maximum and the minimum of X
  // value are reversed." (Y, Z alike); then the pitch.
  DialogProblem Validate() const;
  // OK: the box and the pitch.
  void Store() const;
};

// The message of a reversed box for axis 0-2, as the defining command
// shows it too.
DialogProblem ReversedBoxProblem(int axis);

}  // namespace korvel
