/*
 * The print command does nothing here: its window is ignored.
 */
#include "app/print_command.h"

namespace korvel {

void PrintViewCommand(WindowHandle) {}

}  // namespace korvel
