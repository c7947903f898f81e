// Any bytes as a compiled terminfo entry: refused, or read without a step past their end (the
// sanitizers watch), and what is read holds together: no name or string longer than the bytes
// it came from, no number that says "absent" given as a value.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "hosts/terminal/detect/terminfo_entry.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const auto entry = title1::parseTerminfo(std::span(bytes, size));
    if (!entry) return 0;
    require(entry->names().size() <= size);
    for (const char* name : {"am", "xenl", "bce", "RGB", "Tc", "AX", "XT"}) (void)entry->flag(name);
    for (const char* name : {"colors", "U8", "RGB"})
        if (const auto number = entry->number(name)) require(*number >= 0);
    for (const char* name :
         {"civis", "cnorm", "smcup", "rmcup", "smam", "rmam", "setaf", "Ss", "RGB"})
        if (const auto text = entry->string(name)) require(text->size() < size);
    return 0;
}
