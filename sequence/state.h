// The shared state of the title sequence and its credits table type.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/numbers.h"

namespace title1 {

struct Point {
    Single x = 0;
    Single y = 0;
};

// The program's only block buffer: 1501 elements of 4 bytes (indices 0 to 1500).
using SpriteBuffer = std::array<std::uint32_t, 1501>;

// The values the phases hand on to one another; all zero at the start.
struct SequenceState {
    Single loopsPerSecond = 0;
    Point titleOrigin;
    Single glyphAdvance = 0;
    Single penX = 0;
    SpriteBuffer spriteBuffer{};
};

// One row of the credits table, and the argument list of riseCaption.
struct CreditLine {
    Single x;
    Single y;     // baseline row: nothing of the line is shown at or below it
    Single rise;  // one-row steps the line climbs
    Single attr;
    Single red;
    Single green;
    std::int16_t blue;
    std::string_view text;  // code page 866
};

}  // namespace title1
