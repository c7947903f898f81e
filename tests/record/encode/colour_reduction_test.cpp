// Reduction of a picture with more than 256 colours: at most 256, every pixel near its own
// colour, flat areas flat, and the same result every time.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <set>
#include <vector>

#include "record/encode/colour_reduction.h"

namespace title1 {
namespace {

int channelError(std::uint32_t a, std::uint32_t b) {
    int worst = 0;
    for (int shift : {0, 8, 16}) {
        worst = std::max(worst, std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)));
    }
    return worst;
}

struct Reduced {
    std::vector<std::uint8_t> indices;
    std::array<std::uint32_t, 256> colours{};
    int used = 0;
};

Reduced reduce(const std::vector<std::uint32_t>& rgb) {
    Reduced out;
    out.indices.resize(rgb.size());
    out.used = reduceColours(rgb, out.indices, out.colours);
    return out;
}

// A 16x16x16 cube of colours (4096) beside a flat block of one colour.
std::vector<std::uint32_t> cubeAndFlat() {
    std::vector<std::uint32_t> rgb;
    for (std::uint32_t n = 0; n < 4096; ++n) {
        rgb.push_back(((n >> 8) * 17) << 16 | (((n >> 4) & 15) * 17) << 8 | (n & 15) * 17);
    }
    rgb.insert(rgb.end(), 4096, 0x804020);
    return rgb;
}

TEST(ColourReduction, AtMost256ColoursEachPixelNearItsOwn) {
    const std::vector<std::uint32_t> rgb = cubeAndFlat();
    const Reduced out = reduce(rgb);
    EXPECT_EQ(out.used, 256);
    int worst = 0;
    for (std::size_t i = 0; i < rgb.size(); ++i) {
        ASSERT_LT(out.indices[i], out.used);
        worst = std::max(worst, channelError(rgb[i], out.colours[out.indices[i]]));
    }
    // 4096 colours in 256 groups of neighbours: within a few steps of 17 on every channel.
    EXPECT_LE(worst, 40);
    // The flat block, the most pixels of one colour, keeps that colour exactly, and one index.
    std::set<int> flat(out.indices.begin() + 4096, out.indices.end());
    ASSERT_EQ(flat.size(), 1u);
    EXPECT_EQ(out.colours[*flat.begin()], 0x804020u);
}

TEST(ColourReduction, FewColoursStayExact) {
    std::vector<std::uint32_t> rgb;
    for (std::uint32_t n = 0; n < 10000; ++n) rgb.push_back((n % 200) * 0x010203u);
    const Reduced out = reduce(rgb);
    EXPECT_EQ(out.used, 200);
    for (std::size_t i = 0; i < rgb.size(); ++i) ASSERT_EQ(out.colours[out.indices[i]], rgb[i]);
}

TEST(ColourReduction, SamePictureSameResult) {
    const std::vector<std::uint32_t> rgb = cubeAndFlat();
    const Reduced a = reduce(rgb), b = reduce(rgb);
    EXPECT_EQ(a.indices, b.indices);
    EXPECT_EQ(a.colours, b.colours);
}

}  // namespace
}  // namespace title1
