// Hardware timing of the virtual PC, as instants on the emulated clock.
//
// System timer: the PIT's channel 0 divides 1,193,182 Hz by 65,536, so it ticks at 18.2065 Hz;
// tick k (k >= 1) falls at k * 65,536 / 1,193,182 s after power-on.
// Scan-out: mode 13h is 320x200 double-scanned on the 400-line VGA timing: 800 dots per line at
// 25.175 MHz (31.778 us), 449 lines per frame (70.086 Hz). Row r is on lines 2r and 2r + 1;
// the vertical blank starts after line 400, when the frame is complete.
#pragma once

#include <cstdint>

#include "platform/emu_time.h"

namespace title1 {

constexpr std::int64_t pitInputHz = 1'193'182;
constexpr std::int64_t pitDivisor = 65'536;
constexpr std::int64_t dotClockHz = 25'175'000;
constexpr std::int64_t dotsPerLine = 800;
constexpr std::int64_t linesPerFrame = 449;
constexpr std::int64_t visibleLines = 400;
constexpr int screenWidth = 320;
constexpr int screenHeight = 200;

// q * k + (r * k) / d, exact for any k whose result fits: the instant of the k-th event of a
// period of num/den units.
constexpr EmuTime scaledInstant(std::int64_t k, std::int64_t num, std::int64_t den) {
    return k * (num / den) + (k * (num % den)) / den;
}

// Instant of the k-th timer tick after power-on.
constexpr EmuTime tickInstant(std::int64_t k) {
    return scaledInstant(k, pitDivisor * 1'000'000'000 * unitsPerNs, pitInputHz);
}

// Index of the last tick at or before t.
constexpr std::int64_t lastTickAtOrBefore(EmuTime t) {
    std::int64_t k = t / tickInstant(1);
    while (tickInstant(k + 1) <= t) ++k;
    while (k > 0 && tickInstant(k) > t) --k;
    return k;
}

// Scan lines are counted from power-on; frame f starts with line 449 f.
constexpr EmuTime lineInstant(std::int64_t line) {
    constexpr std::int64_t gcd = 25'000;  // keeps the numerator within 64 bits
    return scaledInstant(line, dotsPerLine * 1'000'000'000 / gcd * unitsPerNs, dotClockHz / gcd);
}

constexpr EmuTime rowScanInstant(std::int64_t frame, int row) {
    return lineInstant(frame * linesPerFrame + 2 * row);
}
constexpr EmuTime frameCompleteInstant(std::int64_t frame) {
    return lineInstant(frame * linesPerFrame + visibleLines);
}

}  // namespace title1
