// Where the 320x200 picture goes in a terminal. A character cell is about twice as tall as it is
// wide, so a cell split by the upper half block holds two nearly square pixels; the picture is
// the largest 4:3 rectangle of such pixels that fits the terminal, centred. 320 columns by 120
// rows show 320x240 square pixels; an 80x24 terminal gets 64 columns by 24 rows (64x48 pixels).
#pragma once

#include <optional>

namespace title1 {

struct TerminalSize {
    int columns = 0;
    int rows = 0;
};

// The smallest terminal that can show the picture: 16x6 cells, 16x12 pixels.
constexpr TerminalSize minimumTerminalSize{16, 6};

struct PictureLayout {
    int left = 0;     // first column of the picture, from 0
    int top = 0;      // first row of the picture, from 0
    int columns = 0;  // picture width in cells = in pixels
    int rows = 0;     // picture height in cells; twice as many pixels
    int pixelWidth() const { return columns; }
    int pixelHeight() const { return 2 * rows; }
    bool operator==(const PictureLayout&) const = default;
};

// The picture's place in a terminal of that size, or nothing when the terminal is too small.
std::optional<PictureLayout> layoutFor(TerminalSize size);

}  // namespace title1
