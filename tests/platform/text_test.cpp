// Text on the graphics screen: colour, cursor, printing, wrapping and scrolling.
#include <gtest/gtest.h>

#include <string>

#include "platform/cp866.h"
#include "platform/display.h"
#include "platform/errors.h"
#include "platform/font.h"

namespace title1 {
namespace {

constexpr std::uint8_t background = 9;
constexpr std::uint8_t ink = 14;

struct TextScreen : ::testing::Test {
    TextScreen() {
        d.setGraphicsMode();
        d.fillBox(0, 0, 319, 199, background);
        d.setTextColor(ink);
    }

    // The cell at text row r, column c holds glyph `code` exactly: ink on attribute 0.
    void expectCell(int r, int c, unsigned char code) {
        SCOPED_TRACE("cell " + std::to_string(r) + "," + std::to_string(c));
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                const bool set = (font8x8[code][y] >> (7 - x)) & 1;
                ASSERT_EQ(d.attributeAt(8 * (c - 1) + x, 8 * (r - 1) + y), set ? ink : 0)
                    << "pixel " << x << "," << y << " of the cell";
            }
        }
    }
    // Every pixel outside the given cells still holds the background.
    void expectBackgroundElsewhere(std::initializer_list<std::pair<int, int>> cells) {
        for (int y = 0; y < screenHeight; ++y) {
            for (int x = 0; x < screenWidth; ++x) {
                bool inCell = false;
                for (auto [r, c] : cells) inCell |= x / 8 == c - 1 && y / 8 == r - 1;
                if (!inCell) { ASSERT_EQ(d.attributeAt(x, y), background) << x << "," << y; }
            }
        }
    }
    void expectCursor(int row, int column) {
        EXPECT_EQ(d.textRow(), row);
        EXPECT_EQ(d.textColumn(), column);
    }

    Display d;
};

TEST_F(TextScreen, ColourAndCursorRanges) {
    for (std::int64_t a : {0, 255}) EXPECT_NO_THROW(d.setTextColor(a)) << a;
    for (std::int64_t a : {-1, 256}) EXPECT_THROW(d.setTextColor(a), IllegalFunctionCall) << a;
    const std::pair<std::int64_t, std::int64_t> legal[] = {{1, 1}, {25, 1}, {1, 40}, {25, 40}};
    for (auto [r, c] : legal) {
        EXPECT_NO_THROW(d.locateText(r, c)) << r << "," << c;
        expectCursor(static_cast<int>(r), static_cast<int>(c));
    }
    const std::pair<std::int64_t, std::int64_t> illegal[] = {{0, 1},  {26, 1}, {1, 0},
                                                             {1, 41}, {-1, 5}, {5, -1}};
    for (auto [r, c] : illegal)
        EXPECT_THROW(d.locateText(r, c), IllegalFunctionCall) << r << "," << c;
}

// The left-half block shows the orientation without trusting the font: columns 0-3 ink.
TEST_F(TextScreen, CharacterFillsItsWholeCell) {
    d.locateText(3, 5);
    d.printLine("\xDD");
    for (int y = 16; y < 24; ++y) {
        for (int x = 32; x < 40; ++x) {
            ASSERT_EQ(d.attributeAt(x, y), x < 36 ? ink : 0) << x << "," << y;
        }
    }
    expectBackgroundElsewhere({{3, 5}});
    expectCursor(4, 1);
}

TEST_F(TextScreen, CursorMovesOneColumnPerCharacterThenToTheNextRow) {
    constexpr auto text = cp866("Ая7");
    d.locateText(2, 10);
    d.printLine(text.view());
    expectCell(2, 10, 0x80);
    expectCell(2, 11, 0xEF);
    expectCell(2, 12, '7');
    expectCursor(3, 1);
    d.printLine("W");
    expectCell(3, 1, 'W');
    expectBackgroundElsewhere({{2, 10}, {2, 11}, {2, 12}, {3, 1}});
    expectCursor(4, 1);
}

TEST_F(TextScreen, EmptyLineOnlyMovesTheCursor) {
    d.locateText(7, 20);
    d.printLine("");
    expectCursor(8, 1);
    expectBackgroundElsewhere({});
}

TEST_F(TextScreen, TextWiderThanTheRowWraps) {
    d.locateText(1, 39);
    d.printLine("ABC");
    expectCell(1, 39, 'A');
    expectCell(1, 40, 'B');
    expectCell(2, 1, 'C');
    expectBackgroundElsewhere({{1, 39}, {1, 40}, {2, 1}});
    expectCursor(3, 1);
}

// Filling the row exactly must not leave an empty row behind.
TEST_F(TextScreen, FullRowEndsOnTheNextRow) {
    d.locateText(4, 1);
    d.printLine(std::string(40, 'x'));
    expectCursor(5, 1);
    d.locateText(6, 40);
    d.printLine("y");
    expectCursor(7, 1);
    expectCell(6, 40, 'y');
}

// A newline from row 25 moves the screen up by one text row (8 pixel rows).
TEST_F(TextScreen, NewLineFromTheLastRowScrolls) {
    for (int y = 0; y < screenHeight; ++y) d.fillBox(0, y, 319, y, y + 20);
    const auto before = d.pixels();
    d.locateText(25, 1);
    d.printLine("\xDB");  // full block: the cell is all ink
    expectCursor(25, 1);
    for (int y = 0; y < screenHeight; ++y) {
        for (int x = 0; x < screenWidth; ++x) {
            int expected = y >= 192 ? 0 : before[(y + 8) * screenWidth + x];
            if (y >= 184 && y < 192 && x < 8) expected = ink;
            ASSERT_EQ(d.attributeAt(x, y), expected) << x << "," << y;
        }
    }
}

// Wrapping on the last row scrolls too: "AB" from row 25 column 40 ends with A two rows up.
TEST_F(TextScreen, WrapOnTheLastRowScrolls) {
    d.locateText(25, 40);
    d.printLine("AB");
    expectCursor(25, 1);
    expectCell(23, 40, 'A');
    expectCell(24, 1, 'B');
    for (int y = 192; y < 200; ++y) {
        for (int x = 0; x < screenWidth; ++x) ASSERT_EQ(d.attributeAt(x, y), 0) << x << "," << y;
    }
}

}  // namespace
}  // namespace title1
