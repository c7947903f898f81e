// Colour differences as the eye sees them, for choosing a terminal's palette colour for a pixel.
// Colours are compared in OKLab (lightness L, and a and b, whose distance from the grey axis is
// the chroma C and whose angle is the hue), computed from sRGB through linear light.
//
// Plain distance in that space, like distance in RGB, sends dim colours to the grey ramp: a dark
// red lies nearer a dark grey than the palette's darkest red, which is much lighter. What is
// lost that way is the hue, which the eye minds more than a lightness error, so the distance
// used here weighs chroma lost (the palette colour greyer than the pixel) chromaLossWeight times
// more than chroma gained, and a hue difference hueWeight times more than plain distance does.
// Dim reds stay red, dim greens green rather than the basic colours' brown. The weights were
// chosen on the show itself, by the share of its coloured pixels shown grey and the mean
// distance from the true colours.
#pragma once

#include <cstdint>

namespace title1 {

struct OkLab {
    double lightness = 0;  // 0 black to 1 white
    double a = 0;          // green (-) to red (+)
    double b = 0;          // blue (-) to yellow (+)
    double chroma = 0;     // distance from grey: hypot(a, b)
};

// 0x00RRGGBB, sRGB-encoded, in OKLab.
OkLab toOkLab(std::uint32_t rgb);

// How much more a loss of chroma counts than a gain of the same size, and how much more a hue
// difference counts than in plain distance.
constexpr double chromaLossWeight = 5;
constexpr double hueWeight = 2;

// The squared distance from the pixel's colour to a palette colour: lightness, chroma (a loss
// weighted by chromaLossWeight) and hue (weighted by hueWeight) differences, squared and added.
double hueKeepingDistance(const OkLab& pixel, const OkLab& palette);

}  // namespace title1
