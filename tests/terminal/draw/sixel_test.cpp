// Sixel pictures: where they go and at what scale, and the encoder's bytes played into a model of
// a sixel terminal (cells painted, images drawn with a transparent background over them), which
// must show every frame exactly.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "hosts/terminal/draw/sixel_encoder.h"
#include "hosts/terminal/draw/sixel_layout.h"
#include "platform/timing.h"

namespace title1 {
namespace {

// The first three members are passed to sixelLayoutFor and the rest are expected of it. The place
// and extent are in cells, while scale is the number of screen pixels to a side of one source
// pixel.
struct SixelLayoutCase {
    TerminalSize size;
    CellShape cell;
    // A limit on the picture in pixels, or empty for none. With 1000x1000 the scale stops at 3,
    // which is 960x720, because 4 would be 1280 wide.
    std::optional<PixelArea> largest;
    int left, top, columns, rows, scale;
};

TEST(SixelLayout, FourToThreeAtTheLargestWholeScaleThatFitsAboveTheLastRow) {
    // The last row is left out before centring: 240 pixels take 19 rows of 13, and (23 - 19) / 2
    // gives top 2 in a terminal of 24 rows. In the same way 320 pixels take 54 columns of 6, and
    // (80 - 54) / 2 gives left 13.
    for (const SixelLayoutCase c : {
             // xterm's 80x24 of 6x13: 320x240 in 54x19 cells.
             SixelLayoutCase{{80, 24}, {6, 13}, {}, 13, 2, 54, 19, 1},
             SixelLayoutCase{{80, 24}, {10, 19}, {}, 24, 5, 32, 13, 1},    // mlterm's
             SixelLayoutCase{{160, 50}, {10, 20}, {}, 16, 0, 128, 48, 4},  // 1280x960
             SixelLayoutCase{{180, 70}, {10, 20}, {}, 10, 4, 160, 60, 5},  // 1600x1200
             SixelLayoutCase{{320, 120}, {10, 20}, PixelArea{1000, 1000}, 112, 41, 96, 36, 3},
         }) {
        const auto layout = sixelLayoutFor(c.size, c.cell, c.largest);
        ASSERT_TRUE(layout.has_value()) << c.size.columns << "x" << c.size.rows;
        EXPECT_EQ(
            (std::array{layout->left, layout->top, layout->columns, layout->rows, layout->scale}),
            (std::array{c.left, c.top, c.columns, c.rows, c.scale}))
            << c.size.columns << "x" << c.size.rows << " of " << c.cell.width << "x"
            << c.cell.height;
        EXPECT_EQ(layout->width() * 3, layout->height() * 4) << "4:3";
        // The last pixel row must come from the last source row, so that scaling neither drops the
        // bottom of the frame nor reads past it.
        EXPECT_EQ(layout->sourceRow(layout->height() - 1), screenHeight - 1);
        EXPECT_LE(layout->width() + layout->offsetX, layout->areaWidth());
        EXPECT_LE(layout->height() + layout->offsetY, layout->areaHeight());
        // Sixel data come in bands six pixels high, so a band that begins on the picture's last
        // pixel row reaches 5 pixels below it. Those too must end above the last row of cells.
        EXPECT_LE((layout->top + layout->rows) * c.cell.height + 5,
                  (c.size.rows - 1) * c.cell.height)
            << "the last band reaches the last row, which would scroll";
        EXPECT_LE(layout->left + layout->columns, c.size.columns);
    }
    // One row is kept free, so 11 rows of 13 pixels remain; both 240 and 143 are less than the
    // 320x240 that scale 1 needs.
    EXPECT_FALSE(sixelLayoutFor({40, 12}, {6, 13}).has_value()) << "240x143 pixels";
    // The limit applies to the whole cells the picture occupies: 54 columns of 6 pixels are 324,
    // over the limit of 320.
    EXPECT_FALSE(sixelLayoutFor({80, 24}, {6, 13}, PixelArea{320, 300}).has_value())
        << "320 pixels, but 324 in whole cells";
}

// A sixel terminal as far as the encoders use one.
// Overlays: draws an image over what is there, leaving what it does not name (xterm, foot).
// Otherwise it first clears, in its own background, every cell the image's data reach and one
// column more, and draws what the image does not name black (as one terminal does), which
// erases whatever an image leaves out of the cells it touches.
enum class Images { overlay, clearCells };
// What a pixel holds before anything is drawn there. expectShows wants black outside the picture,
// so a margin that the encoder forgot to paint fails the comparison.
constexpr std::uint32_t ownBackground = 0xDEAD;

// Holds the screen as pixels and changes them as bytes are played. Pixels, cursor and background
// last from one play to the next, so a later frame that sends only its changes is judged together
// with what earlier frames left behind. Anything the model does not know fails the test instead of
// being skipped.
class SixelTerminal {
  public:
    // pixels_ is sized through width() and height(), which read size_ and cell_; those two must
    // stay declared before it, because members are initialised in the order of their declaration.
    SixelTerminal(TerminalSize size, CellShape cell, Images images = Images::overlay)
        : size_(size),
          cell_(cell),
          images_kind_(images),
          pixels_(static_cast<std::size_t>(width() * height()), ownBackground) {}

