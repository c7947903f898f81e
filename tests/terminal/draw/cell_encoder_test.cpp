// The cell-diff encoder, checked by playing its output into a small model of a terminal: one
// without background-colour erase, so that an erase would show.
#include "hosts/terminal/draw/cell_encoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace title1 {
namespace {

// An index from int arithmetic.
std::size_t place(int index) {
    // A negative number would become a huge index, so callers must pass only values known to be
    // zero or more.
    return static_cast<std::size_t>(index);
}

// Understands exactly what the encoder may write: CUP, CUF, SGR with 0, extended and basic
// colours, a space and the upper half block; anything else fails the test. Palette colours are
// kept as paletteColour(N), basic ones as basicColour(N).
constexpr std::uint32_t paletteColour(int index) {
    // Bit 24 lies above the 24 bits of a true colour, so palette index 16 (0x1000010) can never
    // compare equal to the colour 0x000010.
    return 0x1000000u | static_cast<std::uint32_t>(index);
}
constexpr std::uint32_t basicColour(int index) {
    // Bit 25 keeps basic colours apart from palette ones too: index 0 of each is a different
    // value, so a test notices when the encoder uses the wrong kind of code.
    return 0x2000000u | static_cast<std::uint32_t>(index);
}

// Cursor, colours and cells outlive each play(), as a real terminal's do. A later frame that leans
// on state left by an earlier one is thus judged against what that frame really left behind.
class ModelTerminal {
  public:
    ModelTerminal(int columns, int rows)
        : columns_(columns), cells_(static_cast<std::size_t>(columns * rows)) {}

    struct Cell {
        std::uint32_t upper = 0xDEAD;  // never drawn
        std::uint32_t lower = 0xDEAD;
    };

    void play(const std::string& bytes) {
        std::size_t i = 0;
        while (i < bytes.size()) {
            // The upper half block is three bytes in UTF-8. Its ink, the foreground, fills the
            // upper half of the cell, and the background shows in the lower half.
            if (bytes.compare(i, 3, "\u2580") == 0) {
                put({foreground_, background_});
                i += 3;
            } else if (bytes[i] == ' ') {
                // A space shows nothing but background, so both halves take it, whatever the
                // foreground is.
                put({background_, background_});
                ++i;
            } else if (bytes.compare(i, 2, "\x1b[") == 0) {
                std::size_t end = i + 2;
                while (end < bytes.size() && (bytes[end] == ';' || std::isdigit(bytes[end]))) ++end;
                // The parameters must be followed by a final byte; a sequence cut off at the end
                // of the output fails here.
                ASSERT_LT(end, bytes.size());
                control(bytes.substr(i + 2, end - i - 2), bytes[end]);
                i = end + 1;
            } else {
                FAIL() << "unexpected byte " << int(bytes[i]) << " at " << i;
            }
        }
    }

    // Row and column count from 0, unlike the cursor positions in the output, which count from 1.
    const Cell& at(int row, int column) const { return cells_[index(row, column)]; }

