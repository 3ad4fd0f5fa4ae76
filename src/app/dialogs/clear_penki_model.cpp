/*
 * Maps control ids to pens, flips the chosen pens and writes the choice out as a 17-entry array.
 */
#include "app/dialogs/clear_penki_model.h"

namespace korvel {

int PenOfControl(int controlId) {
  for (int i = 0; i < 15; ++i)
    if (kPenControlIds[i] == controlId || kPenSwatchIds[i] == controlId) return i + 1;
  return 0;
}

void ClearPenkiModel::FlipPen(int pen) {
  if (pen >= 1 && pen <= 15) pens[pen - 1] = !pens[pen - 1];
}

void ClearPenkiModel::FlipAll() {
  all = !all;
  for (bool& p : pens) p = all;
}

// Judged from the pens themselves and not from all, which FlipPen leaves as it was.
int ClearPenkiModel::Result() const {
  for (bool p : pens)
    if (!p) return 0;
  return 16;
}

// Pen n goes to index n; index 0 is cleared.
void CommitClearPenki(const ClearPenkiModel& model, int selected[17]) {
  selected[0] = 0;
  for (int i = 0; i < 15; ++i) selected[i + 1] = model.pens[i] ? 1 : 0;
  selected[16] = model.Result() == 16 ? 1 : 0;
}

}  // namespace korvel
