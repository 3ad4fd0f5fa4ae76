/*
 * Keeps menus as plain trees in memory and reads menus and accelerator tables from text. Menus are
 * built by LoadMenuFromText or item by item through InsertMenuItem, and the functions that read or
 * change one item reach it through Find, by position or by command id. Changes to an item and
 * insertions are reported to one global listener, which learns only that something changed and not
 * what. Accelerator tables are separate from the trees: TranslateAcceleratorKey merely turns a key
 * message into a command id.
 */
#include "platform/ui/menu.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <memory>

namespace korvel {

// A menu owns its items, and a drop-down item owns its submenu, so deleting a menu deletes the
// whole tree below it. Items lie by value in the vector: a pointer to an Item may go stale at the
// next insertion, while a pointer to a submenu stays good because it is a heap object of its own.
struct MenuTag {
  struct Item {
    int id = 0;
    std::string text;
    unsigned flags = 0;
    std::unique_ptr<MenuTag> sub;
  };
  std::vector<Item> items;
};

namespace {

void (*gMenuListener)() = nullptr;

void Changed() {
  if (gMenuListener) gMenuListener();
}

constexpr unsigned kStateBits = kMfGrayed | kMfDisabled | kMfChecked;

// Searches depth first in item order, so the first of several items with the same id wins.
// Drop-downs are searched but never returned themselves, and separators are passed over.
MenuTag::Item* FindByCommand(MenuTag* menu, unsigned id) {
  for (auto& item : menu->items) {
    if (item.sub) {
      if (MenuTag::Item* found = FindByCommand(item.sub.get(), id)) return found;
    } else if (!(item.flags & kMfSeparator) && static_cast<unsigned>(item.id) == id) {
      return &item;
    }
  }
  return nullptr;
}

// With kMfByPosition, item is an index into this menu alone; otherwise it is a command id sought
// in the submenus too. Callers may pass a flags word that also holds state bits, as only the
// position bit is read here.
MenuTag::Item* Find(MenuHandle menu, unsigned item, unsigned by) {
  if (!menu) return nullptr;
  if (by & kMfByPosition) {
    if (item >= menu->items.size()) return nullptr;
    return &menu->items[item];
  }
  return FindByCommand(menu, item);
}

// Carriage returns count as blanks, which lets both text readers accept CRLF line ends.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// A quoted text at the start of s; "" inside stands for one quote.  rest
// receives what follows the closing quote.
bool TakeQuoted(std::string_view s, std::string* text, std::string_view* rest) {
  // For "A""B", 5 the text becomes A"B and rest becomes the comma and the 5. If no closing quote
  // is found it returns false, with text partly filled and rest untouched.
  if (s.empty() || s.front() != '"') return false;
  text->clear();
  std::size_t i = 1;
  while (i < s.size()) {
    if (s[i] == '"') {
      if (i + 1 < s.size() && s[i + 1] == '"') {
        *text += '"';
        i += 2;
        continue;
      }
      *rest = s.substr(i + 1);
      return true;
    }
    *text += s[i++];
  }
  return false;
}

bool TakeInt(std::string_view s, int* out) {
  s = Trim(s);
  if (s.empty()) return false;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), *out);
  return ec == std::errc() && p == s.data() + s.size();
}

// The word must end at a blank or at the end of the text, so POPUPS is not taken for POPUP.
bool StartsWithWord(std::string_view s, std::string_view word) {
  return s.size() >= word.size() && s.substr(0, word.size()) == word &&
         (s.size() == word.size() || s[word.size()] == ' ' || s[word.size()] == '\t');
}

}  // namespace

MenuHandle CreateMenu() {
  return new MenuTag;
}

MenuHandle CreatePopupMenu() {
  return new MenuTag;
}

// Frees the submenus as well. A menu that was inserted into another belongs to that one and must
// not be destroyed on its own. Null is allowed.
void DestroyMenu(MenuHandle menu) {
  delete menu;
}

