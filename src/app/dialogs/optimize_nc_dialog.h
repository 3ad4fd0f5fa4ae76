/*
 * Declares the dialog call, which edits the model without storing the settings.
 */
#pragma once

#include "app/dialogs/optimize_nc_model.h"
#include "platform/ui/window.h"

namespace korvel {

inline constexpr int kOptimizeNcTemplate = 227;

int ShowOptimizeNcDialog(WindowHandle owner, OptimizeNcModel& model);

}  // namespace korvel
