#pragma once

#include <string>

namespace zelbus {

// The three primitives of binding a shared library at run time by file name.
using LibraryHandle = void*;

// Loads the library when the slot is empty; true when the slot holds one afterwards. On failure
// `reason` gets the loader's own text (missing file, wrong architecture, unresolved name…).
bool LoadLibraryOnce(LibraryHandle& slot, const std::string& fileName, std::string& reason);
// Frees the library the slot holds, if any, and empties the slot.
void ReleaseLibrary(LibraryHandle& slot);
// The address of an exported name, or nullptr (also for an empty handle); `ok` becomes false
// when the name is missing and never becomes true again.
void* LookupSymbol(LibraryHandle library, const char* name, bool& ok);
// The file a loaded library came from, with its folder (the loader's search resolved a bare
// name); empty for an empty handle.
std::string LoadedFile(LibraryHandle library);

}  // namespace zelbus
