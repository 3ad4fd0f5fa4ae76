/*
 * Moves the four check modes between gDefineSettings and the model, where a button's place in its
 * group's row is the mode's value.
 */
#include "app/dialogs/interference_check_model.h"

#include "settings/ini/define_settings.h"

namespace korvel {

InterferenceCheckModel InterferenceCheckModel::FromSettings() {
  const DefineSettings& d = gDefineSettings;
  return {{d.toolInterferenceMode, d.arborCheckMode, d.heightCheckMode, d.chipWidthCheckMode}};
}

bool InterferenceCheckModel::RadioOf(int controlId, int* group, int* value) {
  // The inner loop stops at the group's value count, so the 0 padding is never matched. Id 1342
  // gives group 1, value 2: the ids do not follow value order.
  for (int g = 0; g < kCheckGroupCount; ++g)
    for (int v = 0; v < kCheckValueCount[g]; ++v)
      if (kCheckRadioIds[g][v] == controlId) {
        *group = g;
        *value = v;
        return true;
      }
  return false;
}

void InterferenceCheckModel::Click(int controlId) {
  int g = 0, v = 0;
  if (RadioOf(controlId, &g, &v)) modes[g] = v;
}

int PauseChecksActive(int rapid, int arbor, int height, int chip, int spindle) {
  return rapid == 2 || arbor == 4 || height == 3 || chip == 3 || spindle == 2 ? 1 : 0;
}

void CommitInterferenceChecks(const InterferenceCheckModel& model) {
  DefineSettings& d = gDefineSettings;
  d.toolInterferenceMode = model.modes[0];
  d.arborCheckMode = model.modes[1];
  d.heightCheckMode = model.modes[2];
  d.chipWidthCheckMode = model.modes[3];
  // Has to come after the four stores, since it reads the new modes back from d; an arbor mode of
  // 4 alone makes it 1.
  d.alarmStopConfigured =
      PauseChecksActive(d.toolInterferenceMode, d.arborCheckMode, d.heightCheckMode,
                        d.chipWidthCheckMode, d.spindleCheckMode);
}

}  // namespace korvel
