// The kitty graphics protocol's images, played into a model of such a terminal (cells painted,
// images decoded from base64 and zlib and stacked in the order shown, deleted by id): every frame
// shown exactly at 4:3, margins black, only the changed cells sent, and no image kept that is no
// longer seen.
#include <zlib.h>

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "hosts/terminal/draw/kitty_encoder.h"
#include "hosts/terminal/draw/sixel_layout.h"
#include "platform/timing.h"

namespace title1 {
namespace {

// An index from int arithmetic.
std::size_t place(int index) {
    // The index must not be negative: the cast would turn it into a huge one.
    return static_cast<std::size_t>(index);
}

// Follows the encoder's bytes as a strict terminal would. play() moves the cursor, paints cells
// and collects images, and screen() composes the result on demand. State carries over between
// calls, so each output must be played once and in order. Anything outside the few sequences known
// here fails the test instead of being skipped.
class KittyTerminal {
  public:
    // Cells start in 0xBAD, which is not black, so a margin the encoder forgets to paint shows up
    // as a wrong pixel.
    KittyTerminal(TerminalSize size, CellShape cell)
        : size_(size),
          cell_(cell),
          cells_(static_cast<std::size_t>(size.columns * size.rows), 0xBAD) {}

    int width() const { return size_.columns * cell_.width; }
    int height() const { return size_.rows * cell_.height; }
    std::size_t images() const { return images_.size(); }

    // What the screen shows: the cells' colours, the images over them in the order placed.
    std::vector<std::uint32_t> screen() const {
        std::vector<std::uint32_t> shown(static_cast<std::size_t>(width() * height()));
        for (int y = 0; y < height(); ++y)
            for (int x = 0; x < width(); ++x)
                shown[place(y * width() + x)] =
                    cells_[place(y / cell_.height * size_.columns + x / cell_.width)];
        // The map is walked in ascending order of placement, so a later image overwrites an
        // earlier one where they overlap.
        for (const auto& [order, image] : images_)
            for (int y = 0; y < image.height; ++y)
                for (int x = 0; x < image.width; ++x) {
                    const int sx = image.x + x, sy = image.y + y;
                    // An image may reach past the right or bottom edge; that part is cut off.
                    if (sx < width() && sy < height())
                        shown[place(sy * width() + sx)] = image.rgb[place(y * image.width + x)];
                }
        return shown;
    }

    // An assertion that fails in control() or command() only leaves that helper, and play() goes
    // on with the next bytes. Callers see the failure through the test's state.
    void play(const std::string& bytes) {
        std::size_t i = 0;
        while (i < bytes.size()) {
            if (bytes.compare(i, 2, "\x1b[") == 0) {
                // Scans the parameters up to the final byte: in ESC[12;5H the text handed on is
                // "12;5" and the final byte is H.
                std::size_t end = i + 2;
                while (end < bytes.size() && (bytes[end] == ';' || std::isdigit(bytes[end]))) ++end;
                ASSERT_LT(end, bytes.size());
                control(numbers(bytes.substr(i + 2, end - i - 2)), bytes[end]);
                i = end + 1;
            } else if (bytes.compare(i, 3, "\x1b_G") == 0) {
                const std::size_t end = bytes.find("\x1b\\", i);
                ASSERT_NE(end, std::string::npos) << "an unended command";
                command(bytes.substr(i + 3, end - i - 3));
                i = end + 2;
            } else if (bytes[i] == ' ') {
                // Spaces are the only printable bytes accepted. There is no wrapping: one beyond
                // the last column fails here, before it could paint the next row's first cell.
                ASSERT_TRUE(row_ < size_.rows && column_ < size_.columns);
                cells_[place(row_ * size_.columns + column_++)] = background_;
                ++i;
            } else {
                FAIL() << "unexpected byte " << int(bytes[i]) << " at " << i;
            }
        }
    }

  private:
    struct Image {
        int x = 0, y = 0, width = 0, height = 0;
        std::vector<std::uint32_t> rgb;
    };

