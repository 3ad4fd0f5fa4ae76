// The model of the dialog that defines the stock about the work
// coordinate origin: per axis an anchor, a size and two margins, plus the
// pitch and the initial control point.
#pragma once

#include "app/dialogs/work_definition_common.h"
#include "settings/ini/startup_settings.h"

namespace korvel {

struct DefineWorkByOriginModel {
  WorkAnchorSpec anchors;  // OriginDefinitionSettings
  WorkDefinitionCommon common;

  static DefineWorkByOriginModel FromSettings();
  // A size of 0 or less gives no stock; the pitch as the common part checks it.
  DialogProblem Validate() const;
  // OK: the anchors, sizes and margins, and the pitch.
  void Store() const;
};

}  // namespace korvel
