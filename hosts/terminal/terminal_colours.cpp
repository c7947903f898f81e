/*
 * Maps 24-bit colours to what a terminal of a given colour depth can show and writes them as
 * escape sequence parameters. A colour goes through terminalColour first, and its result, either
 * RGB or a palette index, goes to appendColourParameters with the same depth. The palette search
 * compares the best cube colour with the best grey.
 */
#include "hosts/terminal/terminal_colours.h"

#include <array>
#include <string_view>

namespace title1 {
namespace {

// Levels of the six steps of the 256-colour cube.
constexpr std::array<int, 6> cubeLevels{0, 95, 135, 175, 215, 255};

// The steps are uneven, so each is tried. A tie keeps the lower step: 115 is 20 away from both 95
// and 135 and gives step 1.
int nearestCubeStep(int value) {
    int best = 0;
    for (int step = 1; step < 6; ++step) {
        const int distance = value - cubeLevels[step];
        const int bestDistance = value - cubeLevels[best];
        if (distance * distance < bestDistance * bestDistance) best = step;
    }
    return best;
}

int squaredDistance(std::uint32_t a, std::uint32_t b) {
    int sum = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        sum += d * d;
    }
    return sum;
}

// Digits come out lowest first and are appended in reverse; the do loop makes 0 print as "0". The
// buffer limits values to four digits.
void appendNumber(std::string& out, unsigned value) {
    char digits[4];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0) out += digits[--count];
}

}  // namespace

ColourDepth colourDepthFor(const char* colorterm) {
    if (colorterm == nullptr) return ColourDepth::palette256;
    const std::string_view value(colorterm);
    return value == "truecolor" || value == "24bit" ? ColourDepth::trueColour
                                                    : ColourDepth::palette256;
}

// Takes indices from 16 up, which are all nearestPaletteIndex produces. Index 214 is 198 in the
// cube, steps 5, 3 and 0, so 0xFFAF00.
std::uint32_t paletteIndexRgb(std::uint8_t index) {
    if (index >= 232) {
        const std::uint32_t grey = 8 + 10 * (index - 232u);
        return grey << 16 | grey << 8 | grey;
    }
    const int cube = index - 16;
    const auto level = [](int step) { return static_cast<std::uint32_t>(cubeLevels[step]); };
    return level(cube / 36) << 16 | level(cube / 6 % 6) << 8 | level(cube % 6);
}

std::uint8_t nearestPaletteIndex(std::uint32_t rgb) {
    const int red = (rgb >> 16) & 0xFF, green = (rgb >> 8) & 0xFF, blue = rgb & 0xFF;
    const auto cube = static_cast<std::uint8_t>(16 + 36 * nearestCubeStep(red) +
                                                6 * nearestCubeStep(green) + nearestCubeStep(blue));
    // The grey ramp runs 8, 18, ... 238: the step nearest the mean is the best grey.
    const int mean = (red + green + blue) / 3;
    // Adding 5 before the division rounds to the nearest step: a mean of 12 gives step 0, 13 gives
    // step 1.
    const int greyStep = mean < 8 ? 0 : mean > 238 ? 23 : (mean - 8 + 5) / 10;
    const auto grey = static_cast<std::uint8_t>(232 + greyStep);
    // A tie goes to the cube. 0x808080 is 7 off per channel in the cube (index 102) but exact as
    // grey 244, so 244 wins.
    return squaredDistance(rgb, paletteIndexRgb(grey)) < squaredDistance(rgb, paletteIndexRgb(cube))
               ? grey
               : cube;
}

std::uint32_t terminalColour(ColourDepth depth, std::uint32_t rgb) {
    return depth == ColourDepth::trueColour ? rgb & 0xFFFFFF : nearestPaletteIndex(rgb);
}

// Appends the parameters alone, without the introducer or the final "m", so the caller can join
// them with others: 0xFFAF00 as a true-colour foreground gives "38;2;255;175;0".
void appendColourParameters(std::string& out, ColourDepth depth, bool background,
                            std::uint32_t colour) {
    out += background ? "48;" : "38;";
    if (depth == ColourDepth::palette256) {
        out += "5;";
        appendNumber(out, colour);
        return;
    }
    out += "2;";
    appendNumber(out, (colour >> 16) & 0xFF);
    out += ';';
    appendNumber(out, (colour >> 8) & 0xFF);
    out += ';';
    appendNumber(out, colour & 0xFF);
}

}  // namespace title1
