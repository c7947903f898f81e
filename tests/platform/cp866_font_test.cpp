// Code page 866 conversion and the 8x8 font drawn for it.
#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cp866.h"
#include "platform/font.h"

namespace title1 {
namespace {

// Checks the conversion between code page 866 bytes and Unicode in both directions, then the 8x8
// glyphs indexed by the same byte codes. Conversions are compared with bytes written out by hand,
// and UTF-8 output goes through a separate decoder here before unicodeToCp866() must return the
// starting byte. The font tests read each glyph as eight row bytes with bit 7 leftmost, going from
// ink counts to exact blocks and then to strokes that must meet at cell edges. Bytes are widened
// through unsigned char, since a signed char would turn 0xAF into a huge unsigned value.
std::vector<unsigned> bytesOf(std::string_view text) {
    std::vector<unsigned> out;
    for (char c : text) out.push_back(static_cast<unsigned char>(c));
    return out;
}

// Decodes UTF-8 of at most three bytes per character; returns nothing on a malformed text.
std::u32string decodeUtf8(std::string_view s) {
    std::u32string out;
    // The header has no increment because each character advances i by its own length.
    for (std::size_t i = 0; i < s.size();) {
        const auto lead = static_cast<unsigned char>(s[i]);
        // The high bits of the lead byte give the length. A stray continuation byte (10xxxxxx) or
        // a four-byte lead (11110xxx) matches no case and yields 0.
        std::size_t length = lead < 0x80             ? 1
                             : (lead & 0xE0) == 0xC0 ? 2
                             : (lead & 0xF0) == 0xE0 ? 3
                                                     : 0;
        // Also catches a character cut off by the end of the text, so the loop below never reads
        // past it.
        if (length == 0 || i + length > s.size()) return {};
        // Drops the length marker from the lead byte, leaving 7, 5 or 4 payload bits.
        char32_t c = length == 1 ? lead : length == 2 ? (lead & 0x1F) : (lead & 0x0F);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(s[i + k]);
            if ((next & 0xC0) != 0x80) return {};
            // Each continuation byte adds six bits: E2 94 82 goes from 0x2 to 0x94 to 0x2502, the
            // vertical line.
            c = (c << 6) | (next & 0x3F);
        }
        out += c;
        i += length;
    }
    return out;
}

// A valid conversion is a constant expression (an invalid one would not compile).
static_assert(cp866("Ёё").view() == "\xF0\xF1");
// The literal's terminating zero does not count towards the size.
static_assert(cp866("").size == 0);

TEST(Cp866, ConvertsTheTitleTexts) {
    struct Case {
        std::string_view converted;
        std::vector<unsigned> bytes;
    };
    // Being constexpr, these are converted at compile time, and as named static objects they
    // outlast the views taken in the table below.
    static constexpr auto town = cp866("п.Ясень");
    static constexpr auto name = cp866("Журавлев Кирилл");
    static constexpr auto school = cp866("Ясеневая школа");
    static constexpr auto form = cp866("7 класс");
    // Covers the seams of the alphabet: lower case breaks off at 0xAF and resumes at 0xE0, while
    // the two forms of Ё sit apart at 0xF0 and 0xF1.
    static constexpr auto edges = cp866("АЯаппряЁё");
    const Case cases[] = {
        {town.view(), {0xAF, 0x2E, 0x9F, 0xE1, 0xA5, 0xAD, 0xEC}},
        {name.view(),
         {0x86, 0xE3, 0xE0, 0xA0, 0xA2, 0xAB, 0xA5, 0xA2, 0x20, 0x8A, 0xA8, 0xE0, 0xA8, 0xAB,
          0xAB}},
        {school.view(),
         {0x9F, 0xE1, 0xA5, 0xAD, 0xA5, 0xA2, 0xA0, 0xEF, 0x20, 0xE8, 0xAA, 0xAE, 0xAB, 0xA0}},
        {form.view(), {0x37, 0x20, 0xAA, 0xAB, 0xA0, 0xE1, 0xE1}},
        {edges.view(), {0x80, 0x9F, 0xA0, 0xAF, 0xAF, 0xE0, 0xEF, 0xF0, 0xF1}},
    };
    for (const Case& c : cases) {
        // Labels a failure with readable text instead of raw bytes.
        SCOPED_TRACE(cp866ToUtf8(c.converted));
        EXPECT_EQ(bytesOf(c.converted), c.bytes);
    }
}

TEST(Cp866, KnownPlacesOfTheTable) {
    // Mostly the first and last codes of each run, where a table shifted by one place would show.
    // 0x7F maps to a visible house sign, not to a control character.
    const std::pair<unsigned, char32_t> places[] = {
        {0x41, U'A'}, {0x7E, U'~'}, {0x7F, U'⌂'}, {0x80, U'А'},      {0x9F, U'Я'}, {0xA0, U'а'},
        {0xAF, U'п'}, {0xB0, U'░'}, {0xB3, U'│'}, {0xC4, U'─'},      {0xC9, U'╔'}, {0xDA, U'┌'},
        {0xDB, U'█'}, {0xDF, U'▀'}, {0xE0, U'р'}, {0xEF, U'я'},      {0xF0, U'Ё'}, {0xF1, U'ё'},
        {0xF8, U'°'}, {0xFC, U'№'}, {0xFE, U'■'}, {0xFF, U'\u00A0'},
    };
    for (const auto& [byte, code] : places) {
        SCOPED_TRACE(byte);
        EXPECT_EQ(cp866ToUnicode[byte], code);
        EXPECT_EQ(unicodeToCp866(code), static_cast<int>(byte));
    }
}

// Every byte 0x20-0xFF goes to one character and back to the same byte.
TEST(Cp866, Utf8RoundTripOfEveryByte) {
    for (int byte = 0x20; byte < 0x100; ++byte) {
        SCOPED_TRACE(byte);
        const std::string utf8 = cp866ToUtf8(std::string(1, static_cast<char>(byte)));
        const std::u32string decoded = decodeUtf8(utf8);
        // Stops here on a bad decode, since there would be no single character to look up.
        ASSERT_EQ(decoded.size(), 1u) << "malformed or not one character";
        // Two bytes sharing one character would fail here, because the reverse lookup can return
        // only one of them.
        EXPECT_EQ(unicodeToCp866(decoded[0]), byte);
    }
    // The comma ends the last hex escape; a hex digit there would have been read as part of it.
    EXPECT_EQ(cp866ToUtf8("\x8F\xE0\xA8\xA2\xA5\xE2, 1"), "Привет, 1");
}

TEST(Cp866, CharactersOutsideTheCodePage) {
    // Control characters are refused too, although their codes are below 0x80. The result -1
    // cannot be confused with a byte, which is 0 to 255.
    for (char32_t c : {U'€', U'ß', U'é', U'ј', U'\n', char32_t{0}, U'\u00A9'}) {
        SCOPED_TRACE(static_cast<unsigned>(c));
        EXPECT_EQ(unicodeToCp866(c), -1);
    }
}

// Column 0 is bit 7, so column 3 tests the bit 0x10. Row and column must be 0 to 7.
bool pixel(unsigned code, int row, int column) {
    return (font8x8[code][row] >> (7 - column)) & 1;
}

TEST(Font, PrintableCharactersHaveInkBlanksDoNot) {
    for (unsigned code = 0; code < 256; ++code) {
        SCOPED_TRACE(code);
        int ink = 0;
        for (std::uint8_t row : font8x8[code]) ink += std::popcount(row);
        // Codes up to the space have no drawing, and 0xFF is the no-break space, which is blank as
        // well.
        if (code <= 0x20 || code == 0xFF) {
            EXPECT_EQ(ink, 0);
        } else {
            EXPECT_GT(ink, 0);
        }
    }
}

TEST(Font, BlocksAndShades) {
    for (int row = 0; row < 8; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(font8x8[0xDB][row], 0xFF);                    // █
        EXPECT_EQ(font8x8[0xDC][row], row >= 4 ? 0xFF : 0x00);  // ▄
        EXPECT_EQ(font8x8[0xDF][row], row < 4 ? 0xFF : 0x00);   // ▀
        EXPECT_EQ(font8x8[0xDD][row], 0xF0);                    // ▌ left half, bit 7 leftmost
        EXPECT_EQ(font8x8[0xDE][row], 0x0F);                    // ▐
    }
    // Out of 64 pixels these are a quarter, a half and three quarters. Only the amount of ink is
    // fixed, not its arrangement.
    const int expectedInk[] = {16, 32, 48};  // ░ ▒ ▓
    for (int i = 0; i < 3; ++i) {
        int ink = 0;
        for (std::uint8_t row : font8x8[0xB0 + i]) ink += std::popcount(row);
        EXPECT_EQ(ink, expectedInk[i]) << "shade " << i;
    }
}

TEST(Font, LinesSpanTheCell) {
    int fullRows = 0, fullColumns = 0;
    for (int i = 0; i < 8; ++i) {
        // A row is one byte and can be compared whole, while a column has to be gathered from one
        // bit of each of the eight rows.
        fullRows += font8x8[0xC4][i] == 0xFF;
        int set = 0;
        for (int row = 0; row < 8; ++row) set += pixel(0xB3, row, i);
        fullColumns += set == 8;
    }
    EXPECT_EQ(fullRows, 1) << "─ has one row set across all 8 columns";
    EXPECT_EQ(fullColumns, 1) << "│ has one column set on all 8 rows";
}

// The box-drawing characters join: where a stroke leaves the cell it crosses the edge on the
// same line as its neighbours' strokes (single on row/column 3, double on 2 and 4), and no stroke
// touches an edge it does not go to.
enum Arm { none, single, twin };
// Each arm tells what crosses that edge of the cell: nothing, one stroke or two.
struct BoxGlyph {
    unsigned code;
    Arm up, down, left, right;
};
// Lists every code from 0xB3 to 0xDA once. For example 0xB5 has single strokes up and down, a
// double one to the left and nothing on the right.
constexpr BoxGlyph boxGlyphs[] = {
    {0xB3, single, single, none, none},     {0xB4, single, single, single, none},
    {0xB5, single, single, twin, none},     {0xB6, twin, twin, single, none},
    {0xB7, none, twin, single, none},       {0xB8, none, single, twin, none},
    {0xB9, twin, twin, twin, none},         {0xBA, twin, twin, none, none},
    {0xBB, none, twin, twin, none},         {0xBC, twin, none, twin, none},
    {0xBD, twin, none, single, none},       {0xBE, single, none, twin, none},
    {0xBF, none, single, single, none},     {0xC0, single, none, none, single},
    {0xC1, single, none, single, single},   {0xC2, none, single, single, single},
    {0xC3, single, single, none, single},   {0xC4, none, none, single, single},
    {0xC5, single, single, single, single}, {0xC6, single, single, none, twin},
    {0xC7, twin, twin, none, single},       {0xC8, twin, none, none, twin},
    {0xC9, none, twin, none, twin},         {0xCA, twin, none, twin, twin},
    {0xCB, none, twin, twin, twin},         {0xCC, twin, twin, none, twin},
    {0xCD, none, none, twin, twin},         {0xCE, twin, twin, twin, twin},
    {0xCF, single, none, twin, twin},       {0xD0, twin, none, single, single},
    {0xD1, none, single, twin, twin},       {0xD2, none, twin, single, single},
    {0xD3, twin, none, none, single},       {0xD4, single, none, none, twin},
    {0xD5, none, single, none, twin},       {0xD6, none, twin, none, single},
    {0xD7, twin, twin, single, single},     {0xD8, single, single, twin, twin},
    {0xD9, single, none, single, none},     {0xDA, none, single, none, single},
};

TEST(Font, BoxDrawingStrokesJoinAtTheEdges) {
    for (const BoxGlyph& g : boxGlyphs) {
        SCOPED_TRACE(cp866ToUtf8(std::string(1, static_cast<char>(g.code))));
        // Each edge seen as the three places a stroke may cross it: lines 2, 3 and 4.
        const struct {
            Arm arm;
            bool horizontalEdge;  // top or bottom edge: the places are columns
            // The row or column index of the edge itself, 0 or 7.
            int edge;
            const char* name;
        } edges[] = {{g.up, true, 0, "up"},
                     {g.down, true, 7, "down"},
                     {g.left, false, 0, "left"},
                     {g.right, false, 7, "right"}};
        for (const auto& e : edges) {
            SCOPED_TRACE(e.name);
            for (int line = 2; line <= 4; ++line) {
                // On the top and bottom edges the row is fixed and line picks the column; on the
                // side edges the two swap roles.
                const bool set =
                    e.horizontalEdge ? pixel(g.code, e.edge, line) : pixel(g.code, line, e.edge);
                const bool expected = e.arm == single ? line == 3
                                      : e.arm == twin ? line != 3
                                                      : false;
                EXPECT_EQ(set, expected) << "line " << line;
            }
        }
    }
}

}  // namespace
}  // namespace title1
