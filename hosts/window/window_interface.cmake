# Run by the build (cmake -P): writes OUT, a header naming the window module's interface, from
# the preprocessed boundary header (BOUNDARY, every type that crosses, the standard library's
# included) and the compiler that built both sides (COMPILER). Two builds whose boundary could
# differ in layout get different names; OUT is only rewritten when its name changes.
file(READ "${BOUNDARY}" text)
string(SHA256 hash "${COMPILER}\n${text}")
string(SUBSTRING "${hash}" 0 16 interface)
set(content "// Made by the build from what crosses the window module's boundary: do not edit.
#pragma once

namespace title1 {

// The window module's interface: the same on both sides only when they agree on every type and
// call that crosses.
#define TITLE1_WINDOW_MODULE_INTERFACE \"title1-window-interface ${interface}\"
constexpr char windowModuleInterface[] = TITLE1_WINDOW_MODULE_INTERFACE;

}  // namespace title1
")
set(old "")
if(EXISTS "${OUT}")
    file(READ "${OUT}" old)
endif()
if(NOT old STREQUAL content)
    file(WRITE "${OUT}" "${content}")
endif()