    int width() const { return size_.columns * cell_.width; }
    int height() const { return size_.rows * cell_.height; }
    std::uint32_t at(int x, int y) const { return pixels_[index(x, y)]; }
    int images() const { return images_; }

    // Takes one piece at a time: a control sequence goes to control(), an image string without its
    // start and end marks goes to image(), and a space paints a cell. For ESC [ 3 ; 7 H the
    // numbers are 3 and 7 and the final byte is H, which puts the cursor at row 2, column 6
    // counted from zero.
    void play(const std::string& bytes) {
        std::size_t i = 0;
        while (i < bytes.size()) {
            if (bytes.compare(i, 2, "\x1b[") == 0) {
                std::size_t end = i + 2;
                while (end < bytes.size() && (bytes[end] == ';' || std::isdigit(bytes[end]))) ++end;
                ASSERT_LT(end, bytes.size());
                control(numbers(bytes.substr(i + 2, end - i - 2)), bytes[end]);
                i = end + 1;
            } else if (bytes.compare(i, 2, "\x1bP") == 0) {
                const std::size_t end = bytes.find("\x1b\\", i);
                ASSERT_NE(end, std::string::npos) << "an unended image";
                image(bytes.substr(i + 2, end - i - 2));
                i = end + 2;
            } else if (bytes[i] == ' ') {
                // The cursor moves right without wrapping, so a space too many is caught by the
                // range check in paintCell.
                paintCell(row_, column_++, background_);
                ++i;
            } else {
                FAIL() << "unexpected byte " << int(bytes[i]) << " at " << i;
            }
        }
    }

