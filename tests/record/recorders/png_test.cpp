// PNG stills from title1-capture, read back with libpng.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "record/encode/png_writer.h"
#include "record/recorders/png_recorder.h"
#include "tests/support/capture_process.h"
#include "tests/support/png_reader.h"

namespace title1::hosts_test {
namespace {

using recording_test::Image;
using recording_test::readPng;

// The place caption's text cells, and the band the title word is drawn in.
constexpr int captionTop = 88, captionBottom = 95, captionLeft = 128, captionRight = 183;
constexpr int wordTop = 30, wordBottom = 45;
constexpr int captionAttribute = 10;

bool inCaption(int x, int y) {
    return y >= captionTop && y <= captionBottom && x >= captionLeft && x <= captionRight;
}

// Halfway through the drawing of the word nothing touches the palette, so the still is the
// screen's attributes with the DAC as its palette.
TEST(CapturePng, FrameWithOnePaletteIsIndexedAttributes) {
    TempDir dir;
    const ProcessResult result = runCapture(dir, {"--png", "1.5:a.png"});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out, "");
    const Image image = readPng(dir.work() / "a.png");
    ASSERT_TRUE(image.ok);
    EXPECT_EQ(image.width, 320u);
    EXPECT_EQ(image.height, 200u);
    ASSERT_EQ(image.colorType, PNG_COLOR_TYPE_PALETTE);
    EXPECT_EQ(image.bitDepth, 8);
    ASSERT_EQ(image.palette.size(), 256u);
    EXPECT_EQ(image.palette[0], (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(image.palette[captionAttribute], (std::array<int, 3>{0, 162, 0}));  // DAC (0, 40, 0)
    EXPECT_EQ(image.palette[40], (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(image.palette[15], (std::array<int, 3>{255, 255, 255}));

    int captionPixels = 0, wordPixels = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            const int a = image.index(x, y);
            if (inCaption(x, y)) {
                ASSERT_TRUE(a == 0 || a == captionAttribute) << x << "," << y << ": " << a;
                captionPixels += a == captionAttribute;
            } else if (y >= wordTop && y <= wordBottom) {
                ASSERT_NE(a, captionAttribute) << x << "," << y;
                wordPixels += a != 0;
            } else {
                ASSERT_EQ(a, 0) << x << "," << y;
            }
        }
    }
    EXPECT_GT(captionPixels, 50);  // seven glyphs
    EXPECT_GT(wordPixels, 0);      // the word is partly drawn
}

// In the caption's fade-in a palette write lands every millisecond, so the still is RGB as the
// beam saw it: the caption's pixels in a green not yet at full level, black elsewhere.
TEST(CapturePng, FrameScannedDuringAFadeIsRgb) {
    TempDir dir;
    const ProcessResult result = runCapture(dir, {"--png", "0.03:b.png", "--png", "1.5:a.png"});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    const Image rgb = readPng(dir.work() / "b.png");
    const Image indexed = readPng(dir.work() / "a.png");
    ASSERT_TRUE(rgb.ok && indexed.ok);
    EXPECT_EQ(rgb.width, 320u);
    EXPECT_EQ(rgb.height, 200u);
    ASSERT_EQ(rgb.colorType, PNG_COLOR_TYPE_RGB);
    EXPECT_EQ(rgb.bitDepth, 8);

    std::set<std::pair<int, int>> lit, caption;
    std::set<int> greens;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            const auto [r, g, b] = rgb.rgb(x, y);
            if (r || g || b) {
                lit.insert({x, y});
                EXPECT_EQ(r, 0);
                EXPECT_EQ(b, 0);
                greens.insert(g);
            }
            if (inCaption(x, y) && indexed.index(x, y) == captionAttribute) caption.insert({x, y});
        }
    }
    EXPECT_FALSE(caption.empty());
    EXPECT_EQ(lit, caption);  // the same glyph pixels, drawn long before either frame
    for (int g : greens) {
        EXPECT_GT(g, 0);
        EXPECT_LT(g, 162);
    }
}

// A still the run cannot give fails the whole request: no still is written, not even the ones
// before it.
TEST(CapturePng, InstantAfterTheRunEndsFails) {
    TempDir dir;
    const ProcessResult result = runCapture(dir, {"--png", "1:early.png", "--png", "100:late.png"});
    EXPECT_FALSE(fs::exists(dir.work() / "early.png"));
    EXPECT_NE(result.exitStatus, 0);
    EXPECT_NE(result.exitStatus, -1);
    EXPECT_TRUE(result.err.starts_with("title1-capture: ")) << result.err;
    ASSERT_FALSE(result.err.empty());
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
    EXPECT_NE(result.err.find("late.png"), std::string::npos) << result.err;
    EXPECT_FALSE(fs::exists(dir.work() / "late.png"));
}

// Each request takes the first frame completed at or after its instant, and only that one.
TEST(PngRecorder, TakesTheFirstFrameCompletedAtOrAfterEachInstant) {
    TempDir dir;
    const std::string early = (dir.work() / "early.png").string();
    const std::string late = (dir.work() / "late.png").string();
    PngRecorder recorder({{seconds(1), early}, {seconds(2), late}});
    auto frame = std::make_unique<Frame>();

    EXPECT_FALSE(recorder.wantsFrame(0, seconds(1) - 1));
    EXPECT_TRUE(recorder.wantsFrame(0, seconds(1)));
    frame->completedAt = seconds(1);
    frame->attributes[0] = 1;
    recorder.frameCompleted(*frame);
    EXPECT_FALSE(recorder.wantsFrame(1, seconds(2) - 1));  // the early one is taken
    EXPECT_THROW(recorder.writeFiles(seconds(2) - 1), std::runtime_error);

    EXPECT_TRUE(recorder.wantsFrame(1, seconds(2)));
    frame->completedAt = seconds(2);
    frame->attributes[0] = 2;
    recorder.frameCompleted(*frame);
    frame->completedAt = seconds(3);
    frame->attributes[0] = 3;
    EXPECT_FALSE(recorder.wantsFrame(2, seconds(3)));
    recorder.frameCompleted(*frame);  // offered anyway: changes nothing

    recorder.writeFiles(seconds(3));
    const Image first = readPng(early), second = readPng(late);
    ASSERT_TRUE(first.ok && second.ok);
    EXPECT_EQ(first.index(0, 0), 1);
    EXPECT_EQ(second.index(0, 0), 2);
}

TEST(WritePng, UnwritableFileThrowsNamingIt) {
    TempDir dir;
    const std::string path = (dir.work() / "missing" / "x.png").string();
    try {
        const auto frame = std::make_unique<Frame>();
        writePng(path, *frame);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
    }
}

}  // namespace
}  // namespace title1::hosts_test
