// The menu states that follow the system: what a work enables, the check
// marks of the settings, and what a run greys.
#pragma once

#include "platform/ui/menu.h"
#include "platform/ui/window.h"

namespace korvel {

void EnableWorkMenuItems(MenuHandle menu);
// The work items as the work stands: enabled while a work exists, grayed
// when there is none (a failed allocation leaves none).
void UpdateWorkMenuItems(MenuHandle menu);
void UpdateMenuChecks(MenuHandle menu);
void EnableAllMenus(WindowHandle window, MenuHandle menu);
void GrayAllMenus(WindowHandle window, MenuHandle menu);
void GrayMenusForRun(WindowHandle window, MenuHandle menu);
void EnableMenusAfterRun(WindowHandle window, MenuHandle menu);
void GrayRunMenuItems(WindowHandle window, MenuHandle menu);
void EnableRunMenuItems(WindowHandle window, MenuHandle menu);

}  // namespace korvel
