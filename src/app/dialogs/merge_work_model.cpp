/*
 * Loads and stores gMergePreference as -1 or 1; 0 counts as 1.
 */
#include "app/dialogs/merge_work_model.h"

namespace korvel {

MergeWorkModel MergeWorkModel::FromSettings() {
  return {gMergePreference < 0 ? -1 : 1};
}

void MergeWorkModel::Store() const {
  gMergePreference = preference < 0 ? -1 : 1;
}

}  // namespace korvel
