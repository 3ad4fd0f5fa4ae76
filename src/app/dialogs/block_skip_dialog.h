/*
 * Declares the block skip dialog, which works on the caller's model.
 */
#pragma once

#include "app/dialogs/block_skip_model.h"
#include "platform/ui/window.h"

namespace korvel {

inline constexpr int kBlockSkipTemplate = 236;

int ShowBlockSkipDialog(WindowHandle owner, BlockSkipModel& model);

}  // namespace korvel
