// Emulated time. One clock runs the whole virtual PC; it never looks at the host's clock.
//
// The unit is 1/65536 ns so that a pass cost chosen to make the calibration count an exact
// number of passes (up to a million per second) can be represented exactly enough; traces and
// summaries report whole nanoseconds. A 64-bit count covers about 39 hours of emulated time.
#pragma once

#include <cstdint>

namespace title1 {

using EmuTime = std::int64_t;

constexpr EmuTime unitsPerNs = 65536;
constexpr EmuTime nanoseconds(std::int64_t ns) {
    return ns * unitsPerNs;
}
constexpr EmuTime microseconds(std::int64_t us) {
    return nanoseconds(us * 1000);
}
constexpr EmuTime milliseconds(std::int64_t ms) {
    return microseconds(ms * 1000);
}
constexpr EmuTime seconds(std::int64_t s) {
    return milliseconds(s * 1000);
}

// Whole nanoseconds since the start, rounded down.
constexpr std::int64_t toWholeNs(EmuTime t) {
    return t / unitsPerNs;
}
constexpr double toSeconds(EmuTime t) {
    return static_cast<double>(t) / 65536.0e9;
}

}  // namespace title1