  private:
    std::size_t index(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width()) +
               static_cast<std::size_t>(x);
    }
    std::uint32_t& at(int x, int y) { return pixels_[index(x, y)]; }
    static std::vector<int> numbers(const std::string& text) {
        // Starts with one zero so that empty text gives {0} and an empty field counts as 0;
        // "9;1;0" gives {9, 1, 0}.
        std::vector<int> values{0};
        for (char c : text) {
            if (c == ';')
                values.push_back(0);
            else
                values.back() = values.back() * 10 + (c - '0');
        }
        return values;
    }
    void control(const std::vector<int>& n, char final) {
        if (final == 'H') {
            // Positions count from 1 on the wire and from 0 here. Both numbers must be sent, as
            // at() throws when the second is absent.
            row_ = n.at(0) - 1;
            column_ = n.at(1) - 1;
        } else if (final == 'm') {
            // A background in direct colour, packed as 0xRRGGBB: 48;2;1;2;3 becomes 0x010203. The
            // one other attribute accepted is a plain reset.
            if (n.size() == 5 && n[0] == 48 && n[1] == 2)
                background_ = static_cast<std::uint32_t>(n[2] << 16 | n[3] << 8 | n[4]);
            else
                ASSERT_EQ(n, std::vector<int>{0});
        } else {
            FAIL() << "unexpected control " << final;
        }
    }
    void paintCell(int row, int column, std::uint32_t colour) {
        ASSERT_TRUE(row >= 0 && row < size_.rows && column >= 0 && column < size_.columns);
        for (int y = 0; y < cell_.height; ++y)
            for (int x = 0; x < cell_.width; ++x)
                at(column * cell_.width + x, row * cell_.height + y) = colour;
    }
    // P1;P2;P3 q "Pan;Pad;Ph;Pv #n;2;r;g;b ... sixels, ! $ -
    void image(const std::string& text) {
        ++images_;
        const std::size_t q = text.find('q');
        ASSERT_NE(q, std::string::npos);
        // The second parameter set to 1 means that pixels the data leave unset keep what is on the
        // screen.
        ASSERT_EQ(numbers(text.substr(0, q)).at(1), 1) << "the background must stay as it is";
        // Has to happen before the data are drawn, or it would wipe out the image itself.
        if (images_kind_ == Images::clearCells) clearCells(text.substr(q + 1));
        // Registers start afresh for each image, so an image that uses a colour it has not defined
        // itself draws 0xBAD and fails the comparison.
        std::vector<std::uint32_t> registers(1024, 0xBAD);
        int colour = 0, x = 0, band = 0;
        const int left = column_ * cell_.width, top = row_ * cell_.height;
        std::size_t i = q + 1;
        // Reads digits from i onwards and leaves i on the first byte after them; without digits it
        // gives 0.
        const auto number = [&] {
            int value = 0;
            while (i < text.size() && std::isdigit(text[i])) value = value * 10 + (text[i++] - '0');
            return value;
        };
        while (i < text.size()) {
            const char c = text[i];
            if (c == '"') {
                ++i;
                // The raster attributes are stepped over here, as drawing needs none of them;
                // clearCells reads the width from them.
                for (int k = 0; k < 4; ++k) {
                    number();
                    if (i < text.size() && text[i] == ';') ++i;
                }
            } else if (c == '#') {
                ++i;
                // Selects the register for the sixels that follow, whether or not a definition
                // comes after the number.
                colour = number();
                if (i < text.size() && text[i] == ';') {
                    ++i;
                    ASSERT_EQ(number(), 2) << "RGB colours";
                    std::uint32_t rgb = 0;
                    for (int k = 0; k < 3; ++k) {
                        ASSERT_EQ(text[i], ';');
                        ++i;
                        const int percent = number();
                        ASSERT_LE(percent, 100);
                        // Percent to an 8-bit level, rounded to the nearest: 10 becomes (2550 +
                        // 50) / 100 = 26.
                        rgb = rgb << 8 | static_cast<std::uint32_t>((percent * 255 + 50) / 100);
                    }
                    registers.at(static_cast<std::size_t>(colour)) = rgb;
                }
            } else if (c == '$') {
                ++i;
                // Back to the left edge in the same band, so that another colour can fill in the
                // same six rows of pixels.
                x = 0;
            } else if (c == '-') {
                ++i;
                x = 0;
                ++band;
            } else if (c == '!' || (c >= '?' && c <= '~')) {
                int count = 1;
                if (c == '!') {
                    ++i;
                    count = number();
                }
                // A sixel byte less '?' is six bits, the lowest being the top pixel: '~' is 63, a
                // full column. "!5~" draws five such columns, and '?' sets nothing but still moves
                // x along.
                const int bits = text[i++] - '?';
                for (int k = 0; k < count; ++k, ++x)
                    for (int b = 0; b < 6; ++b)
                        if (bits & (1 << b)) {
                            const int px = left + x, py = top + band * 6 + b;
                            // Checked for set bits alone, so a band may hang over the edge as long
                            // as it draws nothing there.
                            ASSERT_TRUE(px < width() && py < height()) << px << "," << py;
                            at(px, py) = registers.at(static_cast<std::size_t>(colour));
                        }
            } else {
                FAIL() << "unexpected sixel byte " << int(c);
            }
        }
    }

