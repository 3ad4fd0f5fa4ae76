/*
 * Declares the dialog call, which edits the passed model and leaves storing to
 * CommitInitialConditionSaveFlags.
 */
#pragma once

#include "app/dialogs/initial_condition_model.h"
#include "platform/ui/window.h"

namespace korvel {

inline constexpr int kInitialConditionTemplate = 207;

int ShowInitialConditionDialog(WindowHandle owner, InitialConditionModel& model);

}  // namespace korvel
