// Capturing a rectangle of the screen into a block buffer and pasting it back.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/errors.h"

namespace title1 {
namespace {

// Copies rectangles of a patterned screen into 32-bit elements and back, checking the buffer
// layout, the returned pixel counts and which calls are refused. A block starts with one header
// element, width in the low 16 bits and height in the high 16; the pixels follow row by row, four
// to an element, lowest byte first. The fixture redraws the pattern for each test, so a test may
// overwrite the screen, and pattern() then supplies the expected value of a captured or pasted
// pixel. The sentinel fills spare elements to show writes past the span handed over.
constexpr std::uint32_t sentinel = 0xDEADBEEF;

// A screen where every pixel differs from its neighbours, zeros included.
std::uint8_t pattern(int x, int y) {
    // The sum wraps modulo 256: x = 40, y = 0 gives 280, stored as 24. One step right adds 7 and
    // one step down adds 13, so a shift by one pixel in either direction changes the value.
    return static_cast<std::uint8_t>(x * 7 + y * 13);
}

struct PatternScreen : ::testing::Test {
    PatternScreen() {
        // The mode must be set before the first setPixel, because drawing services throw outside
        // graphics mode.
        d.setGraphicsMode();
        for (int y = 0; y < screenHeight; ++y) {
            for (int x = 0; x < screenWidth; ++x) d.setPixel(x, y, pattern(x, y));
        }
    }
    Display d;
};

// Skips the header element, then picks one byte: pixel 6 is in element 2, shifted down by 16 bits.
std::uint8_t blockPixel(const std::vector<std::uint32_t>& buffer, std::size_t i) {
    return static_cast<std::uint8_t>(buffer[1 + i / 4] >> (8 * (i % 4)));
}

TEST_F(PatternScreen, CaptureLayout) {
    // 5 x 3 = 15 pixels: 4 + 15 bytes need 5 elements; the sixth must stay untouched.
    const std::array<int, 4> orders[] = {{10, 20, 14, 22}, {14, 22, 10, 20}, {10, 22, 14, 20}};
    // The three entries name the same rectangle by different corner pairs, so the expected
    // contents do not depend on the entry.
    for (const auto& corners : orders) {
        SCOPED_TRACE(corners[0]);
        std::vector<std::uint32_t> buffer(6, sentinel);
        // The span hides the sixth element from the call, so a changed sentinel means a write
        // beyond the given length.
        EXPECT_EQ(d.captureBlock(corners[0], corners[1], corners[2], corners[3],
                                 std::span(buffer).first(5)),
                  15);
        EXPECT_EQ(buffer[0], 5u | (3u << 16));
        for (std::size_t i = 0; i < 15; ++i) {
            SCOPED_TRACE(i);
            // Pixel 7 is column 2 of row 1, so it must equal pattern(12, 21), which is 357 wrapped
            // to 101. The spare sixteenth byte is not checked.
            EXPECT_EQ(blockPixel(buffer, i),
                      pattern(10 + static_cast<int>(i % 5), 20 + static_cast<int>(i / 5)));
        }
        EXPECT_EQ(buffer[5], sentinel);
    }
    EXPECT_EQ(d.pixels()[0], pattern(0, 0)) << "capture leaves the screen alone";
}

TEST_F(PatternScreen, CaptureNeedsRoomForTheBlock) {
    struct Case {
        int width, height;
        std::size_t elements;
        bool fits;
    };
    // The need is 4 + width * height bytes, rounded up to whole elements: 13 x 1 takes 17 bytes
    // and so 5 elements.
    const Case cases[] = {
        {4, 3, 4, true},         {4, 3, 3, false},   // 16 bytes exactly
        {13, 1, 5, true},        {13, 1, 4, false},  // 17 bytes
        {1, 1, 2, true},         {1, 1, 1, false},         {1, 1, 0, false},
        {320, 200, 16001, true}, {320, 200, 16000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " in " +
                     std::to_string(c.elements));
        // The extra element keeps the sentinel readable even when the span has no elements.
        std::vector<std::uint32_t> buffer(c.elements + 1, sentinel);
        const auto call = [&] {
            return d.captureBlock(0, 0, c.width - 1, c.height - 1,
                                  std::span(buffer).first(c.elements));
        };
        if (c.fits) {
            EXPECT_EQ(call(), c.width * c.height);
        } else {
            EXPECT_THROW(call(), IllegalFunctionCall);
        }
        EXPECT_EQ(buffer[c.elements], sentinel);
    }
}

TEST_F(PatternScreen, CaptureCornerOffTheScreenIsIllegal) {
    const std::array<std::int64_t, 4> corners[] = {
        {-1, 0, 5, 5},  {0, -1, 5, 5}, {0, 0, 320, 5},
        {0, 0, 5, 200}, {5, 5, -1, 0}, {320, 199, 0, 0},
    };
    // Large enough for the full screen's 16001 elements, so only the corners can cause the
    // refusal.
    std::vector<std::uint32_t> buffer(16002);
    for (const auto& c : corners) {
        SCOPED_TRACE(std::to_string(c[0]) + "," + std::to_string(c[1]) + " " +
                     std::to_string(c[2]) + "," + std::to_string(c[3]));
        EXPECT_THROW(d.captureBlock(c[0], c[1], c[2], c[3], buffer), IllegalFunctionCall);
    }
}

TEST_F(PatternScreen, RoundTripElsewhereReproducesThePixels) {
    // 31 * 17 is 527 pixels; adding 3 before dividing rounds up to 132 elements, plus the header.
    std::vector<std::uint32_t> buffer(1 + (31 * 17 + 3) / 4);
    d.captureBlock(0, 0, 30, 16, buffer);  // holds pattern(0, 0) == 0
    const auto before = d.pixels();
    EXPECT_EQ(d.pasteBlock(200, 150, buffer), 31 * 17);
    for (int y = 0; y < screenHeight; ++y) {
        for (int x = 0; x < screenWidth; ++x) {
            const bool inPaste = x >= 200 && x <= 230 && y >= 150 && y <= 166;
            ASSERT_EQ(d.attributeAt(x, y),
                      inPaste ? pattern(x - 200, y - 150) : before[y * screenWidth + x])
                << x << "," << y;
        }
    }
}

TEST_F(PatternScreen, PasteReplacesEveryPixelAttributeZeroIncluded) {
    std::vector<std::uint32_t> zeros(1 + 4, 0);
    zeros[0] = 4 | (4 << 16);
    // Attribute 200 first covers the target, so a paste that skipped zeros would leave it visible.
    d.fillBox(100, 100, 103, 103, 200);
    d.pasteBlock(100, 100, zeros);
    for (int y = 100; y < 104; ++y) {
        for (int x = 100; x < 104; ++x) ASSERT_EQ(d.attributeAt(x, y), 0) << x << "," << y;
    }
    EXPECT_EQ(d.attributeAt(104, 100), pattern(104, 100));
}

TEST_F(PatternScreen, FullScreenRoundTrip) {
    std::vector<std::uint32_t> buffer(1 + 16000);
    EXPECT_EQ(d.captureBlock(319, 199, 0, 0, buffer), 64000);
    EXPECT_EQ(buffer[0], 320u | (200u << 16));
    const auto before = d.pixels();
    // Wipes the pattern, so only the paste can bring it back.
    d.fillBox(0, 0, 319, 199, 1);
    d.pasteBlock(0, 0, buffer);
    EXPECT_EQ(d.pixels(), before);
}

TEST_F(PatternScreen, PasteMustStayOnTheScreen) {
    std::vector<std::uint32_t> block(1 + (10 * 5 + 3) / 4);
    d.captureBlock(0, 0, 9, 4, block);
    struct Case {
        std::int64_t x, y;
        bool legal;
    };
    const Case cases[] = {
        {310, 195, true},  // touches the right and bottom edges
        {0, 0, true},     {311, 195, false}, {310, 196, false}, {-1, 0, false},
        {0, -1, false},   {320, 0, false},   {0, 200, false},
    };
    // Legal pastes stay on the screen for later cases, so the comparison copy is taken anew each
    // time. At 310,195 the 10 x 5 block ends exactly at pixel 319,199.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        const auto before = d.pixels();
        if (c.legal) {
            EXPECT_EQ(d.pasteBlock(c.x, c.y, block), 50);
            EXPECT_EQ(d.attributeAt(static_cast<int>(c.x) + 9, static_cast<int>(c.y) + 4),
                      pattern(9, 4));
        } else {
            EXPECT_THROW(d.pasteBlock(c.x, c.y, block), IllegalFunctionCall);
            EXPECT_EQ(d.pixels(), before) << "a refused paste draws nothing";
        }
    }
}

TEST_F(PatternScreen, PasteOfABlockLargerThanItsBufferIsIllegal) {
    std::vector<std::uint32_t> block(1 + 24, 0);
    // 100 pixels need 25 elements after the header, but only 24 are there.
    block[0] = 10 | (10 << 16);  // needs 1 + 25 elements
    EXPECT_THROW(d.pasteBlock(0, 0, block), IllegalFunctionCall);
    // An empty span has no header to read, so its length must be checked first.
    EXPECT_THROW(d.pasteBlock(0, 0, std::span<const std::uint32_t>{}), IllegalFunctionCall);
}

}  // namespace
}  // namespace title1