    static std::vector<int> numbers(const std::string& text) {
        // Starts with one zero, so an empty text reads as {0} and a missing number as 0: "4;;7"
        // gives {4, 0, 7}.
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
        // The terminal counts rows and columns from 1, row_ and column_ from 0.
        if (final == 'H') {
            row_ = n.at(0) - 1;
            column_ = n.at(1) - 1;
        } else if (final == 'C') {
            // A missing or zero count still moves one cell, as terminals do.
            column_ += std::max(1, n.at(0));
        } else if (final == 'm') {
            // Accepts a true-colour background or a plain reset; any other attribute, a foreground
            // colour included, fails.
            if (n.size() == 5 && n[0] == 48 && n[1] == 2)
                background_ = static_cast<std::uint32_t>(n[2] << 16 | n[3] << 8 | n[4]);
            else
                ASSERT_EQ(n, std::vector<int>{0});
        } else {
            FAIL() << "unexpected control " << final;
        }
    }
    static std::vector<std::uint8_t> fromBase64(const std::string& text) {
        std::vector<std::uint8_t> bytes;
        // Each digit shifts in 6 bits, and a byte leaves whenever 8 or more wait. For "TW", 19 and
        // 22 make 1238; 12 bits wait, so 1238 >> 4 gives 77 and 4 bits remain. Older bits may run
        // off the top of the word, since their bytes are already out.
        std::uint32_t bits = 0;
        int count = 0;
        for (char c : text) {
            if (c == '=') break;
            const std::string digits =
                "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
            const std::size_t value = digits.find(c);
            EXPECT_NE(value, std::string::npos) << "not base64: " << c;
            bits = bits << 6 | static_cast<std::uint32_t>(value);
            if ((count += 6) >= 8) {
                count -= 8;
                bytes.push_back(static_cast<std::uint8_t>(bits >> count));
            }
        }
        return bytes;
    }
    void command(const std::string& text) {
        const std::size_t semicolon = text.find(';');
        std::map<std::string, std::string> keys;
        // The keys end at the semicolon, or at the end of the text for a command without a
        // payload, where find() gives npos. Both limits are therefore taken with min.
        for (std::size_t at = 0; at < std::min(semicolon, text.size());) {
            const std::size_t comma =
                std::min(text.find(',', at), std::min(semicolon, text.size()));
            const std::string pair = text.substr(at, comma - at);
            keys[pair.substr(0, pair.find('='))] = pair.substr(pair.find('=') + 1);
            at = comma + 1;
        }
        EXPECT_EQ(keys["q"],
                  pending_.empty() && keys.count("m") == 1 && keys.size() == 1 ? "" : keys["q"]);
        if (keys.count("a") == 0 && !pending_.empty()) {  // a later chunk: only m
            payload_ += text.substr(semicolon + 1);
        } else if (keys["a"] == "T") {
            ASSERT_EQ(keys["f"], "24");
            ASSERT_EQ(keys["o"], "z");
            ASSERT_EQ(keys["q"], "2") << "answers would reach the keys";
            ASSERT_EQ(keys["C"], "1") << "the cursor must stay";
            // The first chunk's keys are kept because later chunks carry only m, while the size
            // and id are needed once the last one is in.
            pending_ = keys;
            payload_ = text.substr(semicolon + 1);
        } else if (keys["a"] == "d") {
            ASSERT_EQ(keys["q"], "2");
            if (keys["d"] == "A") {
                // Only the images go. ids_ keeps its entries, so an id from before the clear still
                // counts as used in the check further down.
                images_.clear();
            } else {
                ASSERT_EQ(keys["d"], "I") << "deleted with its data";
                const auto found = ids_.find(std::stoi(keys["i"]));
                ASSERT_NE(found, ids_.end()) << "no such image";
                images_.erase(found->second);
                ids_.erase(found);
            }
            // A deletion brings no pixels, so it must not reach the inflating below.
            return;
        } else {
            FAIL() << "unexpected command " << text;
        }
        // More chunks follow. Decoding waits for the joined payload; an image sent in one piece,
        // without m, goes straight on.
        if (keys.count("m") && keys["m"] == "1") return;
        // The whole image is in: inflate and place it at the cursor's cell.
        const std::vector<std::uint8_t> packed = fromBase64(payload_);
        Image image;
        image.width = std::stoi(pending_["s"]);
        image.height = std::stoi(pending_["v"]);
        // Images start at a cell's corner, so a picture that begins inside a cell needs its black
        // edge within the image.
        image.x = column_ * cell_.width;
        image.y = row_ * cell_.height;
        // Exactly three bytes a pixel. Longer data makes uncompress fail for lack of room, and
        // shorter data leaves size too small for the check after it.
        std::vector<std::uint8_t> rgb(static_cast<std::size_t>(image.width * image.height * 3));
        uLongf size = static_cast<uLongf>(rgb.size());
        ASSERT_EQ(uncompress(rgb.data(), &size, packed.data(), static_cast<uLong>(packed.size())),
                  Z_OK);
        ASSERT_EQ(size, rgb.size());
        for (std::size_t p = 0; p < rgb.size(); p += 3)
            image.rgb.push_back(
                static_cast<std::uint32_t>(rgb[p] << 16 | rgb[p + 1] << 8 | rgb[p + 2]));
        const int id = std::stoi(pending_["i"]);
        ASSERT_EQ(ids_.count(id), 0u) << "an id used twice";
        // The id leads to the order and the order to the image, so stacking follows the time of
        // placing, whatever ids the encoder picks.
        ids_[id] = order_;
        images_[order_++] = std::move(image);
        // An empty pending_ means no transfer is open; a chunk arriving now without an action
        // would be refused.
        pending_.clear();
    }