  private:
    std::size_t index(int row, int column) const {
        return static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) +
               static_cast<std::size_t>(column);
    }
    void put(Cell cell) {
        // Fails when a glyph comes before any cursor position has been given. The model does not
        // wrap either: after the last column the cursor stands past the edge, and a further glyph
        // there fails instead of moving to the next row.
        ASSERT_GE(row_, 0);
        ASSERT_LT(column_, columns_);
        cells_[index(row_, column_)] = cell;
        ++column_;
    }
    void control(const std::string& params, char final) {
        std::vector<int> numbers;
        std::size_t start = 0;
        // Running up to and including the end turns an empty text into one 0, so a bare SGR reads
        // as a reset. An empty parameter between semicolons is 0 as well.
        while (start <= params.size()) {
            const std::size_t semicolon = std::min(params.find(';', start), params.size());
            // The piece may run past the next semicolon, but stoi stops there: in 38;5;231 the
            // second piece is "5;23" and reads as 5.
            numbers.push_back(semicolon == start ? 0 : std::stoi(params.substr(start, semicolon)));
            start = semicolon + 1;
        }
        if (final == 'H') {
            row_ = numbers.at(0) - 1;
            column_ = numbers.at(1) - 1;
        } else if (final == 'C') {
            // A missing or zero count moves by one, as terminals do.
            column_ += numbers.at(0) == 0 ? 1 : numbers.at(0);
        } else if (final == 'm') {
            for (std::size_t k = 0; k < numbers.size(); ++k) {
                const int n = numbers[k];
                if (n == 0) {
                    // A reset leaves the terminal's own colours, which are unknown. The
                    // placeholder matches no colour the tests expect, so a cell drawn without
                    // choosing colours again is noticed.
                    foreground_ = background_ = 0xBAD;
                } else if ((n >= 30 && n <= 37) || (n >= 90 && n <= 97)) {
                    // Maps 30 to 37 onto 0 to 7 and the bright 90 to 97 onto 8 to 15: 97 - 82 =
                    // 15. The background codes below are ten higher, and so are the numbers taken
                    // off.
                    foreground_ = basicColour(n >= 90 ? n - 82 : n - 30);
                } else if ((n >= 40 && n <= 47) || (n >= 100 && n <= 107)) {
                    background_ = basicColour(n >= 100 ? n - 92 : n - 40);
                } else if ((n == 38 || n == 48) && numbers.at(k + 1) == 5) {
                    (n == 38 ? foreground_ : background_) = paletteColour(numbers.at(k + 2));
                    // Steps over the 5 and the index, with the loop's own increment passing the 38
                    // or 48. Otherwise an index such as 0 or 31 would be read as a code of its
                    // own.
                    k += 2;
                } else {
                    ASSERT_TRUE(n == 38 || n == 48) << n;
                    ASSERT_EQ(numbers.at(k + 1), 2);
                    // Packs red, green and blue into one number: 255, 128, 0 becomes 0xFF8000, the
                    // form in which the tests write their pixels.
                    const auto colour = static_cast<std::uint32_t>(
                        numbers.at(k + 2) << 16 | numbers.at(k + 3) << 8 | numbers.at(k + 4));
                    (n == 38 ? foreground_ : background_) = colour;
                    k += 4;
                }
            }
        } else {
            // An erase ends up here as well, so any test that plays its output into the model also
            // checks that none is sent.
            FAIL() << "unexpected control " << final;
        }
    }

    int columns_;
    std::vector<Cell> cells_;
    int row_ = -1;
    int column_ = -1;
    std::uint32_t foreground_ = 0xBAD;
    std::uint32_t background_ = 0xBAD;
};

// 6x6 pixels at column 2, row 1 of 10x5.
constexpr PictureLayout smallLayout{{10, 5}, 2, 1, 6, 3, 2};

// Compares each picture cell with its pixels. The fatal assertions leave only this function, so a
// caller that goes on to further frames has to ask whether one has failed.
void expectShows(const ModelTerminal& terminal, const PictureLayout& layout,
                 const std::vector<std::uint32_t>& pixels) {
    const auto width = static_cast<std::size_t>(layout.columns);
    for (int row = 0; row < layout.rows; ++row)
        for (int column = 0; column < layout.columns; ++column) {
            const auto& cell = terminal.at(layout.top + row, layout.left + column);
            // With two pixels per cell, a row of cells spans two rows of pixels. In the small
            // layout, cell row 1, column 4 has its upper pixel at 2 * 6 + 4 = 16 and its lower one
            // at 22. With one pixel per cell both halves must show that same pixel.
            const auto index = static_cast<std::size_t>(layout.pixelsPerCell * row) * width +
                               static_cast<std::size_t>(column);
            ASSERT_EQ(cell.upper, pixels[index]) << "row " << row << " column " << column;
            ASSERT_EQ(cell.lower, pixels[index + (layout.pixelsPerCell == 2 ? width : 0)])
                << "row " << row << " column " << column;
        }
}

// Looks at each cell outside the picture. Both halves must have been drawn black, since a cell
// never written still holds its initial value. The caller gives black in the form its colour depth
// uses.
void expectMarginsBlack(const ModelTerminal& terminal, const PictureLayout& layout,
                        std::uint32_t black = 0) {
    for (int row = 0; row < layout.screen.rows; ++row)
        for (int column = 0; column < layout.screen.columns; ++column) {
            if (row >= layout.top && row < layout.top + layout.rows && column >= layout.left &&
                column < layout.left + layout.columns)
                continue;
            ASSERT_EQ(terminal.at(row, column).lower, black)
                << "row " << row << " column " << column;
            ASSERT_EQ(terminal.at(row, column).upper, black)
                << "row " << row << " column " << column;
        }
}

