/*
 * Copies three resize and move settings into an array and back; index k must mean the same setting
 * here and in row k of kResizeRadioIds.
 */
#include "app/dialogs/resize_work_model.h"

#include "app/shell/shell_state.h"
#include "settings/ini/define_settings.h"

namespace korvel {

ResizeWorkModel ResizeWorkModel::FromSettings() {
  return {{gDefineSettings.updateOnResize, gShellLayout.movePanelsOnResize,
           gShellLayout.movePanelsOnMove}};
}

void ResizeWorkModel::Click(int id) {
  // Id 128 is the second button of row 1 and sets values[1] to 0; an id outside the table changes
  // nothing.
  for (int k = 0; k < 3; ++k) {
    if (id == kResizeRadioIds[k][0]) values[k] = 1;
    if (id == kResizeRadioIds[k][1]) values[k] = 0;
  }
}

void CommitResizeWork(const ResizeWorkModel& m) {
  gDefineSettings.updateOnResize = m.values[0];
  gShellLayout.movePanelsOnResize = m.values[1];
  gShellLayout.movePanelsOnMove = m.values[2];
}

}  // namespace korvel
