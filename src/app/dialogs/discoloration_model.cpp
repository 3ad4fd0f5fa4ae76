#include "app/dialogs/discoloration_model.h"

namespace korvel {

DiscolorationModel DiscolorationModel::FromSettings() {
  DiscolorationModel m;
  for (int i = 0; i < 3; ++i) m.bands[i] = gHeightColourBands.bands[i];
  return m;
}

bool DiscolorationModel::CheckEnabled(int band) const {
  switch (band) {
    case 0:
      return !On(1);
    case 1:
      return On(0) && !On(2);
    case 2:
      return On(1);
    default:
      return false;
  }
}

void DiscolorationModel::Flip(int band) {
  if (!CheckEnabled(band)) return;
  bands[band].mode = On(band) ? 0 : 1;
}

int DiscolorationModel::Count() const {
  for (int i = 2; i >= 0; --i)
    if (On(i)) return i + 1;
  return 0;
}

void CommitDiscoloration(const DiscolorationModel& model) {
  for (int i = 0; i < 3; ++i) gHeightColourBands.bands[i] = model.bands[i];
  gHeightColourBands.bandCount = model.Count();
}

}  // namespace korvel
