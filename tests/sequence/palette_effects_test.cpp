// The palette effects, write by write: the caption's fades, the glow and the frame fade.
#include <gtest/gtest.h>

#include "recorded_run.h"

namespace title1::testing {
namespace {

// The colours written to one attribute during a phase, as (red, green, blue).
std::vector<Rgb666> writes(const RecordedRun& run, const std::string& phase, std::int64_t attr) {
    std::vector<Rgb666> colours;
    for (const auto& r : run.phaseRecords(phase)) {
        // integer() returns -1 for an absent field, so a record without an attr never matches a
        // real attribute. The writes come back in the order they were recorded.
        if (r.op != "setPaletteEntry" || r.integer("attr") != attr) continue;
        const std::int64_t c = r.integer("color");
        // Red is in the low byte, green in the next and blue on top: 1712424 is 26 * 65536 + 33 *
        // 256 + 40, which unpacks to (40, 33, 26).
        colours.push_back({static_cast<std::uint8_t>(c & 0xFF),
                           static_cast<std::uint8_t>((c >> 8) & 0xFF),
                           static_cast<std::uint8_t>(c >> 16)});
    }
    return colours;
}

// Builds runs of pure green from pairs that include both ends, so a level shared by two
// neighbouring pairs appears twice. {0, 50} followed by {50, 40} gives 51 + 11 colours with 50 in
// the middle twice, and {0, 0} gives a single black.
std::vector<Rgb666> greens(std::initializer_list<std::pair<int, int>> runs) {
    std::vector<Rgb666> out;
    for (auto [from, to] : runs) {
        // The loop has no condition because the last level must be pushed before the exit test.
        // The step follows the direction of the pair, so a falling run needs no separate loop.
        for (int a = from;; a += from <= to ? 1 : -1) {
            out.push_back({0, static_cast<std::uint8_t>(a), 0});
            if (a == to) break;
        }
    }
    return out;
}

// The tests of this file share one run, made on the first call, so they must only read it.
const RecordedRun& run() {
    static const RecordedRun r;
    return r;
}

TEST(PaletteEffects, CaptionIsBlackenedThenFadesInThroughFiftyTwiceAndSettlesAtForty) {
    auto expected = greens({{0, 0}, {0, 50}, {50, 40}});
    EXPECT_EQ(writes(run(), "showPlaceCaption", 10), expected);
    // A snapshot is taken as its phase starts, so this one shows what the caption phase left
    // behind.
    EXPECT_EQ(run().displayAt("calibrateSpeed").palette()[10], (Rgb666{0, 40, 0}));
    EXPECT_EQ(run().displayAt("calibrateSpeed").textRow(), 13);
}

TEST(PaletteEffects, CaptionFlaresToFullGreenAndFadesToNearBlack) {
    std::vector<Rgb666> expected;
    // The levels are the odd numbers from 63 down to 1, 32 writes in all. Zero is never written,
    // which is why the palette checked below still holds green 1.
    for (int a = 63; a >= 1; a -= 2) expected.push_back({0, static_cast<std::uint8_t>(a), 0});
    EXPECT_EQ(writes(run(), "fadeOutPlaceCaption", 10), expected);
    EXPECT_EQ(run().displayAt("slideTitle").palette()[10], (Rgb666{0, 1, 0}));
}

TEST(PaletteEffects, GlowClimbsToFortyJumpsToFiftyAndComesBackToExactBlack) {
    const auto glow = writes(run(), "glowBackground", 0);
    // There are 21 levels from 0 to 40 and 26 from 50 down to 0, in steps of 2. The size is
    // asserted because the indexing below, of both glow and levels, depends on it.
    ASSERT_EQ(glow.size(), 47u);
    EXPECT_EQ(glow[20], (Rgb666{40, 33, 26}));
    EXPECT_EQ(glow[21], (Rgb666{50, 41, 33}));
    EXPECT_EQ(glow.back(), Rgb666{});
    std::vector<int> levels;
    for (int a = 0; a <= 40; a += 2) levels.push_back(a);
    for (int a = 50; a >= 0; a -= 2) levels.push_back(a);
    for (std::size_t i = 0; i < glow.size(); ++i) {
        const int a = levels[i];
        SCOPED_TRACE(a);
        EXPECT_EQ(glow[i].red, a);
        // Dividing by the single-precision 1.2 puts the multiples of 6 one below 5a / 6.
        EXPECT_EQ(glow[i].green, a % 6 == 0 && a > 0 ? 5 * a / 6 - 1 : 5 * a / 6);
        EXPECT_EQ(glow[i].blue, 2 * a / 3);
    }
    // Level 6 is the first that shows the rounding: green is 4 where exact division would give 5.
    EXPECT_EQ(glow[3], (Rgb666{6, 4, 4}));
}

TEST(PaletteEffects, FrameIsDrawnUnseenAndFadesInToYellowAndOrange) {
    const auto outer = writes(run(), "fadeInFrame", 6), inner = writes(run(), "fadeInFrame", 7);
    // One blackening plus 31 fade levels make 32 writes, so level a is at index a + 1 and black
    // appears twice, at indices 0 and 1.
    ASSERT_EQ(outer.size(), 32u);
    ASSERT_EQ(inner.size(), 32u);
    EXPECT_EQ(outer[0], Rgb666{});
    EXPECT_EQ(inner[0], Rgb666{});
    for (int a = 0; a <= 30; ++a) {
        const auto twice = static_cast<std::uint8_t>(2 * a), once = static_cast<std::uint8_t>(a);
        EXPECT_EQ(outer[a + 1], (Rgb666{twice, twice, 0}));
        EXPECT_EQ(inner[a + 1], (Rgb666{twice, once, 0}));
    }
    // The two blackenings come before the boxes, the fade after them.
    const auto records = run().phaseRecords("fadeInFrame");
    std::vector<std::string> firstOps;
    // The sizes asserted above already guarantee at least 64 records here, so the first five
    // exist. The phase's own record is not among them.
    for (std::size_t i = 0; i < 5; ++i) firstOps.push_back(records[i].op);
    EXPECT_EQ(firstOps, (std::vector<std::string>{"setPaletteEntry", "setPaletteEntry", "drawBox",
                                                  "drawBox", "setPaletteEntry"}));
}

}  // namespace
}  // namespace title1::testing
