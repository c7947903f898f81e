/*
 * Counts the distinct colours of a picture, divides that list into at most 256 boxes, then writes
 * each box's mean colour and each pixel's box number. Boxes are index ranges into one shared
 * vector of colours, so split() reorders entries only inside its own range and the other ranges
 * stay valid. The input must hold at least one pixel, because meanColour() divides by a box's
 * pixel count.
 */
#include "record/encode/colour_reduction.h"

#include <algorithm>
#include <array>
#include <vector>

namespace title1 {
namespace {

struct Colour {
    std::uint32_t rgb = 0;
    std::uint64_t pixels = 0;
};

int channel(std::uint32_t rgb, int c) {
    return static_cast<int>((rgb >> (16 - 8 * c)) & 0xff);
}

// A run of the colour list: colours [begin, end).
struct Box {
    std::size_t begin = 0, end = 0;
    int widestChannel = 0;
    int spread = 0;  // max - min along the widest channel
};

// Ties go to the earlier channel, red before green before blue, since only a larger spread
// replaces the box. A box of one colour keeps spread 0, which marks it as not splittable.
Box measure(const std::vector<Colour>& colours, std::size_t begin, std::size_t end) {
    Box box{begin, end, 0, 0};
    for (int c = 0; c < 3; ++c) {
        int low = 255, high = 0;
        for (std::size_t i = begin; i < end; ++i) {
            low = std::min(low, channel(colours[i].rgb, c));
            high = std::max(high, channel(colours[i].rgb, c));
        }
        if (high - low > box.spread) box = {begin, end, c, high - low};
    }
    return box;
}

// Splits at the weighted median along the widest channel; both halves keep a colour.
std::pair<Box, Box> split(std::vector<Colour>& colours, const Box& box) {
    const int c = box.widestChannel;
    // Equal channel values are ordered by the whole colour: std::sort is not stable, so ties would
    // otherwise fall in an unspecified order.
    std::sort(colours.begin() + box.begin, colours.begin() + box.end,
              [c](const Colour& a, const Colour& b) {
                  const int ka = channel(a.rgb, c), kb = channel(b.rgb, c);
                  return ka != kb ? ka < kb : a.rgb < b.rgb;
              });
    std::uint64_t total = 0;
    for (std::size_t i = box.begin; i < box.end; ++i) total += colours[i].pixels;
    std::uint64_t below = 0;
    std::size_t at = box.begin + 1;
    // Stops one short of the end so that the upper half is never empty: pixel counts 1, 1, 8 leave
    // the last colour alone, and 5, 1, 1 the first. The box needs at least two colours, which a
    // spread above 0 ensures.
    for (std::size_t i = box.begin; i + 1 < box.end; ++i) {
        below += colours[i].pixels;
        at = i + 1;
        if (2 * below >= total) break;
    }
    return {measure(colours, box.begin, at), measure(colours, at, box.end)};
}

std::uint32_t meanColour(const std::vector<Colour>& colours, const Box& box) {
    std::array<std::uint64_t, 3> sums{};
    std::uint64_t pixels = 0;
    for (std::size_t i = box.begin; i < box.end; ++i) {
        for (int c = 0; c < 3; ++c) sums[c] += colours[i].pixels * channel(colours[i].rgb, c);
        pixels += colours[i].pixels;
    }
    std::uint32_t rgb = 0;
    for (int c = 0; c < 3; ++c) {
        // Half the divisor is added to round to nearest: three pixels at 10 and one at 20 give (50
        // + 2) / 4 = 13.
        rgb = (rgb << 8) | static_cast<std::uint32_t>((sums[c] + pixels / 2) / pixels);
    }
    return rgb;
}

}  // namespace

int reduceColours(std::span<const std::uint32_t> rgb, std::span<std::uint8_t> indices,
                  std::span<std::uint32_t, 256> palette) {
    std::vector<std::uint32_t> sorted(rgb.begin(), rgb.end());
    std::sort(sorted.begin(), sorted.end());
    std::vector<Colour> colours;
    for (std::uint32_t c : sorted) {
        if (colours.empty() || colours.back().rgb != c) colours.push_back({c, 0});
        ++colours.back().pixels;
    }

    std::vector<Box> boxes{measure(colours, 0, colours.size())};
    while (boxes.size() < palette.size()) {
        const auto widest =
            std::max_element(boxes.begin(), boxes.end(),
                             [](const Box& a, const Box& b) { return a.spread < b.spread; });
        // If even the widest box has no spread, none can be split, and fewer than 256 boxes
        // remain.
        if (widest->spread == 0) break;
        const auto [low, high] = split(colours, *widest);
        *widest = low;
        boxes.push_back(high);
    }

    // Each distinct colour's box, looked up by colour for the pixels.
    std::vector<std::pair<std::uint32_t, std::uint8_t>> boxOf;
    std::fill(palette.begin(), palette.end(), 0);
    for (std::size_t b = 0; b < boxes.size(); ++b) {
        palette[b] = meanColour(colours, boxes[b]);
        for (std::size_t i = boxes[b].begin; i < boxes[b].end; ++i) {
            boxOf.push_back({colours[i].rgb, static_cast<std::uint8_t>(b)});
        }
    }
    std::sort(boxOf.begin(), boxOf.end());
    for (std::size_t i = 0; i < rgb.size(); ++i) {
        // A colour lies in exactly one box, so the first pair not below {colour, 0} is its own,
        // whatever the box number.
        const auto found = std::lower_bound(boxOf.begin(), boxOf.end(),
                                            std::pair<std::uint32_t, std::uint8_t>{rgb[i], 0});
        indices[i] = found->second;
    }
    return static_cast<int>(boxes.size());
}

}  // namespace title1