    TerminalSize size_;
    CellShape cell_;
    std::vector<std::uint32_t> cells_;
    std::map<int, Image> images_;  // by the order placed
    std::map<int, int> ids_;       // id to order
    int order_ = 0;
    std::map<std::string, std::string> pending_;
    std::string payload_;
    int row_ = 0, column_ = 0;
    // Also 0xBAD at first, so spaces painted before any background is set do not pass as black.
    std::uint32_t background_ = 0xBAD;
};

// Compares the whole screen, margins included, with the frame scaled by the layout. It stops at
// the first wrong pixel, but only this function returns, so a caller in a loop must check for the
// failure itself.
void expectShows(const KittyTerminal& terminal, const SixelLayout& layout,
                 const std::vector<std::uint32_t>& frame) {
    const std::vector<std::uint32_t> shown = terminal.screen();
    const int left = layout.left * layout.cell.width + layout.offsetX;
    const int top = layout.top * layout.cell.height + layout.offsetY;
    for (int y = 0; y < terminal.height(); ++y)
        for (int x = 0; x < terminal.width(); ++x) {
            const int px = x - left, py = y - top;
            const bool inside = px >= 0 && px < layout.width() && py >= 0 && py < layout.height();
            // Columns are repeated evenly, so at a scale of 2 pixels 0 and 1 both show column 0.
            // Rows go through sourceRow, as their heights are the layout's choice.
            const std::uint32_t expected =
                inside ? frame[static_cast<std::size_t>(layout.sourceRow(py)) * screenWidth +
                               static_cast<std::size_t>(px / layout.scale)]
                       : 0;
            ASSERT_EQ(shown[static_cast<std::size_t>(y * terminal.width() + x)], expected)
                << x << "," << y;
        }
}

TEST(KittyEncoder, ExactOverManyFramesWithOnlyTheChangedCellsSentAndHiddenImagesDeleted) {
    const SixelLayout layout = *sixelLayoutFor({90, 30}, {9, 18});
    // Makes sure the picture starts inside a cell, so the padded upper edge is really exercised.
    ASSERT_GT(layout.offsetY, 0);
    KittyTerminal terminal(layout.screen, layout.cell);
    KittyEncoder encoder;
    CellEncoder cells(ColourDepth::trueColour);
    // A fixed seed gives the same frames in every run, so a failing round can be repeated.
    std::mt19937 random(31);
    std::vector<std::uint32_t> frame(static_cast<std::size_t>(screenWidth) * screenHeight, 0);
    std::string out;
    encoder.encode(layout, frame, cells, out);
    terminal.play(out);
    expectShows(terminal, layout, frame);
    for (int round = 0; round < 40; ++round) {
        // A small patch somewhere, now and then many spread out, now and then a redraw.
        const int x = static_cast<int>(random() % 300), y = static_cast<int>(random() % 190);
        // Three columns of ten pixels: k = 13 is row 3, column 1. With x up to 299 and y up to 189
        // the patch reaches at most 301 and 198, inside a 320x200 picture.
        for (int k = 0; k < 30; ++k)
            frame[place((y + k % 10) * screenWidth + x + k / 10)] =
                static_cast<std::uint32_t>(random() & 0xFFFFFF);
        // Rounds 4, 13, 22 and 31 scatter changes; rounds 7, 20 and 33 make the encoder forget, so
        // both paths are met among ordinary small updates.
        if (round % 9 == 4)
            for (int k = 0; k < 200; ++k)
                frame[random() % frame.size()] = static_cast<std::uint32_t>(random() & 0xFFFFFF);
        if (round % 13 == 7) encoder.forget();
        out.clear();
        encoder.encode(layout, frame, cells, out);
        terminal.play(out);
        expectShows(terminal, layout, frame);
        // Ends the test at the first bad frame and names it, instead of repeating the failure in
        // every later round.
        if (::testing::Test::HasFatalFailure()) FAIL() << "frame " << round;
        // Each cell has one topmost image, so if every image kept is still seen somewhere there
        // cannot be more images than cells.
        EXPECT_LE(terminal.images(), static_cast<std::size_t>(layout.rows * layout.columns));
    }
    // A patch of 3x10 pixels, 2 cells by 1 or 2 rows of them: a few hundred bytes.
    out.clear();
    // Flipping all 24 bits changes the pixel whatever random colour it holds.
    frame[100 * screenWidth + 100] ^= 0xFFFFFF;
    encoder.encode(layout, frame, cells, out);
    terminal.play(out);
    expectShows(terminal, layout, frame);
    // A single 9x18 cell is 486 bytes of RGB and 648 in base64, so the limit holds only if little
    // is sent and it is compressed well.
    EXPECT_LT(out.size(), 400u);
    out.clear();
    encoder.encode(layout, frame, cells, out);
    EXPECT_EQ(out, "") << "nothing changed";
}

TEST(KittyEncoder, AnImageCoveredByLaterOnesIsDeleted) {
    const SixelLayout layout = *sixelLayoutFor({80, 24}, {9, 18});
    KittyTerminal terminal(layout.screen, layout.cell);
    KittyEncoder encoder;
    CellEncoder cells(ColourDepth::trueColour);
    std::vector<std::uint32_t> frame(static_cast<std::size_t>(screenWidth) * screenHeight, 0);
    std::string out;
    encoder.encode(layout, frame, cells, out);
    terminal.play(out);
    // The first frame arrives as one image over the whole picture, which the next frame must cover
    // completely.
    ASSERT_EQ(terminal.images(), 1u);
    // Every pixel changed: one image of the whole area again, and the first one gone.
    for (auto& pixel : frame) pixel = 0x336699;
    out.clear();
    encoder.encode(layout, frame, cells, out);
    terminal.play(out);
    // Still one: the new image was added and the hidden one deleted. The pixels alone could not
    // show this, as a covered image leaves no trace on the screen.
    EXPECT_EQ(terminal.images(), 1u);
    expectShows(terminal, layout, frame);
}

}  // namespace
}  // namespace title1
