/*
 * Finds a text by its number in the embedded "strings" table, whose lines hold an id, a tab and
 * the value. The table is scanned from the top on each call and the first match wins; a missing
 * table or id gives an empty string.
 */
#include <charconv>

#include "app/shell/embedded_resources.h"

namespace korvel {

std::string LoadResourceString(int id, int limit) {
  const EmbeddedResource* table = FindEmbeddedResource("strings");
  if (!table || limit <= 0) return {};
  std::string_view text = table->Text();
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos || line.substr(0, 2) == "//") continue;
    int lineId = 0;
    auto [p, ec] = std::from_chars(line.data(), line.data() + tab, lineId);
    // The whole field before the tab must be the number, so "12a" or an id with a leading space is
    // skipped.
    if (ec != std::errc() || p != line.data() + tab || lineId != id) continue;
    std::string_view value = line.substr(tab + 1);
    if (!value.empty() && value.back() == '\r') value.remove_suffix(1);
    // limit counts a closing zero, as for a C buffer, so at most limit - 1 bytes remain. With
    // limit 6 the six bytes of "初期" start at keep 5, step back over two UTF-8 continuation bytes
    // to 3, and "初" is returned.
    std::size_t keep = std::min(value.size(), static_cast<std::size_t>(limit - 1));
    // Never cut a character in two.
    while (keep > 0 && keep < value.size() &&
           (static_cast<unsigned char>(value[keep]) & 0xC0) == 0x80)
      --keep;
    return std::string(value.substr(0, keep));
  }
  return {};
}

}  // namespace korvel
