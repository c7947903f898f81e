// How many times a screen pixel is repeated across and down in a recorded picture. Only whole
// numbers, so the scaling is nearest-neighbour: every screen pixel becomes a uniform block and
// no colour is added. 5 across by 6 down (1600x1200) shows the 320x200 screen at the 4:3 of the
// monitor it was made for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/timing.h"

namespace title1 {

struct PictureScale {
    int across = 1;
    int down = 1;

    int width() const { return screenWidth * across; }
    int height() const { return screenHeight * down; }
    friend constexpr bool operator==(PictureScale, PictureScale) = default;
};

constexpr PictureScale aspectScale{5, 6};
constexpr int maxScale = 8;

// Repeats each of the count pixels of source `across` times into out, which holds
// count * across elements.
template <typename Pixel>
void widenRow(std::span<const Pixel> source, int across, Pixel* out) {
    if (across == 1) {
        for (const Pixel p : source) *out++ = p;
        return;
    }
    for (const Pixel p : source) {
        for (int i = 0; i < across; ++i) *out++ = p;
    }
}

}  // namespace title1
