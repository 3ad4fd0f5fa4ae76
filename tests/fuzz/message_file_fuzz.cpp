// korvel.mes put over the program's own menu bar: every text it gives a menu
// item or the command menu fits its place and ends on a whole character.
#include <cstdint>
#include <string>
#include <string_view>

#include "app/shell/embedded_resources.h"
#include "app/shell/message_file.h"
#include "fuzz/fuzz_support.h"
#include "platform/ui/menu.h"
#include "settings/services/shell_services.h"

using namespace korvel;

namespace {

// Every character whole: a lead byte followed by just its continuation bytes.
bool ValidUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const std::size_t n = c < 0x80                 ? 1
                          : c >= 0xF0 && c <= 0xF4 ? 4
                          : c >= 0xE0              ? 3
                          : c >= 0xC2 && c < 0xE0  ? 2
                                                   : 0;
    if (n == 0 || i + n > text.size()) return false;
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

bool gInputValid = false;

// No line end inside, at most limit bytes, and from a file of whole
// characters no character cut short.
bool WholeText(const std::string& text, std::size_t limit) {
  if (text.size() > limit) return false;
  if (text.find_first_of("\r\n") != std::string::npos) return false;
  return !gInputValid || ValidUtf8(text);
}

void CheckMenu(MenuHandle menu) {
  for (const MenuItemView& item : MenuItems(menu)) {
    fuzz::Require(WholeText(item.text, kMessageLineLimit), "a menu text fits and is whole");
    if (item.sub) CheckMenu(item.sub);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Folder();
  ResetMessageFile();
  gShellShared.englishUi = 0;
  fuzz::WriteFile(kMessageFileName, data, size);
  gInputValid = ValidUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
  OpenMessageFile(fuzz::Folder());
  fuzz::Require(gShellShared.englishUi == 1, "the file found turns the interface English");
  const EmbeddedResource* r = FindEmbeddedResource("menu109");
  fuzz::Require(r != nullptr, "the menu is compiled in");
  std::string error;
  MenuHandle menu = LoadMenuFromText(r->Text(), &error);
  fuzz::Require(menu != nullptr, "the compiled-in menu reads");
  LocalizeMenusFromMessageFile(menu);
  CheckMenu(menu);
  fuzz::Require(WholeText(gCommandMenuLabels.slots[0], 8), "the title fits its slot");
  for (int slot = 1; slot < kCommandMenuLabelCount; ++slot) {
    const std::string& label = gCommandMenuLabels.slots[slot];
    fuzz::Require(label.size() >= 4 && WholeText(label.substr(0, 4), 4),
                  "a button name is four bytes of whole characters");
  }
  DestroyMenu(menu);
  ResetMessageFile();
  return 0;
}
