/*
 * Copies the optional skip switches into a model, flips them there and writes them back in
 * CommitBlockSkip, so a model that is dropped changes nothing.
 */
#include "app/dialogs/block_skip_model.h"

#include "nc/interpreter_state.h"
#include "settings/controller/controller_reader.h"

namespace korvel {

BlockSkipModel BlockSkipModel::FromSettings() {
  BlockSkipModel m;
  // Entry 0 is copied too, but Flip, OptionalSkipActive and CommitBlockSkip pass over it.
  for (int n = 0; n < 10; ++n) m.switches[n] = gOptionalSkipSwitches[n] ? 1 : 0;
  return m;
}

void BlockSkipModel::Flip(int n) {
  if (n >= 1 && n <= 9) switches[n] = switches[n] ? 0 : 1;
}

int OptionalSkipActive(const int switches[10]) {
  for (int n = 1; n <= 9; ++n)
    if (switches[n]) return 1;
  return 0;
}

void CommitBlockSkip(const BlockSkipModel& model) {
  for (int n = 1; n <= 9; ++n) gOptionalSkipSwitches[n] = model.switches[n];
  // The reader skips only while this is set.
  gControllerSettings.anyBlockSkipSwitch =
      static_cast<unsigned char>(OptionalSkipActive(gOptionalSkipSwitches));
}

}  // namespace korvel
