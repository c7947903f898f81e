// The area-averaging scaler: each output pixel is the area-weighted mean of what it covers.
#include "hosts/terminal/draw/area_scaler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/timing.h"

namespace title1 {
namespace {

std::uint32_t grey(std::uint32_t level) {
    return level << 16 | level << 8 | level;
}

TEST(AreaScaler, SameSizeIsTheIdentity) {
    std::vector<std::uint32_t> source(screenWidth * screenHeight);
    for (std::size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<std::uint32_t>(i * 2654435761u) & 0xFFFFFF;
    EXPECT_EQ(AreaScaler(screenWidth, screenHeight, screenWidth, screenHeight).scale(source),
              source);
}

struct ScaleCase {
    const char* name;
    int sourceWidth, sourceHeight, outputWidth, outputHeight;
    std::vector<std::uint32_t> source;
    std::vector<std::uint32_t> expected;
};

class Averages : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(Averages, WeighEachSourcePixelByTheAreaItCovers) {
    const ScaleCase& c = GetParam();
    const AreaScaler scaler(c.sourceWidth, c.sourceHeight, c.outputWidth, c.outputHeight);
    EXPECT_EQ(scaler.scale(c.source), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Averages,
    ::testing::Values(
        // Whole pixels: 2x2 blocks, each channel on its own.
        ScaleCase{"halves",
                  4,
                  2,
                  2,
                  1,
                  {0xFF0000, 0x00FF00, 0x0000FF, 0x000000, 0x000000, 0x000000, 0xFFFFFF, 0xFFFFFF},
                  {0x404000, 0x8080BF}},
        // Three to two: the middle pixel is split in half between the two outputs.
        ScaleCase{
            "three to two", 3, 1, 2, 1, {grey(0), grey(90), grey(240)}, {grey(30), grey(190)}},
        // Stretching 5 rows to 6: output row 1 covers 1/5 of its height with row 0, 4/5 with row 1.
        ScaleCase{"five to six rows",
                  1,
                  5,
                  1,
                  6,
                  {grey(0), grey(60), grey(120), grey(180), grey(240)},
                  {grey(0), grey(48), grey(96), grey(144), grey(192), grey(240)}},
        // Halves round up.
        ScaleCase{"rounds", 2, 1, 1, 1, {grey(0), grey(1)}, {grey(1)}}),
    [](const auto& info) {
        std::string name = info.param.name;
        for (char& ch : name)
            if (ch == ' ') ch = '_';
        return name;
    });

TEST(AreaScaler, AFineCheckerboardBecomesItsMeanGrey) {
    std::vector<std::uint32_t> source(screenWidth * screenHeight);
    for (int y = 0; y < screenHeight; ++y)
        for (int x = 0; x < screenWidth; ++x)
            source[static_cast<std::size_t>(y) * screenWidth + static_cast<std::size_t>(x)] =
                (x + y) % 2 ? grey(255) : 0;
    // 80x24 and 160x50 terminals; each output pixel covers several source pixels.
    for (const auto& [width, height] : {std::pair{64, 48}, std::pair{133, 100}}) {
        const auto out = AreaScaler(screenWidth, screenHeight, width, height).scale(source);
        ASSERT_EQ(out.size(), static_cast<std::size_t>(width * height));
        for (std::uint32_t pixel : out) {
            const int level = static_cast<int>(pixel & 0xFF);
            EXPECT_NEAR(level, 128, 12) << width << "x" << height;
            EXPECT_EQ(pixel, grey(level));
        }
    }
}

TEST(AreaScaler, RescalesJustTheRowsOverChangedSourceRows) {
    // 1x6 source to 1x4 output: output row 1 covers source rows 1 and 2 (1.5 rows each).
    const AreaScaler scaler(1, 6, 1, 4);
    std::vector<std::uint32_t> source(6, grey(100));
    std::vector<std::uint32_t> out = scaler.scale(source);
    source[2] = grey(200);
    source[5] = grey(40);
    std::vector<bool> changed(6, false);
    changed[2] = true;  // row 5's change is not announced: its output row must stay as it was
    scaler.rescale(source, changed, out);
    EXPECT_EQ(out, (std::vector<std::uint32_t>{grey(100), grey(167), grey(100), grey(100)}));
    changed.assign(6, true);
    scaler.rescale(source, changed, out);
    EXPECT_EQ(out, scaler.scale(source));
}

TEST(AreaScaler, RejectsSizesThatDoNotFit) {
    EXPECT_THROW(AreaScaler(320, 200, 0, 10), std::invalid_argument);
    const AreaScaler scaler(4, 2, 2, 1);
    EXPECT_THROW(scaler.scale(std::vector<std::uint32_t>(7)), std::invalid_argument);
}

}  // namespace
}  // namespace title1
