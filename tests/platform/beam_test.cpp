// The scan-out: what each frame shows when the display changes while it is being scanned, which
// frames reach the sink, and the timer and frame clocks.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "platform/frame.h"
#include "platform/timing.h"
#include "platform/virtual_pc.h"

namespace title1 {
namespace {

// Services cost nothing and a poll 5 us, so the clock can be stepped to within a scan row
// (two lines, 63.6 us) of any instant.
CostTable stepCosts() {
    CostTable c;
    c.pollEvents = microseconds(5);
    c.setPaletteEntry = c.setPixel = c.blockCall = c.blockPixel = c.printCharacter = c.smallCall =
        c.modeSwitch = 0;
    return c;
}

struct RecordingSink : FrameSink {
    std::function<bool(std::int64_t)> want = [](std::int64_t) { return true; };
    std::vector<std::pair<std::int64_t, EmuTime>> asked;
    std::vector<std::unique_ptr<Frame>> frames;

    bool wantsFrame(std::int64_t index, EmuTime completesAt) override {
        asked.emplace_back(index, completesAt);
        return want(index);
    }
    void frameCompleted(const Frame& frame) override {
        frames.push_back(std::make_unique<Frame>(frame));
    }
    const Frame& frame(std::int64_t index) const {
        for (const auto& f : frames) {
            if (f->index == index) return *f;
        }
        throw std::out_of_range("frame not received");
    }
};

struct BeamTest : ::testing::Test {
    BeamTest() {
        pc.setFrameSink(&sink);
        pc.setGraphicsMode();
        pc.fillBox(0, 0, 319, 199, 1);
    }
    // Polls until the clock is past t.
    void runPast(EmuTime t) {
        while (pc.now() <= t) pc.pollEvents();
    }

    VirtualPc pc{stepCosts()};
    RecordingSink sink;
};

constexpr std::uint32_t defaultBlue = 0x0000AA;  // attribute 1 of the default palette, widened
constexpr std::uint32_t red = 0xFF0000;

std::uint32_t rowColour(const Frame& f, int row, int x = 0) {
    return f.rgb[row * screenWidth + x];
}

struct PaletteWriteAfterRow : BeamTest, ::testing::WithParamInterface<int> {};

TEST_P(PaletteWriteAfterRow, ShowsFromTheNextRowScanned) {
    const int r = GetParam();
    runPast(rowScanInstant(1, r));
    ASSERT_LT(pc.now(), r + 1 < screenHeight ? rowScanInstant(1, r + 1) : frameCompleteInstant(1));
    pc.setPaletteEntry(1, packedColor(63, 0, 0));
    runPast(frameCompleteInstant(2));
    ASSERT_EQ(sink.frames.size(), 3u);

    const Frame& during = sink.frame(1);
    for (int row = 0; row < screenHeight; ++row) {
        SCOPED_TRACE(row);
        ASSERT_EQ(rowColour(during, row), row <= r ? defaultBlue : red);
        ASSERT_EQ(rowColour(during, row, 319), row <= r ? defaultBlue : red);
        ASSERT_EQ(during.attributes[row * screenWidth], 1);
    }
    EXPECT_EQ(during.paletteChangedDuringScan, r < screenHeight - 1);
    EXPECT_EQ(during.palette, defaultPalette()) << "the DAC as the first row was scanned";

    const Frame& after = sink.frame(2);
    for (int row = 0; row < screenHeight; ++row) ASSERT_EQ(rowColour(after, row), red) << row;
    EXPECT_FALSE(after.paletteChangedDuringScan);
    EXPECT_EQ(after.palette, pc.display().palette());
    EXPECT_EQ(after.palette[1], (Rgb666{63, 0, 0}));
}

// The first row, one in the middle, the last but one, and the last (then the write falls in the
// blank after the picture and the frame is untouched).
INSTANTIATE_TEST_SUITE_P(Rows, PaletteWriteAfterRow, ::testing::Values(0, 57, 198, 199));

TEST_F(BeamTest, PixelWrittenMidFrameShowsBelowTheBeamOnly) {
    runPast(rowScanInstant(1, 100));
    pc.setPixel(5, 50, 4);   // row already scanned
    pc.setPixel(5, 150, 4);  // row still to come
    runPast(frameCompleteInstant(2));

    const Frame& during = sink.frame(1);
    EXPECT_EQ(during.attributes[50 * screenWidth + 5], 1);
    EXPECT_EQ(during.attributes[150 * screenWidth + 5], 4);
    EXPECT_EQ(during.rgb[150 * screenWidth + 5], toRgb888(defaultPalette()[4]));
    EXPECT_FALSE(during.paletteChangedDuringScan);
    EXPECT_EQ(during.palette, pc.display().palette());

    const Frame& after = sink.frame(2);
    EXPECT_EQ(after.attributes[50 * screenWidth + 5], 4);
    EXPECT_EQ(after.rgb[50 * screenWidth + 5], toRgb888(defaultPalette()[4]));
    EXPECT_EQ(after.attributes[150 * screenWidth + 5], 4);
}

// Frames nobody wants are still counted, and changes made while they were scanned still reach
// the next frame that is wanted.
TEST_F(BeamTest, UnwantedFramesAreCountedButNotDelivered) {
    sink.want = [](std::int64_t index) { return index != 1 && index != 2; };
    runPast(rowScanInstant(1, 80));
    pc.setPaletteEntry(1, packedColor(63, 0, 0));
    pc.fillBox(0, 190, 319, 199, 2);
    runPast(frameCompleteInstant(3));

    EXPECT_EQ(pc.framesCompleted(), 4);
    ASSERT_EQ(sink.asked.size(), 4u);
    for (std::int64_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sink.asked[i].first, i) << "asked once per frame, in order";
        EXPECT_EQ(sink.asked[i].second, frameCompleteInstant(i));
    }
    ASSERT_EQ(sink.frames.size(), 2u);
    EXPECT_EQ(sink.frames[0]->index, 0);
    EXPECT_EQ(sink.frames[1]->index, 3);

