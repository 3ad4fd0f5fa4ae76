// The state the settings dialogs keep for the whole run and hand to the
// commands that opened them.
#pragma once

namespace korvel {

// Which pen marks the strip-pen command removes: a flag per pen 1-15;
// result 16 when every pen is chosen, else 0.
struct ClearPenSelection {
  bool pens[15] = {};
  int result = 0;
};
extern ClearPenSelection gClearPenSelection;

// The pen (1-15) or the paint (99) the emphasis command widens, and by how
// much.
struct EmphasisSettings {
  int pen = 99;
  double width = 3.0;
};
extern EmphasisSettings gEmphasisSettings;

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
