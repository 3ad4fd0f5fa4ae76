/*
 * Copies the flags between gSavedWindowState and the dialog's model and maps control ids to them.
 * FlagOf is the one id table, so Flip and the dialog agree on which flag a box changes.
 */
#include "app/dialogs/initial_condition_model.h"

#include "settings/ini/startup_settings.h"

namespace korvel {

InitialConditionModel InitialConditionModel::FromSettings() {
  const SavedWindowState& s = gSavedWindowState;
  // Filled by position, so this list has to keep the order in which the struct declares its
  // members.
  return {s.display, s.viewP, s.viewT, s.workColor, s.toolColor, s.lineColor, s.background};
}

int* InitialConditionModel::FlagOf(int id) {
  return const_cast<int*>(static_cast<const InitialConditionModel*>(this)->FlagOf(id));
}

const int* InitialConditionModel::FlagOf(int id) const {
  switch (id) {
    case kIdInitPosition:
      return &display;
    case kIdInitCommandMenu:
      return &viewP;
    case kIdInitToolDialog:
      return &viewT;
    case kIdInitWorkColor:
      return &workColor;
    case kIdInitToolColor:
      return &toolColor;
    case kIdInitLineColor:
      return &lineColor;
    case kIdInitBackground:
      return &background;
    default:
      return nullptr;
  }
}

void InitialConditionModel::Flip(int id) {
  // Any nonzero value turns to 0, so 2 becomes 0 and then 1; an unknown id changes nothing.
  if (int* f = FlagOf(id)) *f = *f ? 0 : 1;
}

void CommitInitialConditionSaveFlags(const InitialConditionModel& m) {
  SavedWindowState& s = gSavedWindowState;
  s.display = m.display;
  s.workColor = m.workColor;
  s.toolColor = m.toolColor;
  s.lineColor = m.lineColor;
  s.background = m.background;
}

}  // namespace korvel