    // The cells the image's sixel data reach, one column more, cleared; what the data do not
    // name there black.
    void clearCells(const std::string& data) {
        const std::size_t raster = data.find('"');
        // The raster attributes must come straight after the q, since the width used below is
        // taken from them.
        ASSERT_EQ(raster, 0u) << "an image without its size";
        std::vector<int> size =
            numbers(data.substr(1, data.find_first_not_of("0123456789;", 1) - 1));
        // Each '-' begins another band, so two of them mean three bands, or 18 pixels; in cells 11
        // high that is (18 + 10) / 11 = 2 rows.
        const int bands = 1 + static_cast<int>(std::count(data.begin(), data.end(), '-'));
        // Rounded up to whole cells, plus the extra column: 320 pixels in cells 7 wide are 46
        // columns, and 47 are cleared.
        const int columns = (size.at(2) + cell_.width - 1) / cell_.width + 1;
        const int rows = (6 * bands + cell_.height - 1) / cell_.height;
        for (int r = row_; r < std::min(size_.rows, row_ + rows); ++r)
            for (int c = column_; c < std::min(size_.columns, column_ + columns); ++c)
                paintCell(r, c, ownBackground);
        // Black covers just the image's width and its bands. The remainder of the cleared cells
        // keeps the terminal's own background until the encoder paints it, which is how a
        // neglected margin shows up.
        for (int y = row_ * cell_.height; y < std::min(height(), row_ * cell_.height + 6 * bands);
             ++y)
            for (int x = column_ * cell_.width; x < column_ * cell_.width + size.at(2); ++x)
                at(x, y) = 0;
    }