// Reads one item per line, with two spaces of indent for each level. The unique_ptr frees the
// half-built tree on any failure; on success the caller owns the result and ends it with
// DestroyMenu.
MenuHandle LoadMenuFromText(std::string_view text, std::string* error) {
  auto root = std::make_unique<MenuTag>();
  // The menus open at each indent level; level 0 is the bar.
  std::vector<MenuTag*> open{root.get()};
  int lineNo = 0;
  auto fail = [&](const std::string& why) -> MenuHandle {
    if (error) *error = "line " + std::to_string(lineNo) + ": " + why;
    return nullptr;
  };
  while (!text.empty()) {
    ++lineNo;
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    std::size_t indent = 0;
    while (indent < line.size() && line[indent] == ' ') ++indent;
    std::string_view body = Trim(line);
    if (body.empty() || body.substr(0, 2) == "//") continue;
    if (indent % 2 != 0) return fail("indent is not a multiple of two");
    std::size_t level = indent / 2;
    // A POPUP on level 0 makes open two entries long, so the next line may be on level 0 or 1.
    // Four spaces there would mean level 2, which no menu has opened.
    if (level >= open.size()) return fail("item outside a drop-down");
    // Coming back to a shallower level closes the deeper menus, so open.back() is the menu this
    // line belongs to.
    open.resize(level + 1);
    MenuTag* into = open.back();
    MenuTag::Item item;
    if (body == "SEPARATOR") {
      item.flags = kMfSeparator;
      into->items.push_back(std::move(item));
    } else if (StartsWithWord(body, "POPUP")) {
      std::string_view rest;
      if (!TakeQuoted(Trim(body.substr(5)), &item.text, &rest) || !Trim(rest).empty())
        return fail("POPUP needs one quoted text");
      item.id = -1;
      item.flags = kMfPopup;
      item.sub = std::make_unique<MenuTag>();
      // Taken before the item is moved away. The submenu keeps its address when the item moves or
      // the vector grows, so the pointers in open remain valid.
      MenuTag* sub = item.sub.get();
      into->items.push_back(std::move(item));
      open.push_back(sub);
    } else if (StartsWithWord(body, "MENUITEM")) {
      std::string_view rest;
      if (!TakeQuoted(Trim(body.substr(8)), &item.text, &rest))
        return fail("MENUITEM needs a quoted text");
      rest = Trim(rest);
      // Ids start at 1 because GetMenuItemId answers 0 for a separator or a missing item and -1
      // for a drop-down.
      if (rest.empty() || rest.front() != ',' || !TakeInt(rest.substr(1), &item.id) || item.id <= 0)
        return fail("MENUITEM needs a positive command id after its text");
      into->items.push_back(std::move(item));
    } else {
      return fail("unknown line");
    }
  }
  return root.release();
}

int GetMenuItemCount(MenuHandle menu) {
  return menu ? static_cast<int>(menu->items.size()) : -1;
}

int GetMenuItemId(MenuHandle menu, int position) {
  // A negative position turns into a huge unsigned index, which Find rejects as out of range.
  MenuTag::Item* item = Find(menu, static_cast<unsigned>(position), kMfByPosition);
  if (!item || position < 0) return 0;
  if (item->sub) return -1;
  if (item->flags & kMfSeparator) return 0;
  return item->id;
}

MenuHandle GetSubMenu(MenuHandle menu, int position) {
  if (position < 0) return nullptr;
  MenuTag::Item* item = Find(menu, static_cast<unsigned>(position), kMfByPosition);
  return item ? item->sub.get() : nullptr;
}

unsigned GetMenuState(MenuHandle menu, unsigned item, unsigned by) {
  MenuTag::Item* found = Find(menu, item, by);
  if (!found) return kMenuStateMissing;
  return found->flags;
}

std::string GetMenuText(MenuHandle menu, unsigned item, unsigned by) {
  MenuTag::Item* found = Find(menu, item, by);
  return found ? found->text : std::string();
}

// flags says both how to find the item and its new state; with neither kMfGrayed nor kMfDisabled
// set the item is enabled. Returns the previous state of those two bits, or -1 when there is no
// such item.
int EnableMenuItem(MenuHandle menu, unsigned item, unsigned flags) {
  MenuTag::Item* found = Find(menu, item, flags);
  if (!found) return -1;
  int previous = static_cast<int>(found->flags & (kMfGrayed | kMfDisabled));
  found->flags = (found->flags & ~(kMfGrayed | kMfDisabled)) | (flags & (kMfGrayed | kMfDisabled));
  // The listener is called only on a real change, so setting the same state again costs no update.
  if (static_cast<unsigned>(previous) != (found->flags & (kMfGrayed | kMfDisabled))) Changed();
  return previous;
}

int CheckMenuItem(MenuHandle menu, unsigned item, unsigned flags) {
  MenuTag::Item* found = Find(menu, item, flags);
  if (!found) return -1;
  int previous = static_cast<int>(found->flags & kMfChecked);
  found->flags = (found->flags & ~kMfChecked) | (flags & kMfChecked);
  if (static_cast<unsigned>(previous) != (found->flags & kMfChecked)) Changed();
  return previous;
}

bool SetMenuText(MenuHandle menu, unsigned item, unsigned by, const char* text) {
  MenuTag::Item* found = Find(menu, item, by);
  if (!found || (found->flags & kMfSeparator)) return false;
  found->text = text ? text : "";
  Changed();
  return true;
}

