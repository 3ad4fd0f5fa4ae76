/*
 * Loads the stock box and the pitch from the settings, checks them and writes them back. The model
 * is a copy, so edits reach the settings only through Store, which checks nothing itself and
 * therefore has to come after the checks.
 */
#include "app/dialogs/define_work_by_2points_model.h"

#include "settings/ini/define_settings.h"
#include "settings/services/shell_services.h"

namespace korvel {

DefineWorkBy2PointsModel DefineWorkBy2PointsModel::FromSettings() {
  DefineWorkBy2PointsModel m;
  m.box = gWorkDefinitionBox;
  m.common = WorkDefinitionCommon::FromSettings();
  return m;
}

// The axis indexes both tables directly and must be 0-2.
DialogProblem ReversedBoxProblem(int axis) {
  static const char* const kJa[3] = {"X値の最大最小が逆転しています",
                                     "Y値の最大最小が逆転しています",
                                     "Z値の最大最小が逆転しています"};
  static const char* const kEn[3] = {"The maximum and the minimum of X value are reversed.",
                                     "The maximum and the minimum of Y value are reversed.",
                                     "The maximum and the minimum of Z value are reversed."};
  return {UiText(kJa[axis], kEn[axis]), UiText("警告", "Warning")};
}

// Gives the first problem found, in the order X, Y, Z, pitch. The negated comparison also refuses
// a NaN bound, which a plain lo >= hi would let through.
DialogProblem DefineWorkBy2PointsModel::Validate() const {
  const double lo[3] = {box.minX, box.minY, box.minZ};
  const double hi[3] = {box.maxX, box.maxY, box.maxZ};
  for (int i = 0; i < 3; ++i)
    if (!(lo[i] < hi[i])) return ReversedBoxProblem(i);
  return common.ValidatePitch();
}

// Of the common part only the pitch is written here.
void DefineWorkBy2PointsModel::Store() const {
  gWorkDefinitionBox = box;
  gPitchSettings.configuredPitch = common.workPitch;
}

}  // namespace korvel
