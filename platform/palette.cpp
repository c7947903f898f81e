#include "platform/palette.h"

namespace title1 {
namespace {

constexpr std::array<Rgb666, 16> colours = {{
    {0, 0, 0},
    {0, 0, 42},
    {0, 42, 0},
    {0, 42, 42},
    {42, 0, 0},
    {42, 0, 42},
    {42, 21, 0},
    {42, 42, 42},
    {21, 21, 21},
    {21, 21, 63},
    {21, 63, 21},
    {21, 63, 63},
    {63, 21, 21},
    {63, 21, 63},
    {63, 63, 21},
    {63, 63, 63},
}};

constexpr std::array<std::uint8_t, 16> greys = {0,  5,  8,  11, 14, 17, 20, 24,
                                                28, 32, 36, 40, 45, 50, 56, 63};

// Each hue circle walks from blue through magenta, red, yellow, green and cyan back towards
// blue, moving one component at a time along a five-level ramp from its low to its high level.
// Ramps per intensity (high, medium, low), each at full, medium and low saturation.
constexpr std::array<std::array<std::array<std::uint8_t, 5>, 3>, 3> ramps = {{
    {{{0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63}}},
    {{{0, 7, 14, 21, 28}, {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28}}},
    {{{0, 4, 8, 12, 16}, {8, 10, 12, 14, 16}, {11, 12, 13, 15, 16}}},
}};

// The 24 hues of one circle: which component moves in each sixth, and in which direction.
void fillCircle(Rgb666* out, const std::array<std::uint8_t, 5>& ramp) {
    // Ramp positions of red, green and blue; the circle starts at blue.
    int level[3] = {0, 0, 4};
    struct Move {
        int component;
        int direction;
    };
    constexpr Move moves[6] = {{0, +1}, {2, -1}, {1, +1}, {0, -1}, {2, +1}, {1, -1}};
    int n = 0;
    for (const Move& move : moves) {
        for (int step = 0; step < 4; ++step) {
            out[n++] = {ramp[level[0]], ramp[level[1]], ramp[level[2]]};
            level[move.component] += move.direction;
        }
    }
}

Palette buildDefault() {
    Palette p{};
    for (int i = 0; i < 16; ++i) p[i] = colours[i];
    for (int i = 0; i < 16; ++i) p[16 + i] = {greys[i], greys[i], greys[i]};
    int base = 32;
    for (const auto& intensity : ramps) {
        for (const auto& ramp : intensity) {
            fillCircle(&p[base], ramp);
            base += 24;
        }
    }
    // 248-255 stay black.
    return p;
}

}  // namespace

const Palette& defaultPalette() {
    static const Palette palette = buildDefault();
    return palette;
}

}  // namespace title1
