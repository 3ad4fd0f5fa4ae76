// The state the settings dialogs keep for the whole run and hand to the
// commands that opened them.
#pragma once

namespace korvel {

struct SettingsDialogState {
  // Whether OK of the offset and work-coordinate dialogs writes changed
  // tables back into the controller definition.
  int modifyCtlFile = 1;
  // 1 while a command-menu button hands its key to the main window.
  int keyFromCommandMenu = 0;
};
extern SettingsDialogState gSettingsDialogState;

void ResetSettingsDialogState();

}  // namespace korvel
