// The display of the virtual PC: VGA mode 13h (320x200, one attribute per pixel, a 256-entry
// DAC of 6-bit components), 8x8 text on a 40x25 grid, boxes and blocks.
//
// This is state and drawing only: it knows nothing of time. Ranges are checked as the title
// program's platform checked them; an argument outside them throws IllegalFunctionCall. Pixel
// attributes are stored as bytes, so an attribute above 255 keeps its low 8 bits, as a byte
// written to video memory does. Out of graphics mode every drawing service is illegal.
//
// Block layout in the caller's buffer of 32-bit elements: element 0 holds the width in its low
// 16 bits and the height in its high 16 bits; the pixels follow row by row, four to an element,
// the first in the lowest byte. A block of w x h pixels takes 4 + w*h bytes.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/palette.h"
#include "platform/timing.h"

namespace title1 {

constexpr int textRows = 25;
constexpr int textColumns = 40;

class Display {
  public:
    using Pixels = std::array<std::uint8_t, screenWidth * screenHeight>;

    void setGraphicsMode();
    // Back to the text mode the program started in: the screen is cleared.
    void restoreTextMode();

    void setPaletteEntry(std::int64_t attribute, std::int64_t color);
    void resetPalette();
    void setTextColor(std::int64_t attribute);
    void locateText(std::int64_t row, std::int64_t column);
    void printLine(std::string_view cp866Text);
    void setPixel(std::int64_t x, std::int64_t y, std::int64_t attribute);
    // These return the number of pixels written or read, which is what they cost.
    std::int64_t drawBox(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2,
                         std::int64_t attribute);
    std::int64_t fillBox(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2,
                         std::int64_t attribute);
    std::int64_t captureBlock(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2,
                              std::span<std::uint32_t> buffer);
    std::int64_t pasteBlock(std::int64_t x, std::int64_t y, std::span<const std::uint32_t> buffer);

    bool graphicsMode() const { return graphics_; }
    std::uint8_t attributeAt(int x, int y) const { return pixels_[y * screenWidth + x]; }
    const Pixels& pixels() const { return pixels_; }
    const Palette& palette() const { return palette_; }
    int textRow() const { return row_; }
    int textColumn() const { return column_; }
    int textColor() const { return textColor_; }

    // Bumped by every change to the pixels or to the palette, so that a picture built from an
    // unchanged state can be reused.
    std::uint64_t pixelsVersion() const { return pixelsVersion_; }
    std::uint64_t paletteVersion() const { return paletteVersion_; }

  private:
    void requireGraphics() const;
    void plot(int x, int y, std::uint8_t attribute) { pixels_[y * screenWidth + x] = attribute; }
    std::int64_t fillClipped(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2,
                             std::uint8_t attribute);
    void drawCharacter(unsigned char code);
    void newLine();

    bool graphics_ = false;
    Pixels pixels_{};
    Palette palette_{};
    int row_ = 1;
    int column_ = 1;  // 41 once a character has been put in column 40: the wrap is deferred
    int textColor_ = 15;
    std::uint64_t pixelsVersion_ = 0;
    std::uint64_t paletteVersion_ = 0;
};

}  // namespace title1
