// Plug-in libraries: loaded only from a path given in full, never found through
// the library search path or the current folder, so that a library of the
// same name lying in a working or downloaded folder never runs.
#pragma once

#include <string_view>

namespace korvel {

struct LibraryTag;
using LibraryHandle = LibraryTag*;

// Loads the library at an absolute path with every symbol bound at once and
// kept out of the global namespace.  Gives none when the path is not absolute
// or the library cannot be loaded.
LibraryHandle LoadDynamicLibrary(std::string_view absolutePath);

// The address of an exported symbol, or none.
void* FindLibrarySymbol(LibraryHandle library, const char* name);

// Releases a library loaded by LoadDynamicLibrary; none is ignored.
void UnloadDynamicLibrary(LibraryHandle library);

}  // namespace korvel