    const Frame& f = *sink.frames[1];
    EXPECT_EQ(f.completedAt, frameCompleteInstant(3));
    EXPECT_FALSE(f.paletteChangedDuringScan);
    EXPECT_EQ(f.palette, pc.display().palette());
    for (int row = 0; row < screenHeight; ++row) {
        SCOPED_TRACE(row);
        ASSERT_EQ(f.attributes[row * screenWidth], row >= 190 ? 2 : 1);
        ASSERT_EQ(rowColour(f, row), row >= 190 ? toRgb888(defaultPalette()[2]) : red);
    }
}

TEST_F(BeamTest, FramesCompleteAtTheEndOfTheLastVisibleLine) {
    for (std::int64_t f = 0; f < 3; ++f) {
        SCOPED_TRACE(f);
        while (pc.now() + pc.costs().pollEvents < frameCompleteInstant(f)) pc.pollEvents();
        EXPECT_EQ(pc.framesCompleted(), f);
        pc.pollEvents();
        EXPECT_EQ(pc.framesCompleted(), f + 1);
        ASSERT_EQ(sink.frames.size(), static_cast<std::size_t>(f + 1));
        EXPECT_EQ(sink.frames.back()->completedAt, frameCompleteInstant(f));
    }
}

long double ns(EmuTime t) {
    return static_cast<long double>(t) / unitsPerNs;
}

TEST(Clocks, FramePeriodIs449LinesOf800Dots) {
    constexpr long double lineNs = 800.0L * 1e9L / 25'175'000.0L;  // 31.778 us
    constexpr long double frameNs = 449 * lineNs;                  // 14.268 ms, 70.086 Hz
    EXPECT_NEAR(1e9L / frameNs, 70.086L, 0.0005L);
    for (std::int64_t f : {0LL, 1LL, 1000LL, 1'000'000LL, 9'000'000LL}) {  // up to 35 hours
        SCOPED_TRACE(f);
        EXPECT_NEAR(ns(frameCompleteInstant(f + 1) - frameCompleteInstant(f)), frameNs, 1.0L);
        EXPECT_NEAR(ns(frameCompleteInstant(f)), (449.0L * f + 400) * lineNs, 1.0L);
        for (int row : {0, 1, 199}) {
            EXPECT_NEAR(ns(rowScanInstant(f, row)), (449.0L * f + 2 * row) * lineNs, 1.0L);
        }
    }
}

TEST(Clocks, TimerTicksEvery65536PitCycles) {
    constexpr long double tickNs = 65536.0L * 1e9L / 1'193'182.0L;  // 54.925 ms
    for (std::int64_t k : {1LL, 18LL, 1000LL, 2'000'000LL}) {       // up to 30 hours
        SCOPED_TRACE(k);
        EXPECT_NEAR(ns(tickInstant(k)), k * tickNs, 1.0L);
        EXPECT_NEAR(ns(tickInstant(k + 1) - tickInstant(k)), tickNs, 1.0L);
        EXPECT_EQ(lastTickAtOrBefore(tickInstant(k)), k);
        EXPECT_EQ(lastTickAtOrBefore(tickInstant(k) - 1), k - 1);
        EXPECT_EQ(lastTickAtOrBefore(tickInstant(k + 1) - 1), k);
    }
    EXPECT_EQ(lastTickAtOrBefore(0), 0);
}

}  // namespace
}  // namespace title1
