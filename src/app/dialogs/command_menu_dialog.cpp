#include "app/dialogs/command_menu_dialog.h"

#include "app/dialogs/dialog_templates.h"
#include "app/shell/command_ids.h"
#include "app/shell/message_file.h"
#include "app/shell/settings_dialog_state.h"

namespace korvel {

WindowHandle CreateCommandMenuWindow(WindowHandle mainWindow) {
  auto proc = [mainWindow](WindowHandle d, unsigned message, WParam wParam, LParam) -> LResult {
    if (message == kWmInitDialog) {
      SetWindowText(d, gCommandMenuLabels.slots[0].c_str());
      for (int i = 0; i < 20; ++i)
        SetDlgItemText(d, kCommandMenuButtons[i].id, gCommandMenuLabels.slots[i + 1].c_str());
      return 1;
    }
    if (message == kWmClose) {
      // Closed by its frame it is hidden as the menu command hides it, so
      // that the command's check mark and the start-up choice agree.
      if (IsWindowVisible(d)) PostMessage(mainWindow, kWmCommand, IDM_VIEW_COMMAND_MENU, 0);
      return 1;
    }
    if (message != kWmCommand) return 0;
    const int id = LoWord(wParam);
    if (id == kIdOk || id == kIdCancel) {
      // Enter and Escape give the keys back to the view.
      SetFocus(mainWindow);
      return 1;
    }
    const CommandMenuButton* b = CommandMenuButtonOf(id);
    if (!b || HiWord(wParam) != kBnClicked) return 0;
    if (b->flagged) gSettingsDialogState.keyFromCommandMenu = 1;
    SendMessage(mainWindow, kWmKeyDown, static_cast<WParam>(b->key), 0);
    gSettingsDialogState.keyFromCommandMenu = 0;
    return 1;
  };
  return AppCreateDialog(kCommandMenuTemplate, mainWindow, proc);
}

}  // namespace korvel
