// The picture at the end of each drawing phase: the word, the slide, the credit lines at rest,
// the frame and the curtain.
#include <gtest/gtest.h>

#include <set>

#include "platform/cp866.h"
#include "platform/font.h"
#include "recorded_run.h"
#include "sequence/glyph_table.h"

namespace title1::testing {
namespace {

// Running the title is the costly part, so the tests share one run and each looks at the snapshot
// taken when the following phase starts.
const RecordedRun& run() {
    static const RecordedRun r;
    return r;
}

// The glyph number for each of the seven letters. There are only four glyphs, so 1 and 2 are
// reused.
constexpr int glyphOrder[7] = {1, 2, 3, 2, 4, 2, 1};
// Maps the 13 cells of a glyph row to seven attribute steps. Even steps take one cell and odd
// steps three: 1 + 3 + 1 + 3 + 1 + 3 + 1 = 13.
constexpr int cellOffset[13] = {0, 1, 1, 1, 2, 3, 3, 3, 4, 5, 5, 5, 6};

// The word as drawTitleWord must leave it, with its top row at top.
std::uint8_t expectedWordPixel(int x, int y, int top) {
    if (y < top || y > top + 15 || x < 90 || x > 230) return 0;
    // Letters start every 20 pixels and are 13 wide, so cells 13 to 19 are the gap. At x = 230 the
    // letter would be 7, which the next line rejects before glyphOrder is indexed.
    const int letter = (x - 90) / 20, cell = (x - 90) % 20;
    if (letter > 6 || cell > 12) return 0;
    GlyphTableReader reader;
    reader.restore(glyphOrder[letter]);
    int v = 0;
    // The reader only moves forward, so each pixel starts again at its glyph and reads up to its
    // own cell, keeping the last value. For top 30, the pixel (112, 31) is letter 1, cell 2: the
    // 16th value read decides it, and if that is 1 the attribute is 37 + 10 + 1 = 48.
    for (int i = 0; i <= (y - top) * 13 + cell; ++i) v = reader.read();
    return v == 1 ? static_cast<std::uint8_t>(37 + 10 * letter + cellOffset[cell]) : 0;
}

TEST(Screen, WordIsDrawnAtRows30To45InItsBandOfAttributesWithTheGapsUntouched) {
    const Display& d = run().displayAt("fadeOutPlaceCaption");
    for (int y = 20; y < 60; ++y) {
        // The area is wider and taller than the word, so stray pixels around it fail too.
        for (int x = 80; x < 240; ++x) {
            ASSERT_EQ(d.attributeAt(x, y), expectedWordPixel(x, y, 30)) << x << "," << y;
        }
    }
    // Each letter uses its seven attributes; the three between letters never appear.
    for (int letter = 0; letter < 7; ++letter) {
        std::set<int> used;
        for (int y = 30; y <= 45; ++y) {
            for (int x = 90 + 20 * letter; x <= 102 + 20 * letter; ++x) {
                if (d.attributeAt(x, y)) used.insert(d.attributeAt(x, y));
            }
        }
        // The set is sorted, so its ends are the lowest and highest attribute used: 37 and 43 for
        // the first letter, 97 and 103 for the last.
        EXPECT_EQ(*used.begin(), 37 + 10 * letter);
        EXPECT_EQ(*used.rbegin(), 43 + 10 * letter);
    }
}

TEST(Screen, SlideLeavesRows30To70BlankAndTheWordAtRows71To86) {
    const Display& d = run().displayAt("raiseCredits");
    for (int y = 25; y <= 87; ++y) {
        for (int x = 85; x <= 235; ++x) {
            // The word has moved down 41 rows. Outside its new rows the expected value is 0, so
            // traces left at earlier positions would fail here.
            ASSERT_EQ(d.attributeAt(x, y), expectedWordPixel(x, y, 71)) << x << "," << y;
        }
    }
    for (int x = 128; x <= 183; ++x) {
        // ORing with 10 changes nothing for background 0 or caption 10, so both pass, while a word
        // pixel would show: 37 | 10 is 47.
        EXPECT_EQ(d.attributeAt(x, 88) | d.attributeAt(x, 95) | 10, 10)
            << "the caption is untouched";
    }
}

TEST(Screen, CreditLinesRestAtTheirRowsInTheirColoursWithABlankColumnAndRow) {
    struct Line {
        std::string_view text;
        int x, top, attr;
        Rgb666 colour;
    };
    // The text must be in code page 866, one byte per character, because the width is taken as 8 *
    // size and each byte indexes the font.
    static constexpr auto name = cp866("Журавлев Кирилл");
    static constexpr auto school = cp866("Ясеневая школа");
    static constexpr auto grade = cp866("7 класс");
    const Line lines[] = {{name.view(), 97, 105, 2, {63, 30, 0}},
                          {school.view(), 101, 120, 3, {54, 63, 0}},
                          {grade.view(), 128, 134, 5, {63, 50, 30}}};
    const Display& d = run().displayAt("glowBackground");
    for (const Line& line : lines) {
        SCOPED_TRACE(line.attr);
        const int w = 8 * static_cast<int>(line.text.size());
        // Both loops run one step past the text, to the column and row that must be blank; the row
        // < 8 and column < w test below keeps those from reading the font or the text.
        for (int y = line.top; y <= line.top + 8; ++y) {
            for (int x = line.x; x <= line.x + w; ++x) {
                const int row = y - line.top, column = x - line.x;
                bool set = false;
                if (row < 8 && column < w) {
                    // Cyrillic letters have codes above 127, which a signed char would turn into
                    // negative indices.
                    const auto code = static_cast<unsigned char>(line.text[column / 8]);
                    // Bit 7 is the leftmost pixel of a font row, hence the reversed shift.
                    set = (font8x8[code][row] >> (7 - column % 8)) & 1;
                }
                ASSERT_EQ(d.attributeAt(x, y), set ? line.attr : 0) << x << "," << y;
            }
        }
        EXPECT_EQ(d.palette()[line.attr], line.colour);
    }
    // Nothing else on the screen is in a credit attribute, and the scratch area is blank.
    int stray = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            const int a = d.attributeAt(x, y);
            // Each credit attribute may appear only in the eight rows of its own line, and rows 0
            // to 23 must hold no attribute but 0.
            stray += (a == 2 && (y < 105 || y > 112)) || (a == 3 && (y < 120 || y > 127)) ||
                     (a == 5 && (y < 134 || y > 141)) || (y < 24 && a != 0);
        }
    }
    EXPECT_EQ(stray, 0);
    EXPECT_EQ(d.textColor(), 5);
    EXPECT_EQ(d.textRow(), 3);
    EXPECT_EQ(d.textColumn(), 1);
}

