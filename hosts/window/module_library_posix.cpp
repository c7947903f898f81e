/*
 * Locates the running program through /proc and wraps dlopen and dlsym for loading the module.
 */
#include <dlfcn.h>

#include <system_error>

#include "hosts/window/module_library.h"

namespace title1 {

std::optional<std::filesystem::path> programFile() {
    std::error_code error;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return std::nullopt;
    return program;
}

void* loadLibrary(const std::filesystem::path& path, std::string& why) {
    // RTLD_NOW makes an unresolved function fail here, with a reason, rather than at its first
    // call; RTLD_LOCAL keeps the module's symbols from later libraries.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = ::dlerror();
        why = reason != nullptr ? reason : path.string();
    }
    return handle;
}

void* librarySymbol(void* library, const char* name) {
    return ::dlsym(library, name);
}

}  // namespace title1
