// The display's mode, palette, pixel and box services.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "platform/display.h"
#include "platform/errors.h"

namespace title1 {
namespace {

// Calls the display's services with ordinary, borderline and extreme arguments and reads the
// outcome back through the palette, pixels and text position. Outside graphics mode the services
// listed here must throw; inside it, a bad palette entry throws and changes nothing, an off-screen
// pixel is ignored and a box is clipped. The box tests share one table of cases and one checker,
// which compares the drawn screen pixel by pixel with a simple geometric rule. These two limits
// stand for coordinates and colours that would be damaged by narrowing or arithmetic before the
// range check.
constexpr std::int64_t huge = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t hugeNegative = std::numeric_limits<std::int64_t>::min();

struct GraphicsDisplay : ::testing::Test {
    GraphicsDisplay() { d.setGraphicsMode(); }
    Display d;
};

TEST(DisplayModes, DrawingOutOfGraphicsModeIsIllegal) {
    // The header describes a 1 x 1 block, legal to paste at 0,0, and eight elements have room for
    // the 2 x 2 capture. The mode is then the only reason left for either call to throw.
    std::uint32_t block[8] = {1 | (1 << 16)};
    // std::function lets lambdas that capture the block share one array with those that capture
    // nothing.
    const std::pair<const char*, std::function<void(Display&)>> services[] = {
        {"setPaletteEntry", [](Display& d) { d.setPaletteEntry(1, 0); }},
        {"resetPalette", [](Display& d) { d.resetPalette(); }},
        {"setTextColor", [](Display& d) { d.setTextColor(1); }},
        {"locateText", [](Display& d) { d.locateText(1, 1); }},
        {"printLine", [](Display& d) { d.printLine("A"); }},
        {"setPixel", [](Display& d) { d.setPixel(1, 1, 1); }},
        {"drawBox", [](Display& d) { d.drawBox(1, 1, 5, 5, 1); }},
        {"fillBox", [](Display& d) { d.fillBox(1, 1, 5, 5, 1); }},
        {"captureBlock", [&](Display& d) { d.captureBlock(0, 0, 1, 1, block); }},
        {"pasteBlock", [&](Display& d) { d.pasteBlock(0, 0, block); }},
    };
    // One display has never entered graphics mode and the other has entered and left it; both must
    // refuse alike.
    Display fresh;
    Display restored;
    restored.setGraphicsMode();
    restored.restoreTextMode();
    for (Display* d : {&fresh, &restored}) {
        for (const auto& [name, call] : services) {
            SCOPED_TRACE(std::string(name) + (d == &fresh ? " at start-up" : " after restore"));
            EXPECT_THROW(call(*d), IllegalFunctionCall);
        }
        // The refused calls must not have switched the mode on as a side effect.
        EXPECT_FALSE(d->graphicsMode());
    }
}

TEST_F(GraphicsDisplay, EnteringTheModeClearsEverything) {
    // Pixels, palette and text position are all changed first, so that entering the mode a second
    // time has something to undo in each.
    d.fillBox(0, 0, 319, 199, 9);
    for (int a = 0; a < 256; ++a) d.setPaletteEntry(a, packedColor(1, 2, 3));
    d.locateText(12, 30);
    d.setGraphicsMode();
    EXPECT_TRUE(d.graphicsMode());
    for (std::size_t i = 0; i < d.pixels().size(); ++i) {
        ASSERT_EQ(d.pixels()[i], 0) << "pixel " << i;
    }
    EXPECT_EQ(d.palette(), defaultPalette());
    EXPECT_EQ(d.textRow(), 1);
    EXPECT_EQ(d.textColumn(), 1);
}

TEST_F(GraphicsDisplay, PaletteEntryTakesBlueGreenRed) {
    struct Case {
        std::int64_t attribute, color;
        Rgb666 expected;
    };
    // Red is the low byte, then green, then blue: 3 * 65536 + 2 * 256 + 1 is red 1, green 2, blue
    // 3. The largest legal colour has 63 in each byte.
    const Case cases[] = {
        {0, 0, {0, 0, 0}},
        {1, 3 * 65536 + 2 * 256 + 1, {1, 2, 3}},
        {17, 63, {63, 0, 0}},
        {18, 63 * 256, {0, 63, 0}},
        {19, 63 * 65536, {0, 0, 63}},
        {255, 0x3F3F3F, {63, 63, 63}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attribute);
        d.setPaletteEntry(c.attribute, c.color);
        EXPECT_EQ(d.palette()[c.attribute], c.expected);
    }
    EXPECT_EQ(d.palette()[2], defaultPalette()[2]) << "other entries untouched";
}

TEST_F(GraphicsDisplay, PaletteEntryOutOfRangeIsIllegal) {
    struct Case {
        std::int64_t attribute, color;
        const char* why;
    };
    // Each component is pushed just over 63, alone and beside others at their limit. In 0x1000000
    // the three colour bytes are all zero, so only a check of the higher bits can refuse it.
    const Case cases[] = {
        {-1, 0, "attribute below 0"},
        {256, 0, "attribute above 255"},
        {1, -1, "negative colour"},
        {1, 64, "red 64"},
        {1, 64 * 256, "green 64"},
        {1, 64 * 65536, "blue 64"},
        {1, 0x3F3F40, "red 64 with the others at 63"},
        {1, 0x3F403F, "green 64 with the others at 63"},
        {1, 0x403F3F, "blue 64 with the others at 63"},
        {1, 0xFF, "red 255"},
        {1, 0x1000000, "a fourth byte"},
        {1, huge, "far too large"},
        {1, hugeNegative, "far too small"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_THROW(d.setPaletteEntry(c.attribute, c.color), IllegalFunctionCall);
        // No case succeeds, so the default palette remains the right comparison throughout the
        // loop.
        EXPECT_EQ(d.palette(), defaultPalette());
    }
}

TEST_F(GraphicsDisplay, ResetPaletteRestoresEveryEntry) {
    // Keeps each component within 0 to 63: entry 100 gets red 36, green 27 and blue 7.
    for (int a = 0; a < 256; ++a) d.setPaletteEntry(a, packedColor(a % 64, 63 - a % 64, 7));
    d.resetPalette();
    for (int a = 0; a < 256; ++a) {
        SCOPED_TRACE(a);
        EXPECT_EQ(d.palette()[a], defaultPalette()[a]);
    }
}

TEST_F(GraphicsDisplay, SetPixelOffScreenDoesNothing) {
    d.fillBox(0, 0, 319, 199, 5);
    const auto before = d.pixels();
    // A range check on the combined offset would miss 320,0, which is the same offset as 0,1. The
    // lowest 64-bit value cut to 32 bits becomes 0, so narrowing before the check would draw at
    // 0,0.
    const std::pair<std::int64_t, std::int64_t> places[] = {
        {-1, 0}, {0, -1}, {320, 0}, {0, 200}, {320, 200}, {-1, -1}, {huge, 0}, {0, hugeNegative},
    };
    for (const auto& [x, y] : places) {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        EXPECT_NO_THROW(d.setPixel(x, y, 7));
    }
    EXPECT_EQ(d.pixels(), before);
}

TEST_F(GraphicsDisplay, SetPixelKeepsTheLowByteOfTheAttribute) {
    // Unlike a palette index, an attribute above 255 is accepted and cut: 0x1234 is stored as
    // 0x34.
    const std::pair<std::int64_t, int> attributes[] = {{0, 0},   {255, 255}, {256, 0},
                                                       {257, 1}, {511, 255}, {0x1234, 0x34}};
    for (const auto& [attribute, stored] : attributes) {
        SCOPED_TRACE(attribute);
        d.setPixel(319, 199, attribute);
        EXPECT_EQ(d.attributeAt(319, 199), stored);
    }
    d.setPixel(0, 0, 3);
    EXPECT_EQ(d.attributeAt(0, 0), 3);
    // The neighbours to the right and below still hold the 0 left by entering the mode.
    EXPECT_EQ(d.attributeAt(1, 0), 0);
    EXPECT_EQ(d.attributeAt(0, 1), 0);
}

// Any two opposite corners in either order, on or off the screen.
struct BoxCase {
    std::int64_t x1, y1, x2, y2;
    const char* what;
};

const BoxCase boxCases[] = {
    {10, 20, 30, 40, "plain"},
    {30, 40, 10, 20, "corners swapped"},
    {30, 20, 10, 40, "x swapped"},
    {10, 40, 30, 20, "y swapped"},
    {0, 0, 319, 199, "the screen's border"},
    {-5, -5, 330, 210, "around the screen"},
    {-5, -5, 10, 10, "off the top left"},
    {310, 190, 330, 210, "off the bottom right"},
    {-10, 50, 400, 60, "wider than the screen"},
    {100, -50, 120, 500, "taller than the screen"},
    {-20, -20, -10, -10, "wholly off the screen"},
    {50, 60, 50, 60, "one pixel"},
    {50, 60, 90, 60, "one row"},
    {50, 90, 50, 60, "one column"},
    {50, 60, 51, 61, "two by two"},
    {90, 60, 50, 61, "two rows"},
    {319, 0, 319, 199, "the last column"},
    // Coordinates so far apart that their difference does not fit in 64 bits.
    {5, hugeNegative, 10, huge, "absurdly tall"},
    {5, -5'000'000'000'000'000'000, 10, 5'000'000'000'000'000'000, "tall beyond 2^63"},
    {hugeNegative, 5, huge, 10, "absurdly wide"},
};

// The reference shape for the checks. It sorts the corners and only compares coordinates, never
// subtracting them, so the extreme cases cannot overflow here.
struct Rect {
    std::int64_t left, top, right, bottom;
    explicit Rect(const BoxCase& c)
        : left(std::min(c.x1, c.x2)),
          top(std::min(c.y1, c.y2)),
          right(std::max(c.x1, c.x2)),
          bottom(std::max(c.y1, c.y2)) {}
    bool inside(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
    // The edges belong to the unclipped rectangle, and clipping does not create new ones. For
    // corners -5,-5 and 10,10 only parts of row 10 and column 10 are on the screen, 21 pixels in
    // all.
    bool onEdge(int x, int y) const {
        return inside(x, y) && (x == left || x == right || y == top || y == bottom);
    }
};

// Draws on a screen of attribute 3 and compares every pixel with the shape; the count returned
// must be the number of pixels the shape has on the screen.
template <typename Draw, typename Shape>
void checkShape(Draw draw, Shape inShape) {
    // Each case gets its own display, so nothing drawn by an earlier one can hide a mistake.
    for (const BoxCase& c : boxCases) {
        SCOPED_TRACE(c.what);
        Display d;
        d.setGraphicsMode();
        d.fillBox(0, 0, 319, 199, 3);
        const std::int64_t written = draw(d, c);
        std::int64_t expected = 0;
        int wrong = 0;
        for (int y = 0; y < screenHeight; ++y) {
            for (int x = 0; x < screenWidth; ++x) {
                const bool in = inShape(Rect(c), x, y);
                // A true result adds one, so pixels on two edges, such as corners, count once.
                expected += in;
                // The callers pass 0x1AB, whose low byte 0xAB is what must be stored. The
                // increment runs only on a mismatch, so wrong counts them all while only the first
                // three are reported.
                if (d.attributeAt(x, y) != (in ? 0xAB : 3) && wrong++ < 3) {
                    ADD_FAILURE() << "pixel " << x << "," << y << " is "
                                  << int{d.attributeAt(x, y)};
                }
            }
        }
        EXPECT_EQ(wrong, 0);
        // A box lying wholly off the screen must return 0, and a one-pixel box 1, although its
        // four edges coincide.
        EXPECT_EQ(written, expected) << "pixels written";
    }
}

TEST(Boxes, DrawBoxDrawsTheFourEdgesClipped) {
    checkShape(
        [](Display& d, const BoxCase& c) { return d.drawBox(c.x1, c.y1, c.x2, c.y2, 0x1AB); },
        [](const Rect& r, int x, int y) { return r.onEdge(x, y); });
}

// For corners -5,-5 and 10,10 the part on the screen is 11 x 11, so 121 pixels must be filled and
// returned.
TEST(Boxes, FillBoxFillsTheRectangleClipped) {
    checkShape(
        [](Display& d, const BoxCase& c) { return d.fillBox(c.x1, c.y1, c.x2, c.y2, 0x1AB); },
        [](const Rect& r, int x, int y) { return r.inside(x, y); });
}

}  // namespace
}  // namespace title1