TEST(CellEncoder, FirstFramePaintsTheMarginsBlackAndDrawsEveryCell) {
    CellEncoder encoder(ColourDepth::trueColour);
    const std::vector<std::uint32_t> pixels(36, 0x102030);
    std::string out;
    encoder.encode(smallLayout, pixels, out);
    EXPECT_EQ(out.find("\x1b[2J"), std::string::npos) << "an erase needs bce";
    ModelTerminal terminal(10, 5);
    terminal.play(out);
    expectShows(terminal, smallLayout, pixels);
    expectMarginsBlack(terminal, smallLayout);
}

TEST(CellEncoder, MarginsAreBlackAtEveryColourLevel) {
    // At 256 colours black is index 16, the first entry of the colour cube, and not 0. The picture
    // is white, so a margin that took its colour from the picture would show.
    for (const auto& [depth, black] : {std::pair{ColourDepth::palette256, paletteColour(16)},
                                       std::pair{ColourDepth::basic16, basicColour(0)},
                                       std::pair{ColourDepth::basic8, basicColour(0)}}) {
        CellEncoder encoder(depth);
        std::string out;
        encoder.encode(smallLayout, std::vector<std::uint32_t>(36, 0xFFFFFF), out);
        ModelTerminal terminal(10, 5);
        terminal.play(out);
        expectMarginsBlack(terminal, smallLayout, black);
    }
}

TEST(CellEncoder, WithoutHalfBlocksOnlyAsciiGoesOutOnePixelPerCell) {
    const PictureLayout layout{{10, 5}, 2, 1, 6, 3, 1};  // 6x3 pixels, one per cell
    CellEncoder encoder(ColourDepth::trueColour);
    std::vector<std::uint32_t> pixels(18);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<std::uint32_t>(i * 0x0A0B0C);
    std::string out;
    encoder.encode(layout, pixels, out);
    // The cast matters where char is signed: the first byte of a half block would be negative
    // there and pass as less than 0x80.
    for (char c : out) ASSERT_LT(static_cast<unsigned char>(c), 0x80) << "not ASCII";
    ModelTerminal terminal(10, 5);
    terminal.play(out);
    expectShows(terminal, layout, pixels);
    expectMarginsBlack(terminal, layout);
}

