#include "platform/dynamic_library.h"

#include <dlfcn.h>

#include <string>

namespace korvel {

LibraryHandle LoadDynamicLibrary(std::string_view absolutePath) {
  // A name without a leading "/" would make the loader search its path list
  // (and "./" the current folder): only full paths are accepted.
  if (absolutePath.empty() || absolutePath.front() != '/') return nullptr;
  std::string path(absolutePath);
  if (path.find('\0') != std::string::npos) return nullptr;
  return static_cast<LibraryHandle>(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL));
}

void* FindLibrarySymbol(LibraryHandle library, const char* name) {
  if (!library || !name) return nullptr;
  return dlsym(library, name);
}

void UnloadDynamicLibrary(LibraryHandle library) {
  if (library) dlclose(library);
}

}  // namespace korvel
