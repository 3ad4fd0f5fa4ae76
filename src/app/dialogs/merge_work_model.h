// The merge dialog's model: which surface wins where the work and the
// merge model overlap.
#pragma once

#include "app/dialogs/work_dialog_settings.h"
#include "platform/ui/window.h"

namespace korvel {

struct MergeWorkModel {
  int preference = 1;
  static MergeWorkModel FromSettings();
  void Store() const;
};

}  // namespace korvel