// Without colours: each cell's two pixels lit or not as ordered dithering says, drawn with
// blocks and spaces in the terminal's own colours (reverse video for ASCII only), and never a
// colour code, over frames that change.
TEST(CellEncoder, WithoutColoursLitPixelsInTheTerminalsOwnColours) {
    for (const int pixelsPerCell : {2, 1}) {
        const PictureLayout layout{{10, 5}, 2, 1, 6, 3, pixelsPerCell};
        CellEncoder encoder(ColourDepth::monochrome);
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(6 * 3 * pixelsPerCell));
        // Five rows of ten cells with two halves each; -1 marks a half never written. The table is
        // kept across frames because a later frame need not repeat cells that have not changed.
        std::vector<std::vector<int>> lit(5, std::vector<int>(20, -1));  // per half cell
        for (int frame = 0; frame < 3; ++frame) {
            for (std::size_t i = 0; i < pixels.size(); ++i)
                pixels[i] = static_cast<std::uint32_t>((i * 37 + frame * 101) % 256) * 0x010101;
            std::string out;
            encoder.encode(layout, pixels, out);
            // Position and reverse video start afresh with each frame, so each frame's output has
            // to place the cursor before its first glyph and cannot count on reverse being left
            // on.
            int row = -1, column = -1;
            bool reverse = false;
            for (std::size_t i = 0; i < out.size();) {
                const auto put = [&](int upper, int lower) {
                    ASSERT_TRUE(row >= 0 && column >= 0 && column < 10);
                    lit[static_cast<std::size_t>(row)][place(2 * column)] = upper;
                    lit[static_cast<std::size_t>(row)][place(2 * column + 1)] = lower;
                    ++column;
                };
                if (out.compare(i, 2, "\x1b[") == 0) {
                    const std::size_t end = out.find_first_not_of("0123456789;", i + 2);
                    const std::string params = out.substr(i + 2, end - i - 2);
                    const char final = out[end];
                    if (final == 'm') {
                        // The only SGR codes allowed are a reset and, where just ASCII may be
                        // used, reverse video.
                        ASSERT_TRUE(params == "0" || (params == "7" && pixelsPerCell == 1))
                            << "a colour code: " << params;
                        reverse = params == "7";
                    } else if (final == 'H') {
                        row = std::stoi(params) - 1;
                        column = std::stoi(params.substr(params.find(';') + 1)) - 1;
                    } else {
                        ASSERT_EQ(final, 'C');
                        column += params.empty() ? 1 : std::stoi(params);
                    }
                    i = end + 1;
                } else if (out[i] == ' ') {
                    // In reverse video a space is filled with the foreground, so it stands for a
                    // lit cell; otherwise both halves are unlit.
                    put(reverse, reverse);
                    ++i;
                } else {
                    ASSERT_EQ(pixelsPerCell, 2) << "only ASCII without half blocks";
                    const std::string glyph = out.substr(i, 3);
                    ASSERT_FALSE(reverse);
                    if (glyph == "\u2580")
                        put(1, 0);
                    else if (glyph == "\u2584")
                        put(0, 1);
                    else if (glyph == "\u2588")
                        put(1, 1);
                    else
                        FAIL() << "unexpected byte " << int(out[i]);
                    i += 3;
                }
            }
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 6; ++c)
                    for (int half = 0; half < 2; ++half) {
                        // Dithering goes by the position in the picture, not on the screen. With
                        // two pixels per cell, row 1, lower half is pixel row 3; with one, both
                        // halves share pixel row r.
                        const int y = r * pixelsPerCell + (pixelsPerCell == 2 ? half : 0);
                        const bool expected = litAt(pixels[place(y * 6 + c)], c, y);
                        ASSERT_EQ(lit[static_cast<std::size_t>(1 + r)]
                                     [static_cast<std::size_t>(2 * (2 + c) + half)],
                                  expected ? 1 : 0)
                            << "frame " << frame << " row " << r << " column " << c;
                    }
            // This needs 0 and not -1, so the margin must have been written and not just left
            // alone.
            EXPECT_EQ(lit[0][0], 0) << "margins unlit";
        }
    }
}

TEST(CellEncoder, LeavesTheLastCellAloneWhereWritingItWouldScroll) {
    const PictureLayout corner{{10, 5}, 4, 2, 6, 3, 2};  // down to the bottom-right cell
    for (const bool writable : {true, false}) {
        // The second argument says whether the bottom-right cell may be written. Without
        // permission it has to stay untouched, while its left neighbour is drawn as usual.
        CellEncoder encoder(ColourDepth::trueColour, writable);
        std::string out;
        encoder.encode(corner, std::vector<std::uint32_t>(36, 0x808080), out);
        ModelTerminal terminal(10, 5);
        terminal.play(out);
        EXPECT_EQ(terminal.at(4, 9).lower, writable ? 0x808080u : 0xDEADu) << writable;
        EXPECT_EQ(terminal.at(4, 8).lower, 0x808080u) << writable;
        out.clear();
        // The smaller picture turns the corner into margin. Blackening it must respect the same
        // restriction, and the neighbour has to change from grey to black.
        encoder.encode(smallLayout, std::vector<std::uint32_t>(36, 0x808080), out);
        terminal.play(out);  // the corner is a margin now
        EXPECT_EQ(terminal.at(4, 9).lower, writable ? 0u : 0xDEADu) << writable;
        EXPECT_EQ(terminal.at(4, 8).lower, 0u) << writable;
    }
}

TEST(CellEncoder, AnUnchangedFrameWritesNothing) {
    CellEncoder encoder(ColourDepth::trueColour);
    std::vector<std::uint32_t> pixels(36);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint32_t>(i * 999);
    std::string out;
    encoder.encode(smallLayout, pixels, out);
    out.clear();
    encoder.encode(smallLayout, pixels, out);
    // Not even a cursor move or a colour code may go out when nothing has changed.
    EXPECT_EQ(out, "");
}

