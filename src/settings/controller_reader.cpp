/*
 * Holds the controller settings and puts them back to their defaults together with the controller
 * tables.
 */
#include "settings/controller_reader.h"

namespace korvel {

ControllerSettings gControllerSettings;

std::string WaitFilePath(const std::string&) { return {}; }
void ReadControllerTable() {}
void SetAxisDirectionCodes() {}

void ResetControllerState() {
  gControllerSettings = ControllerSettings{};
  ResetControllerTables();
}

}  // namespace korvel
