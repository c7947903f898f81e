#include "hosts/window/window_geometry.h"

#include <gtest/gtest.h>

namespace title1 {
namespace {

TEST(PictureRect, FitsFourByThreeAndLetterboxesTheRest) {
    struct Case {
        PixelSize output;
        PixelRect picture;
    };
    const Case cases[] = {
        {{960, 720}, {0, 0, 960, 720}},      // the start size: no border
        {{1000, 500}, {167, 0, 666, 500}},   // wide: black columns left and right
        {{640, 800}, {0, 160, 640, 480}},    // tall: black rows above and below
        {{1280, 1024}, {0, 32, 1280, 960}},  // a 5:4 fullscreen
        {{1920, 1080}, {240, 0, 1440, 1080}},
        {{3, 2}, {0, 0, 3, 2}},
        {{0, 720}, {}},
        {{960, 0}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pictureRect(c.output), c.picture) << c.output.width << "x" << c.output.height;
    }
}

TEST(PrescaleFactors, SmallestWholeFactorsAtLeastAsLargeAsThePicture) {
    struct Case {
        PixelSize picture;
        int maxTextureSide;
        PixelSize factors;
    };
    const Case cases[] = {
        {{320, 240}, 16384, {1, 2}},
        {{960, 720}, 16384, {3, 4}},  // across exact, down 800 rows shrunk to 720
        {{1280, 960}, 16384, {4, 5}},
        {{1600, 1200}, 16384, {5, 6}},  // exact both ways: nearest alone
        {{961, 721}, 16384, {4, 4}},
        {{100, 75}, 16384, {1, 1}},      // never below one
        {{5120, 3840}, 4096, {12, 20}},  // held within the largest texture
    };
    for (const Case& c : cases) {
        EXPECT_EQ(prescaleFactors(c.picture, c.maxTextureSide), c.factors)
            << c.picture.width << "x" << c.picture.height;
    }
}

TEST(StartWindowSize, LargestMultipleOf320x240WithinEightyPercent) {
    struct Case {
        std::optional<PixelSize> desktop;
        PixelSize start;
    };
    const Case cases[] = {
        {PixelSize{1280, 1024}, {960, 720}},
        {PixelSize{1920, 1080}, {960, 720}},  // 864 rows allowed: three steps
        {PixelSize{2560, 1440}, {1280, 960}},
        {PixelSize{3840, 2160}, {2240, 1680}},
        {PixelSize{1024, 768}, {640, 480}},
        {PixelSize{640, 480}, {320, 240}},  // one step at least, even if too large
        {PixelSize{200, 100}, {320, 240}},
        {std::nullopt, {960, 720}},  // unknown desktop
        {PixelSize{0, 0}, {960, 720}},
    };
    for (const Case& c : cases) EXPECT_EQ(startWindowSize(c.desktop), c.start);
}

}  // namespace
}  // namespace title1
