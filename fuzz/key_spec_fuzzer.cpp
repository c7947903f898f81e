// The --key argument and its seconds: any text either gives a key press at a time within
// the allowed range, or is refused with std::invalid_argument. A time that parses must parse
// the same when written back as whole nanoseconds.
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

#include "record/keys/key_spec.h"

namespace {

std::string asDecimal(std::int64_t ns) {
    std::string fraction = std::to_string(ns % 1'000'000'000);
    fraction.insert(0, 9 - fraction.size(), '0');
    return std::to_string(ns / 1'000'000'000) + "." + fraction;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(bytes), size);
    if (const auto at = title1::parseSeconds(text)) {
        if (*at < 0 || *at > title1::seconds(100'000) || *at % title1::unitsPerNs != 0)
            std::abort();
        if (title1::parseSeconds(asDecimal(title1::toWholeNs(*at))) != at) std::abort();
    }
    try {
        const title1::ScriptedKey key = title1::parseKeySpec(text);
        if (key.at < 0 || key.at > title1::seconds(100'000)) std::abort();
    } catch (const std::invalid_argument&) {}
    return 0;
}
