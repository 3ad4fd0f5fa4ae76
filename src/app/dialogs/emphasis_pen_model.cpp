#include "app/dialogs/emphasis_pen_model.h"

namespace korvel {

void CommitEmphasisPen(const EmphasisPenModel& model) {
  gEmphasisSettings.pen = model.pen;
  gEmphasisSettings.width = model.width;
}

}  // namespace korvel
