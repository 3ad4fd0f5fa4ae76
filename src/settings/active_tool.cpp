/*
 * Defines the single shared active tool record and restores its defaults.
 */
#include "settings/active_tool.h"

namespace korvel {

ActiveTool gActiveTool;

void ResetActiveTool() {
  gActiveTool = ActiveTool{};
}

}  // namespace korvel
