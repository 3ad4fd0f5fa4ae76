#pragma once

#include "app/dialogs/discoloration_model.h"
#include "platform/ui/window.h"

namespace korvel {

inline constexpr int kDiscolorationTemplate = 217;

int ShowDiscolorationDialog(WindowHandle owner, DiscolorationModel& model);

}  // namespace korvel
