// The dialog templates compiled into the program (resources/dialogs/), in
// the language of the interface.
#pragma once

#include "platform/ui/dialog.h"

namespace korvel {

// The template of that number with EnglishUi's language; a template with
// id 0 and no controls when the program has none of that number.
DialogTemplate LoadDialogTemplate(int id);
bool HaveDialogTemplate(int id);

// DialogBoxParam and CreateDialogParam with a template of the program.
LResult AppDialogBox(int id, WindowHandle owner, DialogProc proc, LParam param = 0);
WindowHandle AppCreateDialog(int id, WindowHandle owner, DialogProc proc, LParam param = 0);

}  // namespace korvel
