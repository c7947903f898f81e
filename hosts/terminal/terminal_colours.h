// The colours a terminal is asked for. A terminal that advertises 24-bit colour in COLORTERM
// ("truecolor" or "24bit") gets each pixel's own RGB; any other gets the nearest colour of the
// 256-colour palette's 6x6x6 cube (16-231) and grey ramp (232-255). The 16 basic colours are
// left out: terminals set them to taste.
#pragma once

#include <cstdint>
#include <string>

namespace title1 {

enum class ColourDepth { trueColour, palette256 };

// From the value of COLORTERM; null when it is not set.
ColourDepth colourDepthFor(const char* colorterm);

// The palette index 16-255 nearest to 0x00RRGGBB, by squared distance in RGB.
std::uint8_t nearestPaletteIndex(std::uint32_t rgb);

// The RGB value the palette index 16-255 stands for in the usual terminal palette.
std::uint32_t paletteIndexRgb(std::uint8_t index);

// A colour as the cell encoder keeps it: the RGB for 24-bit terminals, the palette index for the
// others, so that two pixels look alike on the terminal exactly when their codes are equal.
std::uint32_t terminalColour(ColourDepth depth, std::uint32_t rgb);

// Appends the SGR parameters that select `colour` (a terminalColour) as the foreground
// ("38;2;R;G;B" or "38;5;N") or the background ("48;...").
void appendColourParameters(std::string& out, ColourDepth depth, bool background,
                            std::uint32_t colour);

}  // namespace title1
