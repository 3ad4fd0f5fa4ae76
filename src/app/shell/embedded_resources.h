// The resources compiled into the program: menu 109, accelerator table 109,
// the string table and the icon (resources/ in the source tree).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace korvel {

struct EmbeddedResource {
  const char* name;
  const unsigned char* data;
  std::size_t size;
  std::string_view Text() const { return {reinterpret_cast<const char*>(data), size}; }
};

// "menu109", "accel109", "strings", "icon107"; none for another name.
const EmbeddedResource* FindEmbeddedResource(std::string_view name);

// A string of the string table ("" when the id has none), cut to at most
// limit - 1 bytes as a buffer of limit bytes holds it.
std::string LoadResourceString(int id, int limit);

}  // namespace korvel
