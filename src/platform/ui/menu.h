// Menus by id and by position, and accelerator tables.  The model is plain
// data that the window layer shows as the window's menu bar; the shell
// changes it through these calls and a test reads it back.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/window.h"

namespace korvel {

enum MenuFlag : unsigned {
  kMfByCommand = 0x0000,
  kMfEnabled = 0x0000,
  kMfString = 0x0000,
  kMfUnchecked = 0x0000,
  kMfGrayed = 0x0001,
  kMfDisabled = 0x0002,
  kMfBitmap = 0x0004,
  kMfChecked = 0x0008,
  kMfPopup = 0x0010,
  kMfMenuBarBreak = 0x0020,
  kMfByPosition = 0x0400,
  kMfSeparator = 0x0800,
};
// GetMenuState's answer for an item that does not exist.
inline constexpr unsigned kMenuStateMissing = 0xFFFFFFFFu;

MenuHandle CreateMenu();
MenuHandle CreatePopupMenu();
// Frees a menu that no window owns, with its drop-downs.
void DestroyMenu(MenuHandle menu);

// Builds a menu from its resource text: one item a line, nesting by two
// blanks of indent per level.
//   POPUP "text"          a drop-down; its items follow, indented
//   MENUITEM "text", id   a command
//   SEPARATOR
// Blank lines and lines starting with "//" are skipped.  Gives none and a
// reason when a line cannot be read.
MenuHandle LoadMenuFromText(std::string_view text, std::string* error);

int GetMenuItemCount(MenuHandle menu);
// The command id at a position; -1 for a drop-down, 0 for a separator or a
// position that does not exist.
int GetMenuItemId(MenuHandle menu, int position);
MenuHandle GetSubMenu(MenuHandle menu, int position);
// Flags (kMfGrayed, kMfChecked, kMfPopup, kMfSeparator ...) of an item
// found by command (searching drop-downs too) or by position.
unsigned GetMenuState(MenuHandle menu, unsigned item, unsigned by);
std::string GetMenuText(MenuHandle menu, unsigned item, unsigned by);
// Each returns the previous state of the item's flag bits, or -1 when the
// item does not exist.
int EnableMenuItem(MenuHandle menu, unsigned item, unsigned flags);
int CheckMenuItem(MenuHandle menu, unsigned item, unsigned flags);
// Replaces an item's text, keeping its id, drop-down and states.
bool SetMenuText(MenuHandle menu, unsigned item, unsigned by, const char* text);
// Inserts before position (at the end when position is -1 or past it).
// With kMfPopup, id is a menu made by CreatePopupMenu.
bool InsertMenuItem(MenuHandle menu, int position, unsigned flags, std::uintptr_t id,
                    const char* text);
bool AppendMenu(MenuHandle menu, unsigned flags, std::uintptr_t id, const char* text);

// The window's menu bar, and its refresh after changes by position.
MenuHandle GetMenu(WindowHandle window);
void DrawMenuBar(WindowHandle window);
// The items the window's bar shows now: none until the window was first
// shown where it can be seen (a window nobody sees never lays out menus).
int MenuBarShownItems(WindowHandle window);

// Called by the window layer to learn when the menus changed.
void SetMenuChangeListener(void (*listener)());

// One row of a menu for the window layer.
struct MenuItemView {
  int id = 0;  // -1 drop-down, 0 separator
  std::string text;
  unsigned flags = 0;
  MenuHandle sub = nullptr;
};
std::vector<MenuItemView> MenuItems(MenuHandle menu);

// --- Accelerators -------------------------------------------------------------

enum AcceleratorFlag : unsigned {
  kFVirtKey = 0x01,
  kFShift = 0x04,
  kFControl = 0x08,
  kFAlt = 0x10,
};

struct Accelerator {
  unsigned flags = 0;  // without kFVirtKey the key is a character code
  int key = 0;
  int command = 0;
};

struct AcceleratorTable {
  std::vector<Accelerator> entries;
};

// Reads a table from its resource text, one entry a line:
//   <key>, <command>[, VIRTKEY][, SHIFT][, CONTROL][, ALT]
// where key is a number (a character code, or a virtual-key code with
// VIRTKEY) or a character in double quotes.  False and a reason when a line
// cannot be read.
bool LoadAcceleratorsFromText(std::string_view text, AcceleratorTable* out, std::string* error);

// A key message (WM_KEYDOWN or WM_SYSKEYDOWN with its virtual key) or a
// character message (WM_CHAR or WM_SYSCHAR) the table maps; the command id
// or 0.  shift and control are the key states at the time.
int TranslateAcceleratorKey(const AcceleratorTable& table, unsigned message, int code, bool shift,
                            bool control, bool alt);

}  // namespace korvel
