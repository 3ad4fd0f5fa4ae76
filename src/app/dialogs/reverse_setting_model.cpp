/*
 * Moves the turn-over choices between gTurnOverSettings and the dialog's model.
 */
#include "app/dialogs/reverse_setting_model.h"

#include "work/work_edits.h"

namespace korvel {

ReverseSettingModel ReverseSettingModel::FromSettings(int fileKind) {
  const TurnOverSettings& t = gTurnOverSettings;
  ReverseSettingModel m;
  // Any stored value but 2 becomes 1, so the model starts with a direction the radio buttons can
  // show.
  m.direction = t.direction == 2 ? 2 : 1;
  m.keepPaint = t.keepPaint;
  m.keepPenColour = t.keepPenColour;
  m.keepCutDirection = t.keepCutDirection;
  m.fileKind = fileKind;
  return m;
}

// fileKind is not stored: it describes the one file about to be loaded and comes from the caller.
void ReverseSettingModel::Store() const {
  TurnOverSettings& t = gTurnOverSettings;
  t.direction = direction;
  t.keepPaint = keepPaint;
  t.keepPenColour = keepPenColour;
  t.keepCutDirection = keepCutDirection;
}

}  // namespace korvel
