/*
 * Finds a command-menu button by control id; callers must expect null for other ids.
 */
#include "app/dialogs/command_menu_model.h"

namespace korvel {

const CommandMenuButton* CommandMenuButtonOf(int id) {
  for (const auto& b : kCommandMenuButtons)
    if (b.id == id) return &b;
  return nullptr;
}

}  // namespace korvel
