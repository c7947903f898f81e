/*
 * Draws pixels, boxes, blocks and text into one byte-per-pixel screen that shares its state with a
 * palette and a text cursor. Graphics mode has to be set first; the drawing, palette and cursor
 * calls check it and their strict ranges before they write, so a call that throws leaves the state
 * as it was. Text runs from printLine through drawCharacter, with newLine moving the cursor, while
 * both box calls go through fillClipped. The private helpers neither check the mode nor bump the
 * version counters; their public callers do both.
 */
#include "platform/display.h"

#include <algorithm>
#include <cstring>

#include "platform/errors.h"
#include "platform/font.h"

namespace title1 {
namespace {

void require(bool condition) {
    if (!condition) throw IllegalFunctionCall{};
}

bool inRange(std::int64_t value, std::int64_t low, std::int64_t high) {
    return value >= low && value <= high;
}

bool onScreen(std::int64_t x, std::int64_t y) {
    return inRange(x, 0, screenWidth - 1) && inRange(y, 0, screenHeight - 1);
}

// Masking also gives negative attributes a defined byte: 256 becomes 0 and -1 becomes 255.
std::uint8_t storedAttribute(std::int64_t attribute) {
    return static_cast<std::uint8_t>(attribute & 0xFF);
}

}  // namespace

void Display::requireGraphics() const {
    require(graphics_);
}

// Calling this while already in graphics mode starts afresh too: screen, palette, cursor and text
// colour all return to their initial values.
void Display::setGraphicsMode() {
    graphics_ = true;
    pixels_.fill(0);
    palette_ = defaultPalette();
    row_ = 1;
    column_ = 1;
    textColor_ = 15;
    ++pixelsVersion_;
    ++paletteVersion_;
}

void Display::restoreTextMode() {
    graphics_ = false;
    pixels_.fill(0);
    palette_ = Palette{};
    row_ = 1;
    column_ = 1;
    ++pixelsVersion_;
    ++paletteVersion_;
}

void Display::setPaletteEntry(std::int64_t attribute, std::int64_t color) {
    requireGraphics();
    require(inRange(attribute, 0, 255));
    require(inRange(color, 0, 0x3F3F3F));
    // Red is in the low byte, so 0x3F0000 is pure blue.
    const auto red = color & 0xFF, green = (color >> 8) & 0xFF, blue = color >> 16;
    // The upper bound on color already limits blue to 63, but not the lower bytes: 0x0000FF passes
    // the range check with red at 255 and is refused here.
    require(red <= 63 && green <= 63);
    palette_[attribute] = {static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green),
                           static_cast<std::uint8_t>(blue)};
    ++paletteVersion_;
}

void Display::resetPalette() {
    requireGraphics();
    palette_ = defaultPalette();
    ++paletteVersion_;
}

void Display::setTextColor(std::int64_t attribute) {
    requireGraphics();
    require(inRange(attribute, 0, 255));
    textColor_ = static_cast<int>(attribute);
}

void Display::locateText(std::int64_t row, std::int64_t column) {
    requireGraphics();
    require(inRange(row, 1, textRows) && inRange(column, 1, textColumns));
    row_ = static_cast<int>(row);
    column_ = static_cast<int>(column);
}

// The cursor ends in column 1 of a following row, or of the last row after a scroll. An empty
// string just advances the line.
void Display::printLine(std::string_view cp866Text) {
    requireGraphics();
    for (char ch : cp866Text) {
        // The wrap waits for a character that needs it, so a text of exactly 40 characters from
        // column 1 advances one row, not two.
        if (column_ > textColumns) newLine();
        // The cast keeps codes from 128 up positive where char is signed; they index a table of
        // 256 glyphs.
        drawCharacter(static_cast<unsigned char>(ch));
        ++column_;
    }
    newLine();
    ++pixelsVersion_;
}

// Every pixel of the cell is written: glyph pixels in the text colour, the rest attribute 0.
void Display::drawCharacter(unsigned char code) {
    const GlyphRows& glyph = font8x8[code];
    // The cursor counts from 1 and cells are 8 pixels wide, so row 2, column 3 starts at pixel
    // (16, 8). The column must be at most 40 here, which printLine ensures by wrapping first.
    const int left = 8 * (column_ - 1), top = 8 * (row_ - 1);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const bool set = (glyph[y] >> (7 - x)) & 1;
            plot(left + x, top + y, set ? static_cast<std::uint8_t>(textColor_) : 0);
        }
    }
}

// Past the last row the screen scrolls up one text row, as the BIOS teletype does.
void Display::newLine() {
    column_ = 1;
    if (row_ < textRows) {
        ++row_;
        return;
    }
    constexpr int rowBytes = 8 * screenWidth;
    // Source and destination overlap, hence memmove. Of the 64000 bytes, 61440 move up by 2560,
    // and the freed bottom row is then cleared; row_ stays at 25.
    std::memmove(pixels_.data(), pixels_.data() + rowBytes, pixels_.size() - rowBytes);
    std::fill(pixels_.end() - rowBytes, pixels_.end(), 0);
}

