/*
 * Loads the move dialog's values and stores what was chosen; the mode is held to 1 or 2, with 1
 * for anything else.
 */
#include "app/dialogs/move_work_model.h"

#include "work/work_edits.h"
#include "work/work_model.h"

namespace korvel {

MoveWorkModel MoveWorkModel::FromSettings() {
  MoveWorkModel m;
  m.mode = gWorkMoveSettings.mode == 2 ? 2 : 1;
  for (int i = 0; i < 3; ++i) m.shift[i] = gWorkMoveSettings.shift[i];
  // The position starts from the work box as it is now, not from the position last stored.
  m.position[0] = gWorkBox.originX;
  m.position[1] = gWorkBox.originY;
  m.position[2] = gWorkBox.lowestZ;
  return m;
}

void MoveWorkModel::SetMode(int newMode) {
  mode = newMode == 2 ? 2 : 1;
  gWorkMoveSettings.mode = mode;
}

void MoveWorkModel::Store() const {
  gWorkMoveSettings.mode = mode;
  for (int i = 0; i < 3; ++i) {
    // The other mode's three stored numbers stay untouched.
    if (mode == 1)
      gWorkMoveSettings.shift[i] = shift[i];
    else
      gWorkMoveSettings.position[i] = position[i];
  }
}

}  // namespace korvel