TEST(CellEncoder, OneChangedPixelRewritesOneCell) {
    CellEncoder encoder(ColourDepth::trueColour);
    std::vector<std::uint32_t> pixels(36, 0);
    std::string out;
    encoder.encode(smallLayout, pixels, out);
    // Pixel row 3 halves to cell row 1 with remainder 1, hence the lower half.
    pixels[3 * 6 + 4] = 0xFF8000;  // pixel (4, 3): lower half of cell row 1, column 4
    out.clear();
    encoder.encode(smallLayout, pixels, out);
    // Terminal row 1 + 1, column 2 + 4, both from 1; upper black, lower orange.
    EXPECT_EQ(out, "\x1b[3;7H\x1b[38;2;0;0;0;48;2;255;128;0m\u2580");
}

TEST(CellEncoder, RedrawsEverythingAfterForgetOrANewLayout) {
    CellEncoder encoder(ColourDepth::trueColour);
    const std::vector<std::uint32_t> pixels(36, 0x445566);
    std::string first;
    encoder.encode(smallLayout, pixels, first);
    encoder.forget();
    std::string again;
    encoder.encode(smallLayout, pixels, again);
    // After forget() the output must match the first frame byte for byte, margins included.
    EXPECT_EQ(again, first);

    // One column further right: the picture leaves column 2 and takes in column 8. Playing the
    // output into a fresh model shows that it redraws the whole screen and not just the
    // difference.
    const PictureLayout moved{{10, 5}, 3, 1, 6, 3, 2};
    std::string afterMove;
    encoder.encode(moved, pixels, afterMove);
    ModelTerminal terminal(10, 5);
    terminal.play(afterMove);
    expectShows(terminal, moved, pixels);
    expectMarginsBlack(terminal, moved);  // where the picture was is black
}

TEST(CellEncoder, PaletteTerminalsGetPaletteIndices) {
    CellEncoder encoder(ColourDepth::palette256);
    std::vector<std::uint32_t> pixels(36, 0);
    std::string out;
    encoder.encode(smallLayout, pixels, out);
    pixels[0] = 0xFFFFFF;
    out.clear();
    encoder.encode(smallLayout, pixels, out);
    // White is the last entry of the 6x6x6 cube: 16 + 36 * 5 + 6 * 5 + 5 = 231.
    EXPECT_EQ(out, "\x1b[2;3H\x1b[38;5;231m\u2580");  // the background is black already
}

TEST(CellEncoder, BasicColourTerminalsGetTheirOwnCodes) {
    CellEncoder encoder(ColourDepth::basic16);
    std::vector<std::uint32_t> pixels(36, 0);
    std::string out;
    encoder.encode(smallLayout, pixels, out);
    pixels[0] = 0xFFFFFF;
    // Pixel 6 starts the second pixel row, so it is the lower half of the same first cell.
    pixels[6] = 0xAA0000;
    out.clear();
    encoder.encode(smallLayout, pixels, out);
    EXPECT_EQ(out, "\x1b[2;3H\x1b[97;41m\u2580");  // bright white over red
}

// Random frames with few changes: whatever the encoder believes of cursor and colours, the
// terminal must end up showing exactly each frame.
TEST(CellEncoder, KeepsTheTerminalExactOverManyFrames) {
    const PictureLayout layout{{18, 6}, 1, 0, 16, 6, 2};
    CellEncoder encoder(ColourDepth::trueColour);
    ModelTerminal terminal(18, 6);
    std::mt19937 random(7);
    // With so few colours neighbouring cells often match, which gives the encoder many chances to
    // leave out a colour code.
    const std::uint32_t colours[] = {0, 0xFF0000, 0x00FF00, 0x0000FF};
    std::vector<std::uint32_t> pixels(16 * 12, 0);
    for (int frame = 0; frame < 300; ++frame) {
        // From 0 to 11 pixels are picked, and a pick may repeat the colour already there, so some
        // frames change little or nothing.
        const int changes = static_cast<int>(random() % 12);
        for (int k = 0; k < changes; ++k) pixels[random() % pixels.size()] = colours[random() % 4];
        // Happens at frames 50, 147 and 244. The model keeps its contents, so the full redraw has
        // to be right on top of an old picture.
        if (frame % 97 == 50) encoder.forget();
        std::string out;
        encoder.encode(layout, pixels, out);
        terminal.play(out);
        expectShows(terminal, layout, pixels);
        // A fatal failure inside play() or expectShows() returns only from that function; this
        // stops at the first wrong frame and names it.
        if (testing::Test::HasFatalFailure()) FAIL() << "frame " << frame;
    }
}

}  // namespace
}  // namespace title1
