/*
 * Loads the anchor-based stock definition and the pitch from the settings, checks them and writes
 * them back. Store copies without checking, so Validate has to pass first.
 */
#include "app/dialogs/define_work_by_origin_model.h"

#include "settings/ini/define_settings.h"
#include "settings/services/shell_services.h"

namespace korvel {

DefineWorkByOriginModel DefineWorkByOriginModel::FromSettings() {
  DefineWorkByOriginModel m;
  m.anchors = gWorkAnchorSpec;
  m.common = WorkDefinitionCommon::FromSettings();
  return m;
}

DialogProblem DefineWorkByOriginModel::Validate() const {
  static const char* const kJa[3] = {"X軸方向の幅が0.0以下になっています。",
                                     "Y軸方向の幅が0.0以下になっています。",
                                     "Z軸方向の高さが0.0以下になっています。"};
  static const char* const kEn[3] = {"The width in X is 0.0 or less.",
                                     "The width in Y is 0.0 or less.",
                                     "The height in Z is 0.0 or less."};
  for (int i = 0; i < 3; ++i)
    if (anchors.axis[i].size <= 0) return {UiText(kJa[i], kEn[i]), UiText("警告", "Warning")};
  return common.ValidatePitch();
}

void DefineWorkByOriginModel::Store() const {
  gWorkAnchorSpec = anchors;
  gPitchSettings.configuredPitch = common.workPitch;
}

}  // namespace korvel