void Display::setPixel(std::int64_t x, std::int64_t y, std::int64_t attribute) {
    requireGraphics();
    if (!onScreen(x, y)) return;
    plot(static_cast<int>(x), static_cast<int>(y), storedAttribute(attribute));
    ++pixelsVersion_;
}

// Fills the part of an inclusive rectangle that lies on screen and returns its pixel count, 0 if
// nothing is visible. The corners must come in order: a reversed pair counts as empty.
std::int64_t Display::fillClipped(std::int64_t x1, std::int64_t y1, std::int64_t x2,
                                  std::int64_t y2, std::uint8_t attribute) {
    const auto left = std::max<std::int64_t>(x1, 0);
    const auto right = std::min<std::int64_t>(x2, screenWidth - 1);
    const auto top = std::max<std::int64_t>(y1, 0);
    const auto bottom = std::min<std::int64_t>(y2, screenHeight - 1);
    if (left > right || top > bottom) return 0;
    for (auto y = top; y <= bottom; ++y) {
        std::fill_n(pixels_.begin() + y * screenWidth + left, right - left + 1, attribute);
    }
    return (right - left + 1) * (bottom - top + 1);
}

std::int64_t Display::drawBox(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2,
                              std::int64_t attribute) {
    requireGraphics();
    // Edges beyond the screen are pulled in to one pixel past it: the visible outline stays the
    // same and the arithmetic below cannot overflow for any coordinates.
    const auto pullIn = [](std::int64_t v, std::int64_t limit) {
        return std::clamp<std::int64_t>(v, -1, limit);
    };
    const auto left = pullIn(std::min(x1, x2), screenWidth),
               right = pullIn(std::max(x1, x2), screenWidth);
    const auto top = pullIn(std::min(y1, y2), screenHeight),
               bottom = pullIn(std::max(y1, y2), screenHeight);
    const auto a = storedAttribute(attribute);
    std::int64_t written = fillClipped(left, top, right, top, a);
    // Each pixel is written and counted once. A box of one row skips the bottom edge, the sides
    // leave out the corner rows, and a box of one column has one side. A visible 10x10 box gives
    // 10 + 10 + 8 + 8 = 36.
    if (bottom > top) written += fillClipped(left, bottom, right, bottom, a);
    if (bottom - top > 1) {
        written += fillClipped(left, top + 1, left, bottom - 1, a);
        if (right > left) written += fillClipped(right, top + 1, right, bottom - 1, a);
    }
    ++pixelsVersion_;
    return written;
}

std::int64_t Display::fillBox(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2,
                              std::int64_t attribute) {
    requireGraphics();
    const auto written = fillClipped(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2),
                                     std::max(y1, y2), storedAttribute(attribute));
    ++pixelsVersion_;
    return written;
}

std::int64_t Display::captureBlock(std::int64_t x1, std::int64_t y1, std::int64_t x2,
                                   std::int64_t y2, std::span<std::uint32_t> buffer) {
    requireGraphics();
    require(onScreen(x1, y1) && onScreen(x2, y2));
    const auto left = std::min(x1, x2), top = std::min(y1, y2);
    const auto width = std::max(x1, x2) - left + 1, height = std::max(y1, y2) - top + 1;
    // Both corners are on screen, so the product is at most 64000. As a block has at least one
    // pixel, passing this check also proves that elements 0 and 1 exist.
    require(4 + width * height <= static_cast<std::int64_t>(buffer.size() * 4));
    // Pixels are ORed in below, so old contents must go first. Rounding up to whole elements
    // leaves the unused bytes of the last one zero: 6 pixels clear 2 elements.
    std::fill_n(buffer.begin() + 1, (width * height + 3) / 4, 0u);
    buffer[0] = static_cast<std::uint32_t>(width | (height << 16));
    std::int64_t i = 0;
    for (auto y = top; y < top + height; ++y) {
        for (auto x = left; x < left + width; ++x, ++i) {
            // Pixel 5 goes to element 2, shifted left by 8 bits.
            buffer[1 + i / 4] |= std::uint32_t{pixels_[y * screenWidth + x]} << (8 * (i % 4));
        }
    }
    return width * height;
}

std::int64_t Display::pasteBlock(std::int64_t x, std::int64_t y,
                                 std::span<const std::uint32_t> buffer) {
    requireGraphics();
    require(!buffer.empty());
    // The size comes from the caller's buffer, so it is checked against both the buffer and the
    // screen before anything is plotted. A zero width or height passes and draws nothing.
    const std::int64_t width = buffer[0] & 0xFFFF, height = buffer[0] >> 16;
    require(4 + width * height <= static_cast<std::int64_t>(buffer.size() * 4));
    // Unlike the boxes, a block is not clipped: it must fit entirely. Testing the corner first
    // keeps the sums small.
    require(onScreen(x, y) && x + width <= screenWidth && y + height <= screenHeight);
    std::int64_t i = 0;
    for (auto row = y; row < y + height; ++row) {
        for (auto column = x; column < x + width; ++column, ++i) {
            plot(static_cast<int>(column), static_cast<int>(row),
                 static_cast<std::uint8_t>(buffer[1 + i / 4] >> (8 * (i % 4))));
        }
    }
    ++pixelsVersion_;
    return width * height;
}

}  // namespace title1