    TerminalSize size_;
    CellShape cell_;
    Images images_kind_;
    std::vector<std::uint32_t> pixels_;
    // The cursor counts from zero. Drawing an image leaves it where it was, so the next piece
    // cannot count on having been moved.
    int row_ = 0, column_ = 0, images_ = 0;
    // A space sent before any background has been chosen paints this colour and is noticed.
    std::uint32_t background_ = 0xBAD;
};

// Colours sixel can say exactly: 8-bit levels that are whole percents and back.
constexpr std::uint32_t exact(int r, int g, int b) {
    // The same rounding as the model uses when it reads a colour definition, so frames can be
    // compared for equality, with no tolerance.
    const auto level = [](int percent) {
        return static_cast<std::uint32_t>((percent * 255 + 50) / 100);
    };
    return level(r) << 16 | level(g) << 8 | level(b);
}

// The picture at the layout's place, 4:3, and every other pixel black.
void expectShows(const SixelTerminal& terminal, const SixelLayout& layout,
                 const std::vector<std::uint32_t>& frame) {
    const int left = layout.left * layout.cell.width + layout.offsetX;
    const int top = layout.top * layout.cell.height + layout.offsetY;
    for (int y = 0; y < terminal.height(); ++y)
        for (int x = 0; x < terminal.width(); ++x) {
            const int px = x - left, py = y - top;
            const bool inside = px >= 0 && px < layout.width() && py >= 0 && py < layout.height();
            // A pixel's source column is its distance from the left edge divided by the scale: at
            // scale 4, pixels 4 to 7 show column 1. Rows go through sourceRow instead.
            const std::uint32_t expected =
                inside ? frame[static_cast<std::size_t>(layout.sourceRow(py)) * screenWidth +
                               static_cast<std::size_t>(px / layout.scale)]
                       : 0;
            ASSERT_EQ(terminal.at(x, y), expected) << x << "," << y;
        }
}

TEST(SixelEncoder, DrawsEveryPixelThenOnlyTheChangedOnes) {
    const SixelLayout layout = *sixelLayoutFor({80, 24}, {6, 13});
    SixelTerminal terminal(layout.screen, layout.cell);
    SixelEncoder encoder;
    CellEncoder cells(ColourDepth::trueColour);
    std::vector<std::uint32_t> frame(static_cast<std::size_t>(screenWidth) * screenHeight);
    // Seven reds by column and three greens by row make 21 colours, so neighbouring pixels differ
    // both ways and a shift by one pixel would show.
    for (std::size_t p = 0; p < frame.size(); ++p)
        frame[p] = exact(int(p % 7) * 10, int(p / 320 % 3) * 9, 50);
    std::string out;
    encoder.encode(layout, frame, cells, out);
    terminal.play(out);
    expectShows(terminal, layout, frame);
    const std::size_t whole = out.size();

    // Two neighbouring pixels in source row 190 of 240; sending the whole picture again for them
    // would exceed the eighth allowed below.
    frame[190 * screenWidth + 10] = exact(100, 0, 0);
    frame[190 * screenWidth + 11] = exact(100, 0, 0);
    out.clear();
    encoder.encode(layout, frame, cells, out);
    EXPECT_LT(out.size(), whole / 8) << "the rows of cells from the change down, not all of them";
    // Played over the first frame, so this also proves that the pixels left out of the update are
    // still right.
    terminal.play(out);
    expectShows(terminal, layout, frame);

    out.clear();
    encoder.encode(layout, frame, cells, out);
    EXPECT_EQ(out, "") << "nothing changed";
}

TEST(SixelEncoder, SharesOutTheColoursAmongAsManyImagesAsTheRegistersNeed) {
    const SixelLayout layout = *sixelLayoutFor({160, 50}, {8, 16});
    SixelTerminal terminal(layout.screen, layout.cell);
    SixelEncoder encoder(4);
    CellEncoder cells(ColourDepth::trueColour);
    std::vector<std::uint32_t> frame(static_cast<std::size_t>(screenWidth) * screenHeight);
    // Ten reds from 0 to 90 percent. As 320 is a multiple of ten they form vertical stripes, and
    // every row of cells holds all of them; at four to an image that takes 4 + 4 + 2, three
    // images.
    for (std::size_t p = 0; p < frame.size(); ++p) frame[p] = exact(int(p % 10) * 10, 0, 0);
    std::string out;
    encoder.encode(layout, frame, cells, out);
    terminal.play(out);
    EXPECT_EQ(terminal.images(), 3 * layout.rows) << "each row of cells: 11 colours, 4 to an image";
    expectShows(terminal, layout, frame);
}

// Random frames with few changes, now and then a redraw: terminals of both kinds must show each
// exactly, margins black.
class SixelEncoderIn : public ::testing::TestWithParam<Images> {};

TEST_P(SixelEncoderIn, EveryTerminalStaysExactOverManyFrames) {
    const SixelLayout layout = *sixelLayoutFor({100, 40}, {7, 11});
    ASSERT_EQ(layout.scale, 1);
    // The picture must not fill its cells exactly: 320 pixels take 46 columns of 7, which are 322,
    // so cells at the edge hold both picture and margin.
    ASSERT_GT(layout.offsetX, 0);
    SixelTerminal terminal(layout.screen, layout.cell, GetParam());
    // Few registers split rows of cells into images of their own, and a row with more colours
    // still into images over each other, which only an overlaying terminal draws right; the
    // others have hundreds.
    SixelEncoder encoder(GetParam() == Images::overlay ? 12 : 256);
    CellEncoder cells(ColourDepth::trueColour);
    // A fixed seed, and a generator whose output the standard defines, so a failing frame comes
    // back on every run.
    std::mt19937 random(340);
    std::vector<std::uint32_t> frame(static_cast<std::size_t>(screenWidth) * screenHeight, 0);
    for (int round = 0; round < 40; ++round) {
        const int changes = static_cast<int>(random() % 200);
        for (int k = 0; k < changes; ++k)
            frame[random() % frame.size()] =
                exact(int(random() % 11) * 10, int(random() % 3) * 50, 0);
        // In rounds 9 and 26. The terminal is not cleared with it, so what the encoder sends next
        // lands on the old picture and must still come out exact.
        if (round % 17 == 9) encoder.forget();
        std::string out;
        encoder.encode(layout, frame, cells, out);
        terminal.play(out);
        expectShows(terminal, layout, frame);
        // A failed ASSERT inside play or expectShows returns from that helper alone; this check
        // ends the loop and names the first bad frame.
        if (::testing::Test::HasFatalFailure()) FAIL() << "frame " << round;
    }
}

// The value picks both the terminal's behaviour and the number of registers the encoder gets.
INSTANTIATE_TEST_SUITE_P(Terminals, SixelEncoderIn,
                         ::testing::Values(Images::overlay, Images::clearCells));

}  // namespace
}  // namespace title1