TEST(Screen, FrameIsTwoOutlinesInAttributes6And7WithTwoBlankLinesBetween) {
    const Display& d = run().displayAt("holdPicture");
    // Corners (2, 2)-(318, 198) and (5, 5)-(315, 195).
    auto onOutline = [](int x, int y, int inset) {
        // The far corner mirrors the near one against 320 by 200, so inset 2 gives 318 and 198.
        const int right = 320 - inset, bottom = 200 - inset;
        const bool within = x >= inset && x <= right && y >= inset && y <= bottom;
        return within && (x == inset || x == right || y == inset || y == bottom);
    };
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            // Only the border band is compared, nine pixels deep on each side; the picture inside
            // it is left to the other tests.
            if (x > 8 && x < 311 && y > 8 && y < 191) continue;
            const int expected = onOutline(x, y, 2) ? 6 : onOutline(x, y, 5) ? 7 : 0;
            ASSERT_EQ(d.attributeAt(x, y), expected) << x << "," << y;
        }
    }
    EXPECT_EQ(d.palette()[6], (Rgb666{60, 60, 0}));
    EXPECT_EQ(d.palette()[7], (Rgb666{60, 30, 0}));
}

TEST(Screen, CurtainLeavesEveryPixelInAttribute0AndTheEndRestoresTheDefaultPalette) {
    const Display& d = run().displayAt("finishTitle");
    EXPECT_TRUE(
        std::all_of(d.pixels().begin(), d.pixels().end(), [](std::uint8_t a) { return a == 0; }));
    EXPECT_EQ(d.palette()[0], Rgb666{});
    EXPECT_EQ(run().displayAt("exit").palette(), defaultPalette());
    const auto curtain = run().phaseRecords("closeCurtain");
    std::vector<std::int64_t> columns;
    for (const auto& r : curtain) {
        if (r.op == "drawBox") columns.push_back(r.integer("x1"));
    }
    // The boxes are indexed up to 160 below, so a wrong count has to stop the test here.
    ASSERT_EQ(columns.size(), 161u);
    EXPECT_EQ(columns[1], 1);
    EXPECT_EQ(columns[159], 159);
    EXPECT_EQ(columns[160], 160) << "the last step passes the corners (160, 0) and (159, 199)";
}

TEST(GlyphTable, HoldsFourGlyphsOf16RowsOf13CellsOfZeroOrOne) {
    int rows = 0;
    // The last row must end with a newline too: without one, find returns npos and end + 1 wraps
    // round to 0, so the scan would start over.
    for (std::size_t start = 0; start < glyphTable.size();) {
        const auto end = glyphTable.find('\n', start);
        const std::string_view row = glyphTable.substr(start, end - start);
        // Thirteen digits and the twelve commas between them make 25 characters, with digits at
        // even positions and commas at odd ones.
        ASSERT_EQ(row.size(), 25u) << "row " << rows;
        for (std::size_t i = 0; i < row.size(); ++i) {
            EXPECT_TRUE(i % 2 ? row[i] == ',' : (row[i] == '0' || row[i] == '1')) << "row " << rows;
        }
        ++rows;
        start = end + 1;
    }
    EXPECT_EQ(rows, 64);
}

}  // namespace
}  // namespace title1::testing
