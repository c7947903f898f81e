// The system's side of loading the window module: where the program itself is, and loading a
// shared library and finding its entry points (dlopen on POSIX, LoadLibrary on Windows).
// module_library_posix.cpp and module_library_windows.cpp implement it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace title1 {

// The running program's own file, as the system knows it (not as it was started).
std::optional<std::filesystem::path> programFile();

// Loads the library at `path` (a full path: nothing is searched for) for the life of the
// process; nullptr with the system's reason in `why`.
void* loadLibrary(const std::filesystem::path& path, std::string& why);

// The exported function `name` of a loaded library, or nullptr.
void* librarySymbol(void* library, const char* name);

}  // namespace title1
