// The message file korvel.mes: when it is present the interface is English,
// and its lines replace the menu texts, the command-menu window's title and
// button names and some tool-field labels.
#pragma once

#include <array>
#include <string>

#include "platform/file_io.h"
#include "platform/ui/menu.h"
#include "view/tool_display.h"

namespace korvel {

inline constexpr const char* kMessageFileName = "korvel.mes";
inline constexpr int kMessageLineLimit = 79;
inline constexpr int kCommandMenuLabelCount = 21;

// Slot 0 the command-menu window's title, 1-20 the button labels (a name
// and the accelerator suffix of the default, "初期(&R)").
struct CommandMenuLabels {
  std::array<std::string, kCommandMenuLabelCount> slots;
};
extern CommandMenuLabels gCommandMenuLabels;

struct MessageFileState {
  UniqueFile file;  // open from start-up until the menus are localised
};
extern MessageFileState gMessageFile;

enum MessageEntryKind : int {
  kMessageEnd = 0,
  kMessageTitle = 1,
  kMessageItem = 2,
  kMessageSubItem = 3
};

// Opens korvel.mes in the current folder, else in programFolder (the
// program's own folder when empty), and sets EnglishUi when one opens.
void OpenMessageFile(const std::string& programFolder = {});
// The next entry and its kind, or kMessageEnd at the end of the file (text
// then keeps what it held).
int ReadMessageFileEntry(std::string* text);
// Replaces the menu texts in menu order, then the command-menu labels and
// the tool-field labels, and closes the file.  Nothing without the file.
void LocalizeMenusFromMessageFile(MenuHandle menu);

void ResetMessageFile();

}  // namespace korvel