// For a drop-down, id is not a number but the submenu's handle, and on success this menu takes
// ownership of it. When the call returns false, nothing was taken and the caller still owns the
// submenu.
bool InsertMenuItem(MenuHandle menu, int position, unsigned flags, std::uintptr_t id,
                    const char* text) {
  if (!menu) return false;
  MenuTag::Item item;
  // Keeps state and kind bits only; other bits in the caller's flags are not stored.
  item.flags = flags & (kStateBits | kMfSeparator | kMfPopup | kMfMenuBarBreak | kMfBitmap);
  if (flags & kMfPopup) {
    auto* sub = reinterpret_cast<MenuTag*>(id);
    if (!sub) return false;
    item.id = -1;
    item.sub.reset(sub);
  } else if (!(flags & kMfSeparator)) {
    item.id = static_cast<int>(id);
  }
  item.text = text ? text : "";
  // A negative position, or one past the end, appends.
  std::size_t at = position < 0 ? menu->items.size()
                                : std::min(static_cast<std::size_t>(position), menu->items.size());
  menu->items.insert(menu->items.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
  Changed();
  return true;
}

bool AppendMenu(MenuHandle menu, unsigned flags, std::uintptr_t id, const char* text) {
  return InsertMenuItem(menu, -1, flags, id, text);
}

void SetMenuChangeListener(void (*listener)()) {
  gMenuListener = listener;
}

// Gives an empty list for a null menu. The submenu handles in the views are still owned by the
// menu, so they must not be destroyed by the caller.
std::vector<MenuItemView> MenuItems(MenuHandle menu) {
  std::vector<MenuItemView> out;
  if (!menu) return out;
  for (const auto& item : menu->items)
    out.push_back({item.sub ? -1 : item.id, item.text, item.flags, item.sub.get()});
  return out;
}

// A line is a key, a command id and then options, such as "A", 5, ALT or 65, 5, VIRTKEY, CONTROL.
// *out is replaced only when the whole text was read, and a null out merely checks the text.
bool LoadAcceleratorsFromText(std::string_view text, AcceleratorTable* out, std::string* error) {
  AcceleratorTable table;
  int lineNo = 0;
  while (!text.empty()) {
    ++lineNo;
    std::size_t end = text.find('\n');
    std::string_view line = Trim(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.empty() || line.substr(0, 2) == "//") continue;
    auto fail = [&](const char* why) {
      if (error) *error = "line " + std::to_string(lineNo) + ": " + why;
      return false;
    };
    Accelerator a;
    std::string_view rest;
    if (line.front() == '"') {
      std::string ch;
      if (!TakeQuoted(line, &ch, &rest) || ch.size() != 1) return fail("key must be one character");
      // The cast keeps bytes above 127 positive, where a signed char would give a negative key.
      a.key = static_cast<unsigned char>(ch[0]);
    } else {
      std::size_t comma = line.find(',');
      if (!TakeInt(line.substr(0, comma), &a.key)) return fail("key must be a number");
      // rest keeps its leading comma, since the loop below expects one before each field. After
      // either form of key, ", 5, SHIFT" yields the fields 5 and SHIFT.
      rest = comma == std::string_view::npos ? std::string_view() : line.substr(comma);
    }
    std::vector<std::string_view> fields;
    while (!rest.empty()) {
      rest = Trim(rest);
      if (rest.empty()) break;
      if (rest.front() != ',') return fail("fields are separated by commas");
      rest.remove_prefix(1);
      std::size_t comma = rest.find(',');
      fields.push_back(Trim(rest.substr(0, comma)));
      rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma);
    }
    if (fields.empty() || !TakeInt(fields[0], &a.command) || a.command <= 0)
      return fail("a command id must follow the key");
    for (std::size_t i = 1; i < fields.size(); ++i) {
      if (fields[i] == "VIRTKEY")
        a.flags |= kFVirtKey;
      else if (fields[i] == "SHIFT")
        a.flags |= kFShift;
      else if (fields[i] == "CONTROL")
        a.flags |= kFControl;
      else if (fields[i] == "ALT")
        a.flags |= kFAlt;
      else
        return fail("unknown option");
    }
    table.entries.push_back(a);
  }
  if (out) *out = std::move(table);
  return true;
}

// Returns the command of the first matching entry, so table order decides between duplicates, or 0
// when none matches.
int TranslateAcceleratorKey(const AcceleratorTable& table, unsigned message, int code, bool shift,
                            bool control, bool alt) {
  bool keyMessage = message == kWmKeyDown || message == kWmSysKeyDown;
  bool charMessage = message == kWmChar || message == kWmSysChar;
  if (!keyMessage && !charMessage) return 0;
  for (const Accelerator& a : table.entries) {
    bool virt = (a.flags & kFVirtKey) != 0;
    // VIRTKEY entries answer only key messages and the others only character messages, so a code
    // is never compared with the wrong kind of entry.
    if (virt != keyMessage || a.key != code) continue;
    // Modifiers must match exactly: an entry without ALT does not fire while Alt is held.
    if (((a.flags & kFAlt) != 0) != alt) continue;
    // A character already carries Shift; Control turns letters into control
    // codes, so only Alt is compared for characters.
    if (virt && (((a.flags & kFShift) != 0) != shift || ((a.flags & kFControl) != 0) != control))
      continue;
    return a.command;
  }
  return 0;
}

}  // namespace korvel
