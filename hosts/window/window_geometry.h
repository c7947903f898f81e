// Where the 320x200 picture goes in a window: the arithmetic of the window host, kept free of SDL
// so that it is tested on its own. All sizes are in output pixels (the renderer's, which differ
// from window coordinates on a high-DPI screen).
//
// Mode 13h fills a 4:3 monitor, so each of its pixels is 1.2 times taller than wide. The picture
// is scaled "sharp bilinear": first by a whole factor with nearest neighbour, then by linear
// filtering down to the final rectangle, so that every source pixel stays a crisp block and the
// rows come out even, with at most one blended line between two of them.
#pragma once

#include <optional>

namespace title1 {

struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

struct PixelSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

// The largest 4:3 rectangle that fits the output, centred; the rest is letterbox.
PixelRect pictureRect(PixelSize output);

// The whole factors, across and down, of the nearest-neighbour pre-scale: the smallest that make
// the 320x200 picture at least as large as `picture`, so that the linear pass only shrinks, by
// less than two; each held so that the pre-scaled side stays within `maxTextureSide`.
PixelSize prescaleFactors(PixelSize picture, int maxTextureSide);

// The window's first size: the largest multiple of 320x240 that fits in about 80 % of the
// desktop, or 960x720 when the desktop's size is unknown.
PixelSize startWindowSize(std::optional<PixelSize> desktop);

}  // namespace title1
