#include "app/dialogs/difference_paint_model.h"

namespace korvel {

std::string DifferencePaintModel::Validate() const {
  if (s.markByPen == 1 && (s.pen < 1 || s.pen > 15)) return kPenNumberWarning;
  return {};
}

void CommitDifferencePaint(const DifferencePaintModel& model) {
  gDifferenceSettings = model.s;
}

}  // namespace korvel
